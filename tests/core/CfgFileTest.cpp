/*
 * Tests saving and loading configuration files through a ConfigFiles object wired to a
 * configuration panel, the shared tool state and a settings file, all rooted in one temporary
 * directory. Each test puts a record on the panel, saves or loads a file, and then compares the
 * panel's shown values, the record, the file's lines, the message boxes the view recorded, or the
 * settings file's lines. Files are built and inspected as lists of lines joined by CR LF. A file
 * comes from the panel's own save, from formatCfg of a valid content, or by hand for the older
 * layouts. Damaged and refused cases check that nothing on the panel, in the record or on disk
 * changed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "ToolState.h"
#include "cfgfile/CfgFile.h"
#include "cfgfile/ConfigFiles.h"
#include "panel/ConfigPanel.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"

namespace tarnel {
namespace {

using testing::TempDir;

// The file's lines, without their CR LF.
std::vector<std::string> linesOf(const std::string& file) {
    // Splits on CR LF only. A final CR LF adds no empty line, text after the last CR LF becomes a
    // last line, and an empty line between two CR LF pairs is kept, so "a\r\n\r\nb" gives "a", ""
    // and "b".
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < file.size()) {
        const std::size_t end = file.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(file.substr(at));
            break;
        }
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Ends every line, the last one included, with CR LF, which undoes linesOf for lines without CR
// LF. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Records message boxes.
class BoxView : public View {
public:
    // Control changes and the busy cursor are ignored; only message boxes matter to these tests.
    void controlChanged(Ctl, const ControlState&) override {}
    // Keeps every box in the order shown and answers Ok, so any question the code asks is answered
    // as if confirmed.
    MsgResult messageBox(const MessageBoxSpec& box) override {
        boxes.push_back(box);
        return MsgResult::Ok;
    }
    void setBusyCursor(bool) override {}
    // Tests clear this before the step whose messages they check.
    std::vector<MessageBoxSpec> boxes;
};

// A device configuration with a distinct value in everything a file carries.
ConfigRecord deviceRecord() {
    ConfigRecord r;
    r.interfaceType = 0;
    r.channelSecurity = {0x05, 0x81, 0x42};
    r.channelEnable = {0x0A, 0x7E, 0xC3};
    r.pulseSetting = 4;
    r.mdbCountryCode = "0840";
    r.mdbScale = 300;
    r.mdbDecimal = 3;
    r.pulseRateFast = 0;
    r.twoWayAcceptance = 4;
    r.magSensor = 8;
    r.uvSensor = 16;
    r.uvSensitivity = 7;
    r.batteryMode = 64;
    r.batteryOffTimer = 40;
    r.pullbackSecurity = 3;
    r.bezelMode = 12;
    r.ventActiveHigh = true;
    r.alarmActiveHigh = 32;
    r.enableActiveHigh = 64;
    for (int i = 0; i < 20; ++i) {
        r.channelPulses[size_t(i)] = static_cast<std::uint8_t>(i * 13);
        r.channelValue[size_t(i)] = static_cast<std::uint8_t>(255 - i);
    }
    for (int i = 0; i < 16; ++i) r.mdbBase[size_t(i)] = static_cast<std::uint8_t>(i * 16 + 3);
    return r;
}

class CfgFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Attaches the recording view so message boxes land in view.boxes, and turns on advanced
        // mode and the advanced tab before the device record is shown. The four-line settings file
        // is seeded so that a later test can expect its first, second and fourth lines to survive
        // a save.
        model.setView(&view);
        state.advancedMode = 1;
        panel.setAdvancedTab(true);
        fill(deviceRecord());
        settings.writeLines({"ComSetting=3", "C:\\fw\\last.hex", "", "C:\\work"});
    }
    // Replaces the shared record and redraws the panel from it. record refers into state, so the
    // panel, the files object and the tests all see this one record.
    void fill(const ConfigRecord& r) {
        record = r;
        panel.fillPanel();
    }
    // Full path of a name in the temporary directory, as a string for the save and load calls.
    std::string path(const std::string& name) const { return (dir.path() / name).string(); }
    // Every value the panel would save or send: list texts, checks, the slider, box numbers.
    std::vector<std::string> values() const {
        // The order is fixed, so two results compare equal only when every list, check, slider,
        // box and per-channel control matches.
        std::vector<std::string> out;
        for (Pc list :
             {Pc::lstInterface, Pc::lstPulseRate, Pc::lstPulse, Pc::lstPullbackdetection,
              Pc::lstBezel, Pc::lstAcceptance, Pc::lstEnable, Pc::lstVent, Pc::lstAlarmSignal})
            out.push_back(panel.text(list));
        for (Pc box : {Pc::chkMag, Pc::chkUV, Pc::chkBattery, Pc::OptionBat1, Pc::OptionBat2})
            out.push_back(panel.checked(box) ? "1" : "0");
        out.push_back(std::to_string(panel.value(Pc::Slider1)));
        // Trims blanks at both ends, so a box holding a file line as it stands, such as " 40 ",
        // compares equal to one holding "40". An empty text, or one of only blanks, is returned
        // unchanged.
        const auto number = [this](Pc box) {
            const std::string& t = panel.text(box);
            const auto first = t.find_first_not_of(' ');
            return first == std::string::npos
                       ? t
                       : t.substr(first, t.find_last_not_of(' ') - first + 1);
        };
        for (Pc box : {Pc::txtPower, Pc::Text1, Pc::Text2, Pc::Text3}) out.push_back(number(box));
        for (int i = 0; i < 20; ++i) {
            out.push_back(panel.checked(at(Pc::Check1_0, i)) ? "1" : "0");
            out.push_back(panel.text(at(Pc::cmdButton1_0, i)));
            out.push_back(number(at(Pc::TextPulse_0, i)));
            out.push_back(number(at(Pc::txtVend_0, i)));
        }
        for (int i = 0; i < 16; ++i) out.push_back(number(at(Pc::TextMDB_0, i)));
        return out;
    }

    // Declaration order is initialization order. dir comes first because panel, settings and files
    // take its path, and state and model come before the panel and files built from them.
    TempDir dir;
    BoxView view;
    ToolState state;
    // A reference into state, so writing record changes the configuration the panel fills from and
    // reads into.
    ConfigRecord& record = state.configRecord;
    MainModel model;
    ConfigPanel panel{state, model, dir.path()};
    FlashIni settings{dir.path()};
    ConfigFiles files{panel, state, model, settings, dir.path()};
};

// ---- the format ----

TEST_F(CfgFileTest, ASavedFileHas114LinesOfNumbersAndTextsEndedByCrLf) {
    // The device record saved must give exactly 114 lines. Matching counts of '\r' and '\n' with a
    // CR LF at the end mean every line ends in CR LF and none has a bare break.
    ASSERT_EQ(files.save(path("a.cfg")), ConfigFiles::SaveOutcome::Saved);
    const std::string file = dir.read("a.cfg");
    const auto lines = linesOf(file);
    ASSERT_EQ(lines.size(), 114u);
    EXPECT_EQ(file.substr(file.size() - 2), "\r\n");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 114);
    EXPECT_EQ(std::count(file.begin(), file.end(), '\r'), 114);
    const std::vector<std::pair<int, std::string>> expected{
        {1, " 0 "},
        {2, " 1 "},
        {3, " 2 "},
        {4, " 2 "},
        {5, " 4 "},
        {6, " 0 "},
        {7, " 2 "},
        {8, " 0 "},
        {9, " 1 "},
        {10, "ver3.3"},
        {11, " 1 "},
        {12, " 7 "},
        {13, " 2 "},
        {14, " 40 "},
        {15, " 0 "},
        {16, "0840"},
        {17, " 300 "},
        {18, " 3 "},
        // channels 17-20 enabled 0x0A: 18 and 20; 9-16 0x7E; 1-8 0xC3
        {19, " 0 "},
        {20, " 1 "},
        {22, " 1 "},
        {23, " 0 "},
        {24, " 1 "},
        {31, " 1 "},
        {32, " 1 "},
        {33, " 0 "},
        {38, " 1 "},
        // security 0x05 (17, 19), 0x81 (9, 16), 0x42 (2, 7)
        {39, " 1 "},
        {40, " 0 "},
        {41, " 1 "},
        {43, " 1 "},
        {50, " 1 "},
        {51, " 0 "},
        {52, " 1 "},
        {57, " 1 "},
        {59, " 0 "},
        {60, " 13 "},
        {78, " 247 "},
        {79, " 255 "},
        {98, " 236 "},
        {99, " 3 "},
        {114, " 243 "}};
    // The index is the file line minus one; the streamed line number names the one that failed.
    for (const auto& [line, text] : expected)
        EXPECT_EQ(lines[size_t(line - 1)], text) << "line " << line;
}

TEST_F(CfgFileTest, NumberLinesPutOneBlankOnEachSideOrAMinusInFront) {
    // A non-negative number gets one blank on each side. A negative one puts its minus where the
    // leading blank was, so -3 gives "-3 " with only the trailing blank.
    EXPECT_EQ(cfgNumberLine(1), " 1 ");
    EXPECT_EQ(cfgNumberLine(100), " 100 ");
    EXPECT_EQ(cfgNumberLine(0), " 0 ");
    EXPECT_EQ(cfgNumberLine(-3), "-3 ");
}

// A file's content with every number line a number.
CfgContent validContent() {
    // The good file that the damage cases and the pulse test start from. It has country "0001"
    // without blanks, scale 100, decimals 2, and zero for all 20 pulses, 20 output values and 16
    // MDB bases.
    CfgContent c;
    c.text1 = "0001";
    c.text2 = cfgNumberLine(100);
    c.text3 = cfgNumberLine(2);
    c.pulses.fill(cfgNumberLine(0));
    c.vend.fill(cfgNumberLine(0));
    c.mdb.fill(cfgNumberLine(0));
    return c;
}

// ---- save then load ----

TEST_F(CfgFileTest, SaveThenLoadReproducesThePanelAndTheFileIsByteIdenticalAcrossLoadAndSave) {
    // The values after this save are the reference. A different record is then put on the panel,
    // and it is asserted to differ, so the load has something to restore.
    ASSERT_EQ(files.save(path("first.cfg")), ConfigFiles::SaveOutcome::Saved);
    const auto saved = values();

    // Another device's configuration on the panel, then the file. The vent line is skipped
    // while the Pulse interface hides its list, so that list keeps the panel's value.
    ConfigRecord other;
    other.mdbCountryCode = "0001";
    other.ventActiveHigh = true;
    fill(other);
    ASSERT_NE(values(), saved);
    ASSERT_EQ(files.load(path("first.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(values(), saved);

    // Saving what was just loaded must give the same bytes, so load and save agree on every line,
    // padding and marker included.
    ASSERT_EQ(files.save(path("second.cfg")), ConfigFiles::SaveOutcome::Saved);
    EXPECT_EQ(dir.read("second.cfg"), dir.read("first.cfg"));
    // Neither save nor the load in between showed a message box.
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(CfgFileTest, ALoadedFileGoesOutAsTheSameRecord) {
    // Reading the panel before saving makes before the panel's view of the device record, the same
    // path the loaded values take later. readPanel must return false both times.
    ASSERT_FALSE(panel.readPanel());
    const ConfigRecord before = record;
    ASSERT_EQ(files.save(path("a.cfg")), ConfigFiles::SaveOutcome::Saved);
    ConfigRecord other;
    other.mdbCountryCode = "0001";
    fill(other);
    ASSERT_EQ(files.load(path("a.cfg")), ConfigFiles::LoadOutcome::Loaded);
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.interfaceType, before.interfaceType);
    EXPECT_EQ(record.pulseSetting, before.pulseSetting);
    EXPECT_EQ(record.channelSecurity, before.channelSecurity);
    EXPECT_EQ(record.channelEnable, before.channelEnable);
    EXPECT_EQ(record.channelPulses, before.channelPulses);
    EXPECT_EQ(record.channelValue, before.channelValue);
    EXPECT_EQ(record.mdbBase, before.mdbBase);
    EXPECT_EQ(record.mdbCountryCode, before.mdbCountryCode);
    EXPECT_EQ(record.mdbScale, before.mdbScale);
    EXPECT_EQ(record.batteryMode, before.batteryMode);
    EXPECT_EQ(record.batteryOffTimer, before.batteryOffTimer);
    EXPECT_EQ(record.uvSensitivity, before.uvSensitivity);
    EXPECT_EQ(record.bezelMode, before.bezelMode);
    EXPECT_EQ(record.twoWayAcceptance, before.twoWayAcceptance);
    // The lists a load chooses ran their click rules: their groups are the file's now.
    EXPECT_TRUE(record.fieldModified[modified::kBezelMode]);
    EXPECT_TRUE(record.fieldModified[modified::kAcceptanceAndVent]);
    EXPECT_TRUE(record.fieldModified[modified::kSensors]);
}

TEST_F(CfgFileTest, SaveLeavesTheRecordAsItWas) {
    // The record is set to values the save must not disturb, including an interface with no list
    // item. Text2 is edited to "0", which the save tidies on the panel to 100 (see the save
    // checks). Every field compared must still equal its value from before the save.
    record.channelEnable = {0x01, 0x02, 0x03};
    record.uvSensitivity = 0;
    record.interfaceType = 7;  // shown as no item
    const ConfigRecord before = record;
    panel.textEdited(Pc::Text2, "0");
    ASSERT_EQ(files.save(path("a.cfg")), ConfigFiles::SaveOutcome::Saved);
    EXPECT_EQ(record.channelEnable, before.channelEnable);
    EXPECT_EQ(record.channelSecurity, before.channelSecurity);
    EXPECT_EQ(record.uvSensitivity, before.uvSensitivity);
    EXPECT_EQ(record.interfaceType, before.interfaceType);
    EXPECT_EQ(record.mdbScale, before.mdbScale);
    EXPECT_EQ(record.batteryMode, before.batteryMode);
}

// ---- the Part's edge cases ----

TEST_F(CfgFileTest, ACustomBezelAndParallelBinaryComeBackAsSaved) {
    panel.listChoose(Pc::lstInterface, "Parallel, Binary");
    panel.listChoose(Pc::lstBezel, "Custom");
    ASSERT_EQ(files.save(path("a.cfg")), ConfigFiles::SaveOutcome::Saved);
    const auto lines = linesOf(dir.read("a.cfg"));
    EXPECT_EQ(lines[0], " 5 ");
    EXPECT_EQ(lines[4], " 4 ");
    panel.listChoose(Pc::lstInterface, "Pulse");
    panel.listChoose(Pc::lstBezel, "Flash Once");
    ASSERT_EQ(files.load(path("a.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(panel.text(Pc::lstInterface), "Parallel, Binary");  // list position 2
    EXPECT_EQ(panel.text(Pc::lstBezel), "Custom");
}

TEST_F(CfgFileTest, BatteryAndUvLinesFollowTheirBoxes) {
    // Both off: zeros on lines 11-14, and the slider at 5 after loading.
    panel.checkClick(Pc::chkBattery, false);
    panel.checkClick(Pc::chkUV, false);
    ASSERT_EQ(files.save(path("off.cfg")), ConfigFiles::SaveOutcome::Saved);
    auto lines = linesOf(dir.read("off.cfg"));
    EXPECT_EQ(lines[10], " 0 ");
    EXPECT_EQ(lines[11], " 0 ");
    EXPECT_EQ(lines[12], " 0 ");
    EXPECT_EQ(lines[13], " 0 ");
    // Refilling with the device record ticks battery again, so only the load can untick it.
    fill(deviceRecord());
    ASSERT_TRUE(panel.checked(Pc::chkBattery));
    ASSERT_EQ(files.load(path("off.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(panel.value(Pc::Slider1), 5);
    EXPECT_EQ(panel.text(Pc::LabelUVBar), "5");
    // A battery mode of 0 is an untick: the option off, its controls disabled, the timer empty.
    EXPECT_FALSE(panel.checked(Pc::chkBattery));
    EXPECT_FALSE(panel.enabled(Pc::txtPower));
    EXPECT_EQ(panel.text(Pc::txtPower), "");
    // After the load, readPanel stores the empty timer as 0 in the record.
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.batteryOffTimer, 0);

    // Wake-up by note insertion, 40 s, UV level 7.
    fill(deviceRecord());
    ASSERT_EQ(files.save(path("on.cfg")), ConfigFiles::SaveOutcome::Saved);
    lines = linesOf(dir.read("on.cfg"));
    EXPECT_EQ(lines[11], " 7 ");
    EXPECT_EQ(lines[12], " 2 ");
    EXPECT_EQ(lines[13], " 40 ");
    fill(ConfigRecord{});
    ASSERT_EQ(files.load(path("on.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_TRUE(panel.checked(Pc::chkBattery));
    EXPECT_TRUE(panel.checked(Pc::OptionBat2));
    EXPECT_FALSE(panel.checked(Pc::OptionBat1));
    EXPECT_EQ(panel.text(Pc::txtPower), " 40 ");  // a text box takes the line as it stands
    EXPECT_EQ(panel.value(Pc::Slider1), 7);
    EXPECT_EQ(record.batteryMode, 64);
}

TEST_F(CfgFileTest, APulseSettingShownAsNoneReadsBackAs0) {
    fill(deviceRecord());  // pulse setting 4
    std::vector<std::string> lines = linesOf(formatCfg(validContent()));
    lines[2] = " 4 ";  // "NONE"
    dir.write("none.cfg", joined(lines));
    record.pulseSetting = 2;
    ASSERT_EQ(files.load(path("none.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(panel.text(Pc::lstPulse), "None");
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.pulseSetting, 0);
}

TEST_F(CfgFileTest, ListLinesAreSkippedWhileTheirListIsHidden) {
    std::vector<std::string> lines = linesOf(formatCfg(validContent()));
    lines[0] = " 1 ";  // Parallel: the vent line is shown, pulse rate and pulses are not
    lines[1] = " 1 ";  // slow pulse rate
    lines[2] = " 3 ";  // ten pulses
    lines[7] = " 1 ";  // vent active low
    dir.write("parallel.cfg", joined(lines));
    ASSERT_EQ(panel.text(Pc::lstPulseRate), "Slow Pulse Rate");
    panel.listChoose(Pc::lstPulseRate, "Fast Pulse Rate");
    ASSERT_EQ(files.load(path("parallel.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(panel.text(Pc::lstInterface), "Parallel");
    EXPECT_EQ(panel.text(Pc::lstPulseRate), "Fast Pulse Rate");
    EXPECT_EQ(panel.text(Pc::lstPulse), "Four pulses");  // as the device's record showed it
    EXPECT_EQ(panel.text(Pc::lstVent), "Active Low");
}

// ---- the older layouts ----

// A file of an older layout: lines 1-9 as given, the marker, then its own lines.
std::string olderFile(const std::string& marker, const std::vector<std::string>& afterMarker) {
    std::vector<std::string> lines{" 1 ", " 0 ", " 0 ", " 1 ", " 2 ",
                                   " 1 ", " 0 ", " 1 ", " 1 ", marker};
    lines.insert(lines.end(), afterMarker.begin(), afterMarker.end());
    for (int k = 0; k < 20; ++k) lines.push_back(k < 4 ? " 1 " : " 0 ");    // enables
    for (int k = 0; k < 20; ++k) lines.push_back(k == 19 ? " 1 " : " 0 ");  // security
    for (int i = 0; i < 20; ++i) lines.push_back(cfgNumberLine(i + 1));     // pulses
    for (int i = 0; i < 20; ++i) lines.push_back(cfgNumberLine(20 - i));    // output channels
    for (int i = 0; i < 16; ++i) lines.push_back(cfgNumberLine(100 + i));   // MDB bases
    return joined(lines);
}

TEST_F(CfgFileTest, TheSpacedMarkerLayoutLoadsAlarmThenUvThenTheBoxes) {
    const std::string file = olderFile("ver 3.3", {" 0 ", " 1 ", "0124", " 50 ", " 1 "});
    ASSERT_EQ(linesOf(file).size(), 111u);
    dir.write("spaced.cfg", file);
    panel.checkClick(Pc::chkUV, false);
    panel.listChoose(Pc::lstAlarmSignal, "Active Low");
    ASSERT_EQ(files.load(path("spaced.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(panel.text(Pc::lstInterface), "Parallel");
    EXPECT_EQ(panel.text(Pc::lstVent), "Active Low");
    EXPECT_EQ(panel.text(Pc::lstAlarmSignal), "Active High");  // line 11
    EXPECT_TRUE(panel.checked(Pc::chkUV));                     // line 12
    EXPECT_EQ(panel.text(Pc::Text1), "0124");
    EXPECT_EQ(panel.text(Pc::Text2), " 50 ");
    EXPECT_EQ(panel.text(Pc::Text3), " 1 ");
    EXPECT_TRUE(panel.checked(at(Pc::Check1_0, 16)));  // lines 16-19: channels 17-20
    EXPECT_FALSE(panel.checked(at(Pc::Check1_0, 0)));
    EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, 7)), "H");  // the last security line: channel 8
    EXPECT_EQ(panel.text(at(Pc::TextPulse_0, 0)), " 1 ");
    EXPECT_EQ(panel.text(at(Pc::txtVend_0, 0)), " 20 ");
    EXPECT_EQ(panel.text(at(Pc::TextMDB_0, 15)), " 115 ");
    // The battery and UV level lines it does not have leave those controls alone.
    EXPECT_TRUE(panel.checked(Pc::chkBattery));
    EXPECT_EQ(panel.text(Pc::txtPower), "40");
}

TEST_F(CfgFileTest, TheOldestLayoutIgnoresLine10AndLoadsTheAlarmFromLine11) {
    const std::string file = olderFile("anything", {" 0 ", "840", " 100 ", " 2 "});
    ASSERT_EQ(linesOf(file).size(), 110u);
    dir.write("old.cfg", file);
    panel.listChoose(Pc::lstAlarmSignal, "Active Low");
    const bool uvBefore = panel.checked(Pc::chkUV);
    ASSERT_EQ(files.load(path("old.cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(panel.text(Pc::lstAlarmSignal), "Active High");
    EXPECT_EQ(panel.checked(Pc::chkUV), uvBefore);
    EXPECT_EQ(panel.text(Pc::Text1), "840");
    EXPECT_EQ(panel.text(Pc::Text2), " 100 ");
    EXPECT_EQ(panel.text(at(Pc::TextMDB_0, 0)), " 100 ");
    // Saving it writes the current layout.
    ASSERT_EQ(files.save(path("new.cfg")), ConfigFiles::SaveOutcome::Saved);
    const auto lines = linesOf(dir.read("new.cfg"));
    EXPECT_EQ(lines.size(), 114u);
    EXPECT_EQ(lines[9], "ver3.3");
    EXPECT_EQ(lines[15], "840");  // the country code as typed, without blanks
}

// ---- a damaged file changes nothing ----

struct Damage {
    const char* what;
    std::function<void(std::vector<std::string>&)> edit;
    // The file line that both the load's message and parseCfg must name. For a short file this is
    // the first missing line: 114 when 113 remain, 1 for an empty file.
    int line;
};

TEST_F(CfgFileTest, TheWholeFileIsCheckedFirstAndADamagedOneChangesNothing) {
    const std::vector<Damage> cases{
        {"too short", [](auto& l) { l.resize(113); }, 114},
        {"empty", [](auto& l) { l.clear(); }, 1},
        {"interface not a number", [](auto& l) { l[0] = " x "; }, 1},
        {"interface 9", [](auto& l) { l[0] = " 9 "; }, 1},
        {"pulse rate 2", [](auto& l) { l[1] = " 2 "; }, 2},
        {"bezel 0", [](auto& l) { l[4] = " 0 "; }, 5},
        {"bezel 5", [](auto& l) { l[4] = " 5 "; }, 5},
        {"a fraction for a list", [](auto& l) { l[3] = " 1.5 "; }, 4},
        {"magnetic 2", [](auto& l) { l[8] = " 2 "; }, 9},
        {"UV level 10", [](auto& l) { l[11] = " 10 "; }, 12},
        {"battery mode 3", [](auto& l) { l[12] = " 3 "; }, 13},
        {"timer words", [](auto& l) { l[13] = "eight"; }, 14},
        {"scale words", [](auto& l) { l[16] = "lots"; }, 17},
        {"an enable of 2", [](auto& l) { l[30] = " 2 "; }, 31},
        {"a pulse that is no number", [](auto& l) { l[70] = " 1,5 "; }, 71},
        {"the last MDB line", [](auto& l) { l[113] = ""; }, 114},
        {"spaced layout too short",
         [](auto& l) {
             l[9] = "ver 3.3";
             l.resize(110);
         },
         111},
    };
    const std::vector<std::string> good = linesOf(formatCfg(validContent()));
    // For every case, load must return Damaged and leave the panel values and the record's
    // modified flags as they were, even when only the last line is bad. It must show exactly one
    // box containing "line N:", and parseCfg on the same text must name the same line.
    for (const auto& c : cases) {
        std::vector<std::string> lines = good;
        c.edit(lines);
        dir.write("bad.cfg", joined(lines));
        // Taken per case, after the previous case's load, so each case compares with the state it
        // started from.
        const auto before = values();
        const ConfigRecord recordBefore = record;
        view.boxes.clear();
        EXPECT_EQ(files.load(path("bad.cfg")), ConfigFiles::LoadOutcome::Damaged) << c.what;
        EXPECT_EQ(values(), before) << c.what;
        EXPECT_EQ(record.fieldModified, recordBefore.fieldModified) << c.what;
        ASSERT_EQ(view.boxes.size(), 1u) << c.what;
        EXPECT_NE(view.boxes[0].text.find("line " + std::to_string(c.line) + ":"),
                  std::string::npos)
            << c.what << ": " << view.boxes[0].text;
        const auto parsed = parseCfg(joined(lines));
        ASSERT_TRUE(std::holds_alternative<CfgDamage>(parsed)) << c.what;
        EXPECT_EQ(std::get<CfgDamage>(parsed).line, c.line) << c.what;
    }
}

TEST_F(CfgFileTest, TheChosenPathIsOpenedAsGivenAndAMissingOneIsTold) {
    // A mixed-case name must load back as given. A missing file gives Unreadable with an "Open
    // File Error" box, and an empty name gives NoName with one warning box offering Ok and Cancel.
    ASSERT_EQ(files.save(path("MixedCase.Cfg")), ConfigFiles::SaveOutcome::Saved);
    EXPECT_EQ(files.load(path("MixedCase.Cfg")), ConfigFiles::LoadOutcome::Loaded);
    EXPECT_EQ(files.load(path("nothere.cfg")), ConfigFiles::LoadOutcome::Unreadable);
    EXPECT_EQ(view.boxes.back().title, "Open File Error");
    view.boxes.clear();
    EXPECT_EQ(files.load(""), ConfigFiles::LoadOutcome::NoName);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "File not found!");
    EXPECT_EQ(view.boxes[0].buttons, MsgButtons::OkCancel);
    EXPECT_EQ(view.boxes[0].icon, MsgIcon::Warning);
}

// ---- the save's checks ----

struct SaveCase {
    const char* what;
    Pc box;
    std::string text;
    std::vector<std::string> messages;  // in the order shown
    // False means the save must return Refused and leave the old file untouched.
    bool saved;
    // The box's text after the save, which shows whether the save tidied it.
    std::string boxAfter;
    int line = 0;            // when saved: this line of the file ...
    std::string lineText{};  // ... reads this
};

TEST_F(CfgFileTest, SaveChecksTidyOrStopWithTheirMessagesBeforeAnyFileIsOpened) {
    const std::string range =
        "Battery OFF timer can't be less than 1 second or higher than 255 seconds.";
    const std::vector<SaveCase> cases{
        {"empty timer", Pc::txtPower, "", {}, true, "8", 14, " 8 "},
        {"timer words",
         Pc::txtPower,
         "soon",
         {"Battery OFF timer must be numeric."},
         true,
         "8",
         14,
         " 8 "},
        {"timer 256", Pc::txtPower, "256", {range}, true, "8", 14, " 8 "},
        {"timer 255.5", Pc::txtPower, "255.5", {range}, true, "8", 14, " 8 "},
        {"timer 2.5", Pc::txtPower, "2.5", {}, true, "2.5", 14, " 2 "},
        {"empty country", Pc::Text1, "", {}, true, "01", 16, "01"},
        {"country 840", Pc::Text1, "840", {}, true, "840", 16, "840"},
        {"country words", Pc::Text1, "USA", {"MDB IDD code must be numeric."}, false, "USA"},
        {"country 12345",
         Pc::Text1,
         "12345",
         {"MDB IDD code can't be more than 4 digits"},
         false,
         "12345"},
        {"country -1", Pc::Text1, "-1", {"MDB IDD value can't be less than 0"}, false, "-1"},
        {"scale 0", Pc::Text2, "0", {}, true, "100", 17, " 100 "},
        {"empty scale", Pc::Text2, "", {}, true, "100", 17, " 100 "},
        {"scale 0.3", Pc::Text2, "0.3", {}, true, "100", 17, " 100 "},
        {"scale 65535", Pc::Text2, "65535", {}, true, "65535", 17, " 65535 "},
        {"scale 65536",
         Pc::Text2,
         "65536",
         {"MDB Scale Value can't be more than 65535."},
         false,
         "65536"},
        {"scale -2", Pc::Text2, "-2", {"MDB Scale Value can't be less than 0."}, false, "-2"},
        {"scale words", Pc::Text2, "x", {"MDB scale value must be numeric."}, false, "x"},
        {"empty decimals", Pc::Text3, "", {}, true, "2", 18, " 2 "},
        {"decimals 256",
         Pc::Text3,
         "256",
         {"MDB Decimal Value can't be more than 255."},
         false,
         "256"},
        {"decimals -1", Pc::Text3, "-1", {"MDB Decimal Value can't be less than 0."}, false, "-1"},
        {"decimals words", Pc::Text3, "two", {"Decimal value must be numeric."}, false, "two"},
        {"empty pulse box", at(Pc::TextPulse_0, 3), "", {}, true, "0", 62, " 0 "},
        {"pulse 2.5", at(Pc::TextPulse_0, 3), "2.5", {}, true, "2.5", 62, " 2 "},
        {"pulse words",
         at(Pc::TextPulse_0, 3),
         "x",
         {"Pulse assignment value must be numeric only."},
         false,
         "x"},
        {"output channel 256",
         at(Pc::txtVend_0, 0),
         "256",
         {"Channel value can't be higher than 255."},
         false,
         "256"},
        {"MDB base -1",
         at(Pc::TextMDB_0, 15),
         "-1",
         {"MDB Base value can't be less than 0."},
         false,
         "-1"},
    };
    // Each case starts from the device record and an existing one-line file, so the file's content
    // shows whether a save was refused or written.
    for (const auto& c : cases) {
        fill(deviceRecord());
        dir.write("keep.cfg", "the old file\r\n");
        view.boxes.clear();
        panel.textEdited(c.box, c.text);
        const auto outcome = files.save(path("keep.cfg"));
        std::vector<std::string> shown;
        for (const auto& b : view.boxes) shown.push_back(b.text);
        EXPECT_EQ(shown, c.messages) << c.what;
        EXPECT_EQ(panel.text(c.box), c.boxAfter) << c.what;
        if (c.saved) {
            EXPECT_EQ(outcome, ConfigFiles::SaveOutcome::Saved) << c.what;
            EXPECT_EQ(linesOf(dir.read("keep.cfg"))[size_t(c.line - 1)], c.lineText) << c.what;
        } else {
            EXPECT_EQ(outcome, ConfigFiles::SaveOutcome::Refused) << c.what;
            EXPECT_EQ(dir.read("keep.cfg"), "the old file\r\n") << c.what;
        }
    }
}

// ---- FLASH.ini line 3 ----

TEST_F(CfgFileTest, SettingsLine3NamesTheFileOnlyOnceItWasWritten) {
    // Before any save the dialog starts in the directory. After a save the third settings line
    // holds the saved path and the dialog starts there, while the other three lines stay as SetUp
    // wrote them.
    EXPECT_EQ(files.dialogStart(), dir.path());  // no file saved yet
    ASSERT_EQ(files.save(path("a.cfg")), ConfigFiles::SaveOutcome::Saved);
    FlashIni::Lines lines = settings.readLines();
    EXPECT_EQ(lines[0], "ComSetting=3");
    EXPECT_EQ(lines[1], "C:\\fw\\last.hex");
    EXPECT_EQ(lines[2], path("a.cfg"));
    EXPECT_EQ(lines[3], "C:\\work");
    EXPECT_EQ(files.dialogStart(), std::filesystem::path(path("a.cfg")));

    // A refused save and a failed write leave it alone.
    panel.textEdited(Pc::Text3, "999");
    EXPECT_EQ(files.save(path("b.cfg")), ConfigFiles::SaveOutcome::Refused);
    EXPECT_FALSE(dir.exists("b.cfg"));
    panel.textEdited(Pc::Text3, "2");
    view.boxes.clear();
    EXPECT_EQ(files.save(path("no-such-folder/c.cfg")), ConfigFiles::SaveOutcome::WriteFailed);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_NE(view.boxes[0].text.find("could not be saved"), std::string::npos);
    EXPECT_EQ(settings.readLines()[2], path("a.cfg"));

    // No name: told, nothing written.
    view.boxes.clear();
    EXPECT_EQ(files.save(""), ConfigFiles::SaveOutcome::NoName);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "Please type in the file name.");
}

TEST_F(CfgFileTest, ASettingsFileThatCannotBeWrittenDoesNotStopTheSave) {
    // A directory takes the settings file's place so that writing it fails. The configuration save
    // must still report Saved and create its file.
    std::filesystem::remove(settings.path());
    std::filesystem::create_directory(dir.path() / "FLASH.ini");  // not a file
    EXPECT_EQ(files.save(path("a.cfg")), ConfigFiles::SaveOutcome::Saved);
    EXPECT_TRUE(dir.exists("a.cfg"));
}

}  // namespace
}  // namespace tarnel
