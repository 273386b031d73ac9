/*
 * Tests FlashIni against a FLASH.ini file in a fresh TempDir per case, so no test sees another's
 * file. readComPort takes the port from line one and rewrites that line when it is missing or
 * unusable. writeComPort replaces line one whole. readLines and writeLines handle the first four
 * lines, writing each with CRLF and keeping every byte after the fourth line. When the file cannot
 * be written, the write result or the start result's writeError carries a message, and the port
 * falls back to 1.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "settings/FlashIni.h"

namespace tarnel {
namespace {

using testing::TempDir;

// One start-up case: `before` is the file content written beforehand, `port` the port readComPort
// must return, and `after` the exact bytes the file must hold once it has run.
struct StartCase {
    const char* name;
    const char* before;  // nullptr: no file
    int port;
    const char* after;
};

class FlashIniStart : public ::testing::TestWithParam<StartCase> {};

// Every case must read without a write error, so a repaired line one has actually reached the
// file.
TEST_P(FlashIniStart, ReadsThePortAndRepairsLineOne) {
    const auto& c = GetParam();
    TempDir dir;
    if (c.before) dir.write("FLASH.ini", c.before);
    FlashIni ini(dir.path());
    const auto start = ini.readComPort();
    EXPECT_EQ(start.port, c.port);
    EXPECT_FALSE(start.writeError.has_value());
    EXPECT_EQ(dir.read("FLASH.ini"), c.after);
}

// The lambda turns each case's `name` into the test name, so a failing case shows as, for example,
// Cases/FlashIniStart.LfOnly.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlashIniStart,
    ::testing::Values(
        StartCase{"Missing", nullptr, 1, "ComSetting=1"}, StartCase{"Empty", "", 1, "ComSetting=1"},
        StartCase{"Port4WithLaterLines", "ComSetting=4\r\nC:\\A.HEX\r\n\r\nC:\\W\r\n", 4,
                  "ComSetting=4\r\nC:\\A.HEX\r\n\r\nC:\\W\r\n"},
        StartCase{"OnlyOneDigitIsRead", "ComSetting=12", 1, "ComSetting=12"},
        StartCase{"NoKeyTakesEleventhCharacter", "XXXXXXXXXX5\r\n", 5, "XXXXXXXXXX5\r\n"},
        // An empty first line is replaced whole: the last HEX file on line 2 survives.
        StartCase{"EmptyFirstLineKeepsLineTwo", "\r\nC:\\A.HEX\r\n", 1,
                  "ComSetting=1\r\nC:\\A.HEX\r\n"},
        StartCase{"DigitOutOfRangeFallsBack", "ComSetting=9\r\nX\r\n", 1, "ComSetting=1\r\nX\r\n"},
        StartCase{"LineTooShortFallsBack", "Com\r\nX\r\n", 1, "ComSetting=1\r\nX\r\n"},
        StartCase{"LfOnly", "ComSetting=3\nX\n", 3, "ComSetting=3\nX\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Line one is replaced whole, so "ComSetting=12" becomes "ComSetting=2", not "ComSetting=22". A
// file with no line end, or an empty file, gets a single line and no line end appended.
TEST(FlashIni, ComMenuRewritesLineOneWholeAndNothingElse) {
    struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"ComSetting=4\r\nA\r\nB\r\nC\r\n", "ComSetting=2\r\nA\r\nB\r\nC\r\n"},
        // A longer first line is not half-overwritten ("ComSetting=12" would become "...=32").
        {"ComSetting=12\r\nA\r\n", "ComSetting=2\r\nA\r\n"},
        {"ComSetting=1", "ComSetting=2"},
        {"", "ComSetting=2"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("FLASH.ini", c.before);
        FlashIni ini(dir.path());
        EXPECT_FALSE(ini.writeComPort(2).has_value());
        EXPECT_EQ(dir.read("FLASH.ini"), c.after) << c.before;
    }
}

// The file is found as "flash.INI". No FLASH.ini is created beside it, because a valid line one
// needs no rewrite.
TEST(FlashIni, FileIsFoundWhateverItsLetterCase) {
    TempDir dir;
    dir.write("flash.INI", "ComSetting=6");
    FlashIni ini(dir.path());
    EXPECT_EQ(ini.readComPort().port, 6);
    EXPECT_FALSE(dir.exists("FLASH.ini"));
}

// The input has two LF-ended lines, yet readLines still returns four entries, with the missing
// ones empty. writeLines ends all four with CRLF.
TEST(FlashIni, FourLinesReadAndWrittenWithCrLf) {
    TempDir dir;
    dir.write("FLASH.ini", "ComSetting=3\nC:\\FW.HEX");
    FlashIni ini(dir.path());
    auto lines = ini.readLines();
    EXPECT_EQ(lines[0], "ComSetting=3");
    EXPECT_EQ(lines[1], "C:\\FW.HEX");
    EXPECT_EQ(lines[2], "");
    lines[1] = "/tmp/B.HEX";
    ASSERT_FALSE(ini.writeLines(lines).has_value());
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=3\r\n/tmp/B.HEX\r\n\r\n\r\n");
}

// Lines after the fourth belong to no one: rewriting the four lines keeps them byte for byte.
TEST(FlashIni, RewritingTheFourLinesKeepsEverythingAfterThem) {
    // A lone CR also ends a line. In the third case the fourth line "C" ends at the first CR, and
    // the following "\rx" is kept as is.
    struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"ComSetting=3\r\nA\r\nB\r\nC\r\nmore\nlines\r\n\r\nlast",
         "ComSetting=3\r\nX\r\nB\r\nC\r\nmore\nlines\r\n\r\nlast"},
        // The fourth line's own line end (LF, CR) is replaced; what follows it is not.
        {"ComSetting=3\nA\nB\nC\n\tkeep \r\r\n", "ComSetting=3\r\nX\r\nB\r\nC\r\n\tkeep \r\r\n"},
        {"ComSetting=3\rA\rB\rC\r\rx", "ComSetting=3\r\nX\r\nB\r\nC\r\n\rx"},
        {"ComSetting=3\r\nA\r\nB\r\nC", "ComSetting=3\r\nX\r\nB\r\nC\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("FLASH.ini", c.before);
        FlashIni ini(dir.path());
        auto lines = ini.readLines();
        lines[1] = std::string("X");  // GCC 12 at -O3 warns falsely (-Wrestrict) on = "X"
        ASSERT_FALSE(ini.writeLines(lines).has_value());
        EXPECT_EQ(dir.read("FLASH.ini"), c.after) << c.before;
    }
}

// The length 8 must be given because the literal starts with a NUL byte and would otherwise give
// an empty string. The literal is split before "end" so that the hex escape \x80 does not absorb
// the 'e'.
TEST(FlashIni, BinaryBytesAfterTheFourthLineSurvive) {
    const std::string tail(
        "\0\xff\x01\r\x80"
        "end",
        8);
    TempDir dir;
    dir.write("FLASH.ini", "ComSetting=3\r\nA\r\nB\r\nC\r\n" + tail);
    FlashIni ini(dir.path());
    auto lines = ini.readLines();
    lines[3] = "/work";
    ASSERT_FALSE(ini.writeLines(lines).has_value());
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=3\r\nA\r\nB\r\n/work\r\n" + tail);
}

// The directory does not exist, so the repaired line one cannot be written. The port still comes
// back as 1, and the error text names FLASH.ini.
TEST(FlashIni, StartUpThatCannotRepairLineOneSaysWhyAndUsesPortOne) {
    TempDir dir;
    FlashIni ini(dir.path() / "missing-dir");
    const auto start = ini.readComPort();
    EXPECT_EQ(start.port, 1);
    ASSERT_TRUE(start.writeError.has_value());
    EXPECT_NE(start.writeError->find("FLASH.ini"), std::string::npos) << *start.writeError;
}

// The FlashIni points at a missing subdirectory, so writeComPort must return an error, and the
// real file in `dir` keeps its bytes.
TEST(FlashIni, AWriteThatCannotHappenLeavesTheFileAndSaysWhy) {
    TempDir dir;
    dir.write("FLASH.ini", "ComSetting=4\r\nA\r\n");
    FlashIni ini(dir.path() / "missing-dir");
    EXPECT_TRUE(ini.writeComPort(2).has_value());
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=4\r\nA\r\n");
}

}  // namespace
}  // namespace tarnel
