/*
 * Tests the default-values command of ConfigPanel. Each test starts from a device record that is
 * far from the defaults, builds the panel from it, calls defaultValues, and then checks the record
 * fields, the control texts, the modified flags and the frame that BuildConfigFrame makes from the
 * record. The fixture's `record` is a reference to `state.configRecord`, so assigning it changes
 * what the panel shows and reads back. The device family decides how many channels get channel
 * defaults.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ToolState.h"
#include "config/ConfigCodec.h"
#include "config/ConfigRecord.h"
#include "panel/ConfigPanel.h"
#include "ui/MainModel.h"

namespace tarnel {
namespace {

// A device configuration far from the defaults in every field the command touches.
ConfigRecord deviceRecord() {
    ConfigRecord r;
    r.interfaceType = 4;
    r.pulseRateFast = 0;
    r.pullbackSecurity = 3;
    r.twoWayAcceptance = 4;
    r.pulseSetting = 10;
    r.alwaysEnabled = 0;
    r.alarmActiveHigh = 32;
    r.magSensor = 8;
    r.uvSensor = 16;
    r.bezelMode = 12;
    r.ventActiveHigh = true;
    r.channelSecurity = {0x0F, 0xFF, 0xFF};
    // No channel is enabled here, so a ticked Check1 box can only come from the defaults.
    r.channelEnable = {};
    r.mdbCountryCode = "0840";
    r.mdbScale = 300;
    r.mdbDecimal = 3;
    // The fill values 77, 66 and 55 mark untouched entries: any channel past the defaulted range
    // must still show them.
    r.channelPulses.fill(77);
    r.channelValue.fill(66);
    r.mdbBase.fill(55);
    r.optionsA = 0xDC;  // 2-way, magnetic, UV, battery 64, bit 7
    r.optionsB = 0xFF;
    return r;
}

class ConfigDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record must be assigned before fillPanel so that the panel shows the far values and
        // not the ones a default record holds.
        record = deviceRecord();
        panel.fillPanel();
        // Apply starts disabled, so an enabled Apply later in a test can only come from
        // defaultValues.
        model.setEnabled(Ctl::cmdApply, false);
    }

    ToolState state;
    // Members are initialised in declaration order, so `state` must stay above `record` and
    // `panel`, which both bind to it.
    ConfigRecord& record = state.configRecord;
    MainModel model;
    // "/prog" is the directory that the signal pictures are loaded from, as the picture test in
    // ConfigPanelTest shows.
    ConfigPanel panel{state, model, "/prog"};
};

TEST_F(ConfigDefaultTest, WritesTheRecordDefaultsAndThePanelDefaults) {
    state.deviceFamily = Family::Saldon;
    panel.defaultValues();

    EXPECT_EQ(record.interfaceType, 0);
    EXPECT_EQ(record.pulseRateFast, 1);
    EXPECT_EQ(record.pullbackSecurity, 2);
    EXPECT_EQ(record.twoWayAcceptance, 0);
    EXPECT_EQ(record.pulseSetting, 1);
    EXPECT_EQ(record.alwaysEnabled, 2);
    EXPECT_EQ(record.alarmActiveHigh, 0);
    EXPECT_EQ(record.bezelMode, 12);  // untouched fields keep their values
    EXPECT_TRUE(record.ventActiveHigh);

    EXPECT_EQ(panel.text(Pc::lstInterface), "Pulse");
    EXPECT_EQ(panel.text(Pc::lstPulseRate), "Fast Pulse Rate");
    EXPECT_EQ(panel.text(Pc::lstPullbackdetection), "MED Security");
    EXPECT_EQ(panel.text(Pc::lstAcceptance), "4-way acceptance");
    EXPECT_EQ(panel.text(Pc::lstPulse), "One pulse");
    EXPECT_EQ(panel.text(Pc::lstEnable), "Always Enabled");
    EXPECT_EQ(panel.text(Pc::lstAlarmSignal), "Active Low");
    const std::vector<std::string> firstSix{"1", "5", "10", "20", "50", "100"};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, i)), "L") << i;
        EXPECT_TRUE(panel.checked(at(Pc::Check1_0, i))) << i;
        // Only the first six pulse boxes get defaults: i = 5 shows "100", while i = 6 keeps the
        // record's "77".
        EXPECT_EQ(panel.text(at(Pc::TextPulse_0, i)), i < 6 ? firstSix[size_t(i)] : "77") << i;
        // Vend defaults count up from 1 over 11 channels: i = 10 shows "11", while i = 11 keeps
        // "66".
        EXPECT_EQ(panel.text(at(Pc::txtVend_0, i)), i < 11 ? std::to_string(i + 1) : "66") << i;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(panel.text(at(Pc::TextMDB_0, i)), i < 6 ? firstSix[size_t(i)] : "55") << i;
    EXPECT_EQ(panel.text(Pc::Text1), "0001");
    EXPECT_EQ(panel.text(Pc::Text2), "100");
    EXPECT_EQ(panel.text(Pc::Text3), "2");
    EXPECT_FALSE(panel.checked(Pc::chkMag));
    EXPECT_FALSE(panel.checked(Pc::chkUV));
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Close Config");
    EXPECT_FALSE(model.busyCursor());
}

TEST_F(ConfigDefaultTest, AnOribelDeviceGetsChannelDefaultsOnElevenChannelsOnly) {
    struct Row {
        std::optional<Family> family;
        int channels;
    };
    // Only Oribel limits the channel defaults to 11. Saldon, Unknown and an absent family all get
    // 20.
    for (const Row& row : {Row{Family::Oribel, 11}, Row{Family::Saldon, 20},
                           Row{Family::Unknown, 20}, Row{std::nullopt, 20}}) {
        // Each row restarts from the far record, so a channel left at "H" can only come from the
        // row's own channel count.
        record = deviceRecord();
        state.deviceFamily = row.family;
        panel.defaultValues();
        for (int i = 0; i < 20; ++i) {
            const bool defaulted = i < row.channels;
            EXPECT_EQ(panel.text(at(Pc::cmdButton1_0, i)), defaulted ? "L" : "H") << i;
            EXPECT_EQ(panel.checked(at(Pc::Check1_0, i)), defaulted) << i;
        }
    }
}

TEST_F(ConfigDefaultTest, TheResetGroupsAreMarkedModifiedSoTheFrameCarriesWhatIsShown) {
    panel.defaultValues();
    // Each group that defaultValues resets must be flagged, or the frame would send the device's
    // old values under controls that show the defaults.
    for (std::size_t flag : {modified::kAlarmActiveHigh, modified::kAcceptanceAndVent,
                             modified::kInterfaceType, modified::kPullbackSecurity,
                             modified::kPulseRate, modified::kChannelSecurity, modified::kSensors})
        EXPECT_TRUE(record.fieldModified[flag]) << flag;
    // The bezel is not reset, so its flag stays clear.
    EXPECT_FALSE(record.fieldModified[modified::kBezelMode]);
    EXPECT_TRUE(model.enabled(Ctl::cmdApply));

    // An empty result means every box was accepted and written into the record.
    ASSERT_FALSE(panel.readPanel());
    const ConfigFrameBody body = BuildConfigFrame(record);
    EXPECT_EQ(body[19] & 0x04, 0);     // "4-way acceptance", as shown
    EXPECT_EQ(body[19] & 0x18, 0);     // both sensors off, as shown
    EXPECT_EQ(body[19] & 0x80, 0x80);  // the bit no control edits stays
    EXPECT_EQ(body[20] & 0x0C, 0x0C);  // the bezel, not reset, goes back as reported
}

// Every control's state, to compare two panels.
std::vector<std::string> snapshot(const ConfigPanel& p) {
    // Builds one string per control from its text, visibility, enabled and checked state, value,
    // colour, list items and picture. Two snapshots compare equal only if all of these match.
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kPanelControlCount; ++i) {
        const PanelControlState& s = p.state(static_cast<Pc>(i));
        std::string items;
        for (const auto& item : s.items) items += item + "|";
        out.push_back(s.text + "/" + std::to_string(s.visible) + std::to_string(s.enabled) +
                      std::to_string(s.checked) + "/" + std::to_string(s.value) + "/" +
                      std::to_string(s.backColor) + "/" + items + "/" + s.picture.string());
    }
    return out;
}

TEST_F(ConfigDefaultTest, PressingItTwiceGivesTheSamePanel) {
    state.deviceFamily = Family::Oribel;
    panel.defaultValues();
    const auto once = snapshot(panel);
    const ConfigRecord afterOnce = record;
    panel.defaultValues();
    EXPECT_EQ(snapshot(panel), once);
    // After two presses the bezel list still holds exactly its four items, so defaultValues adds
    // no list items a second time.
    EXPECT_EQ(panel.items(Pc::lstBezel),
              (std::vector<std::string>{"Flash Once", "Flash Twice", "Stays ON", "Custom"}));
    // A second press also leaves the modified flags as the first press left them.
    EXPECT_EQ(record.fieldModified, afterOnce.fieldModified);
}

}  // namespace
}  // namespace tarnel
