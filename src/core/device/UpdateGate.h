#pragma once

#include <optional>
#include <string>

#include "ToolState.h"

namespace tarnel {

// Why the update button is disabled, in the technician's words; nothing while it is usable.
[[nodiscard]] std::optional<std::string> updateRefusal(const ToolState& state);

}  // namespace tarnel
