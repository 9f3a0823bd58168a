// Fuzz target of the settings file ("seqlens.ini") reader: the input is the
// file. It is loaded, saved and loaded again.
//
// Checked besides memory and undefined behaviour: no value holds a line
// feed; saving succeeds in a writable folder; a value without a line break,
// and the masks of the check boxes where the settings keep them, come back
// unchanged from the saved file (unless some value is itself a key line:
// every key is searched from the start of the file, so such a value is read
// as that key).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/logic/settings_file.h"
#include "fuzz/fuzz_input.h"

namespace {

using seqlens::SettingsFile;
using seqlens::fuzz::require;

const seqlens::fuzz::ScratchFolder& scratch() {
    static const seqlens::fuzz::ScratchFolder folder;
    return folder;
}

constexpr std::array<std::string_view, 9> KeyLines = {
    "[source]", "[prot]", "[insfile]", "[insdef]", "[effectfile]", "[model]", "[eventmask]", "[channelmask]", "[metamask]"};

// The masks of two settings agree (true where the settings keep none).
template <class Settings>
bool sameMasks(const Settings& a, const Settings& b) {
    if constexpr (requires { a.masks(); }) {
        const auto x = a.masks(), y = b.masks();
        if (!x || !y) return !x && !y;
        return x->eventMask == y->eventMask && x->channelMask == y->channelMask && x->metaMask == y->metaMask;
    } else {
        return true;
    }
}

std::array<std::string, 6> valuesOf(const SettingsFile& settings) {
    return {settings.source(),         settings.protocol(),   settings.instrumentFile(),
            settings.instrumentDefinition(), settings.effectFile(), settings.model()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        scratch().write("seqlens.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    SettingsFile settings(path);
    const std::array<std::string, 6> loaded = valuesOf(settings);
    bool aValueIsAKey = false;
    for (const std::string& value : loaded) {
        require(value.find('\n') == std::string::npos, "a loaded value holds a line feed");
        for (std::string_view key : KeyLines) aValueIsAKey = aValueIsAKey || value == key;
    }

    require(settings.save(), "saving in a writable folder failed");
    SettingsFile again(path);
    const std::array<std::string, 6> reloaded = valuesOf(again);
    if (aValueIsAKey) return 0;
    require(sameMasks(again, settings), "the masks changed on the way through the saved file");
    for (size_t i = 0; i < loaded.size(); ++i) {
        if (loaded[i].find('\r') != std::string::npos) continue;  // not kept: it cannot stand on one line
        require(reloaded[i] == loaded[i], "a value changed on the way through the saved file");
    }
    return 0;
}
