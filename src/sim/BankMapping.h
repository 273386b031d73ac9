#pragma once

#include <cstdint>
#include <optional>

// Where the bank and 16-bit address of a write (0x12) or erase (0x14) land in the device's
// linear flash (4 x 64 KiB):
//
//   bank  write (0x12)           erase (0x14), 16 KiB block
//   0x00  address                address
//   0x01  0x10000 + address      0x10000 + address
//   0x02  0x20000 + address      0x20000 + address
//   0x03  0x30000 + address      0x30000 + address
//   0x11  0x10000 + address      0x10000 + ((address + 0x4000) mod 0x10000)
//
// Bank 0x11 is the low window of the second 64 KiB (0x10000..0x13FFF), which ORIBEL images fill
// from addresses 0x0000..0x3FFF. Its erase is addressed 0x4000 lower, so the erase list's
// "bank 0x11, address 0xC000" clears 0x10000..0x13FFF.
namespace tarnel::sim {

inline constexpr std::uint32_t kFlashBytes = 0x40000;
inline constexpr std::uint32_t kEraseBlockBytes = 0x4000;

[[nodiscard]] std::optional<std::uint32_t> mapWriteAddress(std::uint8_t bank,
                                                           std::uint16_t address);

// The first linear address of the 16 KiB block an erase command selects.
[[nodiscard]] std::optional<std::uint32_t> mapEraseBlock(std::uint8_t bank, std::uint16_t address);

}  // namespace tarnel::sim
