#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/HexRecordSplitter.h"
#include "image/LoadFailure.h"

namespace tarnel {

// One record of a file that passed the check. Its data lie at linear addresses
// segmentBase + address onwards, segmentBase being 16 x the last extended segment address
// (type 02) before it.
struct HexFileRecord {
    int index = 0;  // counted from 0; messages count from 1
    std::uint8_t type = 0;
    std::uint16_t address = 0;
    std::uint32_t segmentBase = 0;
    std::uint32_t dataOffset = 0;  // into HexFileContent::data
    std::uint32_t dataLength = 0;

    [[nodiscard]] std::uint32_t linear() const { return segmentBase + address; }
};

// The records of a checked file and their data bytes.
struct HexFileContent {
    std::vector<HexFileRecord> records;
    std::vector<std::uint8_t> data;

    [[nodiscard]] std::span<const std::uint8_t> dataOf(const HexFileRecord& record) const {
        return {data.data() + record.dataOffset, record.dataLength};
    }
};

// The longest record line: colon, count, address, type, 255 data bytes, checksum, CR LF.
inline constexpr std::int64_t kMaxHexLineBytes = 1 + 2 * (1 + 2 + 1 + 255 + 1) + 2;
// The largest file the loader could hold: 50,001 such lines (26,150,523 bytes).
inline constexpr std::int64_t kMaxHexFileBytes = kMaxRecords * kMaxHexLineBytes;
inline constexpr std::string_view kMaxHexFileNote =
    "the most 50001 records of 255 data bytes with their line ends can take";

// The Intel HEX rules a file must keep before its image may be programmed, beyond what the
// loader itself reads:
//  - the file begins with ':' and every record is ':' followed by upper-case hexadecimal
//    digits only, up to its line end;
//  - a line end is CR LF, LF or CR, and the next record follows it at once: no blanks, no
//    blank lines, no stray line-end characters;
//  - the count byte equals the number of data bytes and the record checksum is right;
//  - types 00 (data, at least one byte, not running past address FFFF), 02 (extended segment
//    address: two bytes, address 0000) and 01 (end, no data) only;
//  - the end record comes last, with nothing but line ends after it;
//  - at most 50,001 records.
// A file without any record is "not an Intel HEX file".
[[nodiscard]] LoadStep checkHexFile(std::string_view text, HexFileContent& content);

}  // namespace tarnel
