#pragma once

#include <array>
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

inline constexpr std::uint32_t kFlashBytes = 0x40000;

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
namespace flash_layout {
inline constexpr std::array<FlashRegion, 5> kOribel = {{
    {0x00000, 0x04000, FlashUse::Boot},
    {0x04000, 0x0F600, FlashUse::Programmed},
    {0x0F600, 0x10000, FlashUse::Resident},
    {0x10000, 0x20000, FlashUse::Programmed},
    {0x20000, kFlashBytes, FlashUse::Outside},
}};

inline constexpr std::array<FlashRegion, 8> kSaldon = {{
    {0x00000, 0x04000, FlashUse::Resident},
    {0x04000, 0x0F600, FlashUse::Programmed},
    {0x0F600, 0x14000, FlashUse::Resident},
    {0x14000, 0x20000, FlashUse::Programmed},
    {0x20000, 0x24000, FlashUse::Resident},
    {0x24000, 0x30000, FlashUse::Programmed},
    {0x30000, 0x34000, FlashUse::Resident},
    {0x34000, 0x40000, FlashUse::Programmed},
}};

// Every region starts and ends on a 256-byte boundary, so one entry per 256 bytes is exact.
inline constexpr std::uint32_t kGrainShift = 8;

template <std::size_t N>
constexpr bool onGrain(const std::array<FlashRegion, N>& regions) {
    for (const FlashRegion& r : regions) {
        if (r.first % (1u << kGrainShift) != 0 || r.end % (1u << kGrainShift) != 0) return false;
    }
    return true;
}
static_assert(onGrain(kOribel) && onGrain(kSaldon));

using UseTable = std::array<FlashUse, (kFlashBytes >> kGrainShift)>;

template <std::size_t N>
constexpr UseTable useTable(const std::array<FlashRegion, N>& regions) {
    UseTable table{};
    table.fill(FlashUse::Outside);
    for (const FlashRegion& r : regions) {
        for (std::uint32_t g = r.first >> kGrainShift; g < (r.end >> kGrainShift); ++g)
            table[g] = r.use;
    }
    return table;
}

inline constexpr UseTable kOribelUse = useTable(kOribel);
inline constexpr UseTable kSaldonUse = useTable(kSaldon);

}  // namespace flash_layout

[[nodiscard]] std::span<const FlashRegion> flashRegions(Family family);
[[nodiscard]] inline FlashUse flashUse(Family family, std::uint32_t linear) {
    using namespace flash_layout;
    if (linear >= kFlashBytes) return FlashUse::Outside;
    if (family == Family::Oribel) return kOribelUse[linear >> kGrainShift];
    if (family == Family::Saldon) return kSaldonUse[linear >> kGrainShift];
    return FlashUse::Outside;
}
// "0x04000-0x1FFFF" and the like: the programmed memory of a family, for messages.
[[nodiscard]] std::string programmedRangeText(Family family);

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
