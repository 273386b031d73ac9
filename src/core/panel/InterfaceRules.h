#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "panel/PanelControl.h"

namespace tarnel {

// The groups of controls that the interface rule shows or hides together.
enum class RuleGroup : std::uint8_t {
    EnableLogic,     // "Enable Logic" label and lstEnable
    PulsePerDollar,  // "Pulse per Dollar" label and lstPulse
    VentLine,        // "Vent Line Output" label, lstVent, frameVendSignal
    PulseRate,       // "Pulse Rate" label, lstPulseRate, lblFastPulse, lblSlowPulse
    Advance1,        // frmAdvance1
    Advance2,        // frmAdvance2
    Advance3,        // frmAdvance3
    Mdb,             // frmMDB
    MdbAdvance,      // frameMDBAdvance
    AlarmSignal,     // "Alarm Signal" label and lstAlarmSignal
    AlarmFrame,      // frameAlarmSignal
    Pullback,        // "Pull Back Detection" label and lstPullbackdetection
    Battery,         // frmBattery
    Count
};
inline constexpr std::size_t kRuleGroupCount = static_cast<std::size_t>(RuleGroup::Count);

// What a rule does to a group: show it, hide it, or leave its visibility as it was.
enum class RuleAction : std::uint8_t { Show, Hide, Keep };

// The interfaces in the order of the rule tables' columns.
inline constexpr std::array<std::string_view, 8> kRuleInterfaces{
    "Pulse",        "Parallel",    "Parallel, Binary", "Serial 600 baud",
    "Single Price", "RS232 / USB", "MDB (NAMA)",       "ICT002"};

// The controls of a group.
[[nodiscard]] std::span<const Pc> ruleGroupControls(RuleGroup g);

// The action of the interface rule on every group for an interface text and a mode
// (advancedMode 0 is normal, any other value a technician mode); nothing for a text that is
// none of the eight interfaces.
[[nodiscard]] std::optional<std::array<RuleAction, kRuleGroupCount>> interfaceRule(
    std::string_view interfaceText, int advancedMode);

}  // namespace tarnel
