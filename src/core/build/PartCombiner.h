#pragma once

#include <span>
#include <string_view>

#include "build/CombineOutcome.h"
#include "image/FirmwareImage.h"

namespace tarnel {

// The part files of a family in combining order: ORIBEL "GMAIN.HEX", "GDATA01.HEX"; SALDON
// "GMAIN.HEX", "GDATA01.HEX", "GDATA02.HEX", "GDATA03.HEX". None for an unknown family.
[[nodiscard]] std::span<const std::string_view> partFileNames(Family family);

// The combined file's name in the working directory.
inline constexpr std::string_view kCombinedFileName = "Gall.hex";

// Combines the part texts, given in the order of partFileNames, into the text of Gall.hex:
// each part in its own 64 KiB segment of 4096 full 16-byte lines, lines no record defines
// filled with 0xFF, short records placed by their own addresses, and in the first segment the
// lines of the main program's top region 0xF600..0xFFFF that the main program defines copied to
// 0x9000..0x99FF (moved down by 0x6600).
//
// Every part is checked before anything is combined (PartSegment: records, line grid, end
// record). The combined file keeps no byte in three places, so a part that defines a byte other
// than 0xFF there is refused rather than losing it:
//  - 0x0000..0x000F of every segment, which is always the blank line;
//  - a short record directly followed by the full line at 0x0500, which is left out;
//  - SALDON: the last record of GDATA03.HEX, which is left out;
// and the copy of the top region must not overwrite a byte of the main program at
// 0x9000..0x99FF other than 0xFF or the same byte.
// Fewer texts than parts gives the missing-part message of the first one absent.
[[nodiscard]] CombineOutcome combinePartTexts(Family family,
                                              std::span<const std::string_view> partTexts);

}  // namespace tarnel
