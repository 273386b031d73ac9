/*
 * Tests of combining part hex files into Gall.hex inside a working folder, through
 * CombineSaldonParts with four parts and CombineOribelParts with two. Each test writes parts into
 * a TempDir, runs a combine and compares snapshots of the folder taken before and after, so any
 * file added, removed or changed shows up by name. A successful run adds or replaces only
 * Gall.hex, matching an existing one without regard to case, and writes the same text that
 * combinePartTexts gives in memory. The missing, refused and unwritable cases are shown to leave
 * the folder exactly as it was while setting a status and a message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TempDir.h"
#include "build/CombineParts.h"
#include "build/PartCombiner.h"
#include "image/HexFileBuilder.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A line of data at 0x4000 and, last, an erased line (a SALDON build's GDATA03 must end so).
std::string partWithLine(std::uint8_t first) {
    std::vector<std::uint8_t> line(16);
    // The bytes run first, first+1, up to first+15, so parts made with different first values
    // differ in content.
    for (std::size_t i = 0; i < 16; ++i) line[i] = static_cast<std::uint8_t>(first + i);
    HexFileBuilder file;
    file.data(0x4000, line);
    file.blank(0xFFF0);
    file.end();
    return file.text();
}

const std::string kBadPart = ":10400000000102030405060708090A0B0C0D0E0F37\r\n:00000001FF\r\n";

void writeParts(const TempDir& dir, const std::vector<std::string>& names) {
    // Parts receive first values 1, 2, 3 and so on in the order of the names, which is the order
    // combinePartTexts must be given to rebuild the same output.
    std::uint8_t first = 1;
    for (const auto& name : names) dir.write(name, partWithLine(first++));
}

// Every entry of the folder with its content (links as "-> target").
std::map<std::string, std::string> snapshot(const TempDir& dir) {
    std::map<std::string, std::string> entries;
    // Only the top level is listed, and a subdirectory becomes "<other>", so its contents are not
    // compared. The map keeps names sorted, so the unspecified iteration order does not matter.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // is_symlink is tested first because is_regular_file follows the link; a link is recorded
        // by its target text and never read through.
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = dir.read(name);
        } else {
            entries[name] = "<other>";
        }
    }
    return entries;
}

// Names of the entries that differ between two snapshots, without printing whole files.
::testing::AssertionResult sameFolder(const std::map<std::string, std::string>& got,
                                      const std::map<std::string, std::string>& expected) {
    std::string differ;
    // Names only in got are new (+) and names in both with different content are changed (~); a
    // second pass marks names only in expected as gone (-).
    for (const auto& [name, content] : got) {
        const auto it = expected.find(name);
        if (it == expected.end()) {
            differ += " +" + name;
        } else if (it->second != content) {
            differ += " ~" + name;
        }
    }
    for (const auto& [name, content] : expected)
        if (!got.contains(name)) differ += " -" + name;
    if (differ.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "folder differs (+ new, - gone, ~ changed):" << differ;
}

const std::vector<std::string> kSaldonParts = {"GMAIN.HEX", "GDATA01.HEX", "GDATA02.HEX",
                                               "GDATA03.HEX"};

TEST(CombineParts, WritesGallHexBesideThePartsAndNothingElse) {
    TempDir dir;
    writeParts(dir, kSaldonParts);
    auto before = snapshot(dir);

    const auto outcome = CombineSaldonParts(dir.path());
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    EXPECT_EQ(outcome.gallHex, dir.path() / "Gall.hex");
    EXPECT_TRUE(outcome.message.empty());

    // Rebuilds the expected Gall.hex in memory from the same four texts, in the order writeParts
    // used, so the file on disk must equal what combinePartTexts produces.
    const std::vector<std::string> parts = {partWithLine(1), partWithLine(2), partWithLine(3),
                                            partWithLine(4)};
    // The views point into parts, which stays alive for the whole call.
    const std::vector<std::string_view> texts(parts.begin(), parts.end());
    const auto inMemory = combinePartTexts(Family::Saldon, texts);
    before["Gall.hex"] = inMemory.text;
    EXPECT_TRUE(sameFolder(snapshot(dir), before));
    // Only the permission bits of the mode are compared.
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / "Gall.hex").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(CombineParts, OribelCombinesTwoParts) {
    TempDir dir;
    writeParts(dir, {"GMAIN.HEX", "GDATA01.HEX"});
    const auto outcome = CombineOribelParts(dir.path());
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    // Only the length of the written file is checked here.
    EXPECT_EQ(dir.read("Gall.hex").size(), 2u * 4096 * 45 + 17 + 13);
}

TEST(CombineParts, FileNamesMatchWithoutRegardToCaseAndAnOldGallHexIsReplaced) {
    TempDir dir;
    writeParts(dir, {"gmain.hex", "Gdata01.Hex"});
    // An existing output whose name differs only in case is found and written in place, rather
    // than a second Gall.hex being created beside it.
    dir.write("GALL.HEX", "old");
    const auto outcome = CombineOribelParts(dir.path());
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    EXPECT_EQ(outcome.gallHex, dir.path() / "GALL.HEX");
    EXPECT_EQ(dir.read("GALL.HEX"), outcome.text);
    EXPECT_FALSE(dir.exists("Gall.hex"));
}

TEST(CombineParts, WorkingDirectoryThatIsNoFolderGivesTheWorkingDirectoryMessage) {
    TempDir dir;
    dir.write("file", "x");
    // The three cases are an empty path, a path that does not exist and a path to a regular file,
    // and each must give the same status and message.
    for (const fs::path& where : {fs::path(), dir.path() / "missing", dir.path() / "file"}) {
        const auto outcome = CombineOribelParts(where);
        EXPECT_EQ(outcome.status, CombineOutcome::Status::NoWorkingDirectory) << where;
        EXPECT_EQ(outcome.message,
                  "Can't find some of the required files. Please make sure WORKING directory is "
                  "setup correctly.");
    }
}

TEST(CombineParts, FirstMissingPartInOrderIsNamedBeforeAnyPartIsChecked) {
    struct Case {
        std::vector<std::string> present;
        const char* message;
    };
    // Each case leaves out one or more required names, and every file present holds kBadPart. A
    // PartMissing status therefore shows that all four names are looked for, in order, before any
    // content is parsed.
    for (const auto& c : std::vector<Case>{
             {{"GDATA01.HEX", "GDATA02.HEX", "GDATA03.HEX"}, "Can't find GMAIN.HEX"},
             {{"GMAIN.HEX", "GDATA02.HEX", "GDATA03.HEX"}, "Can't find GDATA01.HEX"},
             {{"GMAIN.HEX", "GDATA01.HEX", "GDATA03.HEX"}, "Can't find GDATA02.HEX"},
             {{"GMAIN.HEX", "GDATA01.HEX", "GDATA02.HEX"}, "Can't find GDATA03.HEX"},
             {{"GDATA03.HEX"}, "Can't find GMAIN.HEX"},
         }) {
        TempDir dir;
        for (const auto& name : c.present) dir.write(name, kBadPart);
        const auto before = snapshot(dir);
        const auto outcome = CombineSaldonParts(dir.path());
        EXPECT_EQ(outcome.status, CombineOutcome::Status::PartMissing);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(sameFolder(snapshot(dir), before));
    }
}

TEST(CombineParts, RefusedPartLeavesTheFolderAsItWas) {
    TempDir dir;
    writeParts(dir, kSaldonParts);
    dir.write("GDATA02.HEX", kBadPart);
    // An older Gall.hex must survive a refused part untouched.
    dir.write("Gall.hex", "the previous build");
    const auto before = snapshot(dir);
    const auto outcome = CombineSaldonParts(dir.path());
    EXPECT_EQ(outcome.status, CombineOutcome::Status::PartRefused);
    EXPECT_EQ(outcome.message, "GDATA02.HEX line 1: the checksum is 37 where the record needs 38");
    EXPECT_EQ(outcome.partName, "GDATA02.HEX");
    EXPECT_EQ(outcome.line, 1);
    EXPECT_TRUE(outcome.gallHex.empty());
    EXPECT_TRUE(sameFolder(snapshot(dir), before));
}

TEST(CombineParts, IntermediateFilesOfAnEarlierRunAreLeftAlone) {
    TempDir dir;
    writeParts(dir, {"GMAIN.HEX", "GDATA01.HEX"});
    // These names exist before the run. The snapshot check shows that only Gall.hex is added, and
    // none of these files is removed or rewritten.
    for (const char* name :
         {"TempGALL.HEX", "GallTemp.hex", "Gall_2.hex", "Gall_3.hex", "GallTempFinal.hex"})
        dir.write(name, std::string("kept: ") + name);
    auto before = snapshot(dir);
    const auto outcome = CombineOribelParts(dir.path());
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    before["Gall.hex"] = outcome.text;
    EXPECT_TRUE(sameFolder(snapshot(dir), before));
}

TEST(CombineParts, LinkNamedGallHexIsReplacedNotFollowed) {
    TempDir dir;
    TempDir elsewhere;
    elsewhere.write("precious", "not to be touched");
    writeParts(dir, {"GMAIN.HEX", "GDATA01.HEX"});
    // Gall.hex is a link to a file in another folder, so writing through the link would change
    // precious.
    fs::create_symlink(elsewhere.path() / "precious", dir.path() / "Gall.hex");
    const auto outcome = CombineOribelParts(dir.path());
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    EXPECT_FALSE(fs::is_symlink(dir.path() / "Gall.hex"));
    EXPECT_EQ(dir.read("Gall.hex"), outcome.text);
    EXPECT_EQ(elsewhere.read("precious"), "not to be touched");
}

TEST(CombineParts, PartGivenAsALinkIsRead) {
    TempDir dir;
    TempDir build;
    build.write("main.hex", partWithLine(1));
    writeParts(dir, {"GDATA01.HEX"});
    // GMAIN.HEX is a link to a file outside the working folder; the combine must read through it
    // and leave the target as it was.
    fs::create_symlink(build.path() / "main.hex", dir.path() / "GMAIN.HEX");
    const auto outcome = CombineOribelParts(dir.path());
    ASSERT_TRUE(outcome.combined()) << outcome.message;
    EXPECT_EQ(build.read("main.hex"), partWithLine(1));
}

TEST(CombineParts, GallHexThatCannotBeReplacedIsReportedAndNoTemporaryFileStays) {
    TempDir dir;
    writeParts(dir, {"GMAIN.HEX", "GDATA01.HEX"});
    // A non-empty directory named Gall.hex cannot be replaced by a file. Any temporary file left
    // at the top level would appear in the snapshot as new.
    fs::create_directory(dir.path() / "Gall.hex");
    dir.write("Gall.hex/inside", "x");
    const auto before = snapshot(dir);
    const auto outcome = CombineOribelParts(dir.path());
    EXPECT_EQ(outcome.status, CombineOutcome::Status::WriteFailed);
    EXPECT_EQ(outcome.message.rfind("Can't write Gall.hex: ", 0), 0u) << outcome.message;
    EXPECT_TRUE(outcome.gallHex.empty());
    EXPECT_TRUE(sameFolder(snapshot(dir), before));
    // The snapshot records the directory only as "<other>", so its content is checked separately.
    EXPECT_EQ(dir.read("Gall.hex/inside"), "x");
}

TEST(CombineParts, PartThatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempDir dir;
    writeParts(dir, {"GDATA01.HEX"});
    // Opening a FIFO for reading blocks until a writer appears, so the part's file type must be
    // checked before it is opened.
    ASSERT_EQ(::mkfifo((dir.path() / "GMAIN.HEX").c_str(), 0600), 0);
    const auto fifo = CombineOribelParts(dir.path());
    EXPECT_EQ(fifo.status, CombineOutcome::Status::PartUnreadable);
    EXPECT_EQ(fifo.message, "Can't read GMAIN.HEX: not a regular file but a FIFO");

    // The same name is then made a directory to check the second wording.
    fs::remove(dir.path() / "GMAIN.HEX");
    fs::create_directory(dir.path() / "GMAIN.HEX");
    EXPECT_EQ(CombineOribelParts(dir.path()).message,
              "Can't read GMAIN.HEX: not a regular file but a directory");
}

TEST(CombineParts, OversizedOrEmptyPartIsRefused) {
    TempDir dir;
    writeParts(dir, {"GMAIN.HEX"});
    dir.write("GDATA01.HEX", "");
    // GMAIN.HEX is valid, so the message is about GDATA01.HEX.
    EXPECT_EQ(CombineOribelParts(dir.path()).message, "GDATA01.HEX is empty");
    // One byte past the limit. resize_file extends the file with zero bytes, and the size is
    // refused before any content is read.
    fs::resize_file(dir.path() / "GDATA01.HEX", static_cast<std::uintmax_t>(kMaxPartFileBytes) + 1);
    EXPECT_EQ(CombineOribelParts(dir.path()).message,
              "Can't read GDATA01.HEX: the file is larger than 16777216 bytes, more than any "
              "part can be");
}

}  // namespace
}  // namespace tarnel
