/*
 * Checks Intel HEX text strictly before programming and collects its records and data bytes into a
 * HexFileContent. checkHexFile runs one HexFileChecker, whose run loop calls record once for each
 * colon. record scans the digits up to the line end, fields decodes the record and checks its
 * count, checksum and type before storing it, and lineEnd checks the separator and moves pos to
 * the next colon. Two pieces of state are shared from record to record: the segment base set by
 * the latest type 02 record, and the flag set by the end record. Once that flag is set, afterEnd
 * allows only line ends after it.
 */
#include "image/HexFileCheck.h"

#include <array>
#include <string>

#include "image/HexText.h"

namespace tarnel {

namespace {

constexpr std::uint8_t kTypeData = 0x00;
constexpr std::uint8_t kTypeEnd = 0x01;
constexpr std::uint8_t kTypeSegment = 0x02;
constexpr std::uint8_t kTypeStartSegment = 0x03;
constexpr std::uint8_t kTypeLinear = 0x04;
constexpr std::uint8_t kTypeStartLinear = 0x05;
constexpr std::size_t kHeadDigits = 8;        // count, address, type
constexpr std::size_t kMinRecordDigits = 10;  // head and checksum
// One past the last 16-bit address: a data record of 16 bytes at FFF0 ends exactly here and is
// still accepted.
constexpr std::uint32_t kSegmentEnd = 0x10000;

// Nibble value of each character, -1 for anything that is not a digit here.
constexpr std::array<std::int8_t, 256> kNibble = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::int8_t>(c - '0');
    // Lower-case a..f stay -1, so a lower-case digit is reported as a non-digit fault.
    for (int c = 'A'; c <= 'F'; ++c) t[c] = static_cast<std::int8_t>(c - 'A' + 10);
    return t;
}();

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::string describeCharacter(unsigned char c) {
    // Printable ASCII is shown as itself; control characters and bytes from 0x7F up are shown as
    // two hex digits.
    if (c >= 0x20 && c < 0x7F) return std::string("character '") + static_cast<char>(c) + "'";
    return "character 0x" + byteToHex(c);
}

// "CR CR LF" for a run of line-end characters.
std::string describeLineEnd(std::string_view run) {
    std::string out;
    for (char c : run) {
        if (!out.empty()) out += ' ';
        // Callers pass only runs of CR and LF, so any character that is not CR is LF.
        out += c == '\r' ? "CR" : "LF";
    }
    return out;
}

// Takes bits 8..15 and 0..7 of the value, so 0x1234 gives the two pairs 12 and 34, high byte
// first.
std::string hex4(std::uint32_t value) {
    return byteToHex(static_cast<std::uint8_t>(value >> 8)) +
           byteToHex(static_cast<std::uint8_t>(value & 0xFF));
}

// What the type byte means when the record is not one of the three this tool programs from.
std::string refusedType(std::uint8_t type) {
    const std::string t = byteToHex(type);
    const std::string tail =
        " cannot be programmed into this validator; only types 00, 01 and 02 are used";
    // Types 03 and 05 are valid Intel HEX but are refused here, type 04 gets its own advice, and
    // any other value is not a record type at all.
    switch (type) {
        case kTypeLinear:
            return "record type 04 (extended linear address) cannot be programmed into this "
                   "validator; write the file with type 02 records";
        case kTypeStartSegment:
            return "record type 03 (start segment address)" + tail;
        case kTypeStartLinear:
            return "record type 05 (start linear address)" + tail;
        default:
            return "record type " + t + " is not an Intel HEX record type";
    }
}

// Walks the text record by record; each method returns the first fault it finds.
class HexFileChecker {
public:
    HexFileChecker(std::string_view text, HexFileContent& content)
        : m_text(text), m_content(content) {}

    LoadStep run() {
        // Both outputs are cleared first so a reused content never mixes two files; after a
        // failure it holds the records accepted so far, plus any data bytes the failing record had
        // already appended.
        m_content.records.clear();
        m_content.data.clear();
        // A whole-file fault carries -1 because no record can be blamed.
        if (m_text.empty()) return LoadFailure{"not an Intel HEX file: the file is empty", -1};
        if (m_text.find(':') == std::string_view::npos) {
            return LoadFailure{"not an Intel HEX file: no record (a line beginning with ':') in it",
                               -1};
        }
        // The text does contain a colon but does not start with one, so the leading junk is blamed
        // on record 0.
        if (m_text.front() != ':') {
            return LoadFailure::atRecord(
                0, "the file begins with " +
                       describeCharacter(static_cast<unsigned char>(m_text.front())) +
                       ", not with ':'");
        }
        // Data bytes take at most half of the characters, so this reserve bounds the buffer's
        // growth; records keep offsets, not pointers, so regrowth would not break them.
        m_content.data.reserve(m_text.size() / 2);
        std::size_t pos = 0;
        int index = 0;
        while (pos < m_text.size()) {
            // Checked before each record is parsed, so exactly kMaxRecords records pass and the
            // next one fails at index kMaxRecords.
            if (index >= kMaxRecords) {
                return LoadFailure{
                    "The file holds more than " + std::to_string(kMaxRecords) + " records", index};
            }
            if (auto failure = record(index, pos)) return failure;
            // The walk stops at the end record; whatever follows it is judged by afterEnd and is
            // not parsed as records.
            if (m_ended) return afterEnd(index, pos);
            ++index;
        }
        // Reached only when the text runs out with no end record. The text starts with ':', so at
        // least one record was read, and index - 1 is the last record read.
        return LoadFailure::atRecord(index - 1,
                                     "the file ends without an end record (:00000001FF) after "
                                     "this record; it may be cut short");
    }

private:
    // The record whose colon is at `pos`; on success `pos` is where the next one begins.
    LoadStep record(int index, std::size_t& pos) {
        // Digits start after the colon; end advances to the first CR or LF, or to the end of the
        // text.
        const std::size_t first = pos + 1;
        std::size_t end = first;
        while (end < m_text.size() && !isLineEnd(m_text[end])) {
            const auto c = static_cast<unsigned char>(m_text[end]);
            if (kNibble[c] < 0) {
                // Columns count from the colon as 1: in ":1G" the G sits at pos + 2, which gives
                // column 3.
                const std::string column = std::to_string(end - pos + 1);  // the colon is 1
                // A colon inside a line means two records share one line with no line end between
                // them.
                if (c == ':') {
                    return LoadFailure::atRecord(index, "a second ':' at column " + column +
                                                            ": records need a line end between "
                                                            "them");
                }
                return LoadFailure::atRecord(index, describeCharacter(c) + " at column " + column +
                                                        " is not a hexadecimal digit (0-9, A-F)");
            }
            ++end;
        }
        const std::size_t digits = end - first;
        // Ten digits hold the count, two address bytes, the type and the checksum with no data, as
        // in ":00000001FF".
        if (digits < kMinRecordDigits) {
            return LoadFailure::atRecord(index,
                                         "too short to hold its count, address, type and checksum");
        }
        // An odd count would make the last pair take a line-end character, so it is refused before
        // any byte is read.
        if (digits % 2 != 0) {
            return LoadFailure::atRecord(
                index, "an odd number of hexadecimal digits (" + std::to_string(digits) + ")");
        }
        if (auto failure = fields(index, first, digits)) return failure;
        return lineEnd(index, end, pos);
    }

    // Both characters are known digits here, because record rejected every non-digit before
    // calling fields.
    [[nodiscard]] std::uint8_t byteAt(std::size_t at) const {
        return static_cast<std::uint8_t>(kNibble[static_cast<unsigned char>(m_text[at])] << 4 |
                                         kNibble[static_cast<unsigned char>(m_text[at + 1])]);
    }

    LoadStep fields(int index, std::size_t first, std::size_t digits) {
        const std::uint8_t count = byteAt(first);
        // Data bytes are (digits - 10) / 2. For example, 42 digits hold 16 data bytes, and the
        // count byte must then be 0x10.
        const std::size_t held = (digits - kMinRecordDigits) / 2;
        if (held != count) {
            return LoadFailure::atRecord(index, "its count byte says " + std::to_string(count) +
                                                    " data bytes but it holds " +
                                                    std::to_string(held));
        }
        // The data bytes go to the content as they are summed; a refusal ends the check anyway.
        const auto dataOffset = static_cast<std::uint32_t>(m_content.data.size());
        unsigned sum = 0;
        // The sum covers count, address, type and data but not the checksum; together with a
        // correct checksum the total is 0 mod 256.
        for (std::size_t at = first; at < first + kHeadDigits; at += 2) sum += byteAt(at);
        for (std::size_t at = first + kHeadDigits; at < first + digits - 2; at += 2) {
            const std::uint8_t value = byteAt(at);
            m_content.data.push_back(value);
            sum += value;
        }
        const std::uint8_t checksum = byteAt(first + digits - 2);
        // This is the two's complement of the low byte: a sum of 0x1FF needs 0x01, and a sum of
        // 0x100 needs 0x00 because the outer mask turns 0x100 into 0.
        const auto needed = static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF);
        if (checksum != needed) {
            return LoadFailure::atRecord(index, "its checksum is " + byteToHex(checksum) +
                                                    " but its bytes need " + byteToHex(needed));
        }

        HexFileRecord record;
        record.index = index;
        record.address = static_cast<std::uint16_t>(byteAt(first + 2) << 8 | byteAt(first + 4));
        record.type = byteAt(first + 6);
        // This is the base in force before this record, so a type 02 record keeps the base it
        // replaces; only the records after it get the new one.
        record.segmentBase = m_segmentBase;
        record.dataOffset = dataOffset;
        record.dataLength = count;

        switch (record.type) {
            case kTypeData:
                if (count == 0) return LoadFailure::atRecord(index, "a data record without data");
                // The add is done in 32 bits, so FFF0 + 16 = 0x10000 passes but FFF1 + 16 fails.
                if (record.address + count > kSegmentEnd) {
                    return LoadFailure::atRecord(index, "its data run past address FFFF");
                }
                break;
            case kTypeEnd:
                if (count != 0) {
                    return LoadFailure::atRecord(index,
                                                 "an end record holds no data bytes; this one "
                                                 "holds " +
                                                     std::to_string(count));
                }
                // Set only for a valid end record; run then hands the rest of the text to
                // afterEnd, and lineEnd skips its checks for what follows.
                m_ended = true;
                break;
            case kTypeSegment: {
                if (count != 2) {
                    return LoadFailure::atRecord(index,
                                                 "an extended segment address record holds 2 data "
                                                 "bytes; this one holds " +
                                                     std::to_string(count));
                }
                if (record.address != 0) {
                    return LoadFailure::atRecord(index,
                                                 "an extended segment address record has address "
                                                 "0000; this one has " +
                                                     hex4(record.address));
                }
                const auto data = m_content.dataOf(record);
                // The two data bytes, high first, shifted left by four: segment 1000 gives base
                // 0x10000, and FFFF gives 0xFFFF0.
                m_segmentBase = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 4;
                break;
            }
            default:
                return LoadFailure::atRecord(index, refusedType(record.type));
        }
        // Only records that passed every check are stored, in file order.
        m_content.records.push_back(record);
        return std::nullopt;
    }

    // One CR LF, LF or CR after the digits, then the next record's colon or the end.
    LoadStep lineEnd(int index, std::size_t end, std::size_t& pos) {
        std::size_t next = end;
        // A CR and then an LF are each taken at most once, so CR LF, a lone LF and a lone CR all
        // pass, while LF CR leaves the CR to fail below.
        if (next < m_text.size() && m_text[next] == '\r') ++next;
        if (next < m_text.size() && m_text[next] == '\n') ++next;
        // After the end record these checks are skipped, so that afterEnd can name what follows
        // it.
        if (!m_ended && next < m_text.size() && isLineEnd(m_text[next])) {
            std::size_t runEnd = next;
            while (runEnd < m_text.size() && isLineEnd(m_text[runEnd])) ++runEnd;
            return LoadFailure::atRecord(
                index, "its line end (" + describeLineEnd(m_text.substr(end, runEnd - end)) +
                           ") is not one CR LF, LF or CR: blank lines and stray line-end "
                           "characters are not allowed");
        }
        // Reaching the end of the text here is accepted; run's loop then stops and reports the
        // missing end record.
        if (!m_ended && next < m_text.size() && m_text[next] != ':') {
            return LoadFailure::atRecord(
                index, "the next line begins with " +
                           describeCharacter(static_cast<unsigned char>(m_text[next])) +
                           ", not with ':'");
        }
        pos = next;
        return std::nullopt;
    }

    // After the end record only line ends may follow.
    LoadStep afterEnd(int index, std::size_t pos) {
        while (pos < m_text.size() && isLineEnd(m_text[pos])) ++pos;
        // Any number of trailing line ends is accepted after the end record.
        if (pos == m_text.size()) return std::nullopt;
        if (m_text[pos] == ':') {
            return LoadFailure::atRecord(index,
                                         "the end record is not the last record: more records "
                                         "follow it");
        }
        return LoadFailure::atRecord(
            index, "the end record is followed by " +
                       describeCharacter(static_cast<unsigned char>(m_text[pos])) +
                       "; only line ends may follow it");
    }

    std::string_view m_text;
    HexFileContent& m_content;
    std::uint32_t m_segmentBase = 0;
    bool m_ended = false;
};

}  // namespace

// A fresh checker is made for each call, so the segment base and the ended flag start over.
LoadStep checkHexFile(std::string_view text, HexFileContent& content) {
    return HexFileChecker(text, content).run();
}

}  // namespace tarnel
