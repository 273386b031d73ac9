#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "ToolState.h"
#include "settings/FlashIni.h"
#include "settings/WorkingDirectory.h"

namespace tarnel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A program directory with its FLASH.ini, and a build folder beside the program.
class WorkingDirectoryTest : public ::testing::Test {
protected:
    // Only build is created here; the program folder is created in m_settings' initializer, which
    // runs earlier.
    WorkingDirectoryTest() { fs::create_directories(build()); }

    [[nodiscard]] fs::path program() const { return m_home.path() / "program"; }
    [[nodiscard]] fs::path build() const { return m_home.path() / "build"; }
    void writeIni(const std::string& text) const {
        fs::create_directories(program());
        // Binary mode, in writeIni and in ini(), keeps CR, LF and high bytes exactly as written,
        // so the tests compare the file's real bytes.
        std::ofstream(program() / "FLASH.ini", std::ios::binary) << text;
    }
    [[nodiscard]] std::string ini() const {
        std::ifstream in(program() / "FLASH.ini", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Members are built in declaration order: m_home must exist before the paths are taken, and
    // m_settings and m_state before m_window, which is built from them.
    TempDir m_home;
    ToolState m_state;
    // The comma expression creates the program folder before FlashIni is built from program().
    FlashIni m_settings{(fs::create_directories(m_home.path() / "program"), program())};
    WorkingDirectory m_window{m_settings, m_state, program()};
};

TEST_F(WorkingDirectoryTest, LabelsShowThePortDigitTheLastFilesAndTheWorkingDirectory) {
    writeIni("ComSetting=3\r\n/hex/a.hex\r\n/cfg/b.cfg\r\n" + build().string() + "\r\n");
    const auto opened = m_window.open();
    EXPECT_EQ(opened.lblComm, "# 3");
    EXPECT_EQ(opened.lblFirm, "/hex/a.hex");
    EXPECT_EQ(opened.lblSave, "/cfg/b.cfg");
    EXPECT_EQ(opened.lblHex, build().string());
    EXPECT_EQ(opened.folder, build());
    EXPECT_EQ(m_state.workingDirectory, build().string());
}

struct FallbackCase {
    const char* name;
    const char* ini;  // nullptr: no FLASH.ini at all
    const char* lblComm;
};

class WorkingDirectoryFallback : public WorkingDirectoryTest,
                                 public ::testing::WithParamInterface<FallbackCase> {};

// Without a usable line 4 the window opens on the program directory, which OK then stores.
TEST_P(WorkingDirectoryFallback, OpensOnTheProgramDirectory) {
    const auto& c = GetParam();
    // Gives the {file} placeholder a real regular file, so the last case checks that an existing
    // path that is not a folder is not taken as one.
    std::ofstream(build() / "notes.txt") << "not a folder";
    if (c.ini) {
        std::string text = c.ini;
        // 6 is the length of "{file}"; only the first occurrence is replaced.
        if (const auto at = text.find("{file}"); at != std::string::npos)
            text.replace(at, 6, (build() / "notes.txt").string());
        writeIni(text);
    }
    const auto opened = m_window.open();
    EXPECT_EQ(opened.lblComm, c.lblComm);
    EXPECT_EQ(opened.folder, program());
    EXPECT_EQ(opened.lblHex, program().string());
    EXPECT_EQ(m_state.workingDirectory, program().string());
}

// With no FLASH.ini, or an empty one, the port label is "# " with no digit. In the other cases the
// port digit is still read while the folder falls back.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkingDirectoryFallback,
    ::testing::Values(FallbackCase{"NoFile", nullptr, "# "}, FallbackCase{"EmptyFile", "", "# "},
                      FallbackCase{"ThreeLines", "ComSetting=2\r\n/a.hex\r\n\r\n", "# 2"},
                      FallbackCase{"EmptyLineFour", "ComSetting=2\r\n\r\n\r\n\r\n", "# 2"},
                      FallbackCase{"LineFourGone", "ComSetting=6\r\n\r\n\r\n/no/such/folder\r\n",
                                   "# 6"},
                      FallbackCase{"LineFourIsAFile", "ComSetting=1\r\n\r\n\r\n{file}\r\n", "# 1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkingDirectoryTest, OkWithoutAChoiceStoresTheProgramDirectory) {
    writeIni("ComSetting=2\r\n\r\n\r\n\r\n");
    const auto opened = m_window.open();
    const auto accepted = m_window.accept(opened.folder);
    EXPECT_TRUE(accepted.saved);
    EXPECT_EQ(ini(), "ComSetting=2\r\n\r\n\r\n" + program().string() + "\r\n");
}

TEST_F(WorkingDirectoryTest, OkWritesLinesOneToThreeBackAsReadAndReplacesLineFour) {
    // Line ends of any kind are read; the file is written back with CR LF after each line.
    writeIni("ComSetting=4\n/hex/\xE9t\xE9.hex\r\n/cfg/b.cfg\r/old/folder\r\n");
    (void)m_window.open();
    const auto accepted = m_window.accept(build());
    EXPECT_TRUE(accepted.saved);
    EXPECT_EQ(ini(),
              "ComSetting=4\r\n/hex/\xE9t\xE9.hex\r\n/cfg/b.cfg\r\n" + build().string() + "\r\n");
    EXPECT_EQ(m_state.workingDirectory, build().string());
    EXPECT_EQ(accepted.message.text, "Directory selected");
    EXPECT_EQ(accepted.message.title, "Tarnel");
    EXPECT_EQ(accepted.message.buttons, MsgButtons::Ok);
}

// A port chosen and a HEX file loaded while the window stays open are kept: OK reads the
// file again instead of writing back the copies taken when the window opened.
TEST_F(WorkingDirectoryTest, OkKeepsAPortAndAFileChosenWhileTheWindowWasOpen) {
    writeIni("ComSetting=1\r\n/hex/old.hex\r\n/cfg/b.cfg\r\n\r\n");
    const auto opened = m_window.open();
    EXPECT_EQ(opened.lblComm, "# 1");

    // writeComPort and writeLines return an optional error, where empty means the write worked.
    // lines is zero-based, so lines[1] is the HEX file line.
    ASSERT_FALSE(m_settings.writeComPort(5).has_value());
    auto lines = m_settings.readLines();
    lines[1] = "/hex/new.hex";
    ASSERT_FALSE(m_settings.writeLines(lines).has_value());

    EXPECT_TRUE(m_window.accept(build()).saved);
    EXPECT_EQ(ini(), "ComSetting=5\r\n/hex/new.hex\r\n/cfg/b.cfg\r\n" + build().string() + "\r\n");
    EXPECT_EQ(m_settings.readComPort().port, 5);
}

TEST_F(WorkingDirectoryTest, AFailedWriteIsReportedAndChangesNothing) {
    writeIni("ComSetting=1\r\n\r\n\r\n\r\n");
    (void)m_window.open();
    // FLASH.ini cannot be replaced once a folder stands in its place.
    fs::remove(program() / "FLASH.ini");
    // A directory standing at FLASH.ini's path makes the write fail. The test then checks that
    // ToolState still holds the program folder and that the directory is left in place.
    fs::create_directory(program() / "FLASH.ini");
    const auto accepted = m_window.accept(build());
    EXPECT_FALSE(accepted.saved);
    EXPECT_EQ(accepted.message.icon, MsgIcon::Critical);
    EXPECT_NE(accepted.message.text.find("The working directory was not saved."),
              std::string::npos);
    EXPECT_EQ(m_state.workingDirectory, program().string());
    EXPECT_TRUE(fs::is_directory(program() / "FLASH.ini"));
}

// The folder is checked again at OK. A missing folder gives a Warning and leaves the file byte for
// byte as before, unlike the Critical message of a failed write.
TEST_F(WorkingDirectoryTest, AFolderThatVanishedBeforeOkIsRefusedAndNothingIsWritten) {
    writeIni("ComSetting=1\r\n\r\n\r\n\r\n");
    (void)m_window.open();
    fs::remove(build());
    const auto accepted = m_window.accept(build());
    EXPECT_FALSE(accepted.saved);
    EXPECT_EQ(accepted.message.icon, MsgIcon::Warning);
    EXPECT_EQ(ini(), "ComSetting=1\r\n\r\n\r\n\r\n");
}

TEST_F(WorkingDirectoryTest, TheFolderIsStoredWithoutATrailingSeparator) {
    writeIni("ComSetting=1\r\n\r\n\r\n\r\n");
    (void)m_window.open();
    EXPECT_TRUE(m_window.accept(build().string() + "/").saved);
    EXPECT_EQ(m_settings.readLines()[3], build().string());
}

// Trailing separators are removed, however many there are, but the root "/" alone is kept.
TEST(FolderText, DropsTrailingSeparatorsButKeepsARoot) {
    EXPECT_EQ(folderText("/work/build/"), "/work/build");
    EXPECT_EQ(folderText("/work/build//"), "/work/build");
    EXPECT_EQ(folderText("/work/build"), "/work/build");
    EXPECT_EQ(folderText("/"), "/");
}

}  // namespace
}  // namespace tarnel
