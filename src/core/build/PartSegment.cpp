/*
 * Reads one part file's text into a PartSegment and refuses it at the first broken line. Lines are
 * taken in order, and each is checked first for form, then for byte count and checksum, then for
 * type and placement on the 16-byte line grid. Its data bytes are written into the segment along
 * with the defining line number, which also catches bytes defined twice. A refusal names the part
 * and the line, and the text must end with exactly one end record.
 */
#include "build/PartSegment.h"

#include <array>
#include <cstdio>
#include <utility>

namespace tarnel {

namespace {

constexpr std::uint8_t kTypeData = 0x00;
constexpr std::uint8_t kTypeEnd = 0x01;
// count, address high, address low, type and checksum around the data bytes
constexpr std::size_t kRecordFrameBytes = 5;

// Value of an upper-case hexadecimal digit, -1 for any other character.
constexpr std::array<std::int8_t, 256> kDigitValue = [] {
    // Entries start at -1, so lower-case digits and every other character test as not a digit.
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

std::string hexAddress(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04zX", value);
    return text;
}

PartRefusal refusal(std::string_view partName, int line, const std::string& problem) {
    return {std::string(partName), line,
            std::string(partName) + " line " + std::to_string(line) + ": " + problem};
}

}  // namespace

PartSegment::PartSegment() : m_bytes(kBytes, 0xFF), m_definingLine(kBytes, 0) {}

bool PartSegment::lineDefined(std::size_t lineStart) const {
    // lineStart must leave 16 bytes inside the segment; the callers pass multiples of 16.
    for (std::size_t i = 0; i < kLineBytes; ++i)
        if (m_definingLine[lineStart + i] != 0) return true;
    return false;
}

std::variant<PartSegment, PartRefusal> PartSegment::read(std::string_view partName,
                                                         std::string_view text) {
    if (text.empty())
        return PartRefusal{std::string(partName), 0, std::string(partName) + " is empty"};

    PartSegment segment;
    // Leaves room for the largest record: 255 data bytes, the most a one-byte count can state,
    // plus the five frame bytes.
    std::array<std::uint8_t, 255 + kRecordFrameBytes> bytes{};
    int lineNumber = 0;
    bool endSeen = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        ++lineNumber;
        const std::size_t lineEnd = text.find('\n', pos);
        std::string_view line = text.substr(
            pos, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - pos);
        // Without a final LF, the rest of the text is the last line; a text ending in LF stops the
        // loop with no empty line after it.
        pos = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        // Accepts both CR LF and LF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        // Anything after the end record, even an empty line, is refused.
        if (endSeen) return refusal(partName, lineNumber, "a line follows the end record");
        if (line.empty()) return refusal(partName, lineNumber, "the line is empty");
        if (line.front() != ':')
            return refusal(partName, lineNumber, "the line does not begin with ':'");
        // Index 0 is the ':'; the reported position counts from 1, so a bad digit at index 3 is
        // reported as character 4.
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (kDigitValue[static_cast<unsigned char>(line[i])] < 0) {
                return refusal(partName, lineNumber,
                               "character " + std::to_string(i + 1) +
                                   " is not an upper-case hexadecimal digit");
            }
        }
        const std::size_t digits = line.size() - 1;
        if (digits % 2 != 0)
            return refusal(partName, lineNumber, "the record has an odd number of digits");
        const std::size_t byteCount = digits / 2;
        // Fewer than five bytes cannot hold the count, address, type and checksum, e.g. ":0000"
        // gives only 2.
        if (byteCount < kRecordFrameBytes) {
            return refusal(partName, lineNumber,
                           "the record is too short to hold count, address, type and checksum");
        }
        if (byteCount > bytes.size()) {
            return refusal(partName, lineNumber, "the line is longer than a record can be");
        }
        unsigned sum = 0;
        // Decodes each digit pair high nibble first and sums every byte, the checksum included.
        for (std::size_t i = 0; i < byteCount; ++i) {
            const auto high = kDigitValue[static_cast<unsigned char>(line[1 + 2 * i])];
            const auto low = kDigitValue[static_cast<unsigned char>(line[2 + 2 * i])];
            bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
            sum += bytes[i];
        }
        const std::size_t dataLength = byteCount - kRecordFrameBytes;
        // e.g. a line of 21 bytes has 16 data bytes, so its count must be 0x10.
        if (bytes[0] != dataLength) {
            return refusal(partName, lineNumber,
                           "the byte count " + hexByte(bytes[0]) + " does not match the " +
                               std::to_string(dataLength) + " data bytes of the line");
        }
        if ((sum & 0xFF) != 0) {
            // Works out the checksum that the other bytes need to bring the sum's low byte to
            // zero: if they sum to 0x1F3, the low byte 0xF3 needs 0x0D, and a low byte of 0 needs
            // 0.
            const unsigned needed = (256 - ((sum - bytes[byteCount - 1]) & 0xFF)) & 0xFF;
            return refusal(partName, lineNumber,
                           "the checksum is " + hexByte(bytes[byteCount - 1]) +
                               " where the record needs " + hexByte(needed));
        }
        // The address comes high byte first.
        const std::size_t address = std::size_t{bytes[1]} << 8 | bytes[2];
        const std::uint8_t type = bytes[3];
        if (type == kTypeEnd) {
            if (dataLength != 0) return refusal(partName, lineNumber, "the end record holds data");
            // The end record's address is not checked; any line after it is refused by the check
            // above.
            endSeen = true;
            continue;
        }
        if (type != kTypeData) {
            return refusal(partName, lineNumber,
                           "a record of type " + hexByte(type) +
                               " does not belong in a part file, which holds data records (type "
                               "00) and the end record");
        }
        // A data record with no bytes skips the placement check and is still listed among the
        // records.
        if (dataLength > 0) {
            const std::size_t last = address + dataLength - 1;
            // The first test keeps the bytes inside the segment, and the second needs both ends in
            // the same 16-byte line: 16 bytes from 0x04F8 end at 0x0507, in the next line, and are
            // refused.
            if (last >= kBytes || address / kLineBytes != last / kLineBytes) {
                return refusal(partName, lineNumber,
                               "bytes " + hexAddress(address) + ".." + hexAddress(last) +
                                   " do not lie within one 16-byte line");
            }
        }
        for (std::size_t i = 0; i < dataLength; ++i) {
            const std::size_t at = address + i;
            // A byte defined by any earlier line is refused, and the message names that first
            // line.
            if (segment.m_definingLine[at] != 0) {
                return refusal(partName, lineNumber,
                               "byte " + hexAddress(at) + " is defined again (first by line " +
                                   std::to_string(segment.m_definingLine[at]) + ")");
            }
            segment.m_bytes[at] = bytes[4 + i];
            segment.m_definingLine[at] = lineNumber;
        }
        // The length fits a byte here, since the line check limits it to 16.
        segment.m_records.push_back({lineNumber, static_cast<std::uint16_t>(address),
                                     static_cast<std::uint8_t>(dataLength)});
    }
    // A text without an end record is refused at its last line.
    if (!endSeen) {
        return refusal(partName, lineNumber,
                       "the file does not end with the end record :00000001FF");
    }
    return segment;
}

}  // namespace tarnel
