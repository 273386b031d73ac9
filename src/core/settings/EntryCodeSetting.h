#pragma once

#include <filesystem>
#include <optional>

#include "update/Updater.h"

namespace tarnel {

// The programming entry code lives in "Tarnel.ini" beside the program as
// "EntryCode=" and eight hexadecimal digits; it is never shown or logged.
inline constexpr const char* kToolSettingsFile = "Tarnel.ini";

[[nodiscard]] std::optional<EntryCode> readEntryCode(const std::filesystem::path& programDir);

}  // namespace tarnel
