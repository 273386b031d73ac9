/*
 * Decodes Intel HEX text line by line into runs of bytes at linear addresses. Each line is
 * trimmed, hex-decoded and checked for length and checksum. Data records are then placed at the
 * current base plus their offset, extending the last run when contiguous or starting a new one.
 * The first error clears all runs and reports the one-based line number. An end record stops
 * reading, so anything after it is ignored.
 */
#include "IntelHexReader.h"

#include <optional>
#include <span>

#include "BankMapping.h"

namespace tarnel::sim {

namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> decodeHexPairs(std::string_view text) {
    // An odd digit count cannot form whole bytes.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto high = hexDigit(text[i]);
        const auto low = hexDigit(text[i + 1]);
        if (!high || !low) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(*high * 16 + *low));
    }
    return bytes;
}

// Dropping a trailing '\r' lets CRLF files read like LF ones.
std::string_view trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    return line;
}

}  // namespace

IntelHexContent readIntelHex(std::string_view text) {
    IntelHexContent content;
    std::uint32_t base = 0;
    std::size_t lineNumber = 0;
    // Returns a copy with the runs cleared, so an error never comes with partial data.
    auto fail = [&](const std::string& what) {
        content.runs.clear();
        content.error = "line " + std::to_string(lineNumber) + ": " + what;
        return content;
    };

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // A last line without a newline is still read, and the text then becomes empty, ending the
        // loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty()) continue;
        if (line.front() != ':') return fail("a record must start with ':'");
        const auto record = decodeHexPairs(line.substr(1));
        // Five bytes is the least a record can hold: count, two offset bytes, type and checksum,
        // with no data.
        if (!record || record->size() < 5) return fail("not a hexadecimal record");
        const std::size_t count = (*record)[0];
        // A count of 16, for example, needs 21 bytes.
        if (record->size() != count + 5) return fail("the byte count does not fit the record");
        std::uint8_t sum = 0;
        // All bytes, checksum included, must add up to zero modulo 256.
        for (const std::uint8_t byte : *record) sum = static_cast<std::uint8_t>(sum + byte);
        if (sum != 0) return fail("wrong record checksum");

        const std::uint16_t offset = static_cast<std::uint16_t>((*record)[1] << 8 | (*record)[2]);
        const std::uint8_t type = (*record)[3];
        const auto data = std::span<const std::uint8_t>(*record).subspan(4, count);
        switch (type) {
            case 0x00: {
                // Segment addressing wraps inside its 64 KiB, so each byte is placed on its own.
                for (std::size_t i = 0; i < data.size(); ++i) {
                    // Offset 0xFFFF with i = 1 wraps to base + 0, not base + 0x10000.
                    const std::uint32_t address = base + ((offset + i) & 0xFFFF);
                    if (address >= kFlashBytes) return fail("data beyond the 256 KiB flash");
                    // A byte not adjacent to the end of the last run starts a new run, so records
                    // out of address order give separate runs.
                    if (content.runs.empty() ||
                        content.runs.back().address + content.runs.back().bytes.size() != address) {
                        content.runs.push_back({address, {}});
                    }
                    content.runs.back().bytes.push_back(data[i]);
                }
                break;
            }
            case 0x01:
                return content;
            case 0x02:
                if (count != 2) return fail("an extended segment address needs 2 bytes");
                // A segment value is shifted left 4: 0x1000 gives base 0x10000.
                base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 4;
                break;
            case 0x04:
                if (count != 2) return fail("an extended linear address needs 2 bytes");
                // A linear value supplies the upper 16 bits: 0x0001 gives base 0x10000.
                base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 16;
                break;
            default:
                break;  // start addresses (03, 05) do not place data
        }
    }
    // Running out of text without an end record still counts as success.
    return content;
}

}  // namespace tarnel::sim
