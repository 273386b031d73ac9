#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::sim {

// A run of bytes at a linear flash address.
struct FlashBytes {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

// The data of an Intel HEX file at linear addresses, or what is wrong with the file.
struct IntelHexContent {
    std::vector<FlashBytes> runs;
    std::string error;  // empty when the file was read

    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Reads Intel HEX text: data records (00) placed through extended segment (02) and extended
// linear (04) address records, up to the end record (01). Record checksums are verified; data
// beyond the 256 KiB flash is an error.
[[nodiscard]] IntelHexContent readIntelHex(std::string_view text);

}  // namespace tarnel::sim
