#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel {

// Whole-file reads, and writes that leave either the old file or the new one, never half.
[[nodiscard]] std::optional<std::string> readWholeFile(const std::filesystem::path& path);
// Writes a temporary file beside the target and renames it over the target.
// Returns an error text, or nothing on success.
[[nodiscard]] std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                                             std::string_view content);

// The file in dir whose name matches name without regard to letter case, or dir/name.
[[nodiscard]] std::filesystem::path findNoCase(const std::filesystem::path& dir,
                                               std::string_view name);

}  // namespace tarnel
