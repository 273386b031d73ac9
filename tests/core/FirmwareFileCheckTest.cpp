/*
 * Checks loadFirmwareImage, the step every firmware file goes through. Each file in a table is
 * either refused with one exact message, or loaded into an image equal to what analyseHexImage
 * builds from a reference text. A refused file must leave the image it was handed unchanged,
 * judged by summarise over blocks, page-end marks, checksum and identity. Two further tests use
 * srec_cat as an independent reader and are skipped when it is absent. One shows that its type 04
 * output is refused. The other replays the update with flashAfterUpdate and compares each
 * programmed address with the byte srec_cat reads.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "FirmwareFiles.h"
#include "TempDir.h"
#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"
#include "image/HexText.h"
#include "update/DeliveryCheck.h"
#include "update/FirmwareLoad.h"

namespace tarnel {
namespace {

using Status = HexLoadOutcome::Status;
using testing::FileBytes;
using testing::smallImage;

// Family codes handed to smallImage. The unknown-family case shows the loader names 01 ORIBEL and
// 02 SALDON.
constexpr std::uint8_t kOribel = 0x01;
constexpr std::uint8_t kSaldon = 0x02;

// Bytes first, first+3, first+6 and so on, wrapping at 256, so neighbouring bytes differ and a
// shifted byte shows. bytesFrom(0x30, 3) gives 30 33 36.
FileBytes bytesFrom(std::uint8_t first, std::size_t n) {
    FileBytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + 3 * i);
    return b;
}

// A record line written by hand, its checksum right unless replaced.
std::string recordLine(std::uint8_t type, std::uint16_t address, const FileBytes& data) {
    return hexRecordLine(type, address, data);
}

// The small ORIBEL file with one more record line after the identity.
std::string oribelWithLine(const std::string& line) {
    // Failures caused by the added line are reported as record 3, after the two records the small
    // image writes first.
    return smallImage(kOribel, [&](HexFileBuilder& f) { f.line(line); });
}

// Only the first occurrence is replaced. A missing string fails the test but returns the text
// unchanged, so the case still runs.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Removes every listed character wherever it stands. It turns CR LF into LF-only or CR-only text,
// or joins all records on one line.
std::string dropCharacters(std::string text, const std::string& characters) {
    std::string out;
    for (char c : text)
        if (characters.find(c) == std::string::npos) out.push_back(c);
    return out;
}

// What an update would use: the blocks, marks, checksum and identity.
struct ImageSummary {
    Family family;
    // Copied from the image fields of similar names. summarise fills the struct by position, so
    // member order must match its initialiser.
    std::int32_t checksum, blockCount, c000, afterC000, f600, last;
    std::uint16_t idCode;
    std::string country, software, version;
    // Each block is cut to its blockLength, so bytes past a block's length in imageBlocks do not
    // affect equality.
    std::vector<FileBytes> blocks;
    std::vector<bool> pageEnds;
    // Defaulted equality compares every member, so two images match only when all blocks, marks
    // and identity agree.
    bool operator==(const ImageSummary&) const = default;
};

ImageSummary summarise(const FirmwareImage& image) {
    ImageSummary s{image.family,
                   image.imageChecksum,
                   image.imageBlockCount,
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
    // Blocks 0 to lastBlockWritten inclusive, so a last block of 3 takes four blocks, and a
    // negative value leaves both lists empty.
    for (int k = 0; k <= image.lastBlockWritten; ++k) {
        const auto& block = image.imageBlocks[static_cast<std::size_t>(k)];
        s.blocks.emplace_back(block.begin(),
                              block.begin() + image.blockLength[static_cast<std::size_t>(k)]);
        s.pageEnds.push_back(image.blockIsPageEnd[static_cast<std::size_t>(k)]);
    }
    return s;
}

// One file, and how the load every firmware file goes through must end. A file that loads
// must give exactly the image the loader's analysis builds from `reference` (the file itself
// when empty).
struct FileCase {
    const char* name;
    std::string text;
    Status status;
    std::string message;
    // Left empty when the file must load to the same image as its own text. Filled in when the
    // file differs only in line ends from the text it must match.
    std::string reference = {};
};

std::vector<FileCase> fileCases() {
    const std::string oribel = testing::shippedSample("oribel-demo.hex");
    const std::string saldon = testing::shippedSample("saldon-demo.hex");
    // The small ORIBEL file with two 16-byte data records at 0x4020 and 0x4030. line3 is the first
    // of them, record 3 in the file.
    const std::string small = smallImage(kOribel, [](HexFileBuilder& f) {
        f.data(0x4020, bytesFrom(0x30, 16)).data(0x4030, bytesFrom(0x50, 16));
    });
    const std::string line3 = recordLine(0x00, 0x4020, bytesFrom(0x30, 16));
    const std::string notProgrammable =
        " cannot be programmed into this validator; only types 00, 01 and 02 are used";
    const std::string lineEndRule =
        "is not one CR LF, LF or CR: blank lines and stray line-end characters are not allowed";
    std::string badChecksum = line3;
    // A record line's last two digits are its checksum. Overwriting them with 00 leaves the stated
    // sum at odds with the bytes.
    badChecksum.replace(badChecksum.size() - 2, 2, "00");
    std::string changedByte = line3;  // its first data byte 30 read as 00, like 0F for 8F
    // Index 9 is the first data digit, after ':' (1), count (2), address (4) and type (2). A '0'
    // there turns byte 30 into 00 while the old checksum stays.
    changedByte[9] = '0';

    // Each refusal names the record by its position in the file, counting from 1, and the message
    // is compared character for character.
    return {
        // --- the file's form ---------------------------------------------------------------
        {"record checksum wrong", oribelWithLine(badChecksum), Status::Failed,
         "Record 3: its checksum is 00 but its bytes need " + line3.substr(line3.size() - 2)},
        {"a data byte changed", oribelWithLine(changedByte), Status::Failed,
         "Record 3: its checksum is " + line3.substr(line3.size() - 2) + " but its bytes need " +
             hexRecordLine(0x00, 0x4020,
                           [] {
                               // The bytes the changed record now holds. Its line's checksum
                               // starts at index 41 (the colon plus 40 digits for count, address,
                               // type and 16 data bytes), so substr(41) is the sum those bytes
                               // need.
                               FileBytes b = bytesFrom(0x30, 16);
                               b[0] = 0x00;
                               return b;
                           }())
                 .substr(41)},
        {"count byte 08 on a 16-byte record", oribelWithLine(":08" + line3.substr(3)),
         Status::Failed, "Record 3: its count byte says 8 data bytes but it holds 16"},
        {"lower-case digit", oribelWithLine(":105000000a000000000000000000000000000000A0"),
         Status::Failed,
         "Record 3: character 'a' at column 11 is not a hexadecimal digit (0-9, A-F)"},
        {"trailing blank", replaceOnce(small, "\r\n", " \r\n"), Status::Failed,
         "Record 1: character ' ' at column 44 is not a hexadecimal digit (0-9, A-F)"},
        {"blank line between records", replaceOnce(small, "\r\n", "\r\n\r\n"), Status::Failed,
         "Record 1: its line end (CR LF CR LF) " + lineEndRule},
        {"CR CR LF line end", replaceOnce(small, "\r\n", "\r\r\n"), Status::Failed,
         "Record 1: its line end (CR CR LF) " + lineEndRule},
        {"no line ends at all", dropCharacters(small, "\r\n"), Status::Failed,
         "Record 1: a second ':' at column 44: records need a line end between them"},
        {"a byte-order mark before the first record", "\xEF\xBB\xBF" + small, Status::Failed,
         "Record 1: the file begins with character 0xEF, not with ':'"},
        {"a line not beginning with ':'", replaceOnce(small, "\r\n:", "\r\n;"), Status::Failed,
         "Record 1: the next line begins with character ';', not with ':'"},
        {"odd number of digits", oribelWithLine(line3 + "0"), Status::Failed,
         "Record 3: an odd number of hexadecimal digits (43)"},
        {"record too short", oribelWithLine(":00000"), Status::Failed,
         "Record 3: too short to hold its count, address, type and checksum"},
        {"cut at a line end: no end record",
         small.substr(0, small.size() - std::string(":00000001FF\r\n").size()), Status::Failed,
         "Record 4: the file ends without an end record (:00000001FF) after this record; it may "
         "be cut short"},
        {"cut inside a record", small.substr(0, small.find(":1040200") + 21), Status::Failed,
         "Record 3: its count byte says 16 data bytes but it holds 5"},
        {"end record in the middle", replaceOnce(small, line3, ":00000001FF\r\n" + line3),
         Status::Failed, "Record 3: the end record is not the last record: more records follow it"},
        {"text after the end record", small + "x", Status::Failed,
         "Record 5: the end record is followed by character 'x'; only line ends may follow it"},
        {"type 04 extended linear address", oribelWithLine(":020000040000FA"), Status::Failed,
         "Record 3: record type 04 (extended linear address) cannot be programmed into this "
         "validator; write the file with type 02 records"},
        {"type 07", oribelWithLine(recordLine(0x07, 0x0000, {0x12})), Status::Failed,
         "Record 3: record type 07 is not an Intel HEX record type"},
        {"type 03", oribelWithLine(recordLine(0x03, 0x0000, {0, 0, 0x40, 0})), Status::Failed,
         "Record 3: record type 03 (start segment address)" + notProgrammable},
        {"type 05", oribelWithLine(recordLine(0x05, 0x0000, {0, 0, 0x40, 0})), Status::Failed,
         "Record 3: record type 05 (start linear address)" + notProgrammable},
        {"end record with data", oribelWithLine(recordLine(0x01, 0x0000, {0xAA})), Status::Failed,
         "Record 3: an end record holds no data bytes; this one holds 1"},
        {"segment record of three bytes", oribelWithLine(recordLine(0x02, 0x0000, {0x10, 0, 0})),
         Status::Failed,
         "Record 3: an extended segment address record holds 2 data bytes; this one holds 3"},
        {"segment record with an address", oribelWithLine(recordLine(0x02, 0x0010, {0x10, 0})),
         Status::Failed,
         "Record 3: an extended segment address record has address 0000; this one has 0010"},
        {"data record without data", oribelWithLine(recordLine(0x00, 0x4020, {})), Status::Failed,
         "Record 3: a data record without data"},
        {"data running past FFFF", oribelWithLine(recordLine(0x00, 0xFFF8, bytesFrom(1, 16))),
         Status::Failed, "Record 3: its data run past address FFFF"},
        {"more than 50001 records", testing::largestLegalFile(50002), Status::Failed,
         "The file holds more than 50001 records"},
        {"empty file", "", Status::Failed, "not an Intel HEX file: the file is empty"},
        {"text without any record", "hello\r\n", Status::Failed,
         "not an Intel HEX file: no record (a line beginning with ':') in it"},
        {"digits without a colon", "0000000000", Status::Failed,
         "not an Intel HEX file: no record (a line beginning with ':') in it"},

        // --- what an update would deliver --------------------------------------------------
        {"ORIBEL with :020000020000FC at the top", ":020000020000FC\r\n" + small, Status::Failed,
         "Record 2: address 0x04000 would not be programmed: the update would give up at block "
         "0, which is empty (Error: Chip Program Error)"},
        {"SALDON with :020000020000FC at the top", ":020000020000FC\r\n" + smallImage(kSaldon),
         Status::Failed,
         "Record 1: the update would write FF at address 0x00000 in the validator's resident "
         "part, where the file does not put it"},
        {"24-byte records, one crossing 0xC000",
         smallImage(kOribel,
                    [](HexFileBuilder& f) {
                        // Records of 24 bytes at BFD8, BFF0 and C008. The one at BFF0 covers
                        // BFF0-C007, so it crosses 0xC000 and is refused as record 4.
                        f.data(0xBFD8, bytesFrom(1, 24))
                            .data(0xBFF0, bytesFrom(2, 24))
                            .data(0xC008, bytesFrom(3, 24))
                            .data(0xF5F0, bytesFrom(4, 16))
                            .data(0xF600, bytesFrom(5, 16));
                    }),
         Status::Failed,
         "Record 4: address 0x0C000 would be cleared by the bootstrap command after it is "
         "written, and not written again"},
        {"ORIBEL data at 0x20000",
         smallImage(kOribel,
                    [](HexFileBuilder& f) {
                        // Segment 2000 puts offset 0 at 0x2000 times 16, 0x20000, one past
                        // ORIBEL's last programmed address 0x1FFFF.
                        f.segment(0x2000).data(0, {1, 2});
                    }),
         Status::Failed,
         "Record 4: address 0x20000 lies outside the memory an update of this ORIBEL image "
         "programs (0x04000-0x1FFFF)"},
        {"SALDON data at 0x40000",
         smallImage(kSaldon,
                    [](HexFileBuilder& f) {
                        // Segment 4000 plus offset 4000 gives 0x40000+0x4000 = 0x44000, past
                        // SALDON's 0x3FFFF.
                        f.segment(0x4000).data(0x4000, {1, 2});
                    }),
         Status::Failed,
         "Record 4: address 0x44000 lies outside the memory an update of this SALDON image "
         "programs (0x04000-0x3FFFF)"},
        {"ORIBEL code below 0x4000",
         smallImage(kOribel, [](HexFileBuilder& f) { f.data(0x0100, bytesFrom(7, 16)); }),
         Status::Failed,
         "Record 3: address 0x00100 lies in the ORIBEL boot area below 0x04000, which an update "
         "cannot write; only erased filler (FF) may stand there"},
        {"two segment records in a row",
         smallImage(kOribel,
                    [](HexFileBuilder& f) {
                        // The data address is 0x1000 times 16, 0x10000. It is reported as record
                        // 5, after two leading records and the two segment records.
                        f.segment(0x1000).segment(0x1000).data(0x0000, bytesFrom(9, 16));
                    }),
         Status::Failed,
         "Record 5: address 0x10000 would not be programmed: the update would give up at block "
         "2, which is empty (Error: Chip Program Error)"},
        {"ORIBEL first run at 0xF600 after the segment record",
         smallImage(
             kOribel,
             [](HexFileBuilder& f) {
                 // After segment 1000, offsets F5F0 and F600 mean 0x1F5F0 and 0x1F600. The
                 // expected message says the update would put the first at 0x0F5F0.
                 f.segment(0x1000).data(0xF5F0, bytesFrom(1, 16)).data(0xF600, bytesFrom(2, 16));
             }),
         Status::Failed,
         // The held-back blocks go out after the bootstrap, with the bank byte back at 00.
         "Record 4: the update would write its data to 0x0F5F0 instead of 0x1F5F0: the bank byte "
         "00 does not reach that address"},
        {"ORIBEL 0xC000 region without data at 0xF600",
         smallImage(kOribel, [](HexFileBuilder& f) { f.data(0xC000, bytesFrom(1, 16)); }),
         Status::Failed,
         "Record 3: address 0x0C000 would not be programmed: no block of the update carries it"},
        {"segment the update cannot reach",
         smallImage(kOribel,
                    [](HexFileBuilder& f) { f.segment(0x1234).data(0, bytesFrom(1, 16)); }),
         Status::Failed,
         "Record 4: the update would write its data to 0x00000 instead of 0x12340: the bank byte "
         "00 does not reach that address"},
        {"address defined twice",
         smallImage(kOribel,
                    [](HexFileBuilder& f) {
                        // The second record starts at 0x4028, inside the first record's
                        // 0x4020-0x402F, so 0x4028 is claimed by both records 3 and 4.
                        f.data(0x4020, bytesFrom(1, 16)).data(0x4028, bytesFrom(1, 16));
                    }),
         Status::Failed, "Record 4: address 0x04028 is defined twice (also by record 3)"},
        {"SALDON record crossing a page boundary",
         smallImage(kSaldon,
                    [](HexFileBuilder& f) {
                        // Five 16-byte records fill 0x4020-0x406F. The 24-byte record
                        // 0x4070-0x4087, record 8, crosses the 128-byte page boundary at 0x4080.
                        // The 8-byte record at 0x4088 then lands in that same page again.
                        for (std::uint16_t a = 0x4020; a < 0x4070; a += 16)
                            f.data(a, bytesFrom(1, 16));
                        f.data(0x4070, bytesFrom(2, 24))
                            .data(0x4088, bytesFrom(3, 8))
                            .data(0x4090, bytesFrom(4, 16));
                    }),
         Status::Failed,
         "Record 8: address 0x04080 would be lost when its 128-byte page is written a second "
         "time"},
        {"SALDON page the file fills only in part", smallImage(kSaldon), Status::Failed,
         "Record 1: address 0x04020 is not defined, but the update writes its whole 128-byte page "
         "from 0x04000: the validator would count FF there and its checksum would not match"},
        {"SALDON page entered by one erased line",
         smallImage(kSaldon,
                    [](HexFileBuilder& f) {
                        // Six records, 3 to 8, fill 0x4020-0x407F. The blank line at 0x4880,
                        // record 9, opens the page starting there but leaves 0x4890 onward
                        // undefined.
                        for (std::uint16_t a = 0x4020; a < 0x4080; a += 16)
                            f.data(a, bytesFrom(1, 16));
                        f.blank(0x4880);
                    }),
         Status::Failed,
         "Record 9: address 0x04890 is not defined, but the update writes its whole 128-byte page "
         "from 0x04880: the validator would count FF there and its checksum would not match"},
        {"record too long for one programming command",
         smallImage(kOribel, [](HexFileBuilder& f) { f.data(0x5000, bytesFrom(1, 250)); }),
         Status::Failed,
         "Record 3: address 0x05000 would not be programmed: the update would give up at block "
         "1, which is too long for one programming command (Error: Chip Program Error)"},

        // --- files that load exactly as before ---------------------------------------------
        {"ORIBEL sample", oribel, Status::Identified, ""},
        {"SALDON sample", saldon, Status::Identified, ""},
        {"ORIBEL sample, LF only", dropCharacters(oribel, "\r"), Status::Identified, "", oribel},
        {"ORIBEL sample, CR only", dropCharacters(oribel, "\n"), Status::Identified, "", oribel},
        {"SALDON sample, LF only", dropCharacters(saldon, "\r"), Status::Identified, "", saldon},
        {"no line end after the end record", small.substr(0, small.size() - 2), Status::Identified,
         "", small},
        {"line ends after the end record", small + "\r\n\n\r", Status::Identified, "", small},
        {"full ORIBEL build", testing::fullOribelBuild(3), Status::Identified, ""},
        {"combined SALDON build", testing::combinedSaldonBuild(4), Status::Identified, ""},
        {"largest legal file, 50001 records", testing::largestLegalFile(), Status::Identified, ""},
        {"unknown family", smallImage(0x03), Status::UnknownFamily,
         "Family code 03 at address 0x4000 is neither ORIBEL (01) nor SALDON (02)"},
    };
}

// Every case starts from the ORIBEL sample's image, so a refusal can be checked for leaving real
// content untouched.
TEST(FirmwareFileCheck, EachFileIsRefusedWithItsReasonOrLoadsAsBefore) {
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.name);
        FirmwareImage previous;
        ASSERT_TRUE(
            analyseHexImage(testing::shippedSample("oribel-demo.hex"), previous).identified());
        const ImageSummary before = summarise(previous);
        // The load works on a copy. Any partial write by a refused file would show when the copy
        // is compared with the summary taken before.
        FirmwareImage image = previous;

        const HexLoadOutcome outcome = loadFirmwareImage(c.text, image);
        EXPECT_EQ(outcome.status, c.status) << outcome.message;
        if (c.status != Status::Identified) {
            EXPECT_EQ(outcome.message, c.message);
            EXPECT_EQ(summarise(image), before) << "a refused file must leave the image alone";
            continue;
        }
        // A loaded file must equal analyseHexImage's result on its reference. The LF-only and
        // CR-only variants must therefore give exactly the blocks of the CR LF sample.
        FirmwareImage expected;
        ASSERT_TRUE(
            analyseHexImage(c.reference.empty() ? c.text : c.reference, expected).identified());
        EXPECT_EQ(summarise(image), summarise(expected));
    }
}

// --- srec_cat as an independent reader of the same files ------------------------------------

bool haveSrecCat() {
    // Runs through the shell. Any nonzero status, including command not found, counts as not
    // installed.
    return std::system("srec_cat -VERSion >/dev/null 2>&1") == 0;
}

// Reads all of srec_cat's standard output as bytes, with its error output discarded. Gives nullopt
// when the pipe cannot be opened, or when srec_cat does not exit normally with status 0, so output
// from a failed run is never used.
std::optional<FileBytes> srecCat(const std::string& arguments) {
    FILE* pipe = popen(("srec_cat " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    FileBytes out;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const int status = pclose(pipe);
    // pclose returns a wait status, which WIFEXITED and WEXITSTATUS decode.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

TEST(FirmwareFileCheckOracle, SrecCatsType04CopyOfTheOribelSampleIsRefused) {
    if (!haveSrecCat()) GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    testing::TempDir dir;
    // The sample is taken from the source tree, so TARNEL_SOURCE_DIR must be defined when the
    // tests are built.
    const std::string sample = std::string(TARNEL_SOURCE_DIR) + "/assets/samples/oribel-demo.hex";
    // Rewrites the sample as Intel HEX with 16-byte records. The check below needs that output to
    // begin with a type 04 record.
    const auto written = srecCat("'" + sample + "' -intel -o - -intel -obs=16");
    ASSERT_TRUE(written.has_value());
    const std::string text(written->begin(), written->end());
    // rfind with position 0 only matches at the start, so this is a prefix test.
    ASSERT_EQ(text.rfind(":02000004", 0), 0u) << "srec_cat starts with a type 04 record";

    FirmwareImage image;
    const auto outcome = loadFirmwareImage(text, image);
    EXPECT_EQ(outcome.status, Status::Failed);
    EXPECT_EQ(outcome.message,
              "Record 1: record type 04 (extended linear address) cannot be programmed into "
              "this validator; write the file with type 02 records");
}

// For each file that loads, the flash after a replayed update holds, at every programmed
// address, the byte srec_cat reads from the file there, and erased flash (FF) or the device's
// own content where the file defines nothing.
TEST(FirmwareFileCheckOracle, ReplayedFlashHoldsWhatSrecCatReadsFromTheFile) {
    if (!haveSrecCat()) GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    testing::TempDir dir;
    struct Loaded {
        const char* name;
        std::string text;
    };
    const std::vector<Loaded> files{
        {"oribel-demo", testing::shippedSample("oribel-demo.hex")},
        {"saldon-demo", testing::shippedSample("saldon-demo.hex")},
        {"oribel-full", testing::fullOribelBuild(3)},
        {"saldon-combined", testing::combinedSaldonBuild(4)},
    };
    for (const Loaded& file : files) {
        SCOPED_TRACE(file.name);
        // srec_cat reads files by path, so each text is written into the temporary directory
        // first.
        dir.write(std::string(file.name) + ".hex", file.text);
        const std::string path = (dir.path() / (std::string(file.name) + ".hex")).string();
        // Two fills tell the bytes the file defines from the gaps.
        const auto high = srecCat("'" + path + "' -intel -fill 0xFF 0 0x40000 -o - -binary");
        // An address the file defines reads the same byte under both fills. An undefined one reads
        // FF in one and 00 in the other. A defined FF or 00 still matches itself.
        const auto low = srecCat("'" + path + "' -intel -fill 0x00 0 0x40000 -o - -binary");
        ASSERT_TRUE(high && low);
        // 0x40000 bytes reach up to 0x3FFFF, the top of SALDON's range, and cover ORIBEL's lower
        // range as well.
        ASSERT_EQ(high->size(), 0x40000u);

        FirmwareImage image;
        const auto outcome = loadFirmwareImage(file.text, image);
        ASSERT_TRUE(outcome.identified()) << outcome.message;
        const auto flash = flashAfterUpdate(image);
        // ORIBEL programs 0x4000-0xF5FF and 0x10000-0x1FFFF. SALDON programs offsets from 0x4000
        // up in every 64 KiB bank, except 0xF600-0xFFFF in the first bank. For example, 0x2F700
        // has offset F700 and counts as programmed.
        const auto programmed = [&](std::uint32_t a) {
            return image.family == Family::Oribel
                       ? (a >= 0x4000 && a < 0xF600) || (a >= 0x10000 && a < 0x20000)
                       : (a % 0x10000 >= 0x4000) && !(a >= 0xF600 && a < 0x10000);
        };
        int checked = 0;
        // Where the file defines nothing, the flash may hold -1 or FF. ASSERT stops at the first
        // mismatch rather than reporting every address in a bad region.
        for (std::uint32_t a = 0; a < 0x40000; ++a) {
            if (!programmed(a)) continue;
            const bool defined = (*high)[a] == (*low)[a];
            if (defined) {
                ASSERT_EQ(flash[a], (*high)[a]) << "address " << flashAddressText(a);
                ++checked;
            } else {
                ASSERT_TRUE(flash[a] == -1 || flash[a] == 0xFF)
                    << "address " << flashAddressText(a);
            }
        }
        // Stops a pass that checked almost nothing, for instance if the fills or the programmed
        // ranges matched no defined bytes.
        EXPECT_GT(checked, 1000);
    }
}

}  // namespace
}  // namespace tarnel
