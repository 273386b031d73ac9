/*
 * Tests combinePartTexts, which joins a family's part texts (GMAIN first, then GDATA01 and on)
 * into one Intel HEX file of fixed layout. Each segment holds 4096 sixteen-byte lines from 0x0000,
 * a segment record separates segments, and an end record closes the file. Helpers build parts with
 * HexFileBuilder, split the output on CRLF and rebuild expected lines with their checksums. Where
 * LiteralPartCombiner's line-by-line steps place every record right, the output must equal their
 * text; elsewhere the expected lines are given by address. Further groups cover line ends, bytes
 * the layout drops, refusals naming file and line, missing parts and a strict check of every
 * output.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "LiteralPartCombiner.h"
#include "build/PartCombiner.h"
#include "image/HexFileBuilder.h"
#include "image/HexFileCheck.h"

namespace tarnel {
namespace {

using testing::LiteralPartCombiner;
using Bytes = std::vector<std::uint8_t>;

// One data record for partText: its start address and its bytes.
struct Rec {
    std::uint16_t address;
    Bytes data;
};

// Records are written in the given order, then the end record, so cases can list records out of
// address order.
std::string partText(const std::vector<Rec>& records) {
    HexFileBuilder file;
    for (const auto& r : records) file.data(r.address, r.data);
    file.end();
    return file.text();
}

// Counting bytes wrap modulo 256: bytes(4, 0xFE) gives FE FF 00 01. A step of 0 repeats one value.
Bytes bytes(std::size_t n, std::uint8_t first, int step = 1) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + step * int(i));
    return b;
}
// 0xFF is the erased value: the combined file fills unused lines with it, and left-out bytes of
// this value pass where data bytes are refused.
Bytes erased(std::size_t n) {
    return Bytes(n, 0xFF);
}

// A part of only the end record, so its whole segment comes out as erased lines.
const std::string kEmptyPart = ":00000001FF\r\n";

CombineOutcome combine(Family family, const std::vector<std::string>& parts) {
    // The views point into parts, which outlives the call.
    const std::vector<std::string_view> views(parts.begin(), parts.end());
    return combinePartTexts(family, views);
}

// Splits on CRLF only. A trailing CRLF adds no empty line, text after the last CRLF becomes a last
// line, and a bare LF stays inside its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// The output line at an address of a segment: each segment is 4096 lines, with one segment
// record between segments.
const std::string& lineAt(const std::vector<std::string>& lines, int segment, unsigned address) {
    return lines.at(static_cast<std::size_t>(segment) * 4097 + address / 16);
}

// ":10" address "00" data checksum, the checksum restated here: 256 minus the low byte of the
// sum of the 20 bytes, modulo 256.
std::string fullLine(unsigned address, const std::string& digits) {
    char head[16];
    std::snprintf(head, sizeof head, ":10%04X00", address);
    std::string line = head + digits;
    unsigned sum = 0;
    // Worked: the all-erased line at 0x0010 sums 0x10 + 0x00 + 0x10 + 0x00 + 16 × 0xFF = 0x1010.
    // The low byte is 0x10 and 256 − 16 = 0xF0, the checksum the layout test expects for that
    // line.
    for (std::size_t i = 1; i < line.size(); i += 2)
        sum += std::stoul(line.substr(i, 2), nullptr, 16);
    char check[4];
    // The outer mask turns 256 into 0 when the low byte is 0. The all-erased line at 0x0000 sums
    // to 0x1000 and gets checksum 00.
    std::snprintf(check, sizeof check, "%02X", (256 - (sum & 0xFF)) & 0xFF);
    return line + check;
}

// Two upper-case digits per byte, the form the combined file writes.
std::string digitsOf(const Bytes& b) {
    std::string s;
    char pair[4];
    for (auto v : b) {
        std::snprintf(pair, sizeof pair, "%02X", v);
        s += pair;
    }
    return s;
}

// The data digits of a fully erased line.
const std::string kF32(32, 'F');

// ---------------------------------------------------------------------------------------------
// Layout of the combined file

TEST(PartCombiner, OribelFileIsTwoSegmentsOf4096LinesWithTheSegmentRecordBetweenAndTheEndRecord) {
    // Two parts holding only the end record give the bare layout: 4096 erased lines, the segment
    // record, 4096 erased lines and the end record, 8194 lines in all, with no segment record
    // before the first segment.
    const auto outcome = combine(Family::Oribel, {kEmptyPart, kEmptyPart});
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    const auto lines = linesOf(outcome.text);
    ASSERT_EQ(lines.size(), 2u * 4096 + 2);
    EXPECT_EQ(lines[0], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
    EXPECT_EQ(lines[1], ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0");
    EXPECT_EQ(lines[4096], ":020000021000EC");
    EXPECT_EQ(lines[4097], ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
    EXPECT_EQ(lines.back(), ":00000001FF");
    // The end record is followed by CRLF: 11 characters plus 2.
    EXPECT_EQ(outcome.text.substr(outcome.text.size() - 13), ":00000001FF\r\n");
}

TEST(PartCombiner, SaldonFileIsFourSegmentsWithTheirSegmentRecords) {
    const auto outcome = combine(Family::Saldon, {kEmptyPart, kEmptyPart, kEmptyPart, kEmptyPart});
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    const auto lines = linesOf(outcome.text);
    // Four segments, three segment records between them and the end record give 16388 lines.
    ASSERT_EQ(lines.size(), 4u * 4096 + 4);
    EXPECT_EQ(lines[4096], ":020000021000EC");
    // The segment record before segment k sits at index k × 4097 − 1: 4096, 8193 and 12290.
    EXPECT_EQ(lines[2 * 4097 - 1], ":020000022000DC");
    EXPECT_EQ(lines[3 * 4097 - 1], ":020000023000CC");
    EXPECT_EQ(lines.back(), ":00000001FF");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Segment records and the end record are skipped. Every other line is a full data line of
        // 43 characters: the colon, 2 count digits, 4 address digits, 2 type digits, 32 data
        // digits and 2 checksum digits.
        if (i % 4097 == 4096 || i + 1 == lines.size()) continue;
        ASSERT_EQ(lines[i].size(), 43u) << "line " << i;
    }
}

// ---------------------------------------------------------------------------------------------
// The text the line-by-line steps give, wherever those steps place every record correctly

struct LiteralCase {
    const char* name;
    Family family;
    std::vector<std::string> parts;
};

std::vector<LiteralCase> literalCases() {
    // 160 full lines from 0xF600 to 0xFFF0. Each counts up from (a >> 4) & 0xFF, since >> binds
    // tighter than &; for example 0xF600 starts at 0x60.
    std::vector<Rec> contiguousTop;
    for (unsigned a = 0xF600; a < 0x10000; a += 16)
        contiguousTop.push_back({static_cast<std::uint16_t>(a), bytes(16, a >> 4 & 0xFF)});
    // Two main-program lines at 0x4000 and 0x4010, followed by the whole top region.
    std::vector<Rec> mainWithTop = {{0x4000, bytes(16, 0x01)}, {0x4010, bytes(16, 0x40)}};
    mainWithTop.insert(mainWithTop.end(), contiguousTop.begin(), contiguousTop.end());

    return {
        {"a 4-byte record at 0x4008",
         Family::Oribel,
         {partText({{0x4008, {0x11, 0x22, 0x33, 0x44}}}), kEmptyPart}},
        {"two 8-byte records at 0x4000 and 0x4008",
         Family::Oribel,
         {partText({{0x4000, bytes(8, 0x10)}, {0x4008, bytes(8, 0x20)}}), kEmptyPart}},
        {"full lines around a gap from 0x5000 to 0x6000",
         Family::Oribel,
         {partText({{0x5000, bytes(16, 0x50)}, {0x6000, bytes(16, 0x60)}}), kEmptyPart}},
        {"a short record at the start of its line",
         Family::Oribel,
         {partText({{0x4100, bytes(5, 0xA0)}, {0x4110, bytes(16, 0)}}), kEmptyPart}},
        {"short records last before the segment record and the end record",
         Family::Oribel,
         {partText({{0x4000, bytes(16, 1)}, {0x8004, bytes(3, 0x80)}}),
          partText({{0x1000, bytes(16, 2)}, {0x2000, bytes(7, 0x20)}})}},
        {"the top region from 0xF600 to 0xFFFF",
         Family::Oribel,
         {partText(mainWithTop), partText({{0xF600, bytes(16, 0x33)}})}},
        {"erased lines",
         Family::Oribel,
         {partText({{0x4000, erased(16)}, {0x4010, bytes(16, 9)}}), kEmptyPart}},
        {"SALDON parts with data in every segment",
         Family::Saldon,
         {partText(mainWithTop), partText({{0x4000, bytes(16, 0x11)}, {0x4018, bytes(8, 1)}}),
          partText({{0x0100, bytes(16, 0x22)}, {0xC000, bytes(4, 2)}}),
          partText({{0x4000, bytes(16, 0x33)}, {0x8000, bytes(16, 0x34)}, {0x8010, erased(16)}})}},
        {"SALDON: an erased last record of GDATA03",
         Family::Saldon,
         {partText({{0x4000, bytes(16, 1)}}), kEmptyPart, kEmptyPart,
          partText({{0x4000, bytes(16, 3)}, {0xFFF0, erased(16)}})}},
        {"SALDON: an erased short last record of GDATA03",
         Family::Saldon,
         {partText({{0x4000, bytes(16, 1)}}), kEmptyPart, kEmptyPart,
          partText({{0x4000, bytes(16, 3)}, {0x8004, erased(4)}})}},
        {"SALDON: GDATA03 with no data",
         Family::Saldon,
         {partText({{0x4000, bytes(16, 1)}}), partText({{0x4000, bytes(16, 2)}}), kEmptyPart,
          kEmptyPart}},
    };
}

TEST(PartCombiner, GivesTheTextOfTheLineByLineStepsWhereTheyPlaceEveryRecordRight) {
    for (const auto& c : literalCases()) {
        const auto outcome = combine(c.family, c.parts);
        ASSERT_TRUE(outcome.combined()) << c.name << ": " << outcome.message;
        // The whole text must match exactly, segment records and end record included; the flag
        // selects the SALDON layout.
        EXPECT_EQ(outcome.text, LiteralPartCombiner::combine(c.parts, c.family == Family::Saldon))
            << c.name;
    }
}

// Random parts in the shapes the line-by-line steps handle: lines in rising order, full lines,
// single short records, and pairs of short records that share a line, the first at its start
// and the second at its end; a short record at the start of a line or after a full line only;
// a contiguous top region; no short record before the line at 0x0500; nothing at 0x0000 or
// under the top region's copy; SALDON: an erased last line in GDATA03.
std::string randomLineByLinePart(std::mt19937& rng, bool main, bool erasedLast) {
    // pick(lo, hi) yields lo..hi inclusive, from rng() modulo the span.
    const auto pick = [&](unsigned lo, unsigned hi) { return lo + rng() % (hi - lo + 1); };
    const auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        for (auto& v : b) v = static_cast<std::uint8_t>(pick(0, 255));
        return b;
    };
    HexFileBuilder file;
    // Tracks whether the last line written held short records; the shape rules below depend on it.
    bool previousShort = false;
    // With erasedLast the loop stops short of 0xFFF0, and blank writes the erased last line there.
    const unsigned end = erasedLast ? 0xFFF0 : 0x10000;
    // Starting at 0x10 keeps 0x0000 empty. Rising steps of 16 keep the lines in order.
    for (unsigned line = 0x10; line < end; line += 16) {
        // In the main part every top line from 0xF600 is written as a full line, so the top region
        // is contiguous.
        const bool top = main && line >= 0xF600;
        // The main part leaves 0x9000..0x99FF empty, the range the top region is copied onto.
        if (main && line >= 0x9000 && line < 0x9A00) continue;
        // Outside the top region a line is written with a chance of 1 in 4.
        if (!top && pick(0, 3) != 0) continue;
        // Skipping 0x0500 after a short line keeps a short record from standing just before it.
        if (line == 0x0500 && previousShort) continue;
        const auto at = static_cast<std::uint16_t>(line);
        const unsigned shape = top ? 0 : pick(0, 9);
        // Shapes 0–5 give a full line (6 in 10). Shapes 6–7 give a single short record, turned
        // into a full line after a short line. Shapes 8–9 give a pair.
        if (shape <= 5 || (shape <= 7 && previousShort)) {
            file.data(at, randomBytes(16));
            previousShort = false;
        } else if (shape <= 7) {
            // Offset 0..15 and a length of 1..16 − offset keep the record inside its line; offset
            // 12 allows 1 to 4 bytes.
            const unsigned offset = pick(0, 15);
            file.data(static_cast<std::uint16_t>(at + offset), randomBytes(pick(1, 16 - offset)));
            previousShort = true;
        } else {
            // The second record ends at the line's end, and the first starts at the line's start
            // with at most 16 − second bytes, so they touch at most. For example, second = 5 sits
            // at offset 11 and leaves 1..11 bytes for the first.
            const unsigned second = pick(1, 15);
            file.data(at, randomBytes(pick(1, 16 - second)));
            file.data(static_cast<std::uint16_t>(at + 16 - second), randomBytes(second));
            previousShort = true;
        }
    }
    if (erasedLast) file.blank(0xFFF0);
    file.end();
    return file.text();
}

TEST(PartCombiner, RandomBuildsOfTheShapesTheLineByLineStepsHandleGiveTheirText) {
    // Twelve fixed seeds make any failure reproducible. Even seeds build four SALDON parts and odd
    // seeds two ORIBEL parts. Part 0 is the main part, and SALDON's part 3 ends with the erased
    // last line.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        const bool saldon = seed % 2 == 0;
        std::vector<std::string> parts;
        const int count = saldon ? 4 : 2;
        for (int i = 0; i < count; ++i)
            parts.push_back(randomLineByLinePart(rng, i == 0, saldon && i == 3));
        const auto outcome = combine(saldon ? Family::Saldon : Family::Oribel, parts);
        ASSERT_TRUE(outcome.combined()) << "seed " << seed << ": " << outcome.message;
        // Comparing line by line names the seed and the 1-based line of the first difference,
        // instead of a diff of two large texts.
        const auto expected = linesOf(LiteralPartCombiner::combine(parts, saldon));
        const auto got = linesOf(outcome.text);
        ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "seed " << seed << ", line " << i + 1;
    }
}

TEST(PartCombiner, ShortRecordBecomesTheFullLineOfItsAddressWithErasedBytesAround) {
    // Checksum worked: 0x10 + 0x40 + 12 × 0xFF + 0x11 + 0x22 + 0x33 + 0x44 = 3310 = 0xCEE, and 256
    // − 0xEE = 0x12.
    const auto outcome =
        combine(Family::Oribel, {partText({{0x4008, {0x11, 0x22, 0x33, 0x44}}}), kEmptyPart});
    ASSERT_TRUE(outcome.combined());
    EXPECT_EQ(lineAt(linesOf(outcome.text), 0, 0x4000),
              ":10400000FFFFFFFFFFFFFFFF11223344FFFFFFFF12");
}

TEST(PartCombiner, TwoHalfLinesBecomeOneFullLine) {
    const auto outcome =
        combine(Family::Oribel,
                {partText({{0x4000, bytes(8, 0x10)}, {0x4008, bytes(8, 0x20)}}), kEmptyPart});
    ASSERT_TRUE(outcome.combined());
    const auto lines = linesOf(outcome.text);
    EXPECT_EQ(lineAt(lines, 0, 0x4000), fullLine(0x4000, "10111213141516172021222324252627"));
    // The merged halves leave the next line erased.
    EXPECT_EQ(lineAt(lines, 0, 0x4010), fullLine(0x4010, kF32));
}

TEST(PartCombiner, GapBetweenTwoLinesIsFilledWithErasedLines) {
    const auto outcome =
        combine(Family::Oribel,
                {partText({{0x5000, bytes(16, 0x50)}, {0x6000, bytes(16, 0x60)}}), kEmptyPart});
    ASSERT_TRUE(outcome.combined());
    const auto lines = linesOf(outcome.text);
    int fillers = 0;
    // The lines from 0x5010 to 0x5FF0 are (0x6000 − 0x5010) / 16 = 255 erased fillers.
    for (unsigned a = 0x5010; a < 0x6000; a += 16) {
        EXPECT_EQ(lineAt(lines, 0, a), fullLine(a, kF32));
        ++fillers;
    }
    EXPECT_EQ(fillers, 255);
    EXPECT_EQ(lineAt(lines, 0, 0x6000), fullLine(0x6000, digitsOf(bytes(16, 0x60))));
}

// ---------------------------------------------------------------------------------------------
// Records placed by their own addresses, where the line-by-line steps misplace them

struct PlacementCase {
    const char* name;
    std::string main;  // GMAIN; GDATA01 is empty unless data is given
    std::string data;
    // expected lines of the first segment (address, 32 digits); data segment lines when
    // address is 0x10000 and up
    std::vector<std::pair<unsigned, std::string>> expected;
};

std::vector<PlacementCase> placementCases() {
    // 0xF610 is missing, so the copy must leave 0x9010 erased.
    std::vector<Rec> gappedTop = {{0xF600, bytes(16, 0x60)}, {0xF620, bytes(16, 0x62)}};
    // 0x5000 is listed before 0x4000.
    std::vector<Rec> unsorted = {{0x5000, bytes(16, 0x50)}, {0x4000, bytes(16, 0x40)}};
    return {
        {"the second of two 4-byte records lies at its own address (0x4008, not 0x400C)",
         partText({{0x4000, {1, 2, 3, 4}}, {0x4008, {5, 6, 7, 8}}}),
         kEmptyPart,
         {{0x4000, "01020304FFFFFFFF05060708FFFFFFFF"}}},
        {"two short records in different lines with the same address bits 7..4 stay apart",
         partText({{0x4000, bytes(8, 0x10)}, {0x5008, bytes(8, 0x20)}}),
         kEmptyPart,
         {{0x4000, "1011121314151617FFFFFFFFFFFFFFFF"},
          {0x5000, "FFFFFFFFFFFFFFFF2021222324252627"}}},
        {"three short records make one line",
         partText({{0x4000, {1, 2, 3, 4}}, {0x4004, {5, 6, 7, 8}}, {0x4008, bytes(8, 9)}}),
         kEmptyPart,
         {{0x4000, "0102030405060708090A0B0C0D0E0F10"}}},
        {"two short records of one line in falling order",
         partText({{0x4008, bytes(8, 0x28)}, {0x4000, bytes(8, 0x20)}, {0x4010, bytes(16, 0)}}),
         kEmptyPart,
         {{0x4000, digitsOf(bytes(16, 0x20))}, {0x4010, digitsOf(bytes(16, 0))}}},
        {"two short records away from the line's ends",
         partText({{0x4004, {1, 2, 3, 4}}, {0x400A, {5, 6}}}),
         kEmptyPart,
         {{0x4000, "FFFFFFFF01020304FFFF0506FFFFFFFF"}}},
        {"lines out of order",
         partText(unsorted),
         kEmptyPart,
         {{0x4000, digitsOf(bytes(16, 0x40))}, {0x5000, digitsOf(bytes(16, 0x50))}}},
        {"an erased short record at the start of a data part leaves the segment record alone",
         partText({{0x4000, bytes(16, 1)}}),
         partText({{0x0008, erased(4)}, {0x4000, bytes(16, 2)}}),
         {{0x10000 + 0x4000, digitsOf(bytes(16, 2))}}},
        {"the top region with a missing line moves by address",
         partText(gappedTop),
         kEmptyPart,
         {{0x9000, digitsOf(bytes(16, 0x60))},
          {0x9010, kF32},
          {0x9020, digitsOf(bytes(16, 0x62))}}},
        {"the top region without a full line at 0xF600 is copied all the same",
         partText({{0xF600, bytes(8, 0x60)}, {0xF608, bytes(8, 0x68)}, {0xFFF0, bytes(16, 0xF0)}}),
         kEmptyPart,
         {{0x9000, digitsOf(bytes(16, 0x60))}, {0x99F0, digitsOf(bytes(16, 0xF0))}}},
        {"short records of the top region move down by 0x6600",
         partText({{0xF700, bytes(16, 0x70)}, {0xF714, {1, 2}}, {0xFE24, {3, 4, 5, 6}}}),
         kEmptyPart,
         {{0x9100, digitsOf(bytes(16, 0x70))},
          {0x9110, "FFFFFFFF0102FFFFFFFFFFFFFFFFFFFF"},
          {0x9820, "FFFFFFFF03040506FFFFFFFFFFFFFFFF"}}},
        {"the top region of a data part is not copied",
         partText({{0x4000, bytes(16, 1)}}),
         partText({{0xF600, bytes(16, 0x66)}}),
         {{0x9000, kF32}, {0x10000 + 0xF600, digitsOf(bytes(16, 0x66))}}},
    };
}

TEST(PartCombiner, PlacesEveryRecordByItsOwnAddressWhereTheLineByLineStepsMisplaceIt) {
    for (const auto& c : placementCases()) {
        const std::vector<std::string> parts = {c.main, c.data};
        const auto outcome = combine(Family::Oribel, parts);
        ASSERT_TRUE(outcome.combined()) << c.name << ": " << outcome.message;
        const auto lines = linesOf(outcome.text);
        for (const auto& [address, digits] : c.expected) {
            EXPECT_EQ(lineAt(lines, address >> 16, address & 0xFFFF),
                      fullLine(address & 0xFFFF, digits))
                << c.name;
        }
        // Keeps the case list honest: each case must differ from the line-by-line text, or it
        // belongs among the literal cases.
        EXPECT_NE(outcome.text, LiteralPartCombiner::combine(parts, false))
            << c.name << ": the line-by-line steps get this right after all";
    }
}

TEST(PartCombiner, MainProgramKeepsItsOwnLinesAt0x9000WhereTheTopRegionHasNone) {
    const auto outcome = combine(
        Family::Oribel,
        {partText({{0x9000, erased(16)}, {0x9010, bytes(16, 0x91)}, {0xF600, bytes(16, 0xF6)}}),
         kEmptyPart});
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    const auto lines = linesOf(outcome.text);
    // The main part's 0x9000 line is erased, so the top region's 0xF600 line takes its place.
    EXPECT_EQ(lineAt(lines, 0, 0x9000), fullLine(0x9000, digitsOf(bytes(16, 0xF6))));
    // The top region has no 0xF610 line, so the main program's own data at 0x9010 stays.
    EXPECT_EQ(lineAt(lines, 0, 0x9010), fullLine(0x9010, digitsOf(bytes(16, 0x91))));
    // The top line also stays at its own address: the region is copied, not moved.
    EXPECT_EQ(lineAt(lines, 0, 0xF600), fullLine(0xF600, digitsOf(bytes(16, 0xF6))));
}

// ---------------------------------------------------------------------------------------------
// Line ends

TEST(PartCombiner, LineEndsOfThePartsDoNotMatter) {
    const std::string crlf = partText({{0x4000, bytes(16, 1)}, {0x4014, {1, 2}}});
    std::string lf = crlf;
    // Erasing one character at each CRLF's position drops the CR and leaves a bare LF.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    const std::string noLastEnd = crlf.substr(0, crlf.size() - 2);
    const auto expected = combine(Family::Oribel, {crlf, kEmptyPart});
    ASSERT_TRUE(expected.combined());
    // The three texts are the LF form, the CRLF form without its last line end, and the LF form
    // without its last LF.
    for (const auto& text : {lf, noLastEnd, lf.substr(0, lf.size() - 1)}) {
        // The same text serves as both GMAIN and GDATA01.
        const auto outcome = combine(Family::Oribel, {text, text});
        ASSERT_TRUE(outcome.combined()) << outcome.message;
        // Index 0x400 is segment 0's line at 0x400 × 16 = 0x4000.
        EXPECT_EQ(linesOf(outcome.text)[0x400], linesOf(expected.text)[0x400]);
        // The first LF directly follows a CR, so the output uses CRLF whatever line ends the parts
        // had.
        EXPECT_EQ(outcome.text.find("\n"), outcome.text.find("\r\n") + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Bytes the combined file does not keep: erased ones pass unchanged, others stop the combine

struct LeftOutCase {
    const char* name;
    Family family;
    std::vector<std::string> parts;
    const char* message;  // empty: combined
};

std::vector<LeftOutCase> leftOutCases() {
    // A plain GMAIN for the cases that test the data parts.
    const std::string main = partText({{0x4000, bytes(16, 1)}});
    // The messages name the first byte that is not erased. In the 0x0000 case, the FF at 0x0004
    // passes and the 3A at 0x0005 is named; at 0x04F8, the FF passes and the 12 at 0x04F9 is
    // named.
    return {
        {"erased bytes at 0x0000",
         Family::Oribel,
         {partText({{0x0000, erased(16)}, {0x4000, bytes(16, 1)}}), kEmptyPart},
         ""},
        {"data at 0x0000..0x000F",
         Family::Oribel,
         {main, partText({{0x0004, {0xFF, 0x3A}}, {0x4000, bytes(16, 1)}})},
         "GDATA01.HEX line 1: the combined file starts every segment with the blank line at "
         "0x0000, so the byte 3A at 0x0005 would be lost"},
        {"an erased short record just before the line at 0x0500",
         Family::Oribel,
         {partText({{0x04F8, erased(8)}, {0x0500, bytes(16, 5)}}), kEmptyPart},
         ""},
        {"a short record with data just before the line at 0x0500",
         Family::Saldon,
         {main, kEmptyPart, partText({{0x04F8, {0xFF, 0x12}}, {0x0500, bytes(16, 5)}}), kEmptyPart},
         "GDATA02.HEX line 1: the combined file leaves out a short record just before the line "
         "at 0x0500, so the byte 12 at 0x04F9 would be lost"},
        {"a short record followed by the line at 0x0500 in split form",
         Family::Oribel,
         {partText({{0x04F8, {0x12}}, {0x0500, bytes(8, 5)}, {0x0508, bytes(8, 5)}}), kEmptyPart},
         ""},
        {"SALDON: data in the last record of GDATA03",
         Family::Saldon,
         {main, kEmptyPart, kEmptyPart,
          partText({{0x4000, bytes(16, 3)}, {0x4010, bytes(16, 3)}, {0xFFF8, {0xFF, 0xFF, 0x77}}})},
         "GDATA03.HEX line 3: the combined file leaves out the last record of GDATA03.HEX, so "
         "the byte 77 at 0xFFFA would be lost"},
        {"ORIBEL keeps the last record of GDATA01",
         Family::Oribel,
         {main, partText({{0x4000, bytes(16, 3)}, {0xFFF8, {0x77}}})},
         ""},
        {"SALDON keeps the last record of GDATA02",
         Family::Saldon,
         {main, kEmptyPart, partText({{0xFFF8, {0x77}}}), kEmptyPart},
         ""},
        {"main program code at 0x9000 under the top region's copy",
         Family::Oribel,
         {partText({{0x4000, bytes(16, 1)}, {0x9010, bytes(16, 0x91)}, {0xF610, bytes(16, 0xF6)}}),
          kEmptyPart},
         "GMAIN.HEX line 2: the copy of 0xF600..0xFFFF to 0x9000..0x99FF overwrites it, so the "
         "byte 91 at 0x9010 would be lost"},
        {"main program lines at 0x9000 erased or equal to the top region's",
         Family::Oribel,
         {partText({{0x9000, erased(16)},
                    {0x9010, bytes(16, 0xF6)},
                    {0xF600, bytes(16, 0x60)},
                    {0xF610, bytes(16, 0xF6)}}),
          kEmptyPart},
         ""},
    };
}

TEST(PartCombiner, BytesTheCombinedFileLeavesOutMustBeErased) {
    for (const auto& c : leftOutCases()) {
        const auto outcome = combine(c.family, c.parts);
        // An empty expected message means the parts must combine. Otherwise the outcome must be a
        // refusal with that exact message and no text.
        if (std::string_view(c.message).empty()) {
            EXPECT_TRUE(outcome.combined()) << c.name << ": " << outcome.message;
        } else {
            EXPECT_EQ(outcome.status, CombineOutcome::Status::PartRefused) << c.name;
            EXPECT_EQ(outcome.message, c.message) << c.name;
            EXPECT_TRUE(outcome.text.empty()) << c.name;
        }
    }
}

TEST(PartCombiner, ErasedBytesLeftOutGiveTheSameFileAsWithoutThem) {
    // Erased bytes at 0x0000 and just before 0x0500 are dropped without any trace in the output.
    const auto withErased = combine(Family::Oribel, {partText({{0x0000, erased(16)},
                                                               {0x04F8, erased(8)},
                                                               {0x0500, bytes(16, 5)},
                                                               {0x4000, bytes(16, 1)}}),
                                                     kEmptyPart});
    const auto without = combine(
        Family::Oribel, {partText({{0x0500, bytes(16, 5)}, {0x4000, bytes(16, 1)}}), kEmptyPart});
    ASSERT_TRUE(withErased.combined()) << withErased.message;
    ASSERT_TRUE(without.combined()) << without.message;
    EXPECT_EQ(withErased.text, without.text);
}

// ---------------------------------------------------------------------------------------------
// Part texts refused before anything is combined, naming the file and the line

struct RefusalCase {
    const char* name;
    std::string gdata01;  // GMAIN is a good part
    int line;
    const char* message;
};

std::vector<RefusalCase> refusalCases() {
    // A full line of bytes 00..0F at 0x4000 with checksum 38; the damaged cases are built from it.
    const std::string good = ":10400000000102030405060708090A0B0C0D0E0F38\r\n";
    const std::string end = ":00000001FF\r\n";
    return {
        {"an empty file", "", 0, "GDATA01.HEX is empty"},
        {"a line without a colon", good + "10400000\r\n" + end, 2,
         "GDATA01.HEX line 2: the line does not begin with ':'"},
        {"lower-case digits", ":10400000000102030405060708090a0b0c0d0e0f38\r\n" + end, 1,
         "GDATA01.HEX line 1: character 31 is not an upper-case hexadecimal digit"},
        {"a space at the end of a line", good.substr(0, 43) + " \r\n" + end, 1,
         "GDATA01.HEX line 1: character 44 is not an upper-case hexadecimal digit"},
        {"an odd number of digits", ":1040000000010203040506070809B\r\n" + end, 1,
         "GDATA01.HEX line 1: the record has an odd number of digits"},
        {"a record too short for its frame", ":00000000\r\n" + end, 1,
         "GDATA01.HEX line 1: the record is too short to hold count, address, type and checksum"},
        {"a count that does not match the data",
         ":0F400000000102030405060708090A0B0C0D0E0F39\r\n" + end, 1,
         "GDATA01.HEX line 1: the byte count 0F does not match the 16 data bytes of the line"},
        {"a wrong checksum", ":10400000000102030405060708090A0B0C0D0E0F37\r\n" + end, 1,
         "GDATA01.HEX line 1: the checksum is 37 where the record needs 38"},
        {"an extended segment address record", ":020000021000EC\r\n" + good + end, 1,
         "GDATA01.HEX line 1: a record of type 02 does not belong in a part file, which holds "
         "data records (type 00) and the end record"},
        {"an extended linear address record", good + ":020000040001F9\r\n" + end, 2,
         "GDATA01.HEX line 2: a record of type 04 does not belong in a part file, which holds "
         "data records (type 00) and the end record"},
        {"a start address record", good + ":0400000300001000E9\r\n" + end, 2,
         "GDATA01.HEX line 2: a record of type 03 does not belong in a part file, which holds "
         "data records (type 00) and the end record"},
        {"an end record with data", good + ":0100000100FE\r\n", 2,
         "GDATA01.HEX line 2: the end record holds data"},
        {"a full line off the 16-byte grid",
         ":10400800000102030405060708090A0B0C0D0E0F30\r\n" + end, 1,
         "GDATA01.HEX line 1: bytes 0x4008..0x4017 do not lie within one 16-byte line"},
        {"a short record running past its line", good + ":04400E0001020304A4\r\n" + end, 2,
         "GDATA01.HEX line 2: bytes 0x400E..0x4011 do not lie within one 16-byte line"},
        {"a record of 32 bytes",
         ":20400000000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1FB0\r\n" + end, 1,
         "GDATA01.HEX line 1: bytes 0x4000..0x401F do not lie within one 16-byte line"},
        {"a record running past 0xFFFF", ":04FFFE0001020304F5\r\n" + end, 1,
         "GDATA01.HEX line 1: bytes 0xFFFE..0x10001 do not lie within one 16-byte line"},
        {"a byte defined twice", good + ":02400500AABB54\r\n" + end, 2,
         "GDATA01.HEX line 2: byte 0x4005 is defined again (first by line 1)"},
        {"no end record", good, 1,
         "GDATA01.HEX line 1: the file does not end with the end record :00000001FF"},
        {"a data record after the end record", end + good, 2,
         "GDATA01.HEX line 2: a line follows the end record"},
        {"an empty line after the end record", good + end + "\r\n", 3,
         "GDATA01.HEX line 3: a line follows the end record"},
        {"an empty line between records", good + "\r\n" + end, 2,
         "GDATA01.HEX line 2: the line is empty"},
        {"a DOS end-of-file character", good + end + "\x1A", 3,
         "GDATA01.HEX line 3: a line follows the end record"},
    };
}

TEST(PartCombiner, RefusesAPartThatIsNotCleanRecordsOnTheLineGridNamingFileAndLine) {
    const std::string main = partText({{0x4000, bytes(16, 1)}});
    for (const auto& c : refusalCases()) {
        // GMAIN is always good here, so GDATA01 is always the part named.
        const auto outcome = combine(Family::Oribel, {main, c.gdata01});
        EXPECT_EQ(outcome.status, CombineOutcome::Status::PartRefused) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(outcome.partName, "GDATA01.HEX") << c.name;
        EXPECT_EQ(outcome.line, c.line) << c.name;
        EXPECT_TRUE(outcome.text.empty()) << c.name;
    }
}

TEST(PartCombiner, FirstBadPartInCombiningOrderIsTheOneNamed) {
    const std::string bad = ":10400000000102030405060708090A0B0C0D0E0F37\r\n:00000001FF\r\n";
    const std::string good = partText({{0x4000, bytes(16, 1)}});
    // Parts are checked in list order: GMAIN, GDATA01, GDATA02, GDATA03. The third entry is
    // therefore named, although the fourth is bad as well.
    const auto outcome = combine(Family::Saldon, {good, good, bad, bad});
    EXPECT_EQ(outcome.partName, "GDATA02.HEX");
}

TEST(PartCombiner, MissingTextsGiveTheMissingPartMessage) {
    const std::vector<std::string> one = {kEmptyPart};
    // One text for ORIBEL's two parts names the first part that is absent; three for SALDON's four
    // name GDATA03.
    const auto oribel = combine(Family::Oribel, one);
    EXPECT_EQ(oribel.status, CombineOutcome::Status::PartMissing);
    EXPECT_EQ(oribel.message, "Can't find GDATA01.HEX");
    const auto saldon = combine(Family::Saldon, {kEmptyPart, kEmptyPart, kEmptyPart});
    EXPECT_EQ(saldon.message, "Can't find GDATA03.HEX");
}

// Every combined file keeps the Intel HEX rules a firmware file must keep to be loaded.
TEST(PartCombiner, EveryCombinedFilePassesTheStrictFileCheck) {
    std::vector<std::pair<std::string, CombineOutcome>> outcomes;
    // Covers the outputs of the literal and placement cases.
    for (const auto& c : literalCases()) outcomes.emplace_back(c.name, combine(c.family, c.parts));
    for (const auto& c : placementCases())
        outcomes.emplace_back(c.name, combine(Family::Oribel, {c.main, c.data}));
    for (const auto& [name, outcome] : outcomes) {
        ASSERT_TRUE(outcome.combined()) << name << ": " << outcome.message;
        HexFileContent content;
        const auto failure = checkHexFile(outcome.text, content);
        // Google Test evaluates a streamed message only when the assertion fails, so failure is
        // dereferenced only when it holds a value.
        EXPECT_FALSE(failure.has_value()) << name << ": " << failure->message;
    }
}

}  // namespace
}  // namespace tarnel

namespace tarnel {
namespace {

// Damaged part texts (bytes replaced, removed or inserted anywhere) are refused with a message
// naming the part, or combine when the damage still leaves clean records; never anything else.
TEST(PartCombiner, DamagedPartTextsAreRefusedOrCombinedNeverAnythingElse) {
    // Seed 7 makes every run damage the same text. good is a random non-main part in shapes the
    // combiner accepts.
    std::mt19937 rng(7);
    const std::string good = randomLineByLinePart(rng, false, false);
    const std::string main = partText({{0x4000, bytes(16, 1)}});
    // Besides valid digits, the alphabet holds lower-case letters, CR, LF, space, 0x1A and 0xFF;
    // sizeof alphabet − 1 leaves out the terminating NUL.
    const char alphabet[] = ":0123456789ABCDEFaf\r\n \x1A\xFF";
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        std::string text = good;
        // One to three edits per round. The emptiness check stops before rng() % 0 could be taken.
        for (unsigned k = 0, edits = 1 + rng() % 3; k < edits && !text.empty(); ++k) {
            const std::size_t at = rng() % text.size();
            const char c = alphabet[rng() % (sizeof alphabet - 1)];
            switch (rng() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    // std::string::erase clamps the count at the end of the text, so erasing 1 to
                    // 4 characters near the end is fine.
                    text.erase(at, 1 + rng() % 4);
                    break;
                default:
                    text.insert(at, 1, c);
            }
        }
        const auto outcome = combine(Family::Oribel, {main, text});
        if (outcome.combined()) {
            // The layout does not depend on content: 8192 data lines of 43 + 2 characters, 15 + 2
            // for the segment record and 11 + 2 for the end record, 368670 in all.
            EXPECT_EQ(outcome.text.size(), 2u * 4096 * 45 + 17 + 13) << "round " << round;
        } else {
            ++refused;
            EXPECT_EQ(outcome.status, CombineOutcome::Status::PartRefused) << "round " << round;
            // rfind with position 0 returning 0 means the message starts with the part name and a
            // space.
            EXPECT_EQ(outcome.message.rfind("GDATA01.HEX ", 0), 0u) << outcome.message;
        }
    }
    // More than 250 of the 300 rounds must be refused, so most of the damage has to break the
    // record rules.
    EXPECT_GT(refused, 250);
}

}  // namespace
}  // namespace tarnel
