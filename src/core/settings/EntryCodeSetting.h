#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "protocol/EntryCode.h"

namespace tarnel {

// The programming entry code lives in "Tarnel.ini" beside the program as
// "EntryCode=" and eight hexadecimal digits; it is never shown or logged.
inline constexpr const char* kToolSettingsFile = "Tarnel.ini";

// The code from the settings text: the first line whose key is EntryCode decides. Blanks
// around the key and the value are ignored, digits may be upper or lower case, and lines
// may end in CR LF, LF or CR. Anything else than eight digits gives no code.
[[nodiscard]] std::optional<EntryCode> parseEntryCode(std::string_view text);

// The code from Tarnel.ini in the program directory; none when the file is missing.
[[nodiscard]] std::optional<EntryCode> readEntryCode(const std::filesystem::path& programDir);

}  // namespace tarnel
