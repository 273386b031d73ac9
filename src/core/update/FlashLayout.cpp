/*
 * Implements the family region lookup, the message text for a family's programmed range, and the
 * device's bank map for writes and erases. bankBase is the one bank table both commands use; they
 * differ only in how bank 0x11 is shifted and in the rounding to 16 KiB blocks.
 */
#include "update/FlashLayout.h"

#include <array>

#include "image/HexText.h"

namespace tarnel {

namespace {

constexpr std::uint32_t kBankBytes = 0x10000;
constexpr std::uint8_t kBankLowWindow = 0x11;

// Banks 0x01 and 0x11 share the second 64 KiB; any bank byte other than those listed gives
// nothing.
std::optional<std::uint32_t> bankBase(std::uint8_t bank) {
    switch (bank) {
        case 0x00:
            return 0x00000;
        case 0x01:
        case kBankLowWindow:
            return kBankBytes;
        case 0x02:
            return 2 * kBankBytes;
        case 0x03:
            return 3 * kBankBytes;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::span<const FlashRegion> flashRegions(Family family) {
    switch (family) {
        case Family::Oribel:
            return flash_layout::kOribel;
        case Family::Saldon:
            return flash_layout::kSaldon;
        default:
            return {};
    }
}

std::string programmedRangeText(Family family) {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    for (const FlashRegion& region : flashRegions(family)) {
        if (region.use != FlashUse::Programmed) continue;
        // end == 0 means no programmed region has been seen yet. Because the regions are in
        // ascending order, the text runs from the first programmed start to the last programmed
        // end, e.g. 0x04000-0x1FFFF for ORIBEL across its resident gap.
        if (end == 0) first = region.first;
        end = region.end;
    }
    return end == 0 ? std::string("none")
                    : flashAddressText(first) + "-" + flashAddressText(end - 1);
}

std::optional<std::uint32_t> writeAddress(std::uint8_t bank, std::uint16_t address) {
    const auto base = bankBase(bank);
    if (!base) return std::nullopt;
    return *base + address;
}

std::optional<std::uint32_t> eraseBlockStart(std::uint8_t bank, std::uint16_t address) {
    const auto base = bankBase(bank);
    if (!base) return std::nullopt;
    // Bank 0x11 is shifted up by 0x4000 and wrapped, so 0xC000 becomes 0x0000 and the block is
    // 0x10000. Other banks are rounded down to 16 KiB, so bank 0x01 at 0x5123 gives 0x14000.
    const std::uint32_t offset =
        bank == kBankLowWindow ? (std::uint32_t{address} + kEraseBlockBytes) % kBankBytes : address;
    return *base + (offset & ~(kEraseBlockBytes - 1));
}

}  // namespace tarnel
