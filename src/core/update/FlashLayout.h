#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/FirmwareImage.h"

namespace tarnel {

// What an update does with each part of a validator's flash (256 KiB, linear addresses).
enum class FlashUse {
    Outside,     // no update of this family reaches it
    Programmed,  // cleared and written by the update: a file's bytes here must arrive
    Resident,    // the device's own content, never cleared nor written; a build may hold it
    Boot,        // ORIBEL boot code: never cleared nor written, and a file holds no code there
};

// A stretch of flash [first, end) and its use.
struct FlashRegion {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    FlashUse use = FlashUse::Outside;
};

// The flash of each family as an update sees it:
//   ORIBEL  0x00000-0x03FFF  boot: the image would send code here, which the device cannot
//                            take; only erased filler (FF), as a full build writes, may stand
//           0x04000-0x0BFFF  programmed (erase blocks 1, 2)
//           0x0C000-0x0F5FF  programmed (cleared by the bootstrap command, then written)
//           0x0F600-0x0FFFF  resident
//           0x10000-0x1FFFF  programmed (erase blocks 3 to 6)
//   SALDON  in each of the four 64 KiB banks 0x0000-0x3FFF resident, 0x4000-0xFFFF
//           programmed (written in 128-byte pages, each page rewritten whole when it is first
//           written), except the first bank's 0xF600-0xFFFF, which is resident.
// A combined build holds the resident parts too; the update leaves them to the device, which
// drops any write into them.
[[nodiscard]] std::span<const FlashRegion> flashRegions(Family family);
[[nodiscard]] FlashUse flashUse(Family family, std::uint32_t linear);
// "0x04000-0x1FFFF" and the like: the programmed memory of a family, for messages.
[[nodiscard]] std::string programmedRangeText(Family family);

inline constexpr std::uint32_t kFlashBytes = 0x40000;
inline constexpr std::uint32_t kEraseBlockBytes = 0x4000;
inline constexpr std::uint32_t kSaldonPageBytes = 128;
// ORIBEL: the bootstrap command (0x15) clears this part of the first bank.
inline constexpr std::uint32_t kBootstrapClearFirst = 0x0C000;
inline constexpr std::uint32_t kBootstrapClearEnd = 0x0F600;

// The device's address map for a write (0x12): bank 0x00 is the first 64 KiB, 0x01 and 0x11
// the second, 0x02 the third, 0x03 the fourth. Nothing for any other bank byte.
[[nodiscard]] std::optional<std::uint32_t> writeAddress(std::uint8_t bank, std::uint16_t address);
// The first address of the 16 KiB block an erase (0x14) clears: as a write, except that bank
// 0x11 is addressed 0x4000 lower (its 0xC000 clears 0x10000-0x13FFF).
[[nodiscard]] std::optional<std::uint32_t> eraseBlockStart(std::uint8_t bank,
                                                           std::uint16_t address);

}  // namespace tarnel
