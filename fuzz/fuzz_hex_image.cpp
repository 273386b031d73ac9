// Arbitrary text as a firmware file: the loader (split, identification, the family's analysis,
// checksum and identity), and both analyses on the same records whatever the family code says.
//
// Properties: a load either identifies the image, with consistent block tables, or reports
// why it did not and leaves the previous image exactly as it was; the same text always loads
// the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "image/HexLoader.h"
#include "image/HexRecordDecoder.h"
#include "image/HexRecordSplitter.h"
#include "image/OribelAnalysis.h"
#include "image/SaldonAnalysis.h"

namespace {

using namespace tarnel;

// Block tables as every analysis leaves them, whatever it made of the records.
void checkBlocks(const FirmwareImage& image) {
    FUZZ_CHECK(image.imageBlocks.size() == FirmwareImage::kMaxBlocks &&
                   image.blockLength.size() == FirmwareImage::kMaxBlocks &&
                   image.blockIsPageEnd.size() == FirmwareImage::kMaxBlocks,
               "the block tables have one entry per block index");
    FUZZ_CHECK(image.lastBlockWritten >= -1 && image.lastBlockWritten < FirmwareImage::kMaxBlocks,
               "the last block written is a block index");
    FUZZ_CHECK(image.imageBlockCount >= 0 && image.imageBlockCount <= image.lastBlockWritten + 1,
               "imageBlockCount stays within the blocks written");
    for (int k = image.lastBlockWritten + 1; k < FirmwareImage::kMaxBlocks; ++k) {
        const auto i = static_cast<std::size_t>(k);
        FUZZ_CHECK(image.blockLength[i] == 0 && !image.blockIsPageEnd[i],
                   "nothing is written past the last block written");
    }
    for (int k = 0; k <= image.lastBlockWritten; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const int length = image.blockLength[i];
        FUZZ_CHECK(length <= 255, "no block is over 255 bytes");
        FUZZ_CHECK(length == 0 || length >= 3, "a written block holds its 3-byte head");
        FUZZ_CHECK(!(image.blockIsPageEnd[i] && length != 0), "a page-end block holds no bytes");
        for (std::size_t b = static_cast<std::size_t>(length); b < FirmwareImage::kBlockBytes; ++b)
            FUZZ_CHECK(image.imageBlocks[i][b] == 0, "a block holds nothing past its length");
    }
    const std::int32_t marks[] = {image.oribelBlockC000, image.oribelBlockAfterC000,
                                  image.oribelBlockF600};
    for (const std::int32_t mark : marks)
        FUZZ_CHECK(mark >= 0 && mark <= image.lastBlockWritten + 2,
                   "the region marks are block indexes of the image");
}

// What an identified image carries besides its blocks.
void checkIdentified(const FirmwareImage& image) {
    checkBlocks(image);
    FUZZ_CHECK(image.family == Family::Oribel || image.family == Family::Saldon,
               "an identified image is ORIBEL or SALDON");
    FUZZ_CHECK(image.imageChecksum >= 0 && image.imageChecksum <= 0xFFFF,
               "the image checksum is 16 bits");
    const auto& block0 = image.imageBlocks[0];
    FUZZ_CHECK(image.country == std::string(block0.begin() + 4, block0.begin() + 14) &&
                   image.software == std::string(block0.begin() + 14, block0.begin() + 24) &&
                   image.version == std::string(block0.begin() + 24, block0.begin() + 28) &&
                   image.imageIdCode == block0[28],
               "the identity is block 0's bytes 4..28");
    if (image.family == Family::Saldon) {
        FUZZ_CHECK(image.oribelBlockC000 == 0 && image.oribelBlockAfterC000 == 0 &&
                       image.oribelBlockF600 == 0,
                   "a SALDON image has no ORIBEL region marks");
    }
}

FirmwareImage previousImage() {
    FirmwareImage image;
    image.family = Family::Saldon;
    image.imageBlocks.assign(2, FirmwareImage::Block{});
    image.imageBlocks[1][5] = 0x42;
    image.blockLength = {7, 9};
    image.imageBlockCount = 2;
    image.imageChecksum = 0x1234;
    image.country = "PREVIOUS  ";
    return image;
}

bool sameImage(const FirmwareImage& a, const FirmwareImage& b) {
    return a.family == b.family && a.imageBlocks == b.imageBlocks &&
           a.blockLength == b.blockLength && a.blockIsPageEnd == b.blockIsPageEnd &&
           a.imageBlockCount == b.imageBlockCount && a.imageChecksum == b.imageChecksum &&
           a.imageByteCount == b.imageByteCount && a.oribelBlockC000 == b.oribelBlockC000 &&
           a.oribelBlockAfterC000 == b.oribelBlockAfterC000 &&
           a.oribelBlockF600 == b.oribelBlockF600 && a.lastBlockWritten == b.lastBlockWritten &&
           a.imageIdCode == b.imageIdCode && a.country == b.country && a.software == b.software &&
           a.version == b.version;
}

void checkLoader(std::string_view text) {
    FirmwareImage image = previousImage();
    const HexLoadOutcome outcome = loadHexImage(text, image);
    if (outcome.identified()) {
        checkIdentified(image);
    } else {
        FUZZ_CHECK(!outcome.message.empty(), "a load that does not identify an image says why");
        FUZZ_CHECK(sameImage(image, previousImage()),
                   "a load that does not identify an image leaves the previous one");
    }
    FirmwareImage again = previousImage();
    const HexLoadOutcome second = loadHexImage(text, again);
    FUZZ_CHECK(second.status == outcome.status && second.message == outcome.message &&
                   second.recordIndex == outcome.recordIndex && sameImage(image, again),
               "the same text loads the same way");
}

void checkAnalyses(std::string_view text) {
    std::vector<RecordText> records;
    if (splitHexRecords(text, records, {})) return;
    FUZZ_CHECK(!records.empty() && records.size() <= static_cast<std::size_t>(kMaxRecords),
               "a split file has 1..50001 records");
    for (const bool saldon : {false, true}) {
        HexRecordDecoder decoder(text, records);
        FirmwareImage image;
        image.family = saldon ? Family::Saldon : Family::Oribel;
        const LoadStep failure = saldon ? analyseSaldonImage(decoder, image, {})
                                        : analyseOribelImage(decoder, image, {});
        if (failure) {
            FUZZ_CHECK(!failure->message.empty(), "a failed analysis says why");
            FUZZ_CHECK(failure->recordIndex >= -1 &&
                           failure->recordIndex < static_cast<int>(records.size()),
                       "a failed analysis names a record of the file or none");
        } else {
            checkBlocks(image);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = tarnel::fuzz::asText({data, size});
    checkLoader(text);
    checkAnalyses(text);
    return 0;
}
