/*
 * Turns an interface name and a mode into a Show, Hide or Keep action for each control group. Two
 * constant tables hold one row per RuleGroup, the normal one for mode 0 and the technician one for
 * every other mode, with one letter per interface in each row. interfaceRule finds the interface's
 * column by exact text match against kRuleInterfaces, picks the table and decodes that column.
 * ruleGroupControls lists the controls a group covers, so a caller can apply each group's action
 * to all of them.
 */
#include "panel/InterfaceRules.h"

namespace tarnel {

namespace {

// One row per group, one letter per interface in the order of kRuleInterfaces:
// S shown, H hidden, K kept.
struct Row {
    // Picks the slot in interfaceRule's result that this row fills. A group missing from a table
    // leaves its slot value-initialised, which is RuleAction::Show.
    RuleGroup group;
    // Needs at least as many letters as kRuleInterfaces has entries, because interfaceRule indexes
    // it by column with no length check.
    std::string_view cells;
};

// clang-format off
//                                                Pulse  Par  ParBin  Ser600  Single  RS232  MDB  ICT002
constexpr std::array<Row, kRuleGroupCount> kNormal{{
    {RuleGroup::EnableLogic,    "SHHHHHHH"},
    {RuleGroup::PulsePerDollar, "SHHHHHHH"},
    {RuleGroup::VentLine,       "HSHHHHHH"},
    {RuleGroup::PulseRate,      "SHHHHHHH"},
    {RuleGroup::Advance1,       "SHHHHHHH"},
    {RuleGroup::Advance2,       "HHHHHHHH"},
    {RuleGroup::Advance3,       "KKKKKKKK"},
    {RuleGroup::Mdb,            "HHHHHHHH"},
    {RuleGroup::MdbAdvance,     "HHHHHHSH"},
    {RuleGroup::AlarmSignal,    "HKKKKHHK"},
    {RuleGroup::AlarmFrame,     "KKKKKHHK"},
    {RuleGroup::Pullback,       "HKKKKKKK"},
    {RuleGroup::Battery,        "HHHHHHSH"},
}};

// Used for any nonzero advancedMode. For example, Advance1 shows for every interface here, while
// kNormal shows it only for "Pulse".
constexpr std::array<Row, kRuleGroupCount> kTechnician{{
    {RuleGroup::EnableLogic,    "SHHHHHHH"},
    {RuleGroup::PulsePerDollar, "SHHHHHHH"},
    {RuleGroup::VentLine,       "HSHHHHHH"},
    {RuleGroup::PulseRate,      "SHHHHHHH"},
    {RuleGroup::Advance1,       "SSSSSSSS"},
    {RuleGroup::Advance2,       "SHHHHHHH"},
    {RuleGroup::Advance3,       "HSSSSSHS"},
    {RuleGroup::Mdb,            "HHHHHHSH"},
    {RuleGroup::MdbAdvance,     "HHHHHHSH"},
    {RuleGroup::AlarmSignal,    "SSSHHHHH"},
    {RuleGroup::AlarmFrame,     "SSSHHHHH"},
    {RuleGroup::Pullback,       "SSSSSSSS"},
    {RuleGroup::Battery,        "HHHHHHSH"},
}};

// The controls of each group, handed out by ruleGroupControls. VentLine takes the vend-signal
// frame along with the vent list, which ModeRules splits into two rows.
constexpr std::array kEnableLogic{Pc::lblEnable, Pc::lstEnable};
constexpr std::array kPulsePerDollar{Pc::lblPulse, Pc::lstPulse};
constexpr std::array kVentLine{Pc::lblVent, Pc::lstVent, Pc::frameVendSignal};
constexpr std::array kPulseRate{Pc::lblPulseRate, Pc::lstPulseRate, Pc::lblFastPulse,
                                Pc::lblSlowPulse};
constexpr std::array kAdvance1{Pc::frmAdvance1};
constexpr std::array kAdvance2{Pc::frmAdvance2};
constexpr std::array kAdvance3{Pc::frmAdvance3};
constexpr std::array kMdb{Pc::frmMDB};
constexpr std::array kMdbAdvance{Pc::frameMDBAdvance};
constexpr std::array kAlarmSignal{Pc::lblAlarmSignal, Pc::lstAlarmSignal};
constexpr std::array kAlarmFrame{Pc::frameAlarmSignal};
constexpr std::array kPullback{Pc::lblPullback, Pc::lstPullbackdetection};
constexpr std::array kBattery{Pc::frmBattery};
// clang-format on

RuleAction actionOf(char cell) {
    // Any letter other than S or H, not only K, decodes to Keep.
    return cell == 'S' ? RuleAction::Show : cell == 'H' ? RuleAction::Hide : RuleAction::Keep;
}

}  // namespace

// The spans view static constant arrays, so they stay valid for the program's life.
std::span<const Pc> ruleGroupControls(RuleGroup g) {
    switch (g) {
        case RuleGroup::EnableLogic:
            return kEnableLogic;
        case RuleGroup::PulsePerDollar:
            return kPulsePerDollar;
        case RuleGroup::VentLine:
            return kVentLine;
        case RuleGroup::PulseRate:
            return kPulseRate;
        case RuleGroup::Advance1:
            return kAdvance1;
        case RuleGroup::Advance2:
            return kAdvance2;
        case RuleGroup::Advance3:
            return kAdvance3;
        case RuleGroup::Mdb:
            return kMdb;
        case RuleGroup::MdbAdvance:
            return kMdbAdvance;
        case RuleGroup::AlarmSignal:
            return kAlarmSignal;
        case RuleGroup::AlarmFrame:
            return kAlarmFrame;
        case RuleGroup::Pullback:
            return kPullback;
        case RuleGroup::Battery:
            return kBattery;
        case RuleGroup::Count:
            // RuleGroup::Count and any value outside the enum fall through to an empty span.
            break;
    }
    return {};
}

std::optional<std::array<RuleAction, kRuleGroupCount>> interfaceRule(std::string_view interfaceText,
                                                                     int advancedMode) {
    // The table size serves as the not-found marker. The match has to be exact, so a difference in
    // case or spacing counts as no interface.
    std::size_t column = kRuleInterfaces.size();
    for (std::size_t i = 0; i < kRuleInterfaces.size(); ++i)
        if (kRuleInterfaces[i] == interfaceText) column = i;
    // An unmatched text gives nullopt rather than a row of Keeps.
    if (column == kRuleInterfaces.size()) return std::nullopt;

    // advancedMode values 1, 2 and negative ones all select the technician table.
    const auto& table = advancedMode == 0 ? kNormal : kTechnician;
    std::array<RuleAction, kRuleGroupCount> actions{};
    for (const Row& row : table)
        actions[static_cast<std::size_t>(row.group)] = actionOf(row.cells[column]);
    return actions;
}

}  // namespace tarnel
