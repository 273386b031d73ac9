/*
 * Tests SoftwarePanel::chosen, which loads a picked file as the firmware image and updates the
 * panel labels, the ToolState flags and the path kept in FLASH.ini. The fixture writes three files
 * into a fresh directory: a shipped sample that loads, a file whose second record has a wrong
 * checksum, and a small image with an unknown family code. A refused file only fills the error
 * line and leaves the earlier image usable. An unknown family replaces the shown file but disables
 * the update. A non-hex input is refused without a box, while a missing name asks again; the last
 * test fixes where the file dialog reopens.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "Fakes.h"
#include "FirmwareFiles.h"
#include "TempDir.h"
#include "ToolState.h"
#include "image/HexFileBuilder.h"
#include "image/HexText.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"
#include "ui/SoftwarePanel.h"

namespace tarnel {
namespace {

using testing::FakeView;
using testing::smallImage;
using testing::TempDir;

// The software panel on a fresh program directory, with no image loaded yet.
class SoftwarePanelTest : public ::testing::Test {
protected:
    // The model starts as after a fresh start, with the no-image flag set and the load prompt
    // shown, so each test sees only what a load changes.
    SoftwarePanelTest() {
        model.setView(&view);
        state.statusFlags = status::kNoImageLoaded;
        model.setText(Ctl::Label7_1, "^ Click to load Software");
        dir.write("oribel.hex", testing::shippedSample("oribel-demo.hex"));
        // bad.hex holds a data line at 0x4000, then kBadLine with its last two hex digits, the
        // checksum, replaced by 00, then an end record.
        dir.write("bad.hex", HexFileBuilder()
                                 .data(0x4000, {0x01, 'E', 'U', 'R', 'O'})
                                 .line(kBadLine.substr(0, kBadLine.size() - 2) + "00")
                                 .end()
                                 .text());
        dir.write("unknown.hex", smallImage(0x03));
    }

    // A record given the checksum 00 instead of its own.
    const std::string kBadLine = hexRecordLine(0x00, 0x4010, {{0x11, 0x22, 0x33}});
    // The expected error quotes the record number and the checksum the line needs, which is the
    // last two characters of kBadLine.
    const std::string kBadMessage =
        "HEX file not loaded: Record 2: its checksum is 00 but its "
        "bytes need " +
        kBadLine.substr(kBadLine.size() - 2);

    [[nodiscard]] std::string file(const char* name) const { return (dir.path() / name).string(); }
    [[nodiscard]] const std::string& text(Ctl c) const { return model.text(c); }
    [[nodiscard]] bool imageUsable() const {
        return (state.statusFlags & status::kNoImageLoaded) == 0;
    }
    // The second line of FLASH.ini holds the remembered hex path.
    [[nodiscard]] std::string rememberedFile() const { return settings.readLines()[1]; }

    // The panel as a technician reads it: path, status line, identity, checksum, error line.
    [[nodiscard]] std::vector<std::string> panel() const {
        std::vector<std::string> out;
        for (Ctl c : {Ctl::lblHexFile, Ctl::Label7_1, Ctl::Label6_0, Ctl::Label6_1, Ctl::Label6_2,
                      Ctl::Label6_3, Ctl::lblHexChk, Ctl::lblHexError})
            out.push_back(text(c));
        return out;
    }

    TempDir dir;
    FakeView view;
    MainModel model;
    ToolState state;
    FlashIni settings{dir.path()};
    SettingsWriteReport settingsReport{model};
    // Members initialise in declaration order, so dir exists before settings and the panel take
    // its path.
    SoftwarePanel softwarePanel{settings, settingsReport, state, model, dir.path()};
};

TEST_F(SoftwarePanelTest, ARefusedFileLeavesTheLoadedImageShownAndUsable) {
    ASSERT_EQ(softwarePanel.chosen(file("oribel.hex")), SoftwarePanel::OpenHex::Loaded);
    const std::vector<std::string> loaded = panel();
    EXPECT_EQ(loaded, (std::vector<std::string>{file("oribel.hex"), "SOFTWARE LOADED", "ORIBEL",
                                                "EURO      ", "ORIBEL-DEM", "1.00",
                                                text(Ctl::lblHexChk), ""}));
    // The checksum label is four characters; its value is read from the model, not fixed in the
    // test.
    EXPECT_EQ(text(Ctl::lblHexChk).size(), 4u);
    const std::int32_t checksum = state.image.imageChecksum;
    ASSERT_TRUE(imageUsable());

    EXPECT_EQ(softwarePanel.chosen(file("bad.hex")), SoftwarePanel::OpenHex::Loaded);

    std::vector<std::string> expected = loaded;
    // The error line is the reason, a line break, then the refused file's path; every other label
    // keeps its loaded text.
    expected.back() = kBadMessage + "\n" + file("bad.hex");
    EXPECT_EQ(panel(), expected);
    EXPECT_EQ(model.state(Ctl::lblHexError).foreColor, kColorDarkRed);
    EXPECT_TRUE(model.visible(Ctl::lblHexError));
    EXPECT_EQ(text(Ctl::lblDisplay), "");
    EXPECT_TRUE(imageUsable()) << "the image an update would write is still the loaded one";
    EXPECT_EQ(state.imagePanelFamily, Family::Oribel);
    EXPECT_EQ(state.image.imageChecksum, checksum);
    EXPECT_EQ(rememberedFile(), file("oribel.hex"));
    EXPECT_TRUE(view.boxes.empty());

    // The next good file clears the error.
    ASSERT_EQ(softwarePanel.chosen(file("oribel.hex")), SoftwarePanel::OpenHex::Loaded);
    EXPECT_EQ(panel(), loaded);
    EXPECT_FALSE(model.visible(Ctl::lblHexError));
}

TEST_F(SoftwarePanelTest, AnUnknownFamilyShowsOnlyTheNewFileAndDisablesTheUpdate) {
    ASSERT_EQ(softwarePanel.chosen(file("oribel.hex")), SoftwarePanel::OpenHex::Loaded);
    const std::int32_t checksum = state.image.imageChecksum;

    // An unknown family still returns Loaded and is remembered, but the panel shows UNKNOWN with
    // empty identity fields, and the no-image flag is set again.
    ASSERT_EQ(softwarePanel.chosen(file("unknown.hex")), SoftwarePanel::OpenHex::Loaded);

    EXPECT_EQ(panel(),
              (std::vector<std::string>{
                  file("unknown.hex"), "^ Click to load Software", "UNKNOWN", "", "", "", "",
                  "Family code 03 at address 0x4000 is neither ORIBEL (01) nor "
                  "SALDON (02)"}));
    EXPECT_EQ(model.state(Ctl::lblHexError).foreColor, kColorDarkRed);
    EXPECT_FALSE(imageUsable());
    EXPECT_EQ(state.imagePanelFamily, Family::Unknown);
    // The previous image stays in memory, offered by nothing.
    EXPECT_EQ(state.image.family, Family::Oribel);
    EXPECT_EQ(state.image.imageChecksum, checksum);
    EXPECT_EQ(rememberedFile(), file("unknown.hex"));

    // A refused file after it changes nothing but the error line.
    softwarePanel.chosen(file("bad.hex"));
    EXPECT_EQ(text(Ctl::lblHexFile), file("unknown.hex"));
    EXPECT_EQ(text(Ctl::Label6_0), "UNKNOWN");
    EXPECT_EQ(text(Ctl::lblHexError), kBadMessage + "\n" + file("bad.hex"));
    EXPECT_FALSE(imageUsable());
}

TEST_F(SoftwarePanelTest, WhatIsNotAHexFileIsRefusedWithoutAskingAgain) {
    // Makes a named pipe: the name exists but is not a regular file, so it is refused by its type.
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.hex").c_str(), 0600), 0);
    dir.write("notes.txt", "firmware notes\r\n");
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c : {Case{"pipe.hex", "not a regular file but a FIFO"},
                          Case{"notes.txt",
                               "not an Intel HEX file: no record (a line beginning "
                               "with ':') in it"}}) {
        // Each refusal still returns Loaded, shows no box, leaves the path label empty and
        // remembers no file.
        EXPECT_EQ(softwarePanel.chosen(file(c.name)), SoftwarePanel::OpenHex::Loaded);
        EXPECT_EQ(text(Ctl::lblHexError),
                  std::string("HEX file not loaded: ") + c.error + "\n" + file(c.name));
        EXPECT_EQ(text(Ctl::Label7_1), "^ Click to load Software");
        EXPECT_EQ(text(Ctl::lblHexFile), "");
        EXPECT_FALSE(imageUsable());
        EXPECT_EQ(rememberedFile(), "");
    }
    EXPECT_TRUE(view.boxes.empty());

    // Only a name that does not exist asks again.
    view.answer = MsgResult::Ok;
    EXPECT_EQ(softwarePanel.chosen(file("missing.hex")), SoftwarePanel::OpenHex::AskAgain);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "File not found!\n" + file("missing.hex"));
    EXPECT_EQ(view.boxes[0].title, "Open File Error");
}

TEST_F(SoftwarePanelTest, AfterAMissingFileTheDialogOpensAgainWhereTheTechnicianWas) {
    ASSERT_EQ(softwarePanel.chosen(file("oribel.hex")), SoftwarePanel::OpenHex::Loaded);
    ASSERT_EQ(softwarePanel.dialogStart(), file("oribel.hex"));
    const auto elsewhere = dir.path() / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    view.answer = MsgResult::Ok;

    // The typed name's folder exists: there.
    EXPECT_EQ(softwarePanel.chosen((elsewhere / "NOPE.HEX").string()),
              SoftwarePanel::OpenHex::AskAgain);
    // The typed name's folder exists, so the dialog will start there.
    EXPECT_EQ(softwarePanel.dialogStart(), elsewhere);
    // It does not: the folder the dialog showed.
    EXPECT_EQ(softwarePanel.chosen((dir.path() / "gone" / "NOPE.HEX").string(), elsewhere),
              SoftwarePanel::OpenHex::AskAgain);
    EXPECT_EQ(softwarePanel.dialogStart(), elsewhere);
    // Cancelled: the next press starts at the last file again.
    view.answer = MsgResult::Cancel;
    EXPECT_EQ(softwarePanel.chosen((elsewhere / "NOPE.HEX").string()),
              SoftwarePanel::OpenHex::Cancelled);
    // After Cancel, the start goes back to the last loaded file.
    EXPECT_EQ(softwarePanel.dialogStart(), file("oribel.hex"));
    // Each missing name showed one box, three in all; the second names the full missing path, not
    // the folder the dialog used.
    ASSERT_EQ(view.boxes.size(), 3u);
    EXPECT_EQ(view.boxes[1].text,
              "File not found!\n" + (dir.path() / "gone" / "NOPE.HEX").string());
}

}  // namespace
}  // namespace tarnel
