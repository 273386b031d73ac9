#pragma once

#include "ToolState.h"
#include "ui/MainModel.h"

namespace tarnel {

// Factory mode and the main-window controls only it shows (the Settings menu and the two
// build buttons); every other mode hides them. The technician code rules switch it; start-up leaves
// it off.
void setFactoryMode(ToolState& state, MainModel& model, bool factory);

}  // namespace tarnel
