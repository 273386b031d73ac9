/*
 * Checks the part combiner against srec_cat. Generated builds for each family are written as part
 * files, combined by combinePartFiles, and compared line by line with what three srec_cat runs
 * assemble from the same files. That test is skipped when srec_cat is not installed. A second test
 * needs no tool: it checks that every line of a combined build is a well-formed record and that
 * the firmware loader identifies the result. Both loop over one fixed list of family, shape and
 * seed cases and name the case in each failure message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "PartBuildGenerator.h"
#include "TempDir.h"
#include "build/CombineParts.h"
#include "build/PartCombiner.h"
#include "image/FirmwareImage.h"
#include "update/FirmwareLoad.h"

// srec_cat (package srecord) assembles the same parts independently, and writes the result in
// the combined file's form:
//   - the main program's top region, each 16-byte line it defines padded with 0xFF
//     (-range-pad 16) and moved down by 0x6600, replacing the main program's own lines there
//     (-exclude -within the moved copy);
//   - each part in its own 64 KiB segment (-offset), every byte no part defines 0xFF (-fill);
//   - 16 bytes a record (-obs=16), extended segment address records (-address-length=3), CR LF.
// Its one difference is a leading ":020000020000FC" (segment 0), which the combined file leaves
// implicit.

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using testing::PartBuildGenerator;
using testing::PartBuildShape;
using testing::TempDir;

// A version query exiting with 0 means srec_cat can run; all its output is discarded.
bool haveSrecCat() {
    return std::system("srec_cat -VERSion >/dev/null 2>&1") == 0;
}

// True when the command exits with 0. Error output is discarded, so a failure shows only as false.
bool run(const std::string& command) {
    return std::system((command + " 2>/dev/null").c_str()) == 0;
}

// The combined text as srec_cat assembles it from the part files in dir.
std::string srecCombined(const TempDir& dir, Family family) {
    // Returns an empty string when any srec_cat step fails, which the test reports as a srec_cat
    // failure. Step one crops the main program to 0xF600 up to 0x10000. Step two pads each 16-byte
    // line there with 0xFF and moves it down by 0x6600, to 0x9000 up to 0xA000. Step three takes
    // the main program outside the copy, the copy itself, and part i at i times 0x10000, filled
    // with 0xFF up to the part count times 0x10000, e.g. 0x30000 for three parts.
    const auto names = partFileNames(family);
    const std::string d = dir.path().string() + "/";
    const std::string main = "'" + d + std::string(names[0]) + "' -intel";
    if (!run("srec_cat -disable-sequence-warnings " + main + " -crop 0xF600 0x10000 -o '" + d +
             "top.hex' -intel"))
        return {};
    if (!run("srec_cat '" + d + "top.hex' -intel -fill 0xFF -within '" + d +
             "top.hex' -intel -range-pad 16 -offset -0x6600 -o '" + d + "copy.hex' -intel"))
        return {};
    std::string command = "srec_cat -disable-sequence-warnings '(' " + main +
                          " -exclude -within '" + d + "copy.hex' -intel '" + d + "copy.hex' -intel";
    for (std::size_t i = 1; i < names.size(); ++i) {
        command +=
            " '" + d + std::string(names[i]) + "' -intel -offset " + std::to_string(i * 0x10000);
    }
    command += " ')' -fill 0xFF 0 " + std::to_string(names.size() * 0x10000) + " -o '" + d +
               "expected.hex' -intel -address-length=3 -obs=16 -crlf";
    if (!run(command)) return {};
    std::string text = dir.read("expected.hex");
    const std::string segmentZero = ":020000020000FC\r\n";
    // The segment-zero record is removed only when the text begins with it.
    if (text.rfind(segmentZero, 0) == 0) text.erase(0, segmentZero.size());
    return text;
}

// A last line without CR LF is kept, and a final CR LF adds no empty line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// ':' and pairs of upper-case digits: count, address (2), type, count data bytes, checksum,
// adding up to 0 modulo 256.
bool validRecord(const std::string& line) {
    // A record has odd length and at least 11 characters, because ':' is followed by whole byte
    // pairs, and count, two address bytes, type and checksum make five bytes. For example
    // ":00000001FF" gives five bytes, a count of 0 (5 minus 5) and a sum of 0x100, which is 0
    // modulo 256.
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) return false;
    unsigned sum = 0;
    std::vector<unsigned> bytes;
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const std::string pair = line.substr(i, 2);
        if (pair.find_first_not_of("0123456789ABCDEF") != std::string::npos) return false;
        bytes.push_back(static_cast<unsigned>(std::stoul(pair, nullptr, 16)));
        sum += bytes.back();
    }
    return bytes[0] == bytes.size() - 5 && (sum & 0xFF) == 0;
}

struct BuildCase {
    Family family;
    PartBuildShape shape;
    unsigned seed;
};

// Builds a label such as the family text followed by " full seed 1" for failure messages.
std::string caseName(const BuildCase& c) {
    return std::string(familyText(c.family)) +
           (c.shape == PartBuildShape::Full ? " full" : " varied") + " seed " +
           std::to_string(c.seed);
}

// Each family is combined once in full shape and several times in varied shape, each case with its
// own seed.
const std::vector<BuildCase> kBuilds = {
    {Family::Oribel, PartBuildShape::Full, 1},   {Family::Saldon, PartBuildShape::Full, 2},
    {Family::Oribel, PartBuildShape::Varied, 3}, {Family::Oribel, PartBuildShape::Varied, 4},
    {Family::Saldon, PartBuildShape::Varied, 5}, {Family::Saldon, PartBuildShape::Varied, 6},
    {Family::Saldon, PartBuildShape::Varied, 7},
};

TEST(CombineOracle, GeneratedBuildsCombineToWhatSrecCatAssemblesFromTheParts) {
    if (!haveSrecCat()) GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    for (const auto& c : kBuilds) {
        TempDir dir;
        const auto parts = PartBuildGenerator(c.family, c.seed, c.shape).parts();
        const auto names = partFileNames(c.family);
        // Part i is written under the i-th name the family expects, where combinePartFiles reads
        // it.
        for (std::size_t i = 0; i < parts.size(); ++i) dir.write(std::string(names[i]), parts[i]);

        const auto outcome = combinePartFiles(c.family, dir.path());
        ASSERT_TRUE(outcome.combined()) << caseName(c) << ": " << outcome.message;
        // The Gall.hex written to the directory must equal the returned text.
        const std::string gall = dir.read("Gall.hex");
        ASSERT_EQ(gall, outcome.text);

        const std::string expected = srecCombined(dir, c.family);
        ASSERT_FALSE(expected.empty()) << caseName(c) << ": srec_cat failed";
        // On a mismatch the first differing line is reported. If one text is a prefix of the
        // other, the line counts are reported instead.
        if (gall != expected) {
            const auto got = linesOf(gall);
            const auto want = linesOf(expected);
            for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
                ASSERT_EQ(got[i], want[i]) << caseName(c) << ": line " << i + 1;
            FAIL() << caseName(c) << ": " << got.size() << " lines, srec_cat " << want.size();
        }
    }
}

TEST(CombineOracle, EveryLineOfAGeneratedBuildIsAValidRecordAndTheFilePassesTheFirmwareLoad) {
    for (const auto& c : kBuilds) {
        const auto parts = PartBuildGenerator(c.family, c.seed, c.shape).parts();
        // Views into parts, which outlive the combine call.
        const std::vector<std::string_view> texts(parts.begin(), parts.end());
        const auto outcome = combinePartTexts(c.family, texts);
        ASSERT_TRUE(outcome.combined()) << caseName(c) << ": " << outcome.message;

        const auto lines = linesOf(outcome.text);
        // 64 KiB at 16 bytes a record gives 4096 data records a part, so the expected count leaves
        // one more line per part.
        ASSERT_EQ(lines.size(), parts.size() * 4097) << caseName(c);
        for (std::size_t i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(validRecord(lines[i]))
                << caseName(c) << ": line " << i + 1 << " " << lines[i];

        // The loader must identify the combined text as the case's family, with these fixed
        // identification texts, trailing blanks included.
        FirmwareImage image;
        const auto loaded = loadFirmwareImage(outcome.text, image);
        ASSERT_TRUE(loaded.identified()) << caseName(c) << ": " << loaded.message;
        EXPECT_EQ(image.family, c.family) << caseName(c);
        EXPECT_EQ(image.country, "EURO      ") << caseName(c);
        EXPECT_EQ(image.software, "COMBINED  ") << caseName(c);
        EXPECT_EQ(image.version, "4.6c") << caseName(c);
    }
}

}  // namespace
}  // namespace tarnel
