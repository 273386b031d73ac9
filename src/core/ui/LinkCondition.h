#pragma once

#include "ToolState.h"
#include "ui/MainModel.h"

namespace tarnel {

// The condition the status badge (Label7_0) shows by its colour: the worst of what the port,
// the link and the device report. The captions beside it stay as they are.
enum class LinkCondition { Disconnected, Found, Restricted, EpromCorrupted, PortError };

[[nodiscard]] LinkCondition linkCondition(const ToolState& state);

// Publishes the condition as Label7_0's value, so the window restyles the badge whenever
// the condition changes.
void showLinkCondition(const ToolState& state, MainModel& model);

}  // namespace tarnel
