#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnel {

// Why a part file cannot be combined: the part's name, the line (from 1; 0 when the whole
// file is concerned) and the text for the technician, which names both.
struct PartRefusal {
    std::string partName;
    int line = 0;
    std::string message;
};

// One part file read into its 64 KiB segment: the bytes its data records define, each with the
// line that defines it, after checking the file against the 16-byte line grid that the
// combined file is made of.
//
// Accepted text: one record per line, lines ended by CR LF or LF (the last one may have no
// line end); a record is ':' count(2) address(4) type(2) data(2 per byte) checksum(2) in
// upper-case hexadecimal digits, the count matching the data and the checksum making the
// byte sum zero. Every record but the last is a data record (type 00) whose bytes lie within
// one 16-byte line (a full 16-byte line therefore starts on a multiple of 16) and define no
// byte another record defines; the last is the end record (type 01, no data).
class PartSegment {
public:
    static constexpr std::size_t kBytes = 0x10000;
    static constexpr std::size_t kLineBytes = 16;

    // A data record as the file gives it, in file order.
    struct Record {
        int line = 0;  // from 1
        std::uint16_t address = 0;
        std::uint8_t length = 0;  // data bytes, 0..16
    };

    [[nodiscard]] static std::variant<PartSegment, PartRefusal> read(std::string_view partName,
                                                                     std::string_view text);

    // The byte at an address: as defined, or 0xFF (erased) where no record defines it.
    [[nodiscard]] std::uint8_t byte(std::size_t address) const { return m_bytes[address]; }
    // The line of the file that defines the byte at an address, 0 when none does.
    [[nodiscard]] int definingLine(std::size_t address) const { return m_definingLine[address]; }
    [[nodiscard]] bool defined(std::size_t address) const { return m_definingLine[address] != 0; }
    // True when any byte of the 16-byte line starting at lineStart is defined.
    [[nodiscard]] bool lineDefined(std::size_t lineStart) const;

    [[nodiscard]] const std::vector<Record>& records() const { return m_records; }
    [[nodiscard]] std::span<const std::uint8_t, kBytes> bytes() const {
        return std::span<const std::uint8_t, kBytes>(m_bytes.data(), kBytes);
    }

private:
    PartSegment();

    std::vector<std::uint8_t> m_bytes;         // kBytes, 0xFF where nothing is defined
    std::vector<std::int32_t> m_definingLine;  // kBytes, 0 where nothing is defined
    std::vector<Record> m_records;
};

}  // namespace tarnel
