/*
 * Cuts the HEX text into record spans by jumping from colon to colon with memchr. Each record's
 * offset and length go into the caller's vector, and progress is reported by character position.
 * The walk ends at the last colon, whose record runs to the end of the text.
 */
#include "image/HexRecordSplitter.h"

#include <algorithm>
#include <cstring>

#include "image/LoadProgressReporter.h"

namespace tarnel {

LoadStep splitHexRecords(std::string_view text, std::vector<RecordText>& records,
                         const LoadProgress& progress) {
    records.clear();
    const auto size = static_cast<std::int64_t>(text.size());
    // Offsets and lengths are stored as 32-bit values, so a longer text cannot be described; this
    // failure names no record (-1).
    if (size > INT32_MAX) return LoadFailure{"The file is too large to be a firmware image", -1};
    LoadProgressReporter reporter(progress, LoadPhase::Loading, size);
    // Full 16-byte lines take 43 characters; shorter ones just grow the table a little.
    records.reserve(static_cast<std::size_t>(std::min<std::int64_t>(size / 40 + 16, kMaxRecords)));

    std::int64_t colon = 0;  // position of the current record's colon
    // Starting with colon at 0 makes position 0 act as the first colon, so the first record always
    // begins at offset 1.
    for (int index = 0;; ++index) {
        if (index >= kMaxRecords) {
            return LoadFailure{
                "The file holds more than " + std::to_string(kMaxRecords) + " records", index};
        }
        const std::int64_t start = colon + 1;
        // The search starts just past the current colon; when that colon is the text's last
        // character, nothing is searched and the final record is taken.
        const void* found = start < size ? std::memchr(text.data() + start, ':',
                                                       static_cast<std::size_t>(size - start))
                                         : nullptr;
        if (found == nullptr) {
            // The last record runs to the end of the text; after a trailing colon, start equals
            // size and its length is 0.
            const std::int64_t from = start < size ? start : size;
            records.push_back(
                {static_cast<std::int32_t>(from), static_cast<std::int32_t>(size - from)});
            break;
        }
        const std::int64_t next = static_cast<const char*>(found) - text.data();
        const std::int64_t length = next - colon - 3;  // two line-end characters are dropped
        // Colons one or two characters apart give a negative length.
        if (length < 0) {
            return LoadFailure::atRecord(index, "too short to hold its count, address and type");
        }
        // Example: colons at 0 and 45 with a CR LF line end give offset 1 and length 45 - 0 - 3 =
        // 42, which is characters 1 to 42.
        records.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(length)});
        colon = next;
        // Progress counts characters, matching the text size given to the reporter as its total.
        reporter.advance(colon);
    }
    reporter.finish();
    return std::nullopt;
}

}  // namespace tarnel
