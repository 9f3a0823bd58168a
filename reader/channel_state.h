// What a reader keeps per MIDI channel, a file's reader across all tracks and
// the live source across the stream alike: the bank in force (bank select
// MSB and LSB), the bank and program of the last program change, which the
// channel's notes and aftertouch sound with, and the RPN and NRPN groups
// being gathered from their controllers (parameter MSB, LSB, data entry MSB,
// LSB). Where the events live is the reader's business: it makes a group
// when its first controller comes and gets it back, complete, to list it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "events/channel_events.h"

namespace seqlens {

class CParameterNumberEvent;

// Which of a channel's two groups.
enum class ParameterGroup : uint8_t { Rpn, Nrpn };

// The slots of a group, in the order of its controllers.
enum class GroupSlot : uint8_t { ParameterMsb, ParameterLsb, DataMsb, DataLsb };

// The controllers that can join an RPN or NRPN group: data entry 6 and 38,
// NRPN 99 and 98, RPN 101 and 100. A reader keeps them as long as the group.
constexpr bool joinsParameterGroup(uint8_t controller) {
    return controller == 6 || controller == 38 || (controller >= 98 && controller <= 101);
}

// The reader's side of the groups.
class ParameterGroupKeeper {
public:
    virtual ~ParameterGroupKeeper() = default;
    // Makes the group that `first` begins: a CRpnEvent or a CNrpnEvent.
    virtual CParameterNumberEvent& beginGroup(ParameterGroup group, const CControlChangeEvent& first) = 0;
    // `controller` now fills `slot` of the channel's `group` (a later
    // controller of the same number takes the slot of an earlier one).
    virtual void joined(ParameterGroup group, GroupSlot slot, const CControlChangeEvent& controller) = 0;
    // The group holds all four controllers; the channel state has forgotten it.
    virtual void completed(ParameterGroup group, CParameterNumberEvent& event) = 0;
};

class ChannelStates {
public:
    // The bank and program of the channel's last program change; none before the first.
    const std::optional<BankProgram>& lastProgram(int channel) const { return channels_[index(channel)].lastProgram; }
    // A program change: `program` in the bank in force (the channel's
    // defaults before any bank select), from now on the channel's last program.
    BankProgram programChange(int channel, uint8_t program);
    // A control change, after it was listed: bank select sets the bank in
    // force, the controllers of a group fill their slot (data entry that of
    // the NRPN group first, when it has the slot free, else the RPN group's)
    // and a group they complete is handed to `keeper`. Others change nothing.
    void controlChange(const CControlChangeEvent& event, ParameterGroupKeeper& keeper);
    // The group of `group` being gathered on `channel`, or null.
    CParameterNumberEvent* openGroup(int channel, ParameterGroup group) const {
        return channels_[index(channel)].groups[static_cast<size_t>(group)];
    }

private:
    struct Channel {
        std::optional<BankProgram> bank;  // in force
        std::optional<BankProgram> lastProgram;
        std::array<CParameterNumberEvent*, 2> groups{};  // by ParameterGroup, kept by the reader
    };
    static size_t index(int channel) { return static_cast<size_t>(channel & 15); }
    BankProgram& bankInForce(int channel);
    // Puts `controller` into `slot` of the channel's `group`, begun here when none is open.
    void join(ParameterGroup group, GroupSlot slot, const CControlChangeEvent& controller,
              ParameterGroupKeeper& keeper);

    std::array<Channel, 16> channels_;
};

}  // namespace seqlens
