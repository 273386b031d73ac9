#pragma once

#include <array>
#include <cstdint>

namespace tarnel {

// Where command 0x14 points for one flash block: the bank byte and the 16-bit address.
struct EraseTarget {
    std::uint8_t bank = 0;
    std::uint16_t address = 0;
    friend bool operator==(const EraseTarget&, const EraseTarget&) = default;
};

// The six flash blocks an update erases, as linear addresses, in the order they are erased.
inline constexpr std::array<std::uint32_t, 6> kEraseBlocks = {0x4000,  0x8000,  0x10000,
                                                              0x14000, 0x18000, 0x1C000};

// Maps a linear flash address to the device's bank and window address:
//   below 0x10000            bank 0x00, the address itself
//   0x10000 up to 0x13FFF    bank 0x11, the address - 0x4000 (shown through the 0xC000 window)
//   0x14000 and above        bank 0x01, the address - 0x10000
[[nodiscard]] EraseTarget eraseTarget(std::uint32_t linearAddress);

}  // namespace tarnel
