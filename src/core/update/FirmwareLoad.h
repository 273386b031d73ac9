#pragma once

#include <filesystem>
#include <string_view>

#include "image/FirmwareImage.h"
#include "image/HexLoader.h"

namespace tarnel {

// The load every firmware file goes through, in the window, hex-info and flash alike, before
// anything is sent: the strict file check (checkHexFile), the loader's analysis
// (analyseHexImage), and for an ORIBEL or SALDON image the check that an update would deliver
// every byte of the file (checkDelivery). `image` is replaced only when all of them pass; a
// failure's message is "Record N: ..." or "not an Intel HEX file: ...".
[[nodiscard]] HexLoadOutcome loadFirmwareImage(std::string_view fileText, FirmwareImage& image,
                                               const LoadProgress& progress = {});

// Reads the file, a regular file of at most kMaxHexFileBytes, and loads it as above; a file
// that cannot be read fails with the reason.
[[nodiscard]] HexLoadOutcome loadFirmwareFile(const std::filesystem::path& path,
                                              FirmwareImage& image,
                                              const LoadProgress& progress = {});

}  // namespace tarnel
