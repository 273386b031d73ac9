#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// The compiled help file beside the program and the viewer that opens it, when both exist;
// otherwise "Content and Index" shows the help built into the program.
struct HelpViewerLaunch {
    std::filesystem::path program;
    std::vector<std::string> arguments;  // passed as they are, never through a shell
};

// Finds a program on the search path by name, or nothing.
using FindProgram = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

inline constexpr std::string_view kCompiledHelpFile = "tarnel3.chm";

// The viewers tried in order: the system's HTML help on Windows, chm viewers elsewhere.
[[nodiscard]] std::span<const std::string_view> compiledHelpViewers();

// The viewer to start on the program directory's "tarnel3.chm" (found whatever the letter
// case of its name), or nothing when the file or every viewer is missing.
[[nodiscard]] std::optional<HelpViewerLaunch> compiledHelpLaunch(
    const std::filesystem::path& programDir, std::span<const std::string_view> viewers,
    const FindProgram& find);

}  // namespace tarnel
