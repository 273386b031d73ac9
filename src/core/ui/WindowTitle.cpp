#include "ui/WindowTitle.h"

namespace tarnel {

std::string mainWindowTitle(std::string_view imagePath) {
    std::string title = "Tarnel";
    // Both separators: a path typed on one system may be shown on the other.
    const auto slash = imagePath.find_last_of("/\\");
    const std::string_view name =
        slash == std::string_view::npos ? imagePath : imagePath.substr(slash + 1);
    if (!name.empty()) {
        title += " - ";
        title += name;
    }
    return title;
}

}  // namespace tarnel
