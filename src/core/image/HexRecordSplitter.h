#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "image/HexLoader.h"
#include "image/LoadFailure.h"

namespace tarnel {

// Where one record's text lies in the file: the characters between its colon and its line end.
struct RecordText {
    std::int32_t offset = 0;
    std::int32_t length = 0;
};

inline constexpr int kMaxRecords = 50001;  // record indexes 0..50000

// Splits the file into records by searching for each next ':'.
// The first character of the file stands for the first record's colon, whatever it is, and
// each record but the last ends two characters before the next colon: a CR LF line end is
// dropped exactly, an LF-only line end drops the record's last character as well (the second
// digit of its checksum, which is never read). The last record keeps what follows it.
// A colon closer than three characters after the previous one, or more than kMaxRecords
// records, fails.
[[nodiscard]] LoadStep splitHexRecords(std::string_view text, std::vector<RecordText>& records,
                                       const LoadProgress& progress);

}  // namespace tarnel
