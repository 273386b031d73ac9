/*
 * Formats bytes, 16-bit checksums, flash addresses and whole Intel HEX record lines as upper-case
 * hexadecimal, all through one digit table and a two-digit appender.
 */
#include "image/HexText.h"

#include <algorithm>

namespace tarnel {

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

void appendByte(std::string& out, std::uint8_t value) {
    out.push_back(kDigits[value >> 4]);
    out.push_back(kDigits[value & 0x0F]);
}
}  // namespace

std::string byteToHex(std::uint8_t value) {
    std::string s;
    appendByte(s, value);
    return s;
}

std::string checksumText(std::int32_t checksum) {
    // Only the low 16 bits are shown, high byte first: 0x1234 gives "1234", and any higher bits
    // are dropped.
    return byteToHex(static_cast<std::uint8_t>((checksum >> 8) & 0xFF)) +
           byteToHex(static_cast<std::uint8_t>(checksum & 0xFF));
}

std::string flashAddressText(std::uint32_t linear) {
    // Printing starts at bit 16, which gives five digits. Each non-zero nibble above that, up to
    // bit 28, adds one: for 0x10FFEF, top moves to 20 and six digits are printed.
    int top = 16;  // at least five digits
    while (top < 28 && (linear >> (top + 4)) != 0) top += 4;
    std::string out = "0x";
    for (int shift = top; shift >= 0; shift -= 4) out.push_back(kDigits[(linear >> shift) & 0xF]);
    return out;
}

std::string hexRecordLine(std::uint8_t type, std::uint16_t address,
                          std::span<const std::uint8_t> data) {
    // Data beyond 255 bytes is left out, so the count byte and the checksum describe exactly what
    // is written.
    const auto count = static_cast<std::uint8_t>(std::min<std::size_t>(data.size(), 255));
    std::string line;
    line.reserve(11 + 2 * std::size_t{count});
    line.push_back(':');
    const auto high = static_cast<std::uint8_t>(address >> 8);
    const auto low = static_cast<std::uint8_t>(address & 0xFF);
    unsigned sum = count + high + low + type;
    appendByte(line, count);
    appendByte(line, high);
    appendByte(line, low);
    appendByte(line, type);
    for (std::size_t i = 0; i < count; ++i) {
        appendByte(line, data[i]);
        sum += data[i];
    }
    // This is the two's complement of the sum's low byte. A sum ending in 0x3C gives 0xC4, and one
    // ending in 0x00 gives 0x00 through the outer mask.
    appendByte(line, static_cast<std::uint8_t>((256 - (sum & 0xFF)) & 0xFF));
    return line;
}

}  // namespace tarnel
