// Which event a message makes: the class of its status byte (or of its
// meta type), with the data bytes it takes, the bank in force for notes and
// programs, the channel's RPN and NRPN groups for its controllers, and the
// meter a time signature sets.
#include <cstring>
#include <string>

#include "core/text.h"
#include "events/channel_events.h"
#include "events/meta_events.h"
#include "events/rpn_events.h"
#include "reader/source_reader.h"
#include "sysex/sysex_event.h"

namespace seqlens {

void CMidiSource::Reader::dispatchChannel(uint32_t p, uint8_t status) {
    ChannelBytes message;
    switch (status >> 4) {
        case 0x8:
            readChannelBytes(p, status, 2, message);
            add<CNoteOffEvent>(p, message);
            return;
        case 0x9: {
            readChannelBytes(p, status, 2, message);
            if (message.length < 3 || message.bytes[2] == 0) {
                add<CNoteOffEvent>(p, message);
                return;
            }
            auto& note = add<CNoteOnEvent>(p, message);
            if (const auto& last = channels_.lastProgram(status & 15)) note.bank = *last;
            return;
        }
        case 0xA: {
            readChannelBytes(p, status, 2, message);
            auto& touch = add<CAftertouchEvent>(p, message);
            if (const auto& last = channels_.lastProgram(status & 15)) touch.bank = *last;
            return;
        }
        case 0xB:
            readChannelBytes(p, status, 2, message);
            channels_.controlChange(add<CControlChangeEvent>(p, message), *this);
            return;
        case 0xC: {
            readChannelBytes(p, status, 1, message);
            auto& change = add<CProgramChangeEvent>(p, message);
            change.bank = channels_.programChange(status & 15, change.byteAt(1));
            return;
        }
        case 0xD:
            readChannelBytes(p, status, 1, message);
            add<CChannelPressureEvent>(p, message);
            return;
        default:  // 0xE
            readChannelBytes(p, status, 2, message);
            add<CPitchWheelEvent>(p, message);
            return;
    }
}

void CMidiSource::Reader::dispatch(uint32_t p, uint8_t status) {
    startItem(status);
    switch (status) {
        case 0xF0: {
            VarLen length = varLen(true);
            uint64_t got = readIntoItem(length.value);
            if (!length.complete)
                recordTruncation("SysEx message", p);
            else if (got < length.value)
                recordTruncation("SysEx message", p, true, true, length.value, got);
            add<SysExEvent>(p, 1 + length.bytes);
            return;
        }
        case 0xF1:
        case 0xF3:
            readDataBytes(p, 1);
            add<CSystemEvent>(p);
            return;
        case 0xF2:
            readDataBytes(p, 2);
            add<CSystemEvent>(p);
            return;
        case 0xF6:
        case 0xF8:
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
            add<CSystemEvent>(p);
            return;
        case 0xFF:
            dispatchMeta(p);
            return;
        default:  // F4, F5, F7 (a SysEx continuation), FD
            error_ = ReadError::CorruptSource;
            stop_ = true;
            return;
    }
}

void CMidiSource::Reader::dispatchMeta(uint32_t p) {
    uint8_t type = 0;
    if (!next(type)) {
        recordTruncation("meta event", p);
        endOfReading_ = true;
        return;
    }
    item_.push_back(type);
    VarLen length = varLen(true);
    uint64_t got = readIntoItem(length.value);
    if (!length.complete)
        recordTruncation(strFormat("meta event %2.2x", type), p);
    else if (got < length.value)
        recordTruncation(strFormat("meta event %2.2x", type), p, true, true, length.value, got);
    const int32_t body = 2 + length.bytes;  // after FF, the type and the length field
    switch (type) {
        case 0x00: add<CSequenceNumberEvent>(p, body); return;
        case 0x01: add<CTextEvent>(p, body); return;
        case 0x02: add<CCopyrightEvent>(p, body); return;
        case 0x03: add<CTrackNameEvent>(p, body); return;
        case 0x04: add<CInstrumentNameEvent>(p, body); return;
        case 0x05: add<CLyricEvent>(p, body); return;
        case 0x06: add<CMarkerEvent>(p, body); return;
        case 0x07: add<CCuePointEvent>(p, body); return;
        case 0x20: add<CChannelPrefixEvent>(p, body); return;
        case 0x21: add<CMidiPortEvent>(p, body); return;
        case 0x2F:
            add<CEndOfTrackEvent>(p, body);
            readToNextTrack(p);
            return;
        case 0x51: add<CTempoEvent>(p, body); return;
        case 0x54: add<CSmpteOffsetEvent>(p, body); return;
        case 0x58: {
            auto& signature = add<CTimeSignatureEvent>(p, body);
            ctx_.timeBase.numerator = signature.newNumerator();
            ctx_.timeBase.denominator = signature.newDenominator();
            // An SMPTE clock runs on through meters: it has no bars.
            if (ctx_.timeBase.smpte()) return;
            barOffset_ = signature.newBarOffset();
            ticks_ = 0;
            folded_ = 0;
            return;
        }
        case 0x59: add<CKeySignatureEvent>(p, body); return;
        case 0x7F: {
            add<CSequencerSpecificEvent>(p, body);
            static constexpr uint8_t Padded[] = {0x82, 0x04, 0x43, 0x73};
            if (item_.size() >= 6 && std::memcmp(item_.data() + 2, Padded, 4) == 0) {
                // Keyboards pad this 260-byte event with zero bytes; the next
                // delta time is read from the last of them.
                uint8_t b = 0;
                do {
                    if (!next(b)) {
                        endOfReading_ = true;
                        return;
                    }
                } while (b == 0);
                pos_ = pos_ >= 2 ? pos_ - 2 : 0;
            }
            return;
        }
        default:
            error_ = ReadError::CorruptSource;
            stop_ = true;
            return;
    }
}

CParameterNumberEvent& CMidiSource::Reader::beginGroup(ParameterGroup group, const CControlChangeEvent& first) {
    // A group holds the status byte of the controller that began it.
    EventOrigin from = origin(first.filePosition(), first.data(), 1, false);
    groupPlaces_[static_cast<size_t>(first.channel())][static_cast<size_t>(group)] = placeNow();
    if (group == ParameterGroup::Nrpn) {
        from.kind = CNrpnEvent::Kind;
        return *src_.create<CNrpnEvent>(ctx_, from);
    }
    from.kind = CRpnEvent::Kind;
    return *src_.create<CRpnEvent>(ctx_, from);
}

void CMidiSource::Reader::completed(ParameterGroup group, CParameterNumberEvent& event) {
    listEvent(&event, EventHolder::Source, groupPlaces_[static_cast<size_t>(event.channel())][static_cast<size_t>(group)]);
}

}  // namespace seqlens
