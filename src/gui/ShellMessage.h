#pragma once

#include "ui/MainModel.h"

class QWidget;

// Shows one of the tool's message boxes over the given window and returns the button pressed.
tarnel::MsgResult showToolMessage(QWidget* parent, const tarnel::MessageBoxSpec& box);
