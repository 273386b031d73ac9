/*
 * Tests the Intel-hex loader end to end, from cutting the text into records through to the filled
 * FirmwareImage. splitHexRecords turns the text into records. analyseHexImage identifies the
 * family from the record at 0x4000, fills a FirmwareImage and reports Identified, UnknownFamily or
 * Failed with a message and a record index. Test files are composed with HexFileBuilder through
 * small helpers. summarise reduces an image to what an update reads, so two images compare with
 * ==. Several tests load into one image again and again, checking that a failed or unknown load
 * leaves it exactly as before and that a successful load starts from empty tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"
#include "image/HexRecordSplitter.h"

namespace tarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Status = HexLoadOutcome::Status;

// Identity from 0x4000: family code, COUNTRY (10), SOFTWARE (10), VERSION (4), restriction code;
// padded with zeros to two full lines.
Bytes identity(std::uint8_t family, std::uint8_t idCode = 0,
               const std::string& country = "EURO      ",
               const std::string& software = "BV-MAIN-01", const std::string& version = "V4.6") {
    // Built as text: GCC 12 warns falsely (-Warray-bounds) about inserting into a one-byte vector.
    std::string text = static_cast<char>(family) + country + software + version;
    // With the default strings the text is 1 + 10 + 10 + 4 = 25 characters, so the restriction
    // code lands at offset 25, address 0x4019.
    text += static_cast<char>(idCode);
    // Pads with zero bytes to 32 so putIdentity can write two 16-byte lines; strings longer than
    // the layout would be cut off here.
    text.resize(32, '\0');
    return Bytes(text.begin(), text.end());
}

void putIdentity(HexFileBuilder& file, std::uint8_t family, std::uint8_t idCode = 0) {
    const Bytes id = identity(family, idCode);
    // Two records of 16 bytes cover 0x4000..0x401F, so the first record a test adds contiguously
    // starts at 0x4020.
    file.data(0x4000, std::span(id).first(16));
    file.data(0x4010, std::span(id).subspan(16));
}

Bytes counting(std::uint8_t first, std::size_t n) {
    Bytes b(n);
    // The cast wraps modulo 256: first 0xF8 with n 16 gives F8..FF then 00..07.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// A small ORIBEL file: identity, a run of data, a blank line, a second segment.
std::string smallOribel(const std::string& lineEnd = "\r\n") {
    HexFileBuilder file(lineEnd);
    putIdentity(file, 0x01, 7);
    // The blank line at 0x4030 sits between the two data runs, and the type 02 segment 0x1000
    // moves the final eight bytes into the upper 64 KiB.
    file.data(0x4020, counting(0x30, 16)).blank(0x4030).data(0x4040, counting(0x50, 16));
    file.segment(0x1000).data(0x0000, counting(0x90, 8)).end();
    return file.text();
}

// What an update would use: every written block's bytes, page-end marks and the totals.
struct ImageSummary {
    Family family;
    // Copied as they stand, so a change in any total, ORIBEL region mark or last written block
    // index makes two summaries differ.
    std::int32_t checksum, blockCount, byteCount, c000, afterC000, f600, last;
    std::uint16_t idCode;
    std::string country, software, version;
    // Only the first blockLength bytes of each block are kept, so bytes lying past a block's
    // length never affect a comparison.
    std::vector<Bytes> blocks;
    std::vector<bool> pageEnds;
    // The defaulted comparison checks every member, including the strings and each block's bytes,
    // in declaration order.
    bool operator==(const ImageSummary&) const = default;
};

ImageSummary summarise(const FirmwareImage& image) {
    ImageSummary s{image.family,
                   image.imageChecksum,
                   image.imageBlockCount,
                   image.imageByteCount,
                   image.oribelBlockC000,
                   image.oribelBlockAfterC000,
                   image.oribelBlockF600,
                   image.lastBlockWritten,
                   image.imageIdCode,
                   image.country,
                   image.software,
                   image.version,
                   {},
                   {}};
    // Blocks 0..lastBlockWritten inclusive; blocks above that index are checked separately in
    // EachLoadStartsFromEmptyTables.
    for (int k = 0; k <= image.lastBlockWritten; ++k) {
        const auto& block = image.imageBlocks[static_cast<std::size_t>(k)];
        s.blocks.emplace_back(block.begin(),
                              block.begin() + image.blockLength[static_cast<std::size_t>(k)]);
        s.pageEnds.push_back(image.blockIsPageEnd[static_cast<std::size_t>(k)]);
    }
    return s;
}

std::vector<std::string> split(const std::string& text, LoadStep* failure = nullptr) {
    std::vector<RecordText> records;
    const LoadStep result = splitHexRecords(text, records, {});
    if (failure != nullptr) *failure = result;
    std::vector<std::string> out;
    // LoadStep holds a value only on failure (its message is read below), so a failed split
    // returns an empty list, while even an empty text yields one empty record.
    if (result) return out;
    for (const auto& r : records)
        out.push_back(
            text.substr(static_cast<std::size_t>(r.offset), static_cast<std::size_t>(r.length)));
    return out;
}

TEST(HexSplit, RecordsAreTheTextBetweenColonAndLineEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> records;
    };
    // Every record but the last ends two characters before the next colon, as if each line ended
    // in CR LF, and the last runs to the end of the text. In ":ABC\n:CD" the next colon is at
    // index 5, so the first record is indices 1..2, "AB", and the "C" is dropped.
    const std::vector<Case> cases{
        {":AB\r\n:CD", {"AB", "CD"}},
        {":AB\r\n:CD\r\n", {"AB", "CD\r\n"}},  // the last record keeps its line end
        {":ABC\n:CD", {"AB", "CD"}},           // LF only: one more character lost
        {"xAB\r\n:CD", {"AB", "CD"}},          // the first character stands for a colon
        {":ABCDE", {"ABCDE"}},
        {":", {""}},
        {"", {""}},
        {":AB\r\n:\r\n:EF", {"AB", "", "EF"}},
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.text), c.records) << c.text;
}

TEST(HexSplit, AColonWithinThreeCharactersOfTheLastFails) {
    // In each text a colon follows the previous one by at most two characters, which leaves no
    // room for the assumed two-character line end; ":AB\r\n:\r\n:EF" above, with a gap of three,
    // still splits.
    for (const char* text : {"::", ":A:", ":AB\r\n:\n:"}) {
        LoadStep failure;
        split(text, &failure);
        ASSERT_TRUE(failure.has_value()) << text;
        EXPECT_NE(failure->message.find("too short"), std::string::npos);
    }
}

TEST(HexLoad, LineEndsAndRecordChecksumsDoNotChangeTheImage) {
    FirmwareImage reference;
    ASSERT_TRUE(analyseHexImage(smallOribel(), reference).identified());
    const ImageSummary expected = summarise(reference);

    std::string noFinalLineEnd = smallOribel();
    // Drops the final "\r\n", so the end record is the last record and runs to the end of the
    // text.
    noFinalLineEnd.resize(noFinalLineEnd.size() - 2);
    std::string wrongChecksums = smallOribel();
    for (std::size_t pos = wrongChecksums.find("\r\n"); pos != std::string::npos;
         pos = wrongChecksums.find("\r\n", pos + 2)) {
        // The last digit before each line end belongs to that record's checksum; setting it to '1'
        // when it was '0' and to '0' otherwise changes every checksum, yet the image must still
        // match.
        wrongChecksums[pos - 1] = wrongChecksums[pos - 1] == '0' ? '1' : '0';
    }
    for (const std::string& text : {smallOribel("\n"), noFinalLineEnd, wrongChecksums}) {
        FirmwareImage image;
        ASSERT_TRUE(analyseHexImage(text, image).identified());
        EXPECT_EQ(summarise(image), expected);
    }
}

TEST(HexLoad, FamilyComesFromTheFirstNonBlankRecordAt4000) {
    struct Case {
        const char* name;
        std::string text;
        Status status;
        Family family;
    };
    const Bytes oneByte{0x01};
    // The family is the first data byte of the first non-blank record at 0x4000, whatever its
    // record type: 01 gives ORIBEL, 02 SALDON, anything else UnknownFamily. Records at other
    // addresses are passed over, and a record with no data byte reads as 0.
    const std::vector<Case> cases{
        {"01 is ORIBEL", HexFileBuilder().data(0x4000, {0x01, 0x45}).end().text(),
         Status::Identified, Family::Oribel},
        {"02 is SALDON", HexFileBuilder().data(0x4000, {0x02, 0x45}).end().text(),
         Status::Identified, Family::Saldon},
        {"03 is unknown", HexFileBuilder().data(0x4000, {0x03, 0x45}).end().text(),
         Status::UnknownFamily, Family::Unknown},
        {"no record at 0x4000", HexFileBuilder().data(0x4010, {0x01}).end().text(),
         Status::UnknownFamily, Family::Unknown},
        {"blank record skipped",
         HexFileBuilder().blank(0x4000).data(0x5000, {0x01}).data(0x4000, {0x02}).end().text(),
         Status::Identified, Family::Saldon},
        {"any record type counts", HexFileBuilder().record(0x04, 0x4000, oneByte).end().text(),
         Status::Identified, Family::Oribel},
        {"the first one wins",
         HexFileBuilder().data(0x4000, {0x02}).data(0x4000, {0x01}).end().text(),
         Status::Identified, Family::Saldon},
        {"no data byte reads as 0", HexFileBuilder().data(0x4000, {}).end().text(),
         Status::UnknownFamily, Family::Unknown},
    };
    for (const auto& c : cases) {
        FirmwareImage image;
        const auto outcome = analyseHexImage(c.text, image);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(image.family, c.family) << c.name;
    }
}

TEST(HexLoad, IdentityComesFromBlockZeroUntrimmed) {
    HexFileBuilder file;
    // The country holds a trailing run of spaces and the byte 0xE9, and the version ends in a
    // space; all must come back unchanged. The code 0x42 sits at offset 25, as identity builds it.
    const Bytes id = identity(0x01, 0x42, "EURO \xE9    ", "SOFT      ", "1.0 ");
    file.data(0x4000, std::span(id).first(16)).data(0x4010, std::span(id).subspan(16)).end();
    FirmwareImage image;
    ASSERT_TRUE(analyseHexImage(file.text(), image).identified());
    EXPECT_EQ(image.country, "EURO \xE9    ");
    EXPECT_EQ(image.software, "SOFT      ");
    EXPECT_EQ(image.version, "1.0 ");
    EXPECT_EQ(image.imageIdCode, 0x42);
}

TEST(HexLoad, AnUnknownFamilyLeavesThePreviousImage) {
    FirmwareImage image;
    ASSERT_TRUE(analyseHexImage(smallOribel(), image).identified());
    const ImageSummary before = summarise(image);
    const auto outcome = analyseHexImage(HexFileBuilder().data(0x4000, {0x03}).end().text(), image);
    EXPECT_EQ(outcome.status, Status::UnknownFamily);
    // The message names the unknown family code as two hex digits.
    EXPECT_NE(outcome.message.find("03"), std::string::npos);
    EXPECT_EQ(summarise(image), before);
}

// A record line with `n` data bytes of `value`, written by hand so that it may be longer
// than a one-byte count allows.
std::string longRecord(std::uint16_t address, std::size_t n, const char* valueDigits) {
    // The count always reads FF and the checksum 00 whatever n is, so the failures below follow
    // from the data actually written rather than from the count.
    std::string line = ":FF";
    const char* digits = "0123456789ABCDEF";
    // Four upper-case hex digits of the 16-bit address, most significant first.
    for (int shift : {12, 8, 4, 0}) line.push_back(digits[(address >> shift) & 0xF]);
    line += "00";
    for (std::size_t i = 0; i < n; ++i) line += valueDigits;
    return line + "00";
}

std::string oribelWith(const std::function<void(HexFileBuilder&)>& body) {
    HexFileBuilder file;
    // The identity takes records 1 and 2, so the first record written by the body is record 3,
    // recordIndex 2.
    putIdentity(file, 0x01);
    body(file);
    file.end();
    return file.text();
}

TEST(HexLoad, EveryBrokenFileFailsWithAMessageAndKeepsTheImage) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
        int recordIndex;
    };
    // Messages number records from 1 while recordIndex counts from 0; -1 marks failures that
    // belong to the whole file rather than to one record.
    const std::vector<Case> cases{
        {"empty file", "", "The file is empty", -1},
        {"lower-case digit", oribelWith([](HexFileBuilder& f) {
             // Columns count from 1 with the colon as column 1, so the 'a' after ":10500000" and
             // one more digit is column 11.
             f.line(":105000000a000000000000000000000000000000A0");
         }),
         "Record 3: character 'a' at column 11 is not a hexadecimal digit", 2},
        {"letter beyond F", oribelWith([](HexFileBuilder& f) {
             f.line(":1050000G000000000000000000000000000000000A0");
         }),
         "Record 3: character 'G' at column 9", 2},
        {"control character", oribelWith([](HexFileBuilder& f) {
             // A control character is shown as its hex code rather than as itself; the tab
             // directly follows the nine characters ":10500000".
             f.line(":10500000\t0000000000000000000000000000000A0");
         }),
         "Record 3: character 0x09 at column 10", 2},
        {"colon right after colon", "::10400000", "Record 1: too short", 0},
        {"record too short for its head", oribelWith([](HexFileBuilder& f) { f.line(":105000"); }),
         "Record 3: too short", 2},
        {"last record shorter than 8 characters",
         HexFileBuilder().data(0x4000, {0x01}).line(":00000").text(),
         "Record 2: the last record is shorter than 8 characters", 1},
        {"data bytes above 32767",
         oribelWith([](HexFileBuilder& f) { f.line(longRecord(0x5000, 129, "FF")); }),
         "Record 3: its data bytes add up to more than 32767", 2},
        {"block longer than 255 bytes",
         oribelWith([](HexFileBuilder& f) { f.line(longRecord(0x5000, 253, "00")); }),
         "Record 3: block 1 would be longer than 255 bytes", 2},
        {"block beyond 301 bytes",
         oribelWith([](HexFileBuilder& f) { f.line(longRecord(0x5000, 299, "00")); }),
         "Record 3: block 1 would hold more than 301 bytes", 2},
        {"more than 32767 data bytes",
         oribelWith([](HexFileBuilder& f) { f.line(longRecord(0x5000, 32768, "00")); }),
         "Record 3: more than 32767 data bytes", 2},
        {"more than 5001 blocks", oribelWith([](HexFileBuilder& f) {
             // The identity lines share block 0, and each one-byte record, two addresses past the
             // previous one, opens its own block. The 5001st of them, record 5003, would need a
             // 5002nd block.
             for (int k = 0; k <= 5000; ++k)
                 f.data(static_cast<std::uint16_t>(0x5000 + 2 * k), {0x00});
         }),
         "Record 5003: the image would need more than 5001 blocks", 5002},
        {"more defined bytes than the image holds", oribelWith([](HexFileBuilder& f) {
             const Bytes zeros(16, 0x00);
             // 9000 lines of 16 bytes make 144000 bytes, past 131072 (128 KiB). The 16-bit address
             // wraps, so later lines reuse addresses; the failure carries no record index.
             for (int k = 0; k < 9000; ++k)
                 f.data(static_cast<std::uint16_t>(0x5000 + 16 * k), zeros);
         }),
         "more than 131072 bytes", -1},
    };
    FirmwareImage image;
    ASSERT_TRUE(analyseHexImage(smallOribel(), image).identified());
    const ImageSummary before = summarise(image);
    // One image serves every case, so each failure must also leave the smallOribel load untouched.
    for (const auto& c : cases) {
        const auto outcome = analyseHexImage(c.text, image);
        EXPECT_EQ(outcome.status, Status::Failed) << c.name;
        EXPECT_NE(outcome.message.find(c.message), std::string::npos)
            << c.name << ": " << outcome.message;
        // Messages stay on a single line.
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(outcome.recordIndex, c.recordIndex) << c.name;
        EXPECT_EQ(summarise(image), before) << c.name;
    }
}

TEST(HexLoad, HoldsAtMost50001Records) {
    const auto fileOf = [](int records) {
        HexFileBuilder file;
        putIdentity(file, 0x01);
        // Two identity records, records - 3 blank lines and the end record add up to exactly
        // records lines; the 16-bit blank address wraps past k = 4095.
        for (int k = 0; k < records - 3; ++k) file.blank(static_cast<std::uint16_t>(16 * k));
        file.end();
        EXPECT_EQ(file.lineCount(), records);
        return file.text();
    };
    FirmwareImage image;
    EXPECT_TRUE(analyseHexImage(fileOf(50001), image).identified());
    // One record over the limit fails with a message that names no record.
    const auto outcome = analyseHexImage(fileOf(50002), image);
    EXPECT_EQ(outcome.status, Status::Failed);
    EXPECT_EQ(outcome.message, "The file holds more than 50001 records");
}

TEST(HexLoad, ABadRecordAfterAnUnknownFamilyIsNeverRead) {
    // The identification stops at the record at 0x4000; without a known family nothing
    // after it is converted.
    const std::string text = HexFileBuilder().data(0x4000, {0x07}).line(":10500000zz").end().text();
    FirmwareImage image;
    EXPECT_EQ(analyseHexImage(text, image).status, Status::UnknownFamily);
}

TEST(HexLoad, ProgressRisesPerPhaseAndEndsAt100) {
    HexFileBuilder file;
    putIdentity(file, 0x01);
    // About 6000 data lines, enough for both phases to report many distinct percentages; counting
    // wraps the byte value of k.
    for (int k = 0; k < 6000; ++k)
        file.data(static_cast<std::uint16_t>(0x4020 + 16 * k),
                  counting(static_cast<std::uint8_t>(k), 16));
    file.end();
    std::vector<std::pair<LoadPhase, int>> calls;
    FirmwareImage image;
    ASSERT_TRUE(analyseHexImage(file.text(), image, [&](LoadPhase phase, int percent) {
                    calls.emplace_back(phase, percent);
                }).identified());
    ASSERT_FALSE(calls.empty());
    // Strictly rising percentages from 0 to 100 allow up to 101 calls per phase; the bound of 110
    // for both phases together also rules out reporting once per record.
    EXPECT_LE(calls.size(), 110u);
    for (LoadPhase phase : {LoadPhase::Loading, LoadPhase::Analysing}) {
        std::vector<int> percents;
        for (const auto& [p, percent] : calls) {
            if (p == phase) percents.push_back(percent);
        }
        ASSERT_GE(percents.size(), 10u);
        EXPECT_EQ(percents.front(), 0);
        EXPECT_EQ(percents.back(), 100);
        for (std::size_t i = 1; i < percents.size(); ++i) EXPECT_GT(percents[i], percents[i - 1]);
    }
    EXPECT_EQ(calls.front().first, LoadPhase::Loading);
    // Every Loading report comes before the first Analysing report.
    EXPECT_EQ(calls.back().first, LoadPhase::Analysing);
}

TEST(HexLoad, EachLoadStartsFromEmptyTables) {
    // A SALDON image leaves many blocks and page ends; an ORIBEL image loaded after it must not
    // inherit any of them, nor may a SALDON image inherit ORIBEL's region marks.
    HexFileBuilder saldon;
    putIdentity(saldon, 0x02);
    for (int k = 0; k < 64; ++k)
        saldon.data(static_cast<std::uint16_t>(0x4080 + 16 * k), counting(1, 16));
    saldon.end();
    HexFileBuilder oribel;
    putIdentity(oribel, 0x01);
    // 0xC000 follows 0xBFF0 contiguously, and the line at 0xC000 sets a nonzero oribelBlockC000.
    oribel.data(0xBFF0, counting(1, 16)).data(0xC000, counting(2, 16)).end();

    FirmwareImage image;
    ASSERT_TRUE(analyseHexImage(saldon.text(), image).identified());
    ASSERT_GT(image.lastBlockWritten, 10);
    ASSERT_TRUE(analyseHexImage(oribel.text(), image).identified());
    EXPECT_GT(image.oribelBlockC000, 0);
    // Blocks past the last written must be empty, and no page-end flag from the SALDON load may
    // survive.
    for (int k = image.lastBlockWritten + 1; k < FirmwareImage::kMaxBlocks; ++k) {
        ASSERT_EQ(image.blockLength[static_cast<std::size_t>(k)], 0) << k;
    }
    for (int k = 0; k < FirmwareImage::kMaxBlocks; ++k)
        ASSERT_FALSE(image.blockIsPageEnd[static_cast<std::size_t>(k)]);

    // Loading SALDON again must reset all three ORIBEL region marks to 0.
    ASSERT_TRUE(analyseHexImage(saldon.text(), image).identified());
    EXPECT_EQ(image.oribelBlockC000, 0);
    EXPECT_EQ(image.oribelBlockAfterC000, 0);
    EXPECT_EQ(image.oribelBlockF600, 0);
}

// Whatever the bytes, a load ends with one of its three outcomes and a failed or unknown
// load leaves the image alone. Run under the sanitizers this also checks every access.
TEST(HexLoad, MangledFilesNeverCrashOrChangeTheImageOnFailure) {
    const std::string base = smallOribel();
    HexFileBuilder saldonFile;
    putIdentity(saldonFile, 0x02);
    saldonFile.data(0x4020, counting(3, 16)).blank(0x4030).data(0x4100, counting(4, 16)).end();
    const std::string saldon = saldonFile.text();
    // Adds lower-case digits, line-end characters, a space and a byte outside ASCII to the valid
    // characters.
    const std::string alphabet = ":0123456789ABCDEFaf\r\n \xFF";
    // A fixed seed makes every round reproducible.
    std::mt19937 rng(20240611);
    FirmwareImage image;
    ASSERT_TRUE(analyseHexImage(base, image).identified());
    for (int round = 0; round < 2000; ++round) {
        // Alternates the ORIBEL and SALDON bases.
        std::string text = round % 2 == 0 ? base : saldon;
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = rng() % text.size();
            // Replaces one character, erases up to five, inserts one, or cuts the text off at the
            // chosen position.
            switch (rng() % 4) {
                case 0:
                    text[at] = alphabet[rng() % alphabet.size()];
                    break;
                case 1:
                    text.erase(at, 1 + rng() % 5);
                    break;
                case 2:
                    text.insert(at, 1, alphabet[rng() % alphabet.size()]);
                    break;
                default:
                    text.resize(at);
                    break;
            }
        }
        // Taken per round, since an identified load in an earlier round replaces the image.
        const ImageSummary before = summarise(image);
        const auto outcome = analyseHexImage(text, image);
        // An identified result is not inspected further; only the other two outcomes must keep the
        // image.
        if (outcome.status != Status::Identified) {
            ASSERT_EQ(summarise(image), before) << text;
            if (outcome.status == Status::Failed) {
                ASSERT_FALSE(outcome.message.empty());
            }
        }
    }
}

}  // namespace
}  // namespace tarnel
