#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ToolState.h"
#include "ui/Control.h"

namespace tarnel {

// Why the update button is disabled, and which rows of the software panel and status window
// show the difference.
struct UpdateRefusal {
    enum class Reason { NoImage, NoValidator, FamilyMismatch, RestrictionMismatch, Running, Other };
    Reason reason = Reason::Other;
    std::string text;
    std::vector<Ctl> differingRows;
};

// The reason the update cannot start, from statusFlags; nothing while it is usable.
[[nodiscard]] std::optional<UpdateRefusal> updateRefusalOf(const ToolState& state);

// The reason in the technician's words; nothing while the update is usable.
[[nodiscard]] std::optional<std::string> updateRefusal(const ToolState& state);

}  // namespace tarnel
