#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/HexRecordSplitter.h"
#include "image/LoadFailure.h"

namespace tarnel {

// One record converted to bytes. Its layout as bytes is
//   [0] count  [1] address high  [2] address low  [3] type  [4..] data  [last] 0
// where the last element stands in for the record's own checksum, which is never read.
// The number of data bytes comes from the text's length, not from the count byte.
struct DecodedRecord {
    std::int32_t dataOffset = 0;  // into HexRecordDecoder::data()
    std::int32_t dataLength = 0;  // recordDataLength
    std::int32_t dataSum = 0;     // 0..32767
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    bool blank = false;              // data bytes add up to 4080: sixteen 0xFF
    std::uint8_t firstDataByte = 0;  // element 4: the placeholder 0 when there is no data
};

// Converts records to bytes, each once, in file order, keeping the results for later passes.
// Rules of the conversion:
//  - a record's text length is rounded up to even; the last record's is fixed at 10 whatever
//    follows it, so only its first 8 characters (count, address, type) are read;
//  - the last pair (the checksum) is never converted;
//  - digits are "0".."9" and upper-case "A".."F" only;
//  - the data bytes of one record must add up to at most 32767.
// A record of fewer than 10 characters other than the last cannot hold count, address, type
// and checksum and fails, as does a last record of fewer than 8 characters.
class HexRecordDecoder {
public:
    HexRecordDecoder(std::string_view text, const std::vector<RecordText>& records);

    [[nodiscard]] int recordCount() const { return static_cast<int>(m_texts.size()); }

    // Converts records up to `index` if not yet done; `out` points at the stored result.
    [[nodiscard]] LoadStep decode(int index, const DecodedRecord*& out);

    // As decode, for the analyses, which count a record's data bytes in 16 bits.
    [[nodiscard]] LoadStep decodeForAnalysis(int index, const DecodedRecord*& out);

    [[nodiscard]] std::span<const std::uint8_t> dataOf(const DecodedRecord& record) const {
        return {m_data.data() + record.dataOffset, static_cast<std::size_t>(record.dataLength)};
    }

private:
    [[nodiscard]] LoadStep decodeNext();

    std::string_view m_text;
    const std::vector<RecordText>& m_texts;
    std::vector<DecodedRecord> m_records;
    std::vector<std::uint8_t> m_data;
};

}  // namespace tarnel
