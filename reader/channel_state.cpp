#include "reader/channel_state.h"

#include <initializer_list>

#include "events/rpn_events.h"

namespace seqlens {

namespace {

const CControlChangeEvent*& slotOf(CParameterNumberEvent& group, GroupSlot slot) {
    switch (slot) {
        case GroupSlot::ParameterMsb: return group.parameterMsb;
        case GroupSlot::ParameterLsb: return group.parameterLsb;
        case GroupSlot::DataMsb: return group.dataMsb;
        case GroupSlot::DataLsb: break;
    }
    return group.dataLsb;
}

}  // namespace

BankProgram& ChannelStates::bankInForce(int channel) {
    std::optional<BankProgram>& bank = channels_[index(channel)].bank;
    if (!bank) bank = BankProgram::defaultsFor(channel & 15);
    return *bank;
}

BankProgram ChannelStates::programChange(int channel, uint8_t program) {
    BankProgram& bank = bankInForce(channel);
    bank.program = program;
    channels_[index(channel)].lastProgram = bank;
    return bank;
}

void ChannelStates::join(ParameterGroup group, GroupSlot slot, const CControlChangeEvent& controller,
                         ParameterGroupKeeper& keeper) {
    CParameterNumberEvent*& open = channels_[index(controller.channel())].groups[static_cast<size_t>(group)];
    if (!open) open = &keeper.beginGroup(group, controller);
    slotOf(*open, slot) = &controller;
    keeper.joined(group, slot, controller);
    if (!open->isComplete()) return;
    CParameterNumberEvent& complete = *open;
    open = nullptr;
    keeper.completed(group, complete);
}

void ChannelStates::controlChange(const CControlChangeEvent& event, ParameterGroupKeeper& keeper) {
    switch (event.controller()) {
        case 0: bankInForce(event.channel()).bankMsb = event.value(); return;
        case 32: bankInForce(event.channel()).bankLsb = event.value(); return;
        case 99: join(ParameterGroup::Nrpn, GroupSlot::ParameterMsb, event, keeper); return;
        case 98: join(ParameterGroup::Nrpn, GroupSlot::ParameterLsb, event, keeper); return;
        case 101: join(ParameterGroup::Rpn, GroupSlot::ParameterMsb, event, keeper); return;
        case 100: join(ParameterGroup::Rpn, GroupSlot::ParameterLsb, event, keeper); return;
        case 6:
        case 38: {
            GroupSlot slot = event.controller() == 6 ? GroupSlot::DataMsb : GroupSlot::DataLsb;
            for (ParameterGroup group : {ParameterGroup::Nrpn, ParameterGroup::Rpn}) {
                CParameterNumberEvent* open = openGroup(event.channel(), group);
                if (open && !slotOf(*open, slot)) return join(group, slot, event, keeper);
            }
            return;
        }
        default: return;
    }
}

}  // namespace seqlens
