/*
 * Turns a linear flash address into the bank byte and 16-bit address an erase is sent with; only
 * the second 64 KiB is split, its lower 16 KiB going through bank 0x11.
 */
#include "update/EraseMap.h"

namespace tarnel {

namespace {
constexpr std::uint32_t kSecondBank = 0x10000;
constexpr std::uint32_t kSecondBankUpper = 0x14000;
constexpr std::uint32_t kLowWindowShift = 0x4000;
}  // namespace

EraseTarget eraseTarget(std::uint32_t linearAddress) {
    if (linearAddress < kSecondBank) {
        return {0x00, static_cast<std::uint16_t>(linearAddress)};
    }
    if (linearAddress < kSecondBankUpper) {
        // Example: 0x10000 gives 0xC000 in bank 0x11, which eraseBlockStart maps back to 0x10000.
        return {0x11, static_cast<std::uint16_t>((linearAddress - kLowWindowShift) & 0xFFFF)};
    }
    return {0x01, static_cast<std::uint16_t>((linearAddress - kSecondBank) & 0xFFFF)};
}

}  // namespace tarnel
