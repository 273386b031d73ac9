/*
 * Builds the factory boot-code region byte by byte, 0xFF in an erased stretch and a
 * formula-derived byte everywhere else, and hands it back as one run.
 */
#include "FactoryBootCode.h"

namespace tarnel::sim {

namespace {
// Half-open range: 0xFE00 is erased, 0xFF00 is not.
constexpr std::uint32_t kErasedStart = 0xFE00;
constexpr std::uint32_t kErasedEnd = 0xFF00;
}  // namespace

std::uint8_t factoryBootByte(std::uint32_t address) {
    if (address >= kErasedStart && address < kErasedEnd) return 0xFF;
    return static_cast<std::uint8_t>(((address * 37 + (address >> 8) * 11) & 0xFF) ^ 0xA5);
}

// One contiguous run from kBootCodeStart up to, but not including, kBootCodeEnd.
std::vector<FlashBytes> factoryBootCode() {
    FlashBytes run{kBootCodeStart, {}};
    run.bytes.reserve(kBootCodeEnd - kBootCodeStart);
    for (std::uint32_t a = kBootCodeStart; a < kBootCodeEnd; ++a)
        run.bytes.push_back(factoryBootByte(a));
    return {run};
}

}  // namespace tarnel::sim
