#include "ui/LinkCondition.h"

namespace tarnel {

// A port that cannot be opened outranks everything; the device's health counts only while it
// answers, since the status window keeps the last health text after the link is lost.
LinkCondition linkCondition(const ToolState& state) {
    if (state.portFailed) return LinkCondition::PortError;
    if (!state.linkFound) return LinkCondition::Disconnected;
    switch (state.deviceHealth) {
        case DeviceHealth::EpromCorrupted:
            return LinkCondition::EpromCorrupted;
        case DeviceHealth::Restricted:
            return LinkCondition::Restricted;
        case DeviceHealth::Normal:
            break;
    }
    return LinkCondition::Found;
}

void showLinkCondition(const ToolState& state, MainModel& model) {
    model.setValue(Ctl::Label7_0, static_cast<int>(linkCondition(state)));
}

}  // namespace tarnel
