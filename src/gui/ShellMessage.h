#pragma once

#include "ui/MainModel.h"

class QWidget;

namespace tarnel::gui {

// Shows one of the tool's message boxes over the given window and returns the button pressed.
tarnel::MsgResult showToolMessage(QWidget* parent, const tarnel::MessageBoxSpec& box);

}  // namespace tarnel::gui
