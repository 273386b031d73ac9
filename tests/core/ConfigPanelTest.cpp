/*
 * Tests ConfigPanel, which shows the ConfigRecord held in ToolState in the panel's controls, reads
 * the edited controls back into that record, and drives MainModel's Configuration and Apply
 * buttons. cmdConfigClick or fillPanel builds the panel: it adds the fixed list items, shows the
 * record, and resets the modified flags below 22 and the click counters. User events such as
 * listChoose, checkClick, optionClick, securityClick, textEdited and sliderMoved raise a modified
 * flag. They enable Apply only once the counter for that control has passed 1. readPanel either
 * writes the controls back into the record or returns the box that failed and a message.
 * closePanel hides the frames and empties the lists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ToolState.h"
#include "config/ConfigRecord.h"
#include "panel/ConfigPanel.h"
#include "ui/MainModel.h"

namespace tarnel {
namespace {

constexpr std::uint32_t kBlue = 0xFF8080;  // light blue, red in the low byte
constexpr std::uint32_t kRed = 0x8080FF;   // light red

class ConfigPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.setEnabled(Ctl::cmdApply, false);
        record.mdbCountryCode = "0001";  // as a decoded reply has it
    }

    // A record with a value in every field the panel shows.
    static ConfigRecord fullRecord() {
        ConfigRecord r;
        r.interfaceType = 4;
        // fullRecord sets a value in each field the panel shows, so a round trip catches any field
        // that is dropped.
        r.channelSecurity = {0x05, 0x81, 0x42};
        r.channelEnable = {0x0A, 0x7E, 0xC3};
        r.pulseSetting = 4;
        r.mdbCountryCode = "0840";
        r.mdbScale = 65535;
        r.mdbDecimal = 2;
        r.pulseRateFast = 1;
        r.alwaysEnabled = 0;
        r.twoWayAcceptance = 4;
        r.magSensor = 8;
        r.uvSensor = 16;
        r.batteryMode = 64;
        r.pullbackSecurity = 3;
        r.bezelMode = 12;
        r.ventActiveHigh = true;
        r.alarmActiveHigh = 32;
        r.enableActiveHigh = 64;
        r.stickyBill = 128;
        // The values differ per channel so each box can be told apart: channel 19 gives pulses
        // 19*13 = 247 and value 255-19 = 236.
        for (int i = 0; i < 20; ++i) {
            r.channelPulses[size_t(i)] = static_cast<std::uint8_t>(i * 13);
            r.channelValue[size_t(i)] = static_cast<std::uint8_t>(255 - i);
        }
        // The MDB base values step by 16: box 15 holds 15*16+3 = 243.
        for (int i = 0; i < 16; ++i) r.mdbBase[size_t(i)] = static_cast<std::uint8_t>(i * 16 + 3);
        r.batteryOffTimer = 200;
        r.uvSensitivity = 7;
        r.serialNumber = "SN00000042";
        return r;
    }

    ToolState state;
    ConfigRecord& record = state.configRecord;
    MainModel model;
    ConfigPanel panel{state, model, "/prog"};
};

// ---- opening, building and closing ----

TEST_F(ConfigPanelTest, StartsClosedWithListsShowingPleaseSelect) {
    EXPECT_FALSE(panel.isOpen());
    for (Pc c :
         {Pc::ConfigFrame, Pc::cmdConfigClose, Pc::cmdDefault, Pc::picOptions_0, Pc::picOptions_1})
        EXPECT_FALSE(panel.visible(c));
    for (Pc list :
         {Pc::lstInterface, Pc::lstEnable, Pc::lstVent, Pc::lstPulse, Pc::lstPulseRate,
          Pc::lstAcceptance, Pc::lstAlarmSignal, Pc::lstPullbackdetection, Pc::lstBezel}) {
        EXPECT_EQ(panel.text(list), "Please Select");
        EXPECT_TRUE(panel.items(list).empty());
    }
    EXPECT_EQ(model.text(Ctl::cmdConfig), "Open &Configuration Panel");
    // Before the panel opens, the tab strip holds only the "Configuration" tab.
    EXPECT_EQ(panel.items(Pc::tbsOptions), std::vector<std::string>{"Configuration"});
}

TEST_F(ConfigPanelTest, FillPanelAddsExactlyTheFixedItemsAgainAfterClosing) {
    const std::vector<std::pair<Pc, std::vector<std::string>>> expected{
        {Pc::lstInterface,
         {"Pulse", "Parallel", "Parallel, Binary", "Serial 600 baud", "RS232 / USB", "MDB (NAMA)",
          "Single Price", "ICT002"}},
        {Pc::lstEnable, {"Always Enabled", "Active Low Enabled", "Active High Enabled"}},
        {Pc::lstPulse, {"One pulse", "Two pulses", "Four pulses", "Ten pulses"}},
        {Pc::lstAcceptance, {"2-way acceptance", "4-way acceptance"}},
        {Pc::lstPulseRate, {"Fast Pulse Rate", "Slow Pulse Rate"}},
        {Pc::lstAlarmSignal, {"Active High", "Active Low"}},
        {Pc::lstPullbackdetection, {"LOW Security", "MED Security", "HIGH Security", "OFF"}},
        {Pc::lstVent, {"Active High", "Active Low"}},
        {Pc::lstBezel, {"Flash Once", "Flash Twice", "Stays ON", "Custom"}},
    };
    // Three open and close rounds show that each opening adds the items once rather than appending
    // them to what is already there.
    for (int round = 0; round < 3; ++round) {
        panel.cmdConfigClick();
        for (const auto& [list, items] : expected) EXPECT_EQ(panel.items(list), items);
        panel.closePanel();
        for (const auto& [list, items] : expected) EXPECT_TRUE(panel.items(list).empty());
    }
    // The closing half of cmdConfig empties them too.
    panel.cmdConfigClick();
    // The second click is the closing half of the same button.
    panel.cmdConfigClick();
    for (const auto& [list, items] : expected) EXPECT_TRUE(panel.items(list).empty());
}

TEST_F(ConfigPanelTest, OpeningPresetsRecordAndChannelsAndRestoresPointer) {
    record = fullRecord();
    // With these security and enable bytes, opening presets channels 0 to 11 and leaves channels
    // 12 to 19 at "H".
    record.channelSecurity = {0x0F, 0xFF, 0xFF};
    record.channelEnable = {};
    bool refreshed = false;
    panel.setRefreshAction([&] { refreshed = true; });
    panel.cmdConfigClick();

    EXPECT_EQ(record.interfaceType, 0);
    EXPECT_EQ(record.pulseRateFast, 1);
    EXPECT_EQ(record.pulseSetting, 1);
    EXPECT_EQ(record.pullbackSecurity, 2);
    EXPECT_EQ(record.alwaysEnabled, 2);
    EXPECT_EQ(record.alarmActiveHigh, 0);
    EXPECT_EQ(record.channelEnable[2], 8);
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Close Config");
    EXPECT_FALSE(model.visible(Ctl::cmdConfig));
    EXPECT_FALSE(model.busyCursor());
    EXPECT_FALSE(refreshed);  // no device answers
    // Preset channels are "L", light blue and ticked. The others stay "H", light red and unticked.
    for (int i = 0; i < 20; ++i) {
        const bool preset = i < 12;
        EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, i)), preset ? "L" : "H") << i;
        EXPECT_EQ(panel.state(at(Pc::cmdButton1_0, i)).backColor, preset ? kBlue : kRed) << i;
        EXPECT_EQ(panel.checked(at(Pc::Check1_0, i)), preset) << i;
    }
    const std::vector<std::string> firstSix{"1", "5", "10", "20", "50", "100"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(panel.text(at(Pc::TextPulse_0, i)), firstSix[size_t(i)]);
        EXPECT_EQ(panel.text(at(Pc::TextMDB_0, i)), firstSix[size_t(i)]);
    }
    // Channel 6 is past the six preset pulse boxes, so it shows fullRecord's 6*13 = 78.
    EXPECT_EQ(panel.text(at(Pc::TextPulse_0, 6)), "78");  // the record's value stays
    for (int i = 0; i < 11; ++i) EXPECT_EQ(panel.text(at(Pc::txtVend_0, i)), std::to_string(i + 1));
    // Channel 11 is past the 11 preset vend boxes, so it shows 255-11 = 244.
    EXPECT_EQ(panel.text(at(Pc::txtVend_0, 11)), "244");
    EXPECT_EQ(panel.text(Pc::Text1), "0001");
    EXPECT_EQ(panel.text(Pc::Text2), "100");
    EXPECT_EQ(panel.text(Pc::Text3), "2");
    EXPECT_FALSE(panel.checked(Pc::chkMag));
    EXPECT_FALSE(panel.checked(Pc::chkUV));
    // The UV box is unticked after opening, so the slider is disabled.
    EXPECT_FALSE(panel.enabled(Pc::Slider1));
    // The presets themselves leave Apply disabled.
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
}

TEST_F(ConfigPanelTest, OpeningRunsRefreshOnlyWhileHardwareIsFound) {
    int refreshes = 0;
    // The refresh action is the hook that opening calls. It counts the calls here.
    panel.setRefreshAction([&] { ++refreshes; });
    state.linkFound = true;
    panel.cmdConfigClick();
    EXPECT_EQ(refreshes, 1);
}

TEST_F(ConfigPanelTest, ClosePanelHidesPartsAndKeepsBoxes) {
    // A nonzero build marker goes back to 0 when the panel closes.
    state.panelBuilt = 2;
    panel.cmdConfigClick();
    panel.textEdited(at(Pc::TextPulse_0, 9), "42");
    panel.closePanel();
    for (Pc c :
         {Pc::cmdConfigClose, Pc::cmdDefault, Pc::ConfigFrame, Pc::tbsOptions, Pc::picOptions_0,
          Pc::picOptions_1, Pc::frmAdvance1, Pc::frmAdvance2, Pc::frmAdvance3})
        EXPECT_FALSE(panel.visible(c)) << panelControlInfo(c).name;
    EXPECT_EQ(state.panelBuilt, 0);
    EXPECT_TRUE(model.visible(Ctl::cmdConfig));
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Configuration");
    // Closing does not clear text boxes: the typed "42" is still there after closePanel.
    EXPECT_EQ(panel.text(at(Pc::TextPulse_0, 9)), "42");
}

TEST_F(ConfigPanelTest, FillPanelShowsExactlyTheSelectedTabsPage) {
    panel.setAdvancedTab(true);
    // Selects the second page. Closing and refilling the panel keeps that selection.
    panel.tabClick(1);
    panel.closePanel();
    panel.fillPanel();
    EXPECT_TRUE(panel.visible(Pc::picOptions_1));
    EXPECT_TRUE(panel.enabled(Pc::picOptions_1));
    EXPECT_FALSE(panel.visible(Pc::picOptions_0));
    EXPECT_FALSE(panel.enabled(Pc::picOptions_0));
    panel.tabClick(0);
    EXPECT_TRUE(panel.visible(Pc::picOptions_0));
    EXPECT_TRUE(panel.enabled(Pc::picOptions_0));
    EXPECT_FALSE(panel.visible(Pc::picOptions_1));
    EXPECT_FALSE(panel.enabled(Pc::picOptions_1));
    panel.tabClick(2);  // no such tab
    // The index that does not exist leaves the selection at the tab chosen before, 0.
    EXPECT_EQ(panel.value(Pc::tbsOptions), 0);
}

TEST_F(ConfigPanelTest, FillPanelShowsOutputAndMdbFramesInAdvancedModeOnly) {
    for (int mode : {0, 1, 2}) {
        state.advancedMode = static_cast<std::int16_t>(mode);
        // Without the advanced-mode check, this interface would keep the frames visible, so the
        // test isolates that check.
        record.interfaceType = 3;  // RS232 / USB: the rule keeps both frames in normal mode
        panel.fillPanel();
        EXPECT_EQ(panel.visible(Pc::frmAdvance3), mode != 0) << mode;  // the technician table
        // Hides the frame again so that the next mode starts from a hidden frame.
        panel.setVisible(Pc::frmAdvance3, false);
        panel.closePanel();
    }
    state.advancedMode = 0;
    record.interfaceType = 3;
    // The frame is made visible first so that the test shows normal mode hiding it, rather than
    // finding it already hidden.
    panel.setVisible(Pc::frmMDB, true);
    panel.fillPanel();
    EXPECT_FALSE(panel.visible(Pc::frmMDB));
    EXPECT_FALSE(panel.visible(Pc::frmAdvance3));
}

TEST_F(ConfigPanelTest, FillPanelClearsModifiedFlagsBelow22AndRaisesNone) {
    // Assigning fullRecord replaces the flags too, which is why they are raised a second time
    // after the assignment.
    record.fieldModified.fill(true);
    record = fullRecord();
    record.fieldModified.fill(true);
    panel.fillPanel();
    for (std::size_t i = 0; i < 22; ++i) EXPECT_FALSE(record.fieldModified[i]) << i;
    // fillPanel leaves flags 22 and 23 alone, so they stay raised.
    EXPECT_TRUE(record.fieldModified[22]);
    EXPECT_TRUE(record.fieldModified[23]);
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    for (int v : panel.editClicks()) EXPECT_EQ(v, 1);
    for (int v : panel.channelClicks()) EXPECT_EQ(v, 1);
    // There are 21 channel counters, one more than the 20 channels. Index 20 is checked after
    // resetClickCounters below.
    EXPECT_EQ(panel.channelClicks().size(), 21U);
    EXPECT_EQ(panel.editClicks().size(), 23U);
    // The enabled states that follow a box do follow the shown values.
    EXPECT_TRUE(panel.enabled(Pc::Slider1));
    EXPECT_TRUE(panel.enabled(Pc::txtPower));
    EXPECT_TRUE(panel.enabled(Pc::OptionBat2));
}

// ---- edit-click rule ----

struct EditCase {
    const char* name;
    std::function<void(ConfigPanel&)> click;
    std::size_t flag;
};

// For each control, one click after building must raise exactly the listed flag and enable Apply.
// Option1 and lstVent share flags with other controls.
TEST_F(ConfigPanelTest, EachEditControlRaisesItsFlagAndEnablesApplyOnceBuilt) {
    const std::vector<EditCase> cases{
        {"lstPulseRate", [](ConfigPanel& p) { p.listChoose(Pc::lstPulseRate, "Slow Pulse Rate"); },
         13},
        {"lstPullbackdetection",
         [](ConfigPanel& p) { p.listChoose(Pc::lstPullbackdetection, "OFF"); }, 12},
        {"lstBezel", [](ConfigPanel& p) { p.listChoose(Pc::lstBezel, "Custom"); }, 7},
        {"lstAcceptance",
         [](ConfigPanel& p) { p.listChoose(Pc::lstAcceptance, "2-way acceptance"); }, 5},
        {"Option1_0", [](ConfigPanel& p) { p.optionClick(Pc::Option1_0); }, 23},
        {"Option1_1", [](ConfigPanel& p) { p.optionClick(Pc::Option1_1); }, 23},
        {"chkMag", [](ConfigPanel& p) { p.checkClick(Pc::chkMag, true); }, 21},
        {"chkUV", [](ConfigPanel& p) { p.checkClick(Pc::chkUV, true); }, 21},
        {"lstAlarmSignal", [](ConfigPanel& p) { p.listChoose(Pc::lstAlarmSignal, "Active High"); },
         2},
        {"lstVent", [](ConfigPanel& p) { p.listChoose(Pc::lstVent, "Active High"); }, 5},
        {"lstEnable", [](ConfigPanel& p) { p.listChoose(Pc::lstEnable, "Active High Enabled"); },
         3},
    };
    for (const auto& c : cases) {
        model.setEnabled(Ctl::cmdApply, false);
        panel.fillPanel();
        c.click(panel);
        EXPECT_TRUE(model.enabled(Ctl::cmdApply)) << c.name;
        for (std::size_t i = 0; i < 22; ++i)
            EXPECT_EQ(record.fieldModified[i], i == c.flag) << c.name << " flag " << i;
        // Flag 23 lies outside the 0 to 21 loop, so it is checked on its own.
        if (c.flag == 23) {
            EXPECT_TRUE(record.fieldModified[23]);
        }
        // fillPanel does not clear flag 23, so the next case would see it still raised unless it
        // is cleared here.
        record.fieldModified[23] = false;
    }
}

// Before fillPanel the counters are 0, so a single click raises its flag but leaves Apply off.
// Apply turns on only when a counter passes 1.
TEST_F(ConfigPanelTest, ClickBeforeThePanelWasBuiltDoesNotEnableApply) {
    panel.checkClick(Pc::chkUV, true);  // counter 10: 0 -> 1
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    EXPECT_TRUE(record.fieldModified[21]);
    panel.checkClick(Pc::chkMag, true);  // counter 9: 0 -> 1
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    panel.optionClick(Pc::Option1_0);  // Option1 shares counter 9: 1 -> 2
    EXPECT_TRUE(model.enabled(Ctl::cmdApply));
}

TEST_F(ConfigPanelTest, ListsTakeOnlyTheirItemsAndLstPulseHasNoRule) {
    panel.fillPanel();
    // A text that is not one of the list's items is ignored, and the list keeps the text it
    // already shows.
    panel.listChoose(Pc::lstBezel, "Sparkle");
    EXPECT_EQ(panel.text(Pc::lstBezel), "Flash Once");
    // lstPulse takes the chosen text but raises no flag and does not enable Apply.
    panel.listChoose(Pc::lstPulse, "Ten pulses");
    EXPECT_EQ(panel.text(Pc::lstPulse), "Ten pulses");
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    for (bool f : record.fieldModified) EXPECT_FALSE(f);
}

TEST_F(ConfigPanelTest, SignalListsLoadTheirPictureFromTheProgramDirectory) {
    panel.fillPanel();
    // A default record shows the low picture.
    EXPECT_EQ(panel.state(Pc::ImgVendSignal).picture, std::filesystem::path("/prog/low.jpg"));
    panel.listChoose(Pc::lstVent, "Active High");
    EXPECT_EQ(panel.state(Pc::ImgVendSignal).picture, std::filesystem::path("/prog/high.jpg"));
    panel.listChoose(Pc::lstAlarmSignal, "Active High");
    EXPECT_EQ(panel.state(Pc::imgAlarmSignal).picture, std::filesystem::path("/prog/high.jpg"));
    panel.listChoose(Pc::lstAlarmSignal, "Active Low");
    EXPECT_EQ(panel.state(Pc::imgAlarmSignal).picture, std::filesystem::path("/prog/low.jpg"));
}

TEST_F(ConfigPanelTest, UvClickPutsSliderAt5AndSwitchesEditing) {
    record.uvSensor = 16;
    record.uvSensitivity = 8;
    panel.fillPanel();
    EXPECT_EQ(panel.value(Pc::Slider1), 8);
    // Unticking UV moves the slider to 5, sets its label and disables it. Ticking UV again keeps
    // the 5 and enables the slider.
    panel.checkClick(Pc::chkUV, false);
    EXPECT_EQ(panel.value(Pc::Slider1), 5);
    EXPECT_EQ(panel.text(Pc::LabelUVBar), "5");
    EXPECT_FALSE(panel.enabled(Pc::Slider1));
    panel.checkClick(Pc::chkUV, true);
    EXPECT_EQ(panel.value(Pc::Slider1), 5);
    EXPECT_TRUE(panel.enabled(Pc::Slider1));
    panel.sliderMoved(1);
    EXPECT_EQ(panel.text(Pc::LabelUVBar), "1");
    panel.sliderMoved(9);
    EXPECT_EQ(panel.text(Pc::LabelUVBar), "9");
}

// ---- battery rule ----

struct BatteryCase {
    std::string boxBefore;
    std::int16_t recordTimer;
    std::string boxAfter;
};

TEST_F(ConfigPanelTest, TickingBatteryFillsTheTimerBox) {
    // A box holding a nonzero number keeps it. An empty box takes the record's timer. A "0" box,
    // or an empty box when the record's timer is 0, becomes "8".
    for (const auto& c :
         std::vector<BatteryCase>{{"0", 40, "8"}, {"25", 40, "25"}, {"", 40, "40"}, {"", 0, "8"}}) {
        // The timer is 0 while the panel fills, then it is changed, so the click must read the
        // record at click time.
        record.batteryOffTimer = 0;
        panel.fillPanel();
        record.batteryOffTimer = c.recordTimer;
        panel.setText(Pc::txtPower, c.boxBefore);
        panel.checkClick(Pc::chkBattery, true);
        EXPECT_EQ(panel.text(Pc::txtPower), c.boxAfter) << c.boxBefore << "/" << c.recordTimer;
        EXPECT_TRUE(panel.checked(Pc::OptionBat1));
        EXPECT_FALSE(panel.checked(Pc::OptionBat2));
        for (Pc e : {Pc::OptionBat1, Pc::OptionBat2, Pc::txtPower}) EXPECT_TRUE(panel.enabled(e));
        // The battery tick is not an edit control, so it raises no flag and leaves Apply off.
        EXPECT_FALSE(model.enabled(Ctl::cmdApply));
        for (bool f : record.fieldModified) EXPECT_FALSE(f);
    }
}

TEST_F(ConfigPanelTest, ClearingBatteryDisablesAndEmpties) {
    record.batteryOffTimer = 30;
    panel.fillPanel();
    panel.checkClick(Pc::chkBattery, false);
    EXPECT_EQ(panel.text(Pc::txtPower), "");
    EXPECT_FALSE(panel.checked(Pc::OptionBat1));
    for (Pc e : {Pc::OptionBat1, Pc::OptionBat2, Pc::txtPower}) EXPECT_FALSE(panel.enabled(e));
}

// ---- security toggle ----

TEST_F(ConfigPanelTest, SecurityToggleSwapsCaptionAndColourAndEnablesApply) {
    panel.fillPanel();
    // Each press switches the caption between "L" and "H", switches the colour, raises flag 17 and
    // counts a click. After two presses counter 4 has gone from 1 to 3.
    panel.securityClick(4);
    EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, 4)), "H");
    EXPECT_EQ(panel.state(at(Pc::cmdButton1_0, 4)).backColor, kRed);
    EXPECT_TRUE(model.enabled(Ctl::cmdApply));
    EXPECT_TRUE(record.fieldModified[17]);
    panel.securityClick(4);
    EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, 4)), "L");
    EXPECT_EQ(panel.state(at(Pc::cmdButton1_0, 4)).backColor, kBlue);
    EXPECT_EQ(panel.channelClicks()[4], 3);
    // Any caption other than "L" becomes "L".
    panel.setText(at(Pc::cmdButton1_0, 7), "");
    panel.securityClick(7);
    EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, 7)), "L");
}

TEST_F(ConfigPanelTest, SecurityClickBeforeBuildAndBillEnablesLeaveApply) {
    // Before the panel is built, a security press leaves Apply off.
    panel.securityClick(0);
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    panel.fillPanel();
    // Ticking a bill enable box and typing a pulse count do not enable Apply.
    panel.checkClick(at(Pc::Check1_0, 3), true);
    panel.textEdited(at(Pc::TextPulse_0, 3), "9");
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    // Resetting the counters sets them all to 1, including the extra index 20.
    panel.resetClickCounters();
    EXPECT_EQ(panel.channelClicks()[20], 1);
}

// ---- record to panel and back ----

TEST_F(ConfigPanelTest, ShowConfigPutsEveryFieldInItsControl) {
    record = fullRecord();
    state.advancedMode = 1;
    state.deviceIdentity.serialNumber = "SN00000042";
    panel.fillPanel();
    // Interface code 4 shows "MDB (NAMA)" and code 3 shows "RS232 / USB", so a code is not the
    // same as its position in the list.
    EXPECT_EQ(panel.text(Pc::lstInterface), "MDB (NAMA)");
    EXPECT_EQ(panel.text(Pc::lstPulseRate), "Fast Pulse Rate");
    EXPECT_EQ(panel.text(Pc::lstPulse), "Four pulses");
    EXPECT_EQ(panel.text(Pc::lstPullbackdetection), "HIGH Security");
    EXPECT_EQ(panel.text(Pc::lstBezel), "Custom");
    EXPECT_EQ(panel.text(Pc::lstAcceptance), "2-way acceptance");
    EXPECT_EQ(panel.text(Pc::Text1), "0840");
    EXPECT_EQ(panel.text(Pc::Text2), "65535");
    EXPECT_EQ(panel.text(Pc::Text3), "2");
    EXPECT_TRUE(panel.checked(Pc::chkMag));
    EXPECT_TRUE(panel.checked(Pc::chkUV));
    // batteryMode 64 ticks both the battery box and OptionBat2, and the timer box shows 200.
    EXPECT_TRUE(panel.checked(Pc::chkBattery));
    EXPECT_TRUE(panel.checked(Pc::OptionBat2));
    EXPECT_EQ(panel.text(Pc::txtPower), "200");
    EXPECT_EQ(panel.value(Pc::Slider1), 7);
    EXPECT_EQ(panel.text(Pc::LabelUVBar), "7");
    EXPECT_EQ(panel.text(Pc::lstAlarmSignal), "Active High");
    EXPECT_EQ(panel.text(Pc::lstVent), "Active High");
    EXPECT_EQ(panel.text(Pc::lstEnable), "Active High Enabled");
    EXPECT_TRUE(panel.checked(Pc::Option1_0));
    EXPECT_FALSE(panel.checked(Pc::Option1_1));
    EXPECT_EQ(panel.text(at(Pc::TextMDB_0, 15)), "243");
    EXPECT_EQ(panel.text(at(Pc::txtVend_0, 19)), "236");
    EXPECT_EQ(panel.text(at(Pc::TextPulse_0, 19)), "247");
}

TEST_F(ConfigPanelTest, SecurityBitmapsMapToChannels) {
    record.channelSecurity = {0x01, 0x00, 0x80};
    panel.fillPanel();
    for (int ch = 1; ch <= 20; ++ch) {
        // A single bit in element 0 and another in element 2 give "H" on channels 8 and 17 only.
        const bool high = ch == 17 || ch == 8;
        EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, ch - 1)), high ? "H" : "L") << ch;
    }
}

TEST_F(ConfigPanelTest, ShownTextsNoneAndStayOnReadBackUnchanged) {
    record.pulseSetting = 0;
    record.bezelMode = 8;
    panel.fillPanel();
    // "None" and "Stay ON" are shown even though neither is in its list. Reading them back leaves
    // pulse 0 and bezel 8.
    EXPECT_EQ(panel.text(Pc::lstPulse), "None");
    EXPECT_EQ(panel.text(Pc::lstBezel), "Stay ON");
    record.pulseSetting = 0;
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.pulseSetting, 0);
    EXPECT_EQ(record.bezelMode, 8);
    panel.listChoose(Pc::lstBezel, "Stays ON");
    ASSERT_FALSE(panel.readPanel());
    // Choosing "Stays ON" from the list also writes bezel 8.
    EXPECT_EQ(record.bezelMode, 8);
}

// Reading the panel right after showing a record gives the record back, except for the
// documented cases, which each row states.
struct RoundTrip {
    const char* name;
    std::function<void(ConfigRecord&)> edit;
    std::function<void(ConfigRecord&)> expectedChange;
};

TEST_F(ConfigPanelTest, ShowThenReadReproducesTheRecord) {
    const std::vector<RoundTrip> cases{
        {"full", [](ConfigRecord&) {}, [](ConfigRecord&) {}},
        {"interface code 7", [](ConfigRecord& r) { r.interfaceType = 7; }, [](ConfigRecord&) {}},
        {"interface 99", [](ConfigRecord& r) { r.interfaceType = 99; }, [](ConfigRecord&) {}},
        {"pulse none and bezel stays on",
         [](ConfigRecord& r) {
             r.pulseSetting = 0;
             r.bezelMode = 8;
         },
         [](ConfigRecord&) {}},
        {"always enabled keeps enable logic",
         [](ConfigRecord& r) {
             r.alwaysEnabled = 2;
             r.enableActiveHigh = 64;
         },
         [](ConfigRecord&) {}},
        {"uv 0 with sensor on reads 5", [](ConfigRecord& r) { r.uvSensitivity = 0; },
         [](ConfigRecord& r) { r.uvSensitivity = 5; }},
        {"uv 0 with sensor off",
         [](ConfigRecord& r) {
             r.uvSensitivity = 0;
             r.uvSensor = 0;
         },
         [](ConfigRecord&) {}},
        {"uv above 9 goes back unchanged", [](ConfigRecord& r) { r.uvSensitivity = 200; },
         [](ConfigRecord&) {}},
        {"battery mode 0 with timer reads 32", [](ConfigRecord& r) { r.batteryMode = 0; },
         [](ConfigRecord& r) { r.batteryMode = 32; }},
        {"battery off", [](ConfigRecord& r) { r.batteryOffTimer = 0; }, [](ConfigRecord&) {}},
        {"battery off keeps mode",
         [](ConfigRecord& r) {
             r.batteryOffTimer = 0;
             r.batteryMode = 32;
         },
         [](ConfigRecord&) {}},
        {"security bits 4-7 of element 0 are cleared",
         [](ConfigRecord& r) { r.channelSecurity[0] = 0xF3; },
         [](ConfigRecord& r) { r.channelSecurity[0] = 0x03; }},
        {"low everything",
         [](ConfigRecord& r) {
             r = ConfigRecord{};
             r.mdbCountryCode = "0001";
             r.serialNumber = "SN00000042";
         },
         [](ConfigRecord&) {}},
    };
    // The status window's serial matches fullRecord's, so the serial number survives the round
    // trip.
    state.deviceIdentity.serialNumber = "SN00000042";
    for (const auto& c : cases) {
        ConfigRecord shown = fullRecord();
        c.edit(shown);
        record = shown;
        panel.fillPanel();
        ASSERT_FALSE(panel.readPanel()) << c.name;
        ConfigRecord expected = shown;
        c.expectedChange(expected);
        // When the timer is nonzero and the mode is not 64, reading back gives mode 32. For
        // example, mode 0 with timer 200 reads back 32.
        expected.batteryMode = shown.batteryOffTimer != 0 && shown.batteryMode != 64
                                   ? std::uint8_t(32)
                                   : expected.batteryMode;
        EXPECT_EQ(record.interfaceType, expected.interfaceType) << c.name;
        EXPECT_EQ(record.channelSecurity, expected.channelSecurity) << c.name;
        EXPECT_EQ(record.channelEnable, expected.channelEnable) << c.name;
        EXPECT_EQ(record.pulseSetting, expected.pulseSetting) << c.name;
        EXPECT_EQ(record.mdbCountryCode, expected.mdbCountryCode) << c.name;
        EXPECT_EQ(record.mdbScale, expected.mdbScale) << c.name;
        EXPECT_EQ(record.pulseRateFast, expected.pulseRateFast) << c.name;
        EXPECT_EQ(record.alwaysEnabled, expected.alwaysEnabled) << c.name;
        EXPECT_EQ(record.twoWayAcceptance, expected.twoWayAcceptance) << c.name;
        EXPECT_EQ(record.magSensor, expected.magSensor) << c.name;
        EXPECT_EQ(record.uvSensor, expected.uvSensor) << c.name;
        EXPECT_EQ(record.batteryMode, expected.batteryMode) << c.name;
        EXPECT_EQ(record.pullbackSecurity, expected.pullbackSecurity) << c.name;
        EXPECT_EQ(record.bezelMode, expected.bezelMode) << c.name;
        EXPECT_EQ(record.ventActiveHigh, expected.ventActiveHigh) << c.name;
        EXPECT_EQ(record.alarmActiveHigh, expected.alarmActiveHigh) << c.name;
        EXPECT_EQ(record.enableActiveHigh, expected.enableActiveHigh) << c.name;
        EXPECT_EQ(record.stickyBill, expected.stickyBill) << c.name;
        EXPECT_EQ(record.channelPulses, expected.channelPulses) << c.name;
        EXPECT_EQ(record.channelValue, expected.channelValue) << c.name;
        EXPECT_EQ(record.mdbBase, expected.mdbBase) << c.name;
        EXPECT_EQ(record.batteryOffTimer, expected.batteryOffTimer) << c.name;
        EXPECT_EQ(record.uvSensitivity, expected.uvSensitivity) << c.name;
        EXPECT_EQ(record.serialNumber, expected.serialNumber) << c.name;
        EXPECT_EQ(record.mdbDecimal, expected.mdbDecimal) << c.name;  // not read here
    }
}

TEST_F(ConfigPanelTest, MovingTheSliderSendsItsPositionInsteadOfTheKeptValue) {
    record = fullRecord();
    record.uvSensitivity = 200;
    panel.fillPanel();
    // A kept value of 200 shows the slider at 9. Moving the slider replaces 200 with the slider's
    // position, while an unmoved slider sends 200 back.
    EXPECT_EQ(panel.value(Pc::Slider1), 9);
    panel.sliderMoved(3);
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.uvSensitivity, 3);
}

TEST_F(ConfigPanelTest, ReadPanelTakesTheTypedNumbersRounded) {
    panel.fillPanel();
    // Halves round to even: "2.5" gives 2 and "3.5" gives 4. Surrounding spaces are accepted and
    // "1e2" reads as 100.
    panel.textEdited(at(Pc::TextPulse_0, 0), "2.5");
    panel.textEdited(at(Pc::TextPulse_0, 1), "3.5");
    panel.textEdited(at(Pc::txtVend_0, 0), " 255 ");
    panel.textEdited(at(Pc::TextMDB_0, 0), "1e2");
    // An empty number box reads as 0 and is rewritten to "0".
    panel.textEdited(at(Pc::TextMDB_0, 1), "");
    // A short country code is padded with zeros to four digits: "840" is stored as "0840".
    panel.textEdited(Pc::Text1, "840");
    panel.textEdited(Pc::Text2, "65535");
    panel.checkClick(Pc::chkBattery, true);
    // With the battery ticked, an empty timer box stores 8, writes "8" back into the box and sets
    // battery mode 32.
    panel.textEdited(Pc::txtPower, "");
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.channelPulses[0], 2);
    EXPECT_EQ(record.channelPulses[1], 4);
    EXPECT_EQ(record.channelValue[0], 255);
    EXPECT_EQ(record.mdbBase[0], 100);
    EXPECT_EQ(record.mdbBase[1], 0);
    EXPECT_EQ(panel.text(at(Pc::TextMDB_0, 1)), "0");
    EXPECT_EQ(record.mdbCountryCode, "0840");
    EXPECT_EQ(record.mdbScale, 65535);
    EXPECT_EQ(record.batteryOffTimer, 8);
    EXPECT_EQ(panel.text(Pc::txtPower), "8");
    EXPECT_EQ(record.batteryMode, 32);
}

struct Refusal {
    Pc box;
    std::string text;
    const char* inMessage;
};

TEST_F(ConfigPanelTest, ReadPanelRefusesValuesItCannotStoreAndKeepsTheRecord) {
    // The refused texts are non-numbers, values above 255 or below 0 for byte boxes (including
    // "255.6"), a comma decimal, and a scale above 65535 or empty. For the country code they are
    // more than four digits, a non-digit, or empty.
    const std::vector<Refusal> cases{
        {at(Pc::TextPulse_0, 2), "abc", "TextPulse(2)"},
        {at(Pc::TextPulse_0, 2), "256", "TextPulse(2)"},
        {at(Pc::TextPulse_0, 2), "255.6", "TextPulse(2)"},
        {at(Pc::TextPulse_0, 2), "-1", "TextPulse(2)"},
        {at(Pc::txtVend_0, 19), "300", "txtVend(19)"},
        {at(Pc::TextMDB_0, 15), "1,5", "TextMDB(15)"},
        {Pc::Text2, "65536", "Text2"},
        {Pc::Text2, "", "Text2"},
        {Pc::Text1, "12345", "Text1"},
        {Pc::Text1, "8a0", "Text1"},
        {Pc::Text1, "", "Text1"},
        {Pc::txtPower, "256", "txtPower"},
        {Pc::txtPower, "x", "txtPower"},
    };
    for (const auto& c : cases) {
        record = fullRecord();
        panel.fillPanel();
        panel.listChoose(Pc::lstInterface, "Pulse");
        panel.checkClick(Pc::chkBattery, true);
        const ConfigRecord before = record;
        panel.textEdited(c.box, c.text);
        // On a refusal, the result names the box and the message names the control. The record
        // fields checked below keep their values.
        const auto failure = panel.readPanel();
        ASSERT_TRUE(failure) << c.text;
        EXPECT_EQ(failure->box, c.box);
        EXPECT_NE(failure->message.find(c.inMessage), std::string::npos) << failure->message;
        EXPECT_EQ(record.interfaceType, before.interfaceType);
        EXPECT_EQ(record.channelPulses, before.channelPulses);
        EXPECT_EQ(record.mdbScale, before.mdbScale);
        EXPECT_EQ(record.batteryOffTimer, before.batteryOffTimer);
    }
}

TEST_F(ConfigPanelTest, SerialNumberComesFromStatusWindowOrVisibleBox) {
    // While txtSerial is hidden, readPanel takes the serial from the device identity.
    state.deviceIdentity.serialNumber = "SN12345678";
    panel.fillPanel();
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.serialNumber, "SN12345678");
    // Once txtSerial is visible, showConfig fills it and readPanel reads it. An empty box is
    // stored as "00000000".
    model.setVisible(Ctl::txtSerial, true);
    panel.showConfig();
    EXPECT_EQ(model.text(Ctl::txtSerial), "SN12345678");
    model.setText(Ctl::txtSerial, "ABCDEFGHI");
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.serialNumber, "ABCDEFGHI");
    model.setText(Ctl::txtSerial, "");
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.serialNumber, "00000000");
}

TEST_F(ConfigPanelTest, EnableListOtherTextsClearAlwaysEnabled) {
    record.alwaysEnabled = 2;
    record.enableActiveHigh = 64;
    panel.fillPanel();
    // Choosing any enable text other than "Always Enabled" clears both alwaysEnabled and
    // enableActiveHigh.
    panel.listChoose(Pc::lstEnable, "Active Low Enabled");
    ASSERT_FALSE(panel.readPanel());
    EXPECT_EQ(record.alwaysEnabled, 0);
    EXPECT_EQ(record.enableActiveHigh, 0);
}

TEST_F(ConfigPanelTest, ShownMeansVisibleWithItsFramesWhicheverTab) {
    record.interfaceType = 4;
    state.advancedMode = 1;
    panel.fillPanel();
    // `shown` means the control and its frames are visible whichever tab is selected: MDB boxes
    // count as shown even though their page is hidden.
    EXPECT_FALSE(panel.visible(Pc::picOptions_1));  // tab 1 selected, page 2 parked
    EXPECT_TRUE(panel.shown(Pc::Text1));
    EXPECT_TRUE(panel.shown(at(Pc::TextMDB_0, 1)));
    EXPECT_FALSE(panel.shown(at(Pc::TextPulse_0, 1)));
    // Switching to Pulse swaps what is shown: the MDB country box is hidden and the pulse boxes
    // appear.
    panel.listChoose(Pc::lstInterface, "Pulse");
    EXPECT_FALSE(panel.shown(Pc::Text1));
    EXPECT_TRUE(panel.shown(at(Pc::TextPulse_0, 1)));
}

}  // namespace
}  // namespace tarnel
