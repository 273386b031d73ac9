#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/InterfaceRules.h"
#include "panel/PanelControl.h"

namespace tarnel {

// One row of ApplyModeRules: controls shown or hidden together, and one cell per interface in
// the order of kRuleInterfaces (S shown, H hidden, K kept).
struct ModeRuleRow {
    std::span<const Pc> controls;
    std::string_view cells;
};

// The rows of ApplyModeRules, the channel code's visibility rule.
[[nodiscard]] std::span<const ModeRuleRow> modeRuleRows();

// What ApplyModeRules does for an interface text: every control it shows or hides, in the
// order of the rows. Nothing for "Single Price", "ICT002" or a text that is no interface.
[[nodiscard]] std::vector<std::pair<Pc, RuleAction>> modeRule(std::string_view interfaceText);

}  // namespace tarnel
