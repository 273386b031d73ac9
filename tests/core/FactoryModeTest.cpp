/*
 * Checks factory mode. setFactoryMode sets ToolState.factoryMode and shows or hides the settings
 * menu and the two hex-build buttons in MainModel together. A whole Tool built on a fake port and
 * timers starts with factory mode off and advancedMode 0. Its working-directory dialog shows "# 1"
 * and writes FLASH.ini into the directory the Tool was given.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "TempDir.h"
#include "Tool.h"
#include "ui/FactoryMode.h"

namespace tarnel {
namespace {

TEST(FactoryMode, OnlyFactoryModeShowsTheSettingsMenuAndTheBuildButtons) {
    ToolState state;
    MainModel model;
    setFactoryMode(state, model, true);
    EXPECT_TRUE(state.factoryMode);
    // All three controls follow the one flag, so a new factory-only control would need adding to
    // both loops.
    for (Ctl c : {Ctl::mnuSettings, Ctl::cmdOribelHex, Ctl::cmdSaldonHex})
        EXPECT_TRUE(model.visible(c));
    setFactoryMode(state, model, false);
    EXPECT_FALSE(state.factoryMode);
    for (Ctl c : {Ctl::mnuSettings, Ctl::cmdOribelHex, Ctl::cmdSaldonHex})
        EXPECT_FALSE(model.visible(c));
}

// The tool starts in normal mode, and its settings window works on the tool's own FLASH.ini.
TEST(FactoryMode, TheToolStartsWithTheSettingsMenuHidden) {
    testing::TempDir dir;
    testing::FakePort port;
    testing::FakeTimer tmrPoll, tmrGuard;
    MainModel model;
    // The Tool takes the fakes and the model by reference, so they must outlive it. start() runs
    // before any visibility is checked.
    Tool tool(port, tmrPoll, tmrGuard, model, dir.path());
    tool.start();
    EXPECT_FALSE(model.visible(Ctl::mnuSettings));
    EXPECT_FALSE(tool.state().factoryMode);
    EXPECT_EQ(tool.state().advancedMode, 0);

    tool.setFactoryMode(true);
    EXPECT_TRUE(model.visible(Ctl::mnuSettings));

    const auto opened = tool.workingDirectory().open();
    EXPECT_EQ(opened.lblComm, "# 1");
    EXPECT_EQ(opened.folder, dir.path());
    EXPECT_TRUE(tool.workingDirectory().accept(dir.path()).saved);
    // FLASH.ini holds the com setting, two empty lines and the folder, each ended by CR LF.
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=1\r\n\r\n\r\n" + dir.path().string() + "\r\n");
    EXPECT_EQ(tool.state().workingDirectory, dir.path().string());
}

}  // namespace
}  // namespace tarnel
