#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnel {

enum class Family { Unknown, Oribel, Saldon };

[[nodiscard]] constexpr const char* familyText(Family f) {
    return f == Family::Oribel ? "ORIBEL" : f == Family::Saldon ? "SALDON" : "UNKNOWN";
}

// The block image that an update sends, with its checksum and region marks.
// Block k: byte 0 = address high, byte 1 = address low, byte 2 = record type of the
// record that opened the block, bytes 3.. = data. blockLength counts the 3-byte head.
struct FirmwareImage {
    static constexpr int kMaxBlocks = 5001;
    static constexpr int kBlockBytes = 301;
    using Block = std::array<std::uint8_t, kBlockBytes>;

    Family family = Family::Unknown;
    std::vector<Block> imageBlocks;         // kMaxBlocks entries once analysed
    std::vector<std::uint8_t> blockLength;  // kMaxBlocks entries
    std::vector<bool> blockIsPageEnd;       // kMaxBlocks entries (SALDON)
    std::vector<std::int32_t> blockRecord;  // the record that opened each block, -1 for none
    std::int32_t imageBlockCount = 0;
    std::int32_t imageChecksum = 0;   // 0..65535
    std::int32_t imageByteCount = 0;  // ORIBEL
    std::int32_t oribelBlockC000 = 0;
    std::int32_t oribelBlockAfterC000 = 0;
    std::int32_t oribelBlockF600 = 0;
    std::int32_t lastBlockWritten = -1;  // highest index the analysis wrote or marked
    std::uint16_t imageIdCode = 0;
    std::string country;   // block 0 bytes 4..13, untrimmed
    std::string software;  // block 0 bytes 14..23
    std::string version;   // block 0 bytes 24..27
};

}  // namespace tarnel
