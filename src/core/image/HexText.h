#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarnel {

// Text forms of bytes as the software panel and Intel HEX files write them.

// Two upper-case hexadecimal digits, high digit first, with a leading zero ("0A", "FF", "00").
[[nodiscard]] std::string byteToHex(std::uint8_t value);

// The checksum as the panel's CHECKSUM shows it: four upper-case digits ("00FF").
[[nodiscard]] std::string checksumText(std::int32_t checksum);

// A linear flash address as messages show it: "0x" and at least five upper-case
// digits ("0x1F600", "0x10FFEF").
[[nodiscard]] std::string flashAddressText(std::uint32_t linear);

// One Intel HEX record line without its line end:
//   ':' count(2) address(4) type(2) data(2 per byte) checksum(2)
// where the checksum makes the byte sum of count..checksum zero modulo 256.
// At most 255 data bytes are written (the count is one byte).
[[nodiscard]] std::string hexRecordLine(std::uint8_t type, std::uint16_t address,
                                        std::span<const std::uint8_t> data);

}  // namespace tarnel
