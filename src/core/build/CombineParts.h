#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "build/CombineOutcome.h"
#include "image/FirmwareImage.h"

namespace tarnel {

// Combines the family's part files in the working directory into Gall.hex there (see
// combinePartTexts for the combining and its checks). File names are matched without regard to
// letter case; an existing Gall.hex of any case is the one replaced.
//
// All parts are read and checked before anything is written. Nothing else is created in the
// folder but one temporary file, made exclusively beside Gall.hex and renamed over it once
// complete, so a failure leaves an older Gall.hex as it was; a link named Gall.hex is replaced,
// never followed. No other file is deleted. Parts are read only as regular files of at most
// kMaxPartFileBytes (a link to one is read).
//
// Messages: kRequiredFilesMissingMessage for a working directory that is not an existing
// folder, "Can't find GMAIN.HEX" (GDATA01.HEX ...) for the first missing part, "Can't read
// GMAIN.HEX: why", a part's refusal naming its file and line, "Can't write Gall.hex: why".
[[nodiscard]] CombineOutcome combinePartFiles(Family family,
                                              const std::filesystem::path& workingDirectory);

// The combining routines of the two build buttons.
[[nodiscard]] CombineOutcome CombineOribelParts(const std::filesystem::path& workingDirectory);
[[nodiscard]] CombineOutcome CombineSaldonParts(const std::filesystem::path& workingDirectory);

// For a working directory that is not an existing folder, and for any other file the build
// buttons need but cannot find there.
inline constexpr std::string_view kRequiredFilesMissingMessage =
    "Can't find some of the required files. Please make sure WORKING directory is setup "
    "correctly.";

// Larger than any part can reasonably be (64 KiB of data in one-byte records is under 1 MiB).
inline constexpr std::int64_t kMaxPartFileBytes = 16 * 1024 * 1024;

}  // namespace tarnel
