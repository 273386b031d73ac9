/*
 * Converts the bank and 16-bit address of write and erase commands into linear flash addresses,
 * using one base table for both; an unknown bank gives no address.
 */
#include "BankMapping.h"

namespace tarnel::sim {

namespace {

std::optional<std::uint32_t> bankBase(std::uint8_t bank) {
    switch (bank) {
        case 0x00:
            return 0x00000;
        case 0x01:
        case 0x11:
            return 0x10000;
        case 0x02:
            return 0x20000;
        case 0x03:
            return 0x30000;
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::uint32_t> mapWriteAddress(std::uint8_t bank, std::uint16_t address) {
    const auto base = bankBase(bank);
    if (!base) return std::nullopt;
    return *base + address;
}

std::optional<std::uint32_t> mapEraseBlock(std::uint8_t bank, std::uint16_t address) {
    const auto base = bankBase(bank);
    if (!base) return std::nullopt;
    const std::uint32_t offset =
        bank == 0x11 ? (static_cast<std::uint32_t>(address) + 0x4000) & 0xFFFF : address;
    // The mask rounds down to the start of a 16 KiB block.
    return *base + (offset & ~(kEraseBlockBytes - 1));
}

}  // namespace tarnel::sim
