#pragma once

#include <string>
#include <string_view>

namespace tarnel {

// The main window's title: the program's name, and the name of the HEX file the software
// panel shows when there is one ("Tarnel - oribel-demo.hex").
[[nodiscard]] std::string mainWindowTitle(std::string_view imagePath);

}  // namespace tarnel
