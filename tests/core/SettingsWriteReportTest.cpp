/*
 * Checks that a Tool whose settings directory cannot be written shows one "Settings Not Saved"
 * warning naming FLASH.ini and then keeps working, and that a writable directory raises nothing.
 * SettingsFixture builds the Tool over fake port, timers and view only when make() gets the
 * directory, so each test picks a good or a missing path. start() with no port writes settings at
 * once and so reports at once; start(2) does not, so the first failure comes from a later choice.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "TempDir.h"
#include "Tool.h"

namespace tarnel {
namespace {

using testing::FakePort;
using testing::FakeTimer;
using testing::FakeView;
using testing::TempDir;

// The tool over fake parts, its settings in a chosen directory.
struct SettingsFixture : ::testing::Test {
    TempDir dir;
    FakePort port;
    FakeTimer tmrPoll, tmrGuard;
    FakeView view;
    MainModel model;
    std::unique_ptr<Tool> tool;

    void make(const std::filesystem::path& settingsDir) {
        model.setView(&view);
        tool = std::make_unique<Tool>(port, tmrPoll, tmrGuard, model, settingsDir);
    }
    [[nodiscard]] std::string hexFile() const {
        // Rewrites a hex file holding only an Intel HEX end record each time it is called, and
        // returns its full path.
        dir.write("a.hex", ":00000001FF\r\n");
        return (dir.path() / "a.hex").string();
    }
};

TEST_F(SettingsFixture, SettingsThatCannotBeWrittenAreReportedOnceAndTheToolGoesOn) {
    make(dir.path() / "no-such-dir");
    tool->start();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(view.boxes[0].title, "Settings Not Saved");
    EXPECT_NE(view.boxes[0].text.find("FLASH.ini"), std::string::npos) << view.boxes[0].text;
    // The port still opens with the default number 1 although its setting could not be saved.
    EXPECT_EQ(port.lastComPort, 1);

    // Later failures are not reported again; the choices still take effect.
    tool->selectComPort(3);
    EXPECT_EQ(tool->state().comPort, 3);
    EXPECT_EQ(port.lastComPort, 3);
    EXPECT_EQ(tool->softwarePanel().chosen(hexFile()), SoftwarePanel::OpenHex::Loaded);
    EXPECT_EQ(view.boxes.size(), 1u);
}

TEST_F(SettingsFixture, FirstFailedWriteAfterAQuietStartIsReported) {
    // A port from the command line leaves FLASH.ini alone at start-up.
    make(dir.path() / "no-such-dir");
    tool->start(2);
    EXPECT_TRUE(view.boxes.empty());
    tool->selectComPort(4);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].title, "Settings Not Saved");
    tool->selectComPort(5);
    EXPECT_EQ(view.boxes.size(), 1u);
}

TEST_F(SettingsFixture, SettingsThatAreWrittenRaiseNoMessage) {
    make(dir.path());
    tool->start();
    tool->selectComPort(2);
    EXPECT_EQ(tool->softwarePanel().chosen(hexFile()), SoftwarePanel::OpenHex::Loaded);
    EXPECT_TRUE(view.boxes.empty());
    // FLASH.ini uses CRLF endings: the port line, the remembered hex path, then two empty lines.
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=2\r\n" + hexFile() + "\r\n\r\n\r\n");
}

}  // namespace
}  // namespace tarnel
