#include "cli/filter_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/event_kinds.h"
#include "core/text.h"

namespace seqlens {

namespace {

// The comma-separated items of the value of `option`, lower-cased.
std::vector<std::string> splitList(const std::string& list, const char* option) {
    if (list.empty()) throw FilterError(std::string("option ") + option + " needs a value");
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma == start) throw FilterError(std::string("empty item in ") + option + " " + list);
        items.push_back(asciiLower(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return items;
}

// A channel number 1 to 16 in decimal digits; 0 when `text` is none.
int channelNumber(std::string_view text) {
    if (text.empty() || text.size() > 2) return 0;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number <= 16 ? number : 0;
}

// A mask word: decimal, or hexadecimal after "0x".
uint32_t parseMask(const std::string& text) {
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
    if (text.empty() || *digits == '-' || *digits == '+' || !end || *end != '\0' || errno == ERANGE ||
        value > 0xFFFFFFFFull)
        throw FilterError("not a mask (decimal or 0x hexadecimal): " + text);
    return static_cast<uint32_t>(value);
}

// The row of a name given to --events (meta: to --meta), or null.
const EventKindRecord* findFilterName(const std::string& name, bool meta) {
    const EventKindRecord* row = findCliName(name);
    return row && (row->metaKind != 0) == meta ? row : nullptr;
}

}  // namespace

AnalysisOptions filterOptions(const FilterWords& words) {
    AnalysisOptions options;
    if (!words.masks.empty()) {
        std::vector<std::string> masks = splitList(words.masks, "--masks");
        if (masks.size() != 3) throw FilterError("--masks needs three words: EVENT,CHANNEL,META");
        options.eventMask = parseMask(masks[0]);
        options.channelMask = parseMask(masks[1]);
        options.metaMask = parseMask(masks[2]);
        return options;
    }
    for (const std::string& item : splitList(words.events, "--events")) {
        if (item == "all" || item == "meta") options.eventMask |= Category::MetaGroup;
        if (item == "all") {
            for (const EventKindRecord& kind : EventKinds) {
                if (kind.metaKind) continue;
                options.eventMask |= filterBits(kind).event;
                options.channelMask |= filterBits(kind).channel;
            }
        } else if (item != "none" && item != "meta") {
            const EventKindRecord* kind = findFilterName(item, false);
            if (!kind) throw FilterError("unknown event kind " + item);
            options.eventMask |= filterBits(*kind).event;
            options.channelMask |= filterBits(*kind).channel;
        }
    }
    for (const std::string& item : splitList(words.channels, "--channels")) {
        if (item == "all") {
            options.channelMask |= AllChannelBits;
            continue;
        }
        // A channel, or a range of two.
        size_t dash = item.find('-');
        int first = channelNumber(std::string_view(item).substr(0, dash));
        int last = dash == std::string::npos ? first : channelNumber(std::string_view(item).substr(dash + 1));
        if (first == 0 || last == 0 || first > last) throw FilterError("not a channel list: " + words.channels);
        for (int c = first; c <= last; ++c) options.channelMask |= ChannelBit(c - 1);
    }
    for (const std::string& item : splitList(words.metas, "--meta")) {
        if (item == "all") {
            options.metaMask |= AllMetaKinds;
        } else if (item != "none") {
            const EventKindRecord* kind = findFilterName(item, true);
            if (!kind) throw FilterError("unknown meta kind " + item);
            options.metaMask |= filterBits(*kind).meta;
        }
    }
    if (options.metaMask == 0) options.eventMask &= ~Category::MetaGroup;
    for (const std::string& item : words.hex.empty() ? std::vector<std::string>() : splitList(words.hex, "--hex")) {
        if (item == "all") options.eventMask |= AllHexSwitches;
        else if (const EventSwitchRecord* dump = findHexName(item)) options.eventMask |= dump->bit;
        else throw FilterError("unknown hex dump kind " + item);
    }
    if (words.noSysEx) options.eventMask &= ~Category::SysEx;
    if (words.noSystem) options.eventMask &= ~Category::System;
    if (!words.noSummary) options.eventMask |= EventSwitch::Summary;
    return options;
}

bool fileIsEmptyOrMissing(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;
    const bool empty = std::fgetc(f) == EOF;
    std::fclose(f);
    return empty;
}

}  // namespace seqlens
