/*
 * Fills a FirmwareImage's fixed set of blocks as records are loaded. The constructor resets every
 * per-block table. appendRecord either opens a block with a three-byte head or continues the one
 * being filled, tracking the fill in m_blockFill; writeBlankPage writes a four-byte block, and
 * setPageEnd marks blocks. Each writer checks the block index first and raises lastBlockWritten to
 * the highest block written, and each failure names the record that caused it.
 */
#include "image/BlockImageWriter.h"

#include <algorithm>

namespace tarnel {

namespace {
constexpr std::int32_t kHeadBytes = 3;
constexpr std::int32_t kMaxBlockLength = 255;  // blockLength is one byte
}  // namespace

BlockImageWriter::BlockImageWriter(FirmwareImage& image) : m_image(image) {
    // All tables are sized to kMaxBlocks up front, so later writes index them directly; a
    // blockRecord of -1 and a lastBlockWritten of -1 mean nothing has been written yet.
    m_image.imageBlocks.assign(FirmwareImage::kMaxBlocks, FirmwareImage::Block{});
    m_image.blockLength.assign(FirmwareImage::kMaxBlocks, 0);
    m_image.blockIsPageEnd.assign(FirmwareImage::kMaxBlocks, false);
    m_image.blockRecord.assign(FirmwareImage::kMaxBlocks, -1);
    m_image.lastBlockWritten = -1;
}

LoadStep BlockImageWriter::checkIndex(int block, int recordIndex) const {
    if (block < 0 || block >= FirmwareImage::kMaxBlocks) {
        return LoadFailure::atRecord(recordIndex, "the image would need more than " +
                                                      std::to_string(FirmwareImage::kMaxBlocks) +
                                                      " blocks");
    }
    return std::nullopt;
}

void BlockImageWriter::noteWritten(int block) {
    m_image.lastBlockWritten = std::max(m_image.lastBlockWritten, block);
}

LoadStep BlockImageWriter::appendRecord(int block, bool opensBlock, const DecodedRecord& record,
                                        std::span<const std::uint8_t> data, int recordIndex) {
    if (auto failure = checkIndex(block, recordIndex)) return failure;
    // A new block's data starts after the head, and a continuation starts where the last write
    // ended. Example: opening a block with 16 bytes gives a fill of 19, and a further 16 bytes
    // give 35.
    const std::int64_t start = opensBlock ? kHeadBytes : m_blockFill;
    const std::int64_t fill = start + static_cast<std::int64_t>(data.size());
    if (fill > FirmwareImage::kBlockBytes) {
        return LoadFailure::atRecord(recordIndex,
                                     "block " + std::to_string(block) + " would hold more than " +
                                         std::to_string(FirmwareImage::kBlockBytes) + " bytes");
    }
    // The length is stored in one byte, so a block may not pass 255 bytes whatever kBlockBytes
    // allows.
    if (fill > kMaxBlockLength) {
        return LoadFailure::atRecord(
            recordIndex, "block " + std::to_string(block) + " would be longer than 255 bytes");
    }
    auto& bytes = m_image.imageBlocks[static_cast<std::size_t>(block)];
    if (opensBlock) {
        // The head holds the record address's high byte, then its low byte, then the record type.
        bytes[0] = static_cast<std::uint8_t>(record.address >> 8);
        bytes[1] = static_cast<std::uint8_t>(record.address & 0xFF);
        bytes[2] = record.type;
        m_image.blockRecord[static_cast<std::size_t>(block)] = recordIndex;
    }
    std::copy(data.begin(), data.end(), bytes.begin() + start);
    m_blockFill = static_cast<std::int32_t>(fill);
    m_image.blockLength[static_cast<std::size_t>(block)] = static_cast<std::uint8_t>(fill);
    noteWritten(block);
    return std::nullopt;
}

LoadStep BlockImageWriter::writeBlankPage(int block, std::uint16_t pageEnd, int recordIndex) {
    if (auto failure = checkIndex(block, recordIndex)) return failure;
    auto& bytes = m_image.imageBlocks[static_cast<std::size_t>(block)];
    bytes[0] = static_cast<std::uint8_t>(pageEnd >> 8);
    bytes[1] = static_cast<std::uint8_t>(pageEnd & 0xFF);
    bytes[2] = 0x00;
    bytes[3] = 0xFF;
    m_image.blockRecord[static_cast<std::size_t>(block)] = recordIndex;
    // The fill is reset after a blank page.
    m_blockFill = 0;
    m_image.blockLength[static_cast<std::size_t>(block)] = 4;
    noteWritten(block);
    return std::nullopt;
}

LoadStep BlockImageWriter::setPageEnd(int block, bool isPageEnd, int recordIndex) {
    if (auto failure = checkIndex(block, recordIndex)) return failure;
    m_image.blockIsPageEnd[static_cast<std::size_t>(block)] = isPageEnd;
    // Clearing the mark leaves lastBlockWritten as it was.
    if (isPageEnd) noteWritten(block);
    return std::nullopt;
}

}  // namespace tarnel
