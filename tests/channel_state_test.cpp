// The channel states both readers share: the bank in force and the last
// program per channel, and what a reader is told of the RPN and NRPN groups
// (the live source frees a controller when a later one takes its slot, so
// every slot taken must be told).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "events/rpn_events.h"
#include "reader/channel_state.h"

namespace seqlens {
namespace {

// Owns the controllers and groups, and writes down what it is told.
class Recorder final : public ParameterGroupKeeper {
public:
    CParameterNumberEvent& beginGroup(ParameterGroup group, const CControlChangeEvent& first) override {
        log.push_back(std::string("begin ") + name(group) + " ch" + std::to_string(first.channel()));
        EventOrigin from{0, 0, first.data(), 1, true, 0, EventKind::None, 0};
        if (group == ParameterGroup::Nrpn) {
            from.kind = CNrpnEvent::Kind;
            groups.push_back(std::make_unique<CNrpnEvent>(ctx, from));
        } else {
            from.kind = CRpnEvent::Kind;
            groups.push_back(std::make_unique<CRpnEvent>(ctx, from));
        }
        return *groups.back();
    }
    void joined(ParameterGroup group, GroupSlot slot, const CControlChangeEvent& controller) override {
        log.push_back(std::string("join ") + name(group) + " slot" + std::to_string(static_cast<int>(slot)) + " cc" +
                      std::to_string(controller.controller()));
    }
    void completed(ParameterGroup group, CParameterNumberEvent& event) override {
        log.push_back(std::string("complete ") + name(group) + " " + std::to_string(event.parameterNumber()) + "=" +
                      std::to_string(event.dataValue()));
    }
    // A control change event of these three bytes.
    const CControlChangeEvent& controller(uint8_t status, uint8_t number, uint8_t value) {
        bytes.push_back(std::make_unique<uint8_t[]>(3));
        uint8_t* b = bytes.back().get();
        b[0] = status;
        b[1] = number;
        b[2] = value;
        controllers.push_back(
            std::make_unique<CControlChangeEvent>(ctx, EventOrigin{0, 0, b, 3, true, 0, CControlChangeEvent::Kind, 0}));
        return *controllers.back();
    }

    static const char* name(ParameterGroup group) { return group == ParameterGroup::Nrpn ? "NRPN" : "RPN"; }
    SourceContext ctx;
    std::vector<std::unique_ptr<uint8_t[]>> bytes;
    std::vector<std::unique_ptr<CControlChangeEvent>> controllers;
    std::vector<std::unique_ptr<CParameterNumberEvent>> groups;
    std::vector<std::string> log;
};

TEST(ChannelStates, TheReaderIsToldEverySlotAGroupTakes) {
    struct Case {
        const char* name;
        std::vector<std::array<uint8_t, 3>> controllers;
        std::vector<std::string> log;
        bool rpnOpen, nrpnOpen;  // on channel 1 afterwards
    } cases[] = {
        {"an RPN in file order",
         {{0xB0, 101, 0}, {0xB0, 100, 2}, {0xB0, 6, 1}, {0xB0, 38, 3}},
         {"begin RPN ch0", "join RPN slot0 cc101", "join RPN slot1 cc100", "join RPN slot2 cc6", "join RPN slot3 cc38",
          "complete RPN 2=131"},
         false, false},
        {"a later controller takes the slot again",
         {{0xB0, 99, 1}, {0xB0, 98, 0}, {0xB0, 98, 8}, {0xB0, 38, 0}},
         {"begin NRPN ch0", "join NRPN slot0 cc99", "join NRPN slot1 cc98", "join NRPN slot1 cc98",
          "join NRPN slot3 cc38"},
         false, true},
        {"data entry: the NRPN group first while its slot is free",
         {{0xB0, 101, 0}, {0xB0, 99, 0}, {0xB0, 6, 5}, {0xB0, 6, 7}, {0xB0, 100, 0}},
         {"begin RPN ch0", "join RPN slot0 cc101", "begin NRPN ch0", "join NRPN slot0 cc99", "join NRPN slot2 cc6",
          "join RPN slot2 cc6", "join RPN slot1 cc100"},
         true, true},
        {"data entry without a group, other controllers, other channels",
         {{0xB0, 6, 5}, {0xB0, 7, 100}, {0xB0, 0, 8}, {0xB1, 101, 0}},
         {"begin RPN ch1", "join RPN slot0 cc101"},
         false, false},
    };
    for (const Case& c : cases) {
        Recorder keeper;
        ChannelStates states;
        for (const auto& [status, number, value] : c.controllers)
            states.controlChange(keeper.controller(status, number, value), keeper);
        EXPECT_EQ(keeper.log, c.log) << c.name;
        EXPECT_EQ(states.openGroup(0, ParameterGroup::Rpn) != nullptr, c.rpnOpen) << c.name;
        EXPECT_EQ(states.openGroup(0, ParameterGroup::Nrpn) != nullptr, c.nrpnOpen) << c.name;
    }
}

TEST(ChannelStates, ProgramsTakeTheBankInForceAndNotesTheLastProgram) {
    Recorder keeper;
    ChannelStates states;
    EXPECT_FALSE(states.lastProgram(0).has_value());
    // Without bank select a channel's defaults: MSB -1 (channel 10: -2, General MIDI percussion), LSB 0.
    BankProgram plain = states.programChange(0, 5);
    EXPECT_EQ((std::array{plain.bankMsb, plain.bankLsb, plain.program}), (std::array{-1, 0, 5}));
    BankProgram drums = states.programChange(9, 0);
    EXPECT_EQ((std::array{drums.bankMsb, drums.bankLsb, drums.program}), (std::array{-2, 0, 0}));

    states.controlChange(keeper.controller(0xB0, 0, 8), keeper);
    states.controlChange(keeper.controller(0xB0, 32, 1), keeper);
    // Notes keep sounding with the last program until the next program change.
    EXPECT_EQ(states.lastProgram(0)->bankMsb, -1);
    BankProgram next = states.programChange(0, 6);
    EXPECT_EQ((std::array{next.bankMsb, next.bankLsb, next.program}), (std::array{8, 1, 6}));
    EXPECT_EQ(states.lastProgram(0)->program, 6);
    EXPECT_EQ(states.lastProgram(9)->program, 0);
    EXPECT_FALSE(states.lastProgram(1).has_value());
}

}  // namespace
}  // namespace seqlens
