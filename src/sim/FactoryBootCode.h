#pragma once

#include <cstdint>
#include <vector>

#include "IntelHexReader.h"

namespace tarnel::sim {

// The resident content a validator leaves the factory with, when --image names none: boot code
// at 0x0F600..0x0FFFF of the first bank (both families), nothing below 0x4000 (erased).
//
// Every firmware build of the project (scripts/make-samples.py, assets/samples) carries exactly
// these bytes in that region, as a combined build carries the boot code of the units it is
// meant for, so the device's checksum after an update equals the file's checksum:
//   0x0FE00..0x0FEFF  0xFF (an erased stretch)
//   elsewhere         ((address * 37 + (address >> 8) * 11) mod 256) XOR 0xA5
inline constexpr std::uint32_t kBootCodeStart = 0xF600;
inline constexpr std::uint32_t kBootCodeEnd = 0x10000;  // exclusive

[[nodiscard]] std::uint8_t factoryBootByte(std::uint32_t address);
[[nodiscard]] std::vector<FlashBytes> factoryBootCode();

}  // namespace tarnel::sim
