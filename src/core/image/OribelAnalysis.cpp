/*
 * Walks the decoded records once to split an ORIBEL image into blocks, writing each through
 * BlockImageWriter. The image collects the data-record sum, the byte count, the block count and
 * three region marks, and finishOribelChecksum later turns the sum and byte count into the
 * checksum. Inside the loop, opening says the next record starts a block and block is the current
 * index. The previous record's address and length decide whether a data record extends the open
 * block.
 */
#include "image/OribelAnalysis.h"

#include "image/BlockImageWriter.h"
#include "image/LoadProgressReporter.h"

namespace tarnel {

namespace {
constexpr std::uint16_t kRegionC000 = 0xC000;
constexpr std::uint16_t kRegionF600 = 0xF600;
constexpr std::int32_t kBlockFull = 249;  // 3-byte head + 240 data bytes stays below this
constexpr std::int32_t kBlankRecordBytes = 16;
// 0x20000 bytes is the 128 KiB image; in the checksum, bytes the file leaves out count as 0xFF.
constexpr std::int64_t kImageBytes = 0x20000;
constexpr std::int64_t kErasedByte = 0xFF;
}  // namespace

LoadStep analyseOribelImage(HexRecordDecoder& decoder, FirmwareImage& image,
                            const LoadProgress& progress) {
    BlockImageWriter writer(image);
    const int count = decoder.recordCount();
    LoadProgressReporter reporter(progress, LoadPhase::Analysing, count);

    std::int32_t block = 0;
    bool opening = true;
    bool closingNonData = true;  // the block being left is not a data block
    // No blank record yet. Record 0 opens block 0 whatever its kind, and a block it opened is
    // left like any other, so the first line's data is never overwritten.
    int lastBlankIndex = -1;
    std::int32_t previousAddress = 0;
    std::int32_t previousLength = 0;
    bool c000Pending = true;
    bool f600Pending = true;
    std::int32_t sum = 0;
    image.imageBlockCount = 0;
    image.imageByteCount = 0;
    image.oribelBlockC000 = 0;
    image.oribelBlockAfterC000 = 0;
    image.oribelBlockF600 = 0;

    // Records must be decoded in index order, since each decision depends on the state the
    // previous record left.
    for (int i = 0; i < count; ++i) {
        const DecodedRecord* record = nullptr;
        if (auto failure = decoder.decodeForAnalysis(i, record)) return failure;
        const auto data = decoder.dataOf(*record);
        const std::int32_t address = record->address;
        const bool isData = record->type == 0x00;
        // Only data records count towards the checksum, blank ones included.
        if (isData) sum += record->dataSum;

        // A blank record adds 16 bytes to the byte count but writes no block. A run of blanks
        // advances the index only on its first record, and not at record 0 or when a block was
        // already about to open.
        if (record->blank) {
            image.imageByteCount += kBlankRecordBytes;
            // Example: with blanks at records 5 and 6 after an open block, record 5 advances the
            // index and record 6 does not, since it follows the blank at 5.
            if (!(i == lastBlankIndex + 1 || i == 0 || opening)) ++block;
            opening = true;
            lastBlankIndex = i;
            reporter.advance(i + 1);
            continue;
        }

        if (!isData) {
            // A non-data record right after a blank uses the index the blank already moved to.
            if (lastBlankIndex != i - 1) ++block;
            opening = true;
            // The first non-data record after the C000 mark is set takes the after-C000 mark.
            if (image.oribelBlockAfterC000 == 0 && image.oribelBlockC000 != 0) {
                image.oribelBlockAfterC000 = block;
            }
        } else if (!opening) {
            // The C000 test comes first, so a first record at 0xF600 or above that is also the
            // first at or above 0xC000 takes only the C000 mark.
            if (address >= kRegionC000 && c000Pending) {
                ++block;
                opening = true;
                c000Pending = false;
                image.oribelBlockC000 = block;
            } else if (address >= kRegionF600 && f600Pending) {
                block += 2;  // the index between stays unwritten
                opening = true;
                f600Pending = false;
                image.oribelBlockF600 = block;
            } else if (address == previousAddress + previousLength) {
                // The fill is counted in 16 bits.
                if (writer.blockFill() + record->dataLength > 32767) {
                    // The write would overflow the 16-bit fill, so the load ends.
                    return LoadFailure::atRecord(i, "too many data bytes to place in a block");
                }
                // The fill includes the 3-byte head. With 240 data bytes the fill is 243, and 16
                // more would reach 259, so a new block opens. With 224 data bytes, 227 + 16 = 243
                // stays below 249 and the record is appended.
                if (writer.blockFill() + record->dataLength >= kBlockFull) {
                    ++block;
                    opening = true;
                } else if (auto failure = writer.appendRecord(block, false, *record, data, i)) {
                    return failure;
                }
            } else {
                ++block;
                opening = true;
            }
        }

        if (opening) {
            if (address >= kRegionC000 && c000Pending) {
                c000Pending = false;
                image.oribelBlockC000 = block;
            }
            // When a data block is left, its data bytes (the fill minus the 3-byte head) join the
            // byte count; blocks that hold a non-data record are not counted.
            if (!closingNonData) image.imageByteCount += writer.blockFill() - 3;
            closingNonData = false;
            if (auto failure = writer.appendRecord(block, true, *record, data, i)) return failure;
            ++image.imageBlockCount;
            // A non-data record fills a block alone: the index moves past it, and the next record
            // opens a new block.
            if (!isData) {
                opening = true;
                closingNonData = true;
                ++block;
            } else {
                opening = false;
            }
        }
        // Kept for every non-blank record, so a data record following a non-data record is
        // compared with that record's address and length.
        previousAddress = address;
        previousLength = record->dataLength;
        reporter.advance(i + 1);
    }
    reporter.finish();
    // The raw running sum; it is reduced to 16 bits only by finishOribelChecksum.
    image.imageChecksum = sum;
    return std::nullopt;
}

std::optional<std::int32_t> finishOribelChecksum(std::int32_t dataSum, std::int32_t byteCount) {
    // Each step is a 32-bit signed operation; leaving that range ends the load.
    const auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
    // Example: a byteCount of 0x18000 leaves 0x8000 missing bytes, so the fill is 32768 * 255 =
    // 8355840. With dataSum 1000, the total is 8356840 and the checksum is 8356840 mod 65536 =
    // 33768.
    const std::int64_t missing = kImageBytes - byteCount;
    if (!fits(missing)) return std::nullopt;
    const std::int64_t fill = missing * kErasedByte;
    if (!fits(fill)) return std::nullopt;
    const std::int64_t total = fill + dataSum;
    if (!fits(total)) return std::nullopt;
    const std::int64_t checksum = total % 65536;  // truncating: negative stays negative
    // A negative total, as when byteCount exceeds 0x20000 and the data sum does not make up for
    // it, gives a negative remainder and ends the load.
    if (checksum < 0) return std::nullopt;
    return static_cast<std::int32_t>(checksum);
}

}  // namespace tarnel
