/*
 * Builds Intel HEX text by appending one formatted line per call to a single growing string. Each
 * record goes through hexRecordLine and then line, which adds the chosen line end and counts it.
 * The blank, segment and end helpers only supply a fixed type and fixed data to record.
 */
#include "image/HexFileBuilder.h"

#include <array>

#include "image/HexText.h"

namespace tarnel {

HexFileBuilder& HexFileBuilder::record(std::uint8_t type, std::uint16_t address,
                                       std::span<const std::uint8_t> data) {
    return line(hexRecordLine(type, address, data));
}

HexFileBuilder& HexFileBuilder::blank(std::uint16_t address) {
    std::array<std::uint8_t, 16> erased{};
    erased.fill(0xFF);
    return record(0x00, address, erased);
}

HexFileBuilder& HexFileBuilder::segment(std::uint16_t segment) {
    const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(segment >> 8),
                                            static_cast<std::uint8_t>(segment & 0xFF)};
    // The segment value goes high byte first, so segment 0x1234 gives the data bytes 12 34 at
    // address 0000.
    return record(0x02, 0x0000, bytes);
}

HexFileBuilder& HexFileBuilder::end() {
    return record(0x01, 0x0000, {});
}

HexFileBuilder& HexFileBuilder::line(std::string_view text) {
    m_text += text;
    m_text += m_lineEnd;
    ++m_lines;
    return *this;
}

}  // namespace tarnel
