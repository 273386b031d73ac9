/*
 * Loads hand-built HEX files that the loader identifies as SALDON, then checks how their records
 * are laid into image blocks. Contiguous data within a page forms a block, and each page is
 * followed by a page end; the tests also cover blank-page blocks, segment and end records, and the
 * regions that are left out. The describe helper turns each index up to lastBlockWritten into a
 * short label, so a whole layout compares as one vector. Further tests cover the 255-byte block
 * limit and the checksum, which counts data bytes wherever they land.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"

namespace tarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Blocks = std::vector<std::string>;

using testing::line16;

// A line at 0x4000 starting with 02 (line16(2)) identifies SALDON.
FirmwareImage loadSaldon(const std::string& text) {
    return testing::loadAs(Family::Saldon, text);
}

// Formats the low 16 bits as four uppercase hex digits, so labels read like 4000 or F600.
std::string hex4(int v) {
    char s[8];
    std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
    return s;
}

// Each index up to the last one written, as the update would treat it.
Blocks describe(const FirmwareImage& image) {
    Blocks out;
    // The bound is inclusive: lastBlockWritten is the last index used. Indices before it that hold
    // nothing show as "-".
    for (int k = 0; k <= image.lastBlockWritten; ++k) {
        const auto& b = image.imageBlocks[static_cast<std::size_t>(k)];
        const int length = image.blockLength[static_cast<std::size_t>(k)];
        // The first two bytes of a block hold its address, high byte first. Byte 2 holds the
        // record type that the checks below read.
        const int address = b[0] << 8 | b[1];
        // A page end is tested first because it has length 0 and would otherwise show as "-".
        if (image.blockIsPageEnd[static_cast<std::size_t>(k)]) {
            out.push_back("page end");
        } else if (length == 0) {
            out.push_back("-");
        } else if (b[2] == 0x02) {
            out.push_back("segment " + hex4(b[3] << 8 | b[4]));
        } else if (b[2] == 0x01) {
            out.push_back("end");
        } else if (length == 4 && b[3] == 0xFF && (address & 0x7F) == 0x7F) {
            out.push_back("blank page " + hex4(address));
        } else {
            // The three header bytes are not data, so a full 128-byte page reads as +128.
            out.push_back("data " + hex4(address) + "+" + std::to_string(length - 3));
        }
    }
    return out;
}

TEST(SaldonImage, APageOfDataIsOneBlockFollowedByAPageEnd) {
    HexFileBuilder file;
    for (int k = 0; k < 8; ++k)
        file.data(static_cast<std::uint16_t>(0x4000 + 16 * k), line16(k == 0 ? 2 : 0x40));
    // Eight 16-byte lines fill the 128-byte page at 4000 exactly, so the line at 4080 starts a new
    // page and a new block.
    file.data(0x4080, line16(0x50)).end();
    const auto image = loadSaldon(file.text());
    EXPECT_EQ(describe(image),
              (Blocks{"data 4000+128", "page end", "data 4080+16", "page end", "end"}));
    // This is 128 data bytes plus the three header bytes.
    EXPECT_EQ(image.blockLength[0], 131);
    EXPECT_EQ(image.imageBlockCount, 2);  // five indices: 2.5 rounds to even
}

TEST(SaldonImage, BlocksFollowPagesBanksAndRegions) {
    struct Case {
        const char* name;
        std::string text;
        Blocks blocks;
        std::int32_t blockCount;
    };
    const std::vector<Case> cases{
        {"a page entered without data gets a blank-page block",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .blank(0x4080)
             .data(0x4100, line16(3))
             .end()
             .text(),
         {"data 4000+16", "page end", "blank page 40FF", "page end", "data 4100+16", "page end",
          "end"},
         4},
        {"the last page keeps its data before a segment and the end record",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .data(0x4010, line16(3))
             .segment(0x1000)
             .data(0x4000, line16(4))
             .data(0x4010, line16(5))
             .end()
             .text(),
         {"data 4000+32", "page end", "segment 1000", "data 4000+32", "page end", "end"},
         3},
        {"the first bank's top region is left out",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .data(0xF600, line16(3))
             .data(0xF610, line16(4))
             .segment(0x1000)
             .data(0x4000, line16(5))
             .data(0xF600, line16(6))
             .end()
             .text(),
         {"data 4000+16", "page end", "segment 1000", "data 4000+16", "page end", "data F600+16",
          "page end", "end"},
         4},
        {"records below 0x4000 are left out in every bank",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .data(0x0100, line16(3))
             .segment(0x1000)
             .data(0x0200, line16(4))
             .data(0x4000, line16(5))
             .end()
             .text(),
         {"data 4000+16", "page end", "segment 1000", "data 4000+16", "page end", "end"},
         3},
        {"a file of two records",
         HexFileBuilder().data(0x4000, {0x02}).end().text(),
         {"data 4000+1", "page end", "end"},
         2},
    };
    for (const auto& c : cases) {
        const auto image = loadSaldon(c.text);
        EXPECT_EQ(describe(image), c.blocks) << c.name;
        EXPECT_EQ(image.imageBlockCount, c.blockCount) << c.name;
    }
}

TEST(SaldonImage, SegmentRecordsSelectTheBankThatKeepsItsTopRegion) {
    struct Case {
        std::uint16_t segment;
        bool topRegionWritten;
    };
    // Among these segments, only 1000, 2000 and 3000 keep the F600 region. Segments 0000 and 4000
    // leave it out, just like the first bank.
    for (const auto& c : {Case{0x1000, true}, Case{0x2000, true}, Case{0x3000, true},
                          Case{0x0000, false}, Case{0x4000, false}}) {
        const auto image = loadSaldon(HexFileBuilder()
                                          .data(0x4000, line16(2))
                                          .segment(c.segment)
                                          .data(0x4000, line16(3))
                                          .data(0xF600, line16(4))
                                          .end()
                                          .text());
        const Blocks blocks = describe(image);
        // The top region counts as written when a 16-byte data block at F600 appears anywhere in
        // the layout.
        const bool written =
            std::find(blocks.begin(), blocks.end(), "data F600+16") != blocks.end();
        EXPECT_EQ(written, c.topRegionWritten) << hex4(c.segment);
    }
}

// Within a page, a record that does not continue the open block at its next address opens
// a block of its own, so its bytes land where they belong; the page keeps one page end.
TEST(SaldonImage, ARecordThatDoesNotContinueTheOpenBlockOpensItsOwn) {
    struct Case {
        const char* name;
        std::string text;
        Blocks blocks;
        std::int32_t blockCount;
    };
    const std::vector<Case> cases{
        {"a blank line inside the page",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .blank(0x4010)
             .data(0x4020, line16(3))
             .data(0x4030, line16(4))
             .end()
             .text(),
         {"data 4000+16", "data 4020+32", "page end", "end"},
         3},
        {"an address gap inside the page",
         HexFileBuilder().data(0x4000, line16(2)).data(0x4030, line16(3)).end().text(),
         {"data 4000+16", "data 4030+16", "page end", "end"},
         3},
        {"0x4000 again after data of its page",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .data(0x4010, line16(3))
             .data(0x4000, line16(9))
             .end()
             .text(),
         {"data 4000+32", "data 4000+16", "page end", "end"},
         3},
        {"0x4000 again after data of another page",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .data(0x5000, line16(3))
             .data(0x4000, line16(9))
             .end()
             .text(),
         {"data 4000+16", "page end", "data 5000+16", "page end", "data 4000+16", "page end",
          "end"},
         4},
        {"two breaks in one page, then a page in one piece",
         HexFileBuilder()
             .data(0x4000, line16(2))
             .data(0x4020, line16(3))
             .data(0x4040, line16(4))
             .data(0x4080, line16(5))
             .data(0x4090, line16(6))
             .end()
             .text(),
         {"data 4000+16", "data 4020+16", "data 4040+16", "page end", "data 4080+32", "page end",
          "end"},
         4},
    };
    for (const auto& c : cases) {
        const auto image = loadSaldon(c.text);
        EXPECT_EQ(describe(image), c.blocks) << c.name;
        EXPECT_EQ(image.imageBlockCount, c.blockCount) << c.name;
    }
    // The bytes of the block opened at 0x4020 are those of the records at 0x4020 and 0x4030.
    const auto image = loadSaldon(cases[0].text);
    // Block 1 holds the record at 4020 followed directly by the one at 4030. Byte 3 is the first
    // data byte of line16(3), and byte 19 is the first of line16(4).
    EXPECT_EQ(image.imageBlocks[1][3], 3);
    EXPECT_EQ(image.imageBlocks[1][3 + 16], 4);
}

// The first bank ends with a full page at 5000. After the segment, sixteen 16-byte records from
// 4100 must fit one block, but 3 header bytes plus 15 records already make 243 bytes and the
// sixteenth would make 259. Counting records from zero, 25 is that sixteenth record.
TEST(SaldonImage, ABankStartingInsideThePreviousPageRunsIntoOneBlockUntilItFails) {
    HexFileBuilder file;
    file.data(0x4000, line16(2));
    for (int k = 0; k < 8; ++k) file.data(static_cast<std::uint16_t>(0x5000 + 16 * k), line16(3));
    file.segment(0x1000);
    for (int k = 0; k < 16; ++k) file.data(static_cast<std::uint16_t>(0x4100 + 16 * k), line16(4));
    file.end();
    FirmwareImage image;
    const auto outcome = analyseHexImage(file.text(), image);
    EXPECT_EQ(outcome.status, HexLoadOutcome::Status::Failed);
    EXPECT_EQ(outcome.recordIndex, 25);
    EXPECT_NE(outcome.message.find("longer than 255 bytes"), std::string::npos);
}

// The expected sum covers every data byte in the file, including the records below 0x4000 and the
// first bank's top region that the layout leaves out, and the 300 lines of FF that the file itself
// holds.
TEST(SaldonImage, ChecksumSumsEveryDataRecordWithoutFill) {
    HexFileBuilder file;
    std::uint32_t expected = 0;
    const auto data = [&](std::uint16_t at, const Bytes& bytes) {
        file.data(at, bytes);
        for (auto b : bytes) expected += b;
    };
    data(0x4000, line16(2));
    data(0x0100, line16(0x30));  // below 0x4000
    for (int k = 0; k < 300; ++k)
        data(static_cast<std::uint16_t>(0x5000 + 16 * k), Bytes(16, 0xFF));
    data(0xF600, line16(0xA0));  // first bank's top region
    file.segment(0x3000);
    data(0x4000, line16(0xC0));
    file.end();
    const auto image = loadSaldon(file.text());
    // Only the low 16 bits of the sum are kept.
    EXPECT_EQ(image.imageChecksum, static_cast<std::int32_t>(expected % 65536));
    // The loaded SALDON image reports no byte count.
    EXPECT_EQ(image.imageByteCount, 0);
}

}  // namespace
}  // namespace tarnel
