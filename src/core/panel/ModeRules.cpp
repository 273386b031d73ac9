/*
 * Holds the channel code's visibility rule as rows of control lists, each with one letter per
 * interface, and expands it for one interface into control/action pairs. modeRule finds the column
 * by exact match against kRuleInterfaces, skips K cells and emits every control of each S or H row
 * in row order. The "Single Price" and "ICT002" columns are all K, so they yield an empty list, as
 * an unknown text does.
 */
#include "panel/ModeRules.h"

#include <array>

namespace tarnel {

namespace {

// clang-format off
constexpr std::array kEnableLogic{Pc::lblEnable, Pc::lstEnable};
constexpr std::array kPulsePerDollar{Pc::lblPulse, Pc::lstPulse};
// The vent list and its signal frame get their own rows so their actions can differ. For
// "Parallel", the list shows while the frame keeps its state.
constexpr std::array kVentList{Pc::lblVent, Pc::lstVent};
constexpr std::array kVendSignal{Pc::frameVendSignal};
constexpr std::array kPulseRate{Pc::lblPulseRate, Pc::lstPulseRate, Pc::lblFastPulse,
                                Pc::lblSlowPulse};
constexpr std::array kAdvance1{Pc::frmAdvance1};
constexpr std::array kAdvance2{Pc::frmAdvance2};
constexpr std::array kAdvance3{Pc::frmAdvance3};
constexpr std::array kMdb{Pc::frmMDB};
constexpr std::array kMdbAdvance{Pc::frameMDBAdvance};
constexpr std::array kAlarmSignal{Pc::lblAlarmSignal, Pc::lstAlarmSignal};
constexpr std::array kAlarmFrame{Pc::frameAlarmSignal};

// Unlike the interface rule, the vent list and its signal picture go separately here, and
// pull-back detection and the battery frame are left alone.
//                                         Pulse  Par  ParBin  Ser600  Single  RS232  MDB  ICT002
constexpr std::array kRows{
    ModeRuleRow{kEnableLogic,    "SHHHKHHK"},
    ModeRuleRow{kPulsePerDollar, "SHHHKHHK"},
    ModeRuleRow{kVentList,       "HSHHKHHK"},
    ModeRuleRow{kVendSignal,     "KKHKKKKK"},
    ModeRuleRow{kPulseRate,      "KKHKKKKK"},
    ModeRuleRow{kAdvance1,       "SSKSKSSK"},
    ModeRuleRow{kAdvance2,       "SHHHKHHK"},
    ModeRuleRow{kAdvance3,       "HSKSKSHK"},
    ModeRuleRow{kMdb,            "HHHHKHSK"},
    ModeRuleRow{kMdbAdvance,     "HHHHKHSK"},
    ModeRuleRow{kAlarmSignal,    "SKSHKHKK"},
    ModeRuleRow{kAlarmFrame,     "SSSHKKHK"},
};
// clang-format on

}  // namespace

// The span views a static constant array and stays valid for the program's life.
std::span<const ModeRuleRow> modeRuleRows() {
    return kRows;
}

std::vector<std::pair<Pc, RuleAction>> modeRule(std::string_view interfaceText) {
    std::vector<std::pair<Pc, RuleAction>> actions;
    // The table size serves as the not-found marker until an exact match replaces it.
    std::size_t column = kRuleInterfaces.size();
    for (std::size_t i = 0; i < kRuleInterfaces.size(); ++i)
        if (kRuleInterfaces[i] == interfaceText) column = i;
    // An unknown text returns the empty vector, which a caller cannot tell apart from an all-K
    // column.
    if (column == kRuleInterfaces.size()) return actions;
    for (const ModeRuleRow& row : kRows) {
        const char cell = row.cells[column];
        // A K cell adds no pairs, so those controls keep whatever visibility they already had.
        if (cell == 'K') continue;
        // For "Pulse" (column 0), the EnableLogic row "S..." adds lblEnable and lstEnable as Show,
        // and the K in kVendSignal adds nothing.
        for (Pc c : row.controls)
            actions.emplace_back(c, cell == 'S' ? RuleAction::Show : RuleAction::Hide);
    }
    return actions;
}

}  // namespace tarnel
