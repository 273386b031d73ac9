/*
 * Drives a ConfigPanel through its interface list and checks which controls each choice shows,
 * hides or leaves alone. The expected results come from two tables restated here: one for mode 0
 * and one shared by modes 1 and 2. Every row is reset to a chosen start before each choice, so a
 * kept cell is checked both from shown and from hidden. Further fixtures check side effects: the
 * bezel controls stay untouched, MDB clears the battery option and the timer, and an interface
 * code with no list text leaves the panel as it was.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ToolState.h"
#include "config/ConfigRecord.h"
#include "panel/ConfigPanel.h"
#include "ui/MainModel.h"

namespace tarnel {
namespace {

// The controls each row of the visibility tables names, restated here.
const std::map<std::string, std::vector<Pc>>& rows() {
    static const std::map<std::string, std::vector<Pc>> kRows{
        {"enable", {Pc::lblEnable, Pc::lstEnable}},
        {"pulse", {Pc::lblPulse, Pc::lstPulse}},
        {"vent", {Pc::lblVent, Pc::lstVent, Pc::frameVendSignal}},
        {"rate", {Pc::lblPulseRate, Pc::lstPulseRate, Pc::lblFastPulse, Pc::lblSlowPulse}},
        {"adv1", {Pc::frmAdvance1}},
        {"adv2", {Pc::frmAdvance2}},
        {"adv3", {Pc::frmAdvance3}},
        {"mdb", {Pc::frmMDB}},
        {"mdbadv", {Pc::frameMDBAdvance}},
        {"alarm", {Pc::lblAlarmSignal, Pc::lstAlarmSignal}},
        {"alarmframe", {Pc::frameAlarmSignal}},
        {"pullback", {Pc::lblPullback, Pc::lstPullbackdetection}},
        {"battery", {Pc::frmBattery}},
    };
    return kRows;
}

// Per interface and row: '+' shown, '-' hidden, '=' kept. Column order of each string:
// Pulse, Parallel, Parallel Binary, Serial 600, Single Price, RS232/USB, MDB, ICT002.
const std::map<std::string, std::string> kNormalTable{
    {"enable", "+-------"},  {"pulse", "+-------"},      {"vent", "-+------"},
    {"rate", "+-------"},    {"adv1", "+-------"},       {"adv2", "--------"},
    {"adv3", "========"},    {"mdb", "--------"},        {"mdbadv", "------+-"},
    {"alarm", "-====--="},   {"alarmframe", "=====--="}, {"pullback", "-======="},
    {"battery", "------+-"},
};
const std::map<std::string, std::string> kTechnicianTable{
    {"enable", "+-------"},  {"pulse", "+-------"},      {"vent", "-+------"},
    {"rate", "+-------"},    {"adv1", "++++++++"},       {"adv2", "+-------"},
    {"adv3", "-+++++-+"},    {"mdb", "------+-"},        {"mdbadv", "------+-"},
    {"alarm", "+++-----"},   {"alarmframe", "+++-----"}, {"pullback", "++++++++"},
    {"battery", "------+-"},
};
const std::vector<std::string> kInterfaces{"Pulse",           "Parallel",     "Parallel, Binary",
                                           "Serial 600 baud", "Single Price", "RS232 / USB",
                                           "MDB (NAMA)",      "ICT002"};

struct Case {
    int mode;
    bool startVisible;
};

class InterfaceRuleTest : public ::testing::TestWithParam<Case> {
protected:
    ToolState state;
    // Members are built in declaration order. record refers into state, and panel comes last
    // because it is constructed from state and model.
    ConfigRecord& record = state.configRecord;
    MainModel model;
    ConfigPanel panel{state, model, "/prog"};
};

TEST_P(InterfaceRuleTest, EachInterfaceShowsHidesAndKeepsItsRows) {
    const Case c = GetParam();
    state.advancedMode = static_cast<std::int16_t>(c.mode);
    // Mode 0 reads the normal table; modes 1 and 2 both read the technician table.
    const auto& table = c.mode == 0 ? kNormalTable : kTechnicianTable;
    panel.cmdConfigClick();
    for (std::size_t column = 0; column < kInterfaces.size(); ++column) {
        for (const auto& [row, controls] : rows())
            for (Pc ctl : controls) panel.setVisible(ctl, c.startVisible);
        panel.listChoose(Pc::lstInterface, kInterfaces[column]);
        for (const auto& [row, controls] : rows()) {
            const char cell = table.at(row)[column];
            const bool expected = cell == '+' ? true : cell == '-' ? false : c.startVisible;
            for (Pc ctl : controls)
                EXPECT_EQ(panel.visible(ctl), expected)
                    << "mode " << c.mode << ", " << kInterfaces[column] << ", row " << row << ", "
                    << panelControlInfo(ctl).name;
        }
    }
}

// Covers modes 0, 1 and 2, each starting from all shown and from all hidden. Mode 2 must follow
// the same technician table as mode 1.
INSTANTIATE_TEST_SUITE_P(BothTablesFromBothStarts, InterfaceRuleTest,
                         ::testing::Values(Case{0, true}, Case{0, false}, Case{1, true},
                                           Case{1, false}, Case{2, true}, Case{2, false}));

class InterfaceRuleEffects : public ::testing::Test {
protected:
    // Apply starts disabled so a test can tell whether choosing an interface enabled it.
    void SetUp() override { model.setEnabled(Ctl::cmdApply, false); }

    ToolState state;
    ConfigRecord& record = state.configRecord;
    MainModel model;
    ConfigPanel panel{state, model, "/prog"};
};

TEST_F(InterfaceRuleEffects, BezelListIsNeverTouchedByTheRule) {
    panel.cmdConfigClick();
    for (const auto& name : kInterfaces) {
        // The bezel list and its label start in opposite states, so a rule that set both to one
        // value would be caught.
        panel.setVisible(Pc::lstBezel, true);
        panel.setVisible(Pc::lblBezel, false);
        panel.listChoose(Pc::lstInterface, name);
        EXPECT_TRUE(panel.visible(Pc::lstBezel));
        EXPECT_FALSE(panel.visible(Pc::lblBezel));
    }
}

TEST_F(InterfaceRuleEffects, MdbUnticksBatteryAndEmptiesTimerInBothModes) {
    for (int mode : {0, 1, 2}) {
        state.advancedMode = static_cast<std::int16_t>(mode);
        panel.cmdConfigClick();
        panel.checkClick(Pc::chkBattery, true);
        panel.textEdited(Pc::txtPower, "25");
        // The flags are cleared after the battery and timer edits, so only marks made by choosing
        // MDB are checked.
        record.fieldModified = {};
        panel.listChoose(Pc::lstInterface, "MDB (NAMA)");
        EXPECT_FALSE(panel.checked(Pc::chkBattery));
        EXPECT_EQ(panel.text(Pc::txtPower), "");
        EXPECT_FALSE(panel.enabled(Pc::txtPower));
        EXPECT_FALSE(panel.enabled(Pc::OptionBat1));
        // Only a technician mode marks the interface type as modified.
        EXPECT_EQ(record.fieldModified[6], mode != 0) << mode;
        EXPECT_FALSE(model.enabled(Ctl::cmdApply));  // the rule neither counts nor enables
        // The panel is closed so the next mode opens it afresh.
        panel.closePanel();
    }
}

TEST_F(InterfaceRuleEffects, CodeWithoutTextLeavesListAndVisibilityAndRestoresPointer) {
    panel.fillPanel();
    panel.setVisible(Pc::frmAdvance3, true);
    std::vector<bool> before;
    for (std::size_t i = 0; i < kPanelControlCount; ++i)
        before.push_back(panel.visible(static_cast<Pc>(i)));
    model.setBusyCursor(true);
    // Code 7 has no text in the list, so showConfig should select nothing and change no
    // visibility.
    record.interfaceType = 7;
    panel.showConfig();
    std::vector<bool> after;
    for (std::size_t i = 0; i < kPanelControlCount; ++i)
        after.push_back(panel.visible(static_cast<Pc>(i)));
    EXPECT_EQ(panel.text(Pc::lstInterface), "Please Select");  // selects no interface
    EXPECT_EQ(before, after);
    // showConfig must clear the busy cursor set earlier, even when it chooses no interface.
    EXPECT_FALSE(model.busyCursor());
}

}  // namespace
}  // namespace tarnel
