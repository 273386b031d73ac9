#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace tarnel {

// Writes Intel HEX text record by record: each line with its checksum and a CR LF line end
// (or another line end when a file of that kind is wanted).
class HexFileBuilder {
public:
    explicit HexFileBuilder(std::string lineEnd = "\r\n") : m_lineEnd(std::move(lineEnd)) {}

    HexFileBuilder& record(std::uint8_t type, std::uint16_t address,
                           std::span<const std::uint8_t> data);
    HexFileBuilder& data(std::uint16_t address, std::span<const std::uint8_t> bytes) {
        return record(0x00, address, bytes);
    }
    HexFileBuilder& data(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        return record(0x00, address, std::span(bytes.begin(), bytes.size()));
    }
    // A blank line: sixteen 0xFF bytes.
    HexFileBuilder& blank(std::uint16_t address);
    // An extended segment address record (type 02): later addresses lie at segment * 16 up.
    HexFileBuilder& segment(std::uint16_t segment);
    // The end record ":00000001FF".
    HexFileBuilder& end();
    // A line exactly as given, followed by the line end.
    HexFileBuilder& line(std::string_view text);

    [[nodiscard]] const std::string& text() const { return m_text; }
    [[nodiscard]] int lineCount() const { return m_lines; }

private:
    std::string m_lineEnd;
    std::string m_text;
    int m_lines = 0;
};

}  // namespace tarnel
