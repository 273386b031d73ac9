/*
 * Checks how analyseHexImage lays an ORIBEL file out in blocks and totals. Each block starts with
 * a two-byte address and a type byte, followed by the data of contiguous records. Gaps, blank
 * lines and the 0xC000 and 0xF600 boundaries open new blocks, and address and end records get
 * blocks of their own. Files are built with HexFileBuilder and loaded through testing::loadAs.
 * writtenBlocks reduces an image to (index, address, length) triples, and the checksum is compared
 * with a byte array computed independently.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ImageTestSupport.h"
#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"

namespace tarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::line16;

// A line at 0x4000 starting with 01 (line16(1)) identifies ORIBEL.
FirmwareImage loadOribel(const std::string& text) {
    return testing::loadAs(Family::Oribel, text);
}

// Written blocks as (index, address from the head, length).
struct BlockAt {
    int index;
    int address;
    int length;
    bool operator==(const BlockAt&) const = default;
};

std::vector<BlockAt> writtenBlocks(const FirmwareImage& image) {
    std::vector<BlockAt> out;
    for (int k = 0; k <= image.lastBlockWritten; ++k) {
        const auto& b = image.imageBlocks[static_cast<std::size_t>(k)];
        const int length = image.blockLength[static_cast<std::size_t>(k)];
        // The first two block bytes give the address, high byte first; zero-length blocks, such as
        // an index left unwritten, are left out.
        if (length > 0) out.push_back({k, b[0] << 8 | b[1], length});
    }
    return out;
}

// Lets gtest print a BlockAt in failure messages, with the address in hex.
void PrintTo(const BlockAt& b, std::ostream* os) {
    *os << "{" << b.index << ", 0x" << std::hex << b.address << std::dec << ", " << b.length << "}";
}

TEST(OribelImage, FifteenLinesFillABlockAndTheSixteenthOpensTheNext) {
    HexFileBuilder file;
    for (int k = 0; k < 16; ++k)
        file.data(static_cast<std::uint16_t>(0x4000 + 16 * k), line16(k == 0 ? 1 : 0x20));
    file.end();
    const auto image = loadOribel(file.text());
    // Block 0 holds 3 head bytes + 15 × 16 = 243; a 16th line would make 259, past 255, so that
    // line opens block 1 at 0x40F0 with 19 bytes. The end record follows in a 3-byte block.
    EXPECT_EQ(writtenBlocks(image),
              (std::vector<BlockAt>{{0, 0x4000, 243}, {1, 0x40F0, 19}, {2, 0x0000, 3}}));
    EXPECT_EQ(image.imageBlocks[0][2], 0x00);
    EXPECT_EQ(image.imageBlocks[2][2], 0x01);  // the end record's block carries its type
    EXPECT_EQ(image.imageBlockCount, 3);
    // 16 lines × 16 bytes; the end record adds no bytes.
    EXPECT_EQ(image.imageByteCount, 256);
}

TEST(OribelImage, GapsAndBlankRunsStartNewBlocks) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<BlockAt> blocks;
        std::int32_t byteCount;
    };
    // Blank lines write no block but still count as bytes: the three blanks in the second case
    // bring 4 × 16 = 64 up to 96. The segment record's block is 5 bytes: head plus its two data
    // bytes.
    const std::vector<Case> cases{
        {"one blank line splits",
         HexFileBuilder()
             .data(0x4000, line16(1))
             .data(0x4010, line16(2))
             .blank(0x4020)
             .data(0x4030, line16(3))
             .end()
             .text(),
         {{0, 0x4000, 35}, {1, 0x4030, 19}, {2, 0, 3}},
         64},
        {"a run of blank lines splits once",
         HexFileBuilder()
             .data(0x4000, line16(1))
             .data(0x4010, line16(2))
             .blank(0x4020)
             .blank(0x4030)
             .blank(0x4040)
             .data(0x4050, line16(3))
             .end()
             .text(),
         {{0, 0x4000, 35}, {1, 0x4050, 19}, {2, 0, 3}},
         96},
        {"a blank line after the first line splits",
         HexFileBuilder()
             .data(0x4000, line16(1))
             .blank(0x4010)
             .data(0x4020, line16(2))
             .end()
             .text(),
         {{0, 0x4000, 19}, {1, 0x4020, 19}, {2, 0, 3}},
         48},
        {"the end record after the first line gets a block of its own",
         HexFileBuilder().data(0x4000, line16(1)).end().text(),
         {{0, 0x4000, 19}, {1, 0, 3}},
         16},
        {"a file that starts with an address record keeps it in block 0",
         HexFileBuilder().segment(0x0000).data(0x4000, line16(1)).end().text(),
         {{0, 0, 5}, {1, 0x4000, 19}, {2, 0, 3}},
         16},
        {"an address gap splits",
         HexFileBuilder().data(0x4000, line16(1)).data(0x4020, line16(2)).end().text(),
         {{0, 0x4000, 19}, {1, 0x4020, 19}, {2, 0, 3}},
         32},
        {"short records run on while contiguous",
         HexFileBuilder()
             .data(0x4000, {1, 2, 3})
             .data(0x4003, {4})
             .data(0x4004, {5, 6})
             .end()
             .text(),
         {{0, 0x4000, 9}, {1, 0, 3}},
         6},
    };
    for (const auto& c : cases) {
        const auto image = loadOribel(c.text);
        EXPECT_EQ(writtenBlocks(image), c.blocks) << c.name;
        EXPECT_EQ(image.imageByteCount, c.byteCount) << c.name;
    }
}

TEST(OribelImage, RegionsAtC000AndF600AreMarked) {
    HexFileBuilder file;
    file.data(0x4000, line16(1))
        .data(0xBFE0, line16(2))
        .data(0xBFF0, line16(3))
        .data(0xC000, line16(4))  // opens the held-back region while a block is open
        .data(0xC010, line16(5))
        .data(0xF5F0, line16(6))
        .data(0xF600, line16(7))  // two indices on, the one between left unwritten
        .data(0xF610, line16(8))
        .segment(0x1000)  // the first other record after 0xC000 ends the region
        .data(0x0000, line16(9))
        .end();
    const auto image = loadOribel(file.text());
    // 0xBFF0 and 0xC000, like 0xF5F0 and 0xF600, are adjacent yet end up in different blocks;
    // index 4 stays empty.
    EXPECT_EQ(writtenBlocks(image), (std::vector<BlockAt>{{0, 0x4000, 19},
                                                          {1, 0xBFE0, 35},
                                                          {2, 0xC000, 35},
                                                          {3, 0xF5F0, 19},
                                                          {5, 0xF600, 35},
                                                          {6, 0x0000, 5},
                                                          {7, 0x0000, 19},
                                                          {8, 0x0000, 3}}));
    EXPECT_EQ(image.oribelBlockC000, 2);
    EXPECT_EQ(image.oribelBlockF600, 5);
    EXPECT_EQ(image.oribelBlockAfterC000, 6);
    EXPECT_EQ(image.blockLength[4], 0);
    // Block 6 holds the segment record: type 02 at offset 2, then its first data byte 0x10.
    EXPECT_EQ(image.imageBlocks[6][2], 0x02);
    EXPECT_EQ(image.imageBlocks[6][3], 0x10);
    EXPECT_EQ(image.imageBlockCount, 8);
    // Nine 16-byte data lines; the segment and end records count no bytes.
    EXPECT_EQ(image.imageByteCount, 9 * 16);
}

TEST(OribelImage, C000MarkFallsOnTheBlockThatTheFirstRecordAboveOpens) {
    // Here no block is open when the first record at or above 0xC000 arrives.
    const auto image = loadOribel(HexFileBuilder()
                                      .data(0x4000, line16(1))
                                      .data(0x4010, line16(2))
                                      .blank(0x4020)
                                      .data(0xC100, line16(3))
                                      .end()
                                      .text());
    EXPECT_EQ(writtenBlocks(image),
              (std::vector<BlockAt>{{0, 0x4000, 35}, {1, 0xC100, 19}, {2, 0, 3}}));
    // The blank line had closed block 0, so the line at 0xC100 opens block 1, which takes the
    // mark; the end record, the next record after the region, opens block 2.
    EXPECT_EQ(image.oribelBlockC000, 1);
    EXPECT_EQ(image.oribelBlockAfterC000, 2);
}

// The checksum is the 16-bit sum of the 128 KiB image with every byte the file leaves out
// taken as 0xFF; here computed independently from a byte array.
std::int32_t sumOfImage(const std::vector<std::pair<std::uint32_t, Bytes>>& pieces) {
    std::vector<std::uint8_t> flash(0x20000, 0xFF);
    for (const auto& [at, bytes] : pieces)
        std::copy(bytes.begin(), bytes.end(), flash.begin() + at);
    std::uint32_t sum = 0;
    for (auto b : flash) sum += b;
    return static_cast<std::int32_t>(sum & 0xFFFF);
}

TEST(OribelImage, ChecksumIsTheSumOfTheErasedFilledImage) {
    const Bytes familyCode{0x01};
    // Identified by a record of another type, so that the file itself defines no byte.
    const auto identified = [&] {
        HexFileBuilder f;
        f.record(0x04, 0x4000, familyCode);
        return f;
    };

    // With no defined byte, all 0x20000 bytes read 0xFF: 131072 × 255 = 0x1FE0000, whose low 16
    // bits are 0.
    EXPECT_EQ(loadOribel(identified().end().text()).imageChecksum, 0x0000);
    // One 0x00 replaces one 0xFF: 0x1FE0000 - 0xFF = 0x1FDFF01, giving 0xFF01.
    EXPECT_EQ(loadOribel(identified().data(0x5000, {0x00}).end().text()).imageChecksum, 0xFF01);

    HexFileBuilder allErased = identified();
    // 4096 blank lines × 16 bytes fill one 64 KiB segment; the two segments together define all
    // 0x20000 bytes, all 0xFF.
    for (int k = 0; k < 4096; ++k) allErased.blank(static_cast<std::uint16_t>(16 * k));
    allErased.segment(0x1000);
    for (int k = 0; k < 4096; ++k) allErased.blank(static_cast<std::uint16_t>(16 * k));
    const auto erased = loadOribel(allErased.end().text());
    EXPECT_EQ(erased.imageChecksum, 0x0000);
    EXPECT_EQ(erased.imageByteCount, 0x20000);

    HexFileBuilder mixed;
    std::vector<std::pair<std::uint32_t, Bytes>> pieces;
    const auto put = [&](std::uint32_t at, const Bytes& bytes) {
        // Only the low 16 bits go into the record; 0x1FFF0 reaches the upper half through the
        // segment 0x1000 written before it.
        mixed.data(static_cast<std::uint16_t>(at & 0xFFFF), bytes);
        pieces.emplace_back(at, bytes);
    };
    put(0x4000, line16(1));
    put(0x4010, Bytes{0x00, 0x00, 0x7F});
    put(0xBFF8, Bytes(8, 0x00));
    put(0xC000, line16(0x80));
    put(0xF600, Bytes(5, 0x12));
    // A blank line changes nothing in the sum, as 0xFF is also the fill value, so it is left out
    // of pieces.
    mixed.blank(0xF610);
    mixed.segment(0x1000);
    put(0x1FFF0, line16(0xF0));
    const auto image = loadOribel(mixed.end().text());
    EXPECT_EQ(image.imageChecksum, sumOfImage(pieces));
}

}  // namespace
}  // namespace tarnel
