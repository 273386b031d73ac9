#pragma once

#include <cstdint>
#include <span>

#include "image/FirmwareImage.h"
#include "image/HexRecordDecoder.h"
#include "image/LoadFailure.h"

namespace tarnel {

// Writes records into the block tables of a fresh image and keeps them within their
// capacities: blocks 0..5000, bytes 0..300 per block, and a block length of at most 255.
class BlockImageWriter {
public:
    // Sizes the tables of `image` (all zero) for one analysis.
    explicit BlockImageWriter(FirmwareImage& image);

    // AppendRecordToBlock. Opening: bytes 0.. = address high, address low, type, data.
    // Appending: the data bytes only, after what the block holds.
    [[nodiscard]] LoadStep appendRecord(int block, bool opensBlock, const DecodedRecord& record,
                                        std::span<const std::uint8_t> data, int recordIndex);

    // A page that was entered but got no data: laid out like a block opened by a data
    // record holding the single byte 0xFF at the page's last address.
    [[nodiscard]] LoadStep writeBlankPage(int block, std::uint16_t pageEnd, int recordIndex);

    [[nodiscard]] LoadStep setPageEnd(int block, bool isPageEnd, int recordIndex);

    // Bytes in the block being built, head included (blockFill).
    [[nodiscard]] std::int32_t blockFill() const { return m_blockFill; }

private:
    [[nodiscard]] LoadStep checkIndex(int block, int recordIndex) const;
    void noteWritten(int block);

    FirmwareImage& m_image;
    std::int32_t m_blockFill = 0;
};

}  // namespace tarnel
