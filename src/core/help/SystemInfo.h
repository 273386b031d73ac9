#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/MainModel.h"

namespace tarnel {

// Reads one text value of a key under the machine-wide registry root, opening the key for
// reading only; nothing when the key or value is missing (always nothing without a registry).
using RegistryReader =
    std::function<std::optional<std::string>(std::string_view key, std::string_view value)>;
using FileExists = std::function<bool(const std::filesystem::path&)>;

// StartSysInfo of the About window: the system information program to start, taken from the
// registry's "MSINFO" entries, or nothing when the system has none.
[[nodiscard]] std::optional<std::filesystem::path> systemInfoProgram(const RegistryReader& read,
                                                                     const FileExists& exists);

// Shown when there is no system information program (or it would not start).
[[nodiscard]] MessageBoxSpec systemInfoUnavailable();

}  // namespace tarnel
