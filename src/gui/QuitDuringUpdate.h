#pragma once

#include <functional>

class QWidget;

namespace tarnel::gui {

// Asks whether to quit while a firmware update runs. The question goes away by itself, as a
// "No", when the update ends meanwhile: the window stays to show how it ended.
[[nodiscard]] bool confirmQuitDuringUpdate(QWidget* parent, const std::function<bool()>& updating);

}  // namespace tarnel::gui
