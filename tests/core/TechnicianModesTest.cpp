/*
 * Tests TechnicianModes. codeOk matches typed text against the codes (built-in ones, or those of a
 * Codes.ini in the settings directory), and applyCode applies an already chosen code. Both set
 * advancedMode and factoryMode in the shared ToolState and show or hide controls on the MainModel
 * and the ConfigPanel. The panel's interface rule runs when an interface is chosen, and a code
 * afterwards changes only its own controls and otherwise keeps what that rule left. An
 * unrecognised code returns to normal mode and records one message box on the FakeView. Visibility
 * over many controls is compared as a string of S and H letters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "Fakes.h"
#include "TechnicianCodeFixture.h"
#include "TempDir.h"
#include "ToolState.h"
#include "panel/ConfigPanel.h"
#include "panel/TechnicianModes.h"
#include "ui/MainModel.h"

namespace tarnel {
namespace {

using testing::FakeView;
using testing::fixtureTechnicianCode;
using testing::TempDir;

// What a step of the code window leaves: a mode reached from normal mode by its code.
enum class Start { Normal, Advanced, Channel, Factory };

// Gives the code that reaches each starting mode; normal mode has none, and then the caller
// applies nothing.
std::optional<TechCode> codeOf(Start s) {
    switch (s) {
        case Start::Advanced:
            return TechCode::Advanced;
        case Start::Channel:
            return TechCode::Channel;
        case Start::Factory:
            return TechCode::Factory;
        case Start::Normal:
            break;
    }
    return std::nullopt;
}

// The controls the codes show and hide, one letter each (S shown, H hidden), in the order of
// the table below.
std::string visibleLetters(const MainModel& m, const ConfigPanel& p) {
    // Each paired entry, a pull-back or acceptance list with its label, counts as shown only when
    // both controls are visible. For example "SH…" means Label6_8 is shown and txtSerial hidden.
    std::string letters;
    for (bool shown :
         {m.visible(Ctl::Label6_8), m.visible(Ctl::txtSerial), p.visible(Pc::frmAdvance1),
          p.visible(Pc::lstPullbackdetection) && p.visible(Pc::lblPullback),
          m.visible(Ctl::cmdCalibrate), p.visible(Pc::frmAdvance2), p.visible(Pc::frmAdvance3),
          p.visible(Pc::lstAcceptance) && p.visible(Pc::lblAcceptance), p.visible(Pc::chkUV),
          p.visible(Pc::chkMag), p.visible(Pc::Shape11), p.visible(Pc::Shape12),
          p.visible(Pc::frameAlarmSignal), p.visible(Pc::frmMDB), m.visible(Ctl::mnuSettings),
          m.visible(Ctl::cmdOribelHex), m.visible(Ctl::cmdSaldonHex)})
        letters += shown ? 'S' : 'H';
    return letters;
}

class TechnicianModesTest : public ::testing::Test {
protected:
    // Attaching the view lets message boxes be recorded. Apply starts disabled so the channel test
    // can see the code enable it.
    void SetUp() override {
        model.setView(&view);
        model.setEnabled(Ctl::cmdApply, false);
    }

    // The panel must be open for listChoose to take effect; the asserts stop a test whose
    // interface choice did not stick.
    void openPanelOn(const std::string& interfaceText) {
        panel.cmdConfigClick();
        ASSERT_TRUE(panel.isOpen());
        panel.listChoose(Pc::lstInterface, interfaceText);
        ASSERT_EQ(panel.text(Pc::lstInterface), interfaceText);
    }

    TempDir settings;
    ToolState state;
    MainModel model;
    FakeView view;
    // Declared after state, model and view because members are built in declaration order and the
    // panel takes state and model.
    ConfigPanel panel{state, model, "/prog"};
    // Built last because it takes state, model and panel; settings.path() is where codeOk looks
    // for Codes.ini.
    TechnicianModes modes{state, model, panel, settings.path()};
};

TEST_F(TechnicianModesTest, NormalModeAtStart) {
    // Normal mode is advancedMode 0 with factory mode off.
    EXPECT_EQ(state.advancedMode, 0);
    EXPECT_FALSE(state.factoryMode);
    for (Ctl c : {Ctl::cmdCalibrate, Ctl::txtSerial, Ctl::mnuSettings, Ctl::cmdOribelHex,
                  Ctl::cmdSaldonHex})
        EXPECT_FALSE(model.visible(c)) << controlName(c);
    EXPECT_TRUE(model.visible(Ctl::Label6_8));
    EXPECT_TRUE(panel.visible(Pc::Shape11));
    EXPECT_TRUE(panel.visible(Pc::Shape12));
    // The code button is available in normal mode, so a code can be entered from the start.
    EXPECT_TRUE(panel.enabled(Pc::cmdCode));
}

// Every code, and one that is none, from every mode: the controls each leaves visible, the
// tabs, and the mode. The panel is open on "Single Price", for which the channel code's own
// rule changes nothing; "Pulse", selected on opening, hid the pull-back list, so a code that
// leaves that list alone keeps what the mode before it did.
TEST_F(TechnicianModesTest, EachCodeFromEachModeShowsItsControls) {
    // visible follows the order of visibleLetters, tabs counts the tbsOptions items, and mode is
    // the expected advancedMode (1 for Advanced or Factory, 2 for Channel). Example:
    // "SHSSHSSHHHSSHHHHH" for the channel code shows Label6_8, frmAdvance1, the pull-back pair,
    // frmAdvance2, frmAdvance3, Shape11 and Shape12, and hides the rest. From advanced or channel
    // mode a failed code leaves the pull-back pair shown, since those modes had shown it.
    struct Row {
        Start from;
        std::optional<TechCode> code;
        const char* visible;
        int tabs;
        int mode;
        bool factory;
    };
    // clang-format off
    //   Label6_8, txtSerial, frmAdvance1, pull-back, cmdCalibrate, frmAdvance2, frmAdvance3,
    //   acceptance, chkUV, chkMag, Shape11, Shape12, frameAlarmSignal, frmMDB,
    //   mnuSettings, cmdOribelHex, cmdSaldonHex
    const std::vector<Row> rows{
        {Start::Normal,   std::nullopt,       "SHHHHHHHHHSSHHHHH", 1, 0, false},
        {Start::Normal,   TechCode::Advanced, "SHSSSSSSSSHHHHHHH", 2, 1, false},
        {Start::Normal,   TechCode::Channel,  "SHSSHSSHHHSSHHHHH", 2, 2, false},
        {Start::Normal,   TechCode::Factory,  "HSSHSSSSSSHHHHSSS", 2, 1, true},
        {Start::Advanced, std::nullopt,       "SHHSHHHHHHSSHHHHH", 1, 0, false},
        {Start::Advanced, TechCode::Advanced, "SHSSSSSSSSHHHHHHH", 2, 1, false},
        {Start::Advanced, TechCode::Channel,  "SHSSHSSHHHSSHHHHH", 2, 2, false},
        {Start::Advanced, TechCode::Factory,  "HSSSSSSSSSHHHHSSS", 2, 1, true},
        {Start::Channel,  std::nullopt,       "SHHSHHHHHHSSHHHHH", 1, 0, false},
        {Start::Channel,  TechCode::Advanced, "SHSSSSSSSSHHHHHHH", 2, 1, false},
        {Start::Channel,  TechCode::Channel,  "SHSSHSSHHHSSHHHHH", 2, 2, false},
        {Start::Channel,  TechCode::Factory,  "HSSSSSSSSSHHHHSSS", 2, 1, true},
        {Start::Factory,  std::nullopt,       "SHHHHHHHHHSSHHHHH", 1, 0, false},
        {Start::Factory,  TechCode::Advanced, "SHSSSSSSSSHHHHHHH", 2, 1, false},
        {Start::Factory,  TechCode::Channel,  "SHSSHSSHHHSSHHHHH", 2, 2, false},
        {Start::Factory,  TechCode::Factory,  "HSSHSSSSSSHHHHSSS", 2, 1, true},
    };
    // clang-format on
    const char* names[] = {"normal", "advanced", "channel", "factory"};
    // Each row builds its own state, model, view, panel and modes, so no row inherits another's
    // visibility, tabs or mode.
    for (const Row& row : rows) {
        ToolState s;
        MainModel m;
        FakeView v;
        m.setView(&v);
        ConfigPanel p{s, m, "/prog"};
        TechnicianModes t{s, m, p, settings.path()};
        p.cmdConfigClick();
        p.listChoose(Pc::lstInterface, "Single Price");
        // The starting mode is reached first, and the boxes are cleared afterwards so that only
        // the step under test is counted.
        if (row.from != Start::Normal) t.applyCode(codeOf(row.from));
        v.boxes.clear();
        t.applyCode(row.code);

        // The code's name is taken one place past its enumerator value, after "normal".
        const std::string what = std::string("from ") + names[int(row.from)] + " mode, " +
                                 (row.code ? names[int(*row.code) + 1] : "no such") + " code";
        const std::string letters = visibleLetters(m, p);
        EXPECT_EQ(letters, row.visible) << what;
        EXPECT_EQ(int(p.items(Pc::tbsOptions).size()), row.tabs) << what;
        EXPECT_EQ(s.advancedMode, row.mode) << what;
        EXPECT_EQ(s.factoryMode, row.factory) << what;
        // A recognised code shows no box and an unrecognised one exactly one.
        EXPECT_EQ(v.boxes.size(), row.code ? 0u : 1u) << what;
    }
}

TEST_F(TechnicianModesTest, TheDefaultAdvancedCodeOpensAdvancedModeInAnyCase) {
    openPanelOn("Pulse");
    std::string typed = fixtureTechnicianCode("advanced");
    ASSERT_FALSE(typed.empty());
    // Upper-cases the first character on the assumption that it is a lower-case letter; match
    // lowers it back.
    typed[0] = static_cast<char>(typed[0] - 'a' + 'A');
    // codeOk both matches the code and applies it: mode 1, two tabs, no box, and the busy
    // indicator is off afterwards.
    EXPECT_EQ(modes.codeOk(typed), TechCode::Advanced);
    EXPECT_EQ(state.advancedMode, 1);
    EXPECT_EQ(panel.items(Pc::tbsOptions),
              (std::vector<std::string>{"Configuration", "Advanced Options"}));
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_FALSE(view.busy);
}

TEST_F(TechnicianModesTest, ALeadingBlankMakesTheCodeUnrecognised) {
    openPanelOn("Pulse");
    modes.applyCode(TechCode::Advanced);
    // The leading blank defeats the match, so mode falls from the applied 1 back to 0 and the "No
    // such code" box appears with an OK button.
    EXPECT_EQ(modes.codeOk(" " + fixtureTechnicianCode("advanced")), std::nullopt);
    EXPECT_EQ(state.advancedMode, 0);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "No such code, return to normal mode");
    EXPECT_EQ(view.boxes[0].buttons, MsgButtons::Ok);
}

TEST_F(TechnicianModesTest, CodesIniBesideFlashIniReplacesTheCodes) {
    const std::vector<std::uint8_t> salt{9, 9, 9, 9, 9, 9, 9, 9};
    // Three rounds keep the hashes quick. The empty Channel entry turns that code off, and both
    // other hashes replace the built-ins.
    settings.write("Codes.ini", "Advanced=" + formatCodeHash(hashTechnicianCode("a", salt, 3)) +
                                    "\r\nChannel=\r\nFactory=" +
                                    formatCodeHash(hashTechnicianCode("line 7", salt, 3)) + "\r\n");
    EXPECT_EQ(modes.codeOk("LINE 7"), TechCode::Factory);
    EXPECT_TRUE(state.factoryMode);
    // Two spaces are not one, so nothing matches, and the failed code also leaves factory mode.
    EXPECT_EQ(modes.codeOk("line  7"), std::nullopt);
    EXPECT_FALSE(state.factoryMode);
}

TEST_F(TechnicianModesTest, TheAdvancedCodeTwiceLeavesExactlyTwoTabs) {
    openPanelOn("Pulse");
    modes.applyCode(TechCode::Advanced);
    // A second Advanced code must not add a second "Advanced Options" tab.
    modes.applyCode(TechCode::Advanced);
    EXPECT_EQ(panel.items(Pc::tbsOptions),
              (std::vector<std::string>{"Configuration", "Advanced Options"}));
}

TEST_F(TechnicianModesTest, AnUnrecognisedCodeWithOneTabShowsTheConfigurationPage) {
    openPanelOn("Pulse");
    modes.applyCode(std::nullopt);
    // With only the Configuration tab left, page 0 is shown and enabled and page 1 is hidden and
    // disabled.
    EXPECT_EQ(panel.items(Pc::tbsOptions), std::vector<std::string>{"Configuration"});
    EXPECT_TRUE(panel.visible(Pc::picOptions_0));
    EXPECT_TRUE(panel.enabled(Pc::picOptions_0));
    EXPECT_FALSE(panel.visible(Pc::picOptions_1));
    EXPECT_FALSE(panel.enabled(Pc::picOptions_1));
}

TEST_F(TechnicianModesTest, AnUnrecognisedCodeOnTheAdvancedPageGoesBackToTheConfigurationPage) {
    openPanelOn("Pulse");
    modes.applyCode(TechCode::Advanced);
    // Moves to the advanced page first, so the failed code has to move back to tab 0 and hide page
    // 1.
    panel.tabClick(1);
    ASSERT_TRUE(panel.visible(Pc::picOptions_1));
    modes.applyCode(std::nullopt);
    EXPECT_EQ(panel.value(Pc::tbsOptions), 0);
    EXPECT_TRUE(panel.visible(Pc::picOptions_0));
    EXPECT_FALSE(panel.visible(Pc::picOptions_1));
    EXPECT_FALSE(panel.enabled(Pc::picOptions_1));
}

// The code window can stay open after the panel has been closed: no page appears without its
// tab strip.
TEST_F(TechnicianModesTest, AnUnrecognisedCodeWithThePanelClosedShowsNoPage) {
    openPanelOn("Pulse");
    modes.applyCode(TechCode::Advanced);
    panel.closePanel();
    // Applied while the panel is closed, the failed code resets the tabs but shows neither page
    // until the panel is opened again.
    modes.applyCode(std::nullopt);
    EXPECT_FALSE(panel.visible(Pc::picOptions_0));
    EXPECT_FALSE(panel.visible(Pc::picOptions_1));
    EXPECT_EQ(panel.items(Pc::tbsOptions), std::vector<std::string>{"Configuration"});
    panel.cmdConfigClick();
    EXPECT_TRUE(panel.visible(Pc::picOptions_0));
    EXPECT_FALSE(panel.visible(Pc::picOptions_1));
}

TEST_F(TechnicianModesTest, TheFactoryCodePutsTheFirstTenCharactersOfTheSerialNumberInTheBox) {
    // Twelve characters, of which the box takes the first ten, "AB34567890".
    state.deviceIdentity.serialNumber = "AB34567890XY";
    modes.applyCode(TechCode::Factory);
    EXPECT_EQ(model.text(Ctl::txtSerial), "AB34567890");
    EXPECT_TRUE(model.visible(Ctl::txtSerial));
    EXPECT_FALSE(model.visible(Ctl::Label6_8));

    // An empty serial number leaves the box empty instead of keeping the previous ten characters.
    state.deviceIdentity.serialNumber.clear();
    modes.applyCode(TechCode::Factory);
    EXPECT_EQ(model.text(Ctl::txtSerial), "");
}

// On "Single Price" the channel code changes only its own list of controls; it raises the
// interface type's modified flag and enables Apply from its second acceptance on.
TEST_F(TechnicianModesTest, TheChannelCodeOnSinglePriceChangesOnlyItsOwnControls) {
    openPanelOn("Single Price");
    std::vector<bool> before;
    // Records the visibility of every panel control, indexed by its Pc value from 0 up to
    // kPanelControlCount - 1.
    for (std::size_t i = 0; i < kPanelControlCount; ++i)
        before.push_back(panel.visible(static_cast<Pc>(i)));
    // Cleared so the check below shows that the channel code is what raises the flag.
    state.configRecord.fieldModified[modified::kInterfaceType] = false;

    modes.applyCode(TechCode::Channel);
    // The controls the channel code may change; every other control must match its earlier
    // snapshot.
    const std::vector<Pc> own{Pc::frmAdvance1,   Pc::lblPullback, Pc::lstPullbackdetection,
                              Pc::frmAdvance2,   Pc::frmAdvance3, Pc::lstAcceptance,
                              Pc::lblAcceptance, Pc::chkUV,       Pc::chkMag,
                              Pc::Shape11,       Pc::Shape12,     Pc::tbsOptions};
    for (std::size_t i = 0; i < kPanelControlCount; ++i) {
        const Pc c = static_cast<Pc>(i);
        if (std::find(own.begin(), own.end(), c) != own.end()) continue;
        EXPECT_EQ(panel.visible(c), before[i]) << panelControlInfo(c).name;
    }
    EXPECT_TRUE(state.configRecord.fieldModified[modified::kInterfaceType]);
    // After the first channel acceptance Apply stays disabled.
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    EXPECT_EQ(modes.channelAcceptances(), 1);

    modes.applyCode(TechCode::Advanced);  // other codes do not count
    modes.applyCode(TechCode::Channel);
    EXPECT_EQ(modes.channelAcceptances(), 2);
    // The second Channel application, the Advanced one in between not counting, enables Apply.
    EXPECT_TRUE(model.enabled(Ctl::cmdApply));
}

// The channel code's own rule for the interface selected at that moment.
TEST_F(TechnicianModesTest, TheChannelCodeAppliesItsRuleToTheSelectedInterface) {
    // shown and hidden list what the rule must set whatever the start, and kept lists controls
    // that must stay as they started.
    struct Case {
        const char* interfaceText;
        std::vector<Pc> shown;
        std::vector<Pc> hidden;
        std::vector<Pc> kept;
    };
    const std::vector<Case> cases{
        {"Pulse",
         {Pc::lstEnable, Pc::lstPulse, Pc::frmAdvance1, Pc::frmAdvance2, Pc::lstAlarmSignal,
          Pc::frameAlarmSignal},
         {Pc::lstVent, Pc::frmAdvance3, Pc::frmMDB, Pc::frameMDBAdvance},
         {Pc::frameVendSignal, Pc::lstPulseRate, Pc::lblFastPulse}},
        {"Parallel",
         {Pc::lstVent, Pc::lblVent, Pc::frmAdvance1, Pc::frmAdvance3, Pc::frameAlarmSignal},
         {Pc::lstEnable, Pc::lstPulse, Pc::frmAdvance2, Pc::frmMDB, Pc::frameMDBAdvance},
         {Pc::frameVendSignal, Pc::lstPulseRate, Pc::lstAlarmSignal}},
        {"Parallel, Binary",
         {Pc::lstAlarmSignal, Pc::lblAlarmSignal, Pc::frameAlarmSignal},
         {Pc::lstEnable, Pc::lstPulse, Pc::lstVent, Pc::frameVendSignal, Pc::lstPulseRate,
          Pc::lblSlowPulse, Pc::frmAdvance2, Pc::frmMDB, Pc::frameMDBAdvance},
         {}},
        {"Serial 600 baud",
         {Pc::frmAdvance1, Pc::frmAdvance3},
         {Pc::lstEnable, Pc::lstVent, Pc::frmAdvance2, Pc::frmMDB, Pc::lstAlarmSignal,
          Pc::frameAlarmSignal},
         {Pc::frameVendSignal, Pc::lstPulseRate}},
        {"RS232 / USB",
         {Pc::frmAdvance1, Pc::frmAdvance3},
         {Pc::lstPulse, Pc::lstVent, Pc::frmAdvance2, Pc::frmMDB, Pc::lstAlarmSignal},
         {Pc::frameVendSignal, Pc::frameAlarmSignal}},
        {"MDB (NAMA)",
         {Pc::frmAdvance1, Pc::frmMDB, Pc::frameMDBAdvance},
         {Pc::lstEnable, Pc::lstVent, Pc::frmAdvance2, Pc::frmAdvance3, Pc::frameAlarmSignal},
         {Pc::frameVendSignal, Pc::lstAlarmSignal, Pc::lblAlarmSignal}},
    };
    for (const Case& c : cases) {
        // Each control starts hidden and then shown, so a listed result cannot come from the
        // starting state alone.
        for (bool startShown : {false, true}) {
            ToolState s;
            MainModel m;
            ConfigPanel p{s, m, "/prog"};
            TechnicianModes t{s, m, p, settings.path()};
            p.cmdConfigClick();
            p.listChoose(Pc::lstInterface, c.interfaceText);
            // Set after the interface choice, so the interface rule's own visibility is
            // overwritten and only the channel code's rule can account for the results.
            for (std::size_t i = 0; i < kPanelControlCount; ++i)
                p.setVisible(static_cast<Pc>(i), startShown);
            t.applyCode(TechCode::Channel);
            const std::string what = std::string(c.interfaceText) + (startShown ? ", shown" : "");
            for (Pc x : c.shown)
                EXPECT_TRUE(p.visible(x)) << what << " " << panelControlInfo(x).name;
            for (Pc x : c.hidden)
                EXPECT_FALSE(p.visible(x)) << what << " " << panelControlInfo(x).name;
            for (Pc x : c.kept)
                EXPECT_EQ(p.visible(x), startShown) << what << " " << panelControlInfo(x).name;
            // Neither rule touches the battery frame here.
            EXPECT_EQ(p.visible(Pc::frmBattery), startShown) << what;
        }
    }
}

// After the channel code the technician table of the interface rule applies.
TEST_F(TechnicianModesTest, InterfaceChangesInChannelModeFollowTheTechnicianTable) {
    openPanelOn("Pulse");
    modes.applyCode(TechCode::Channel);
    // Once in channel mode, choosing "Single Price" applies the technician table and shows both
    // advanced frames and the pull-back list.
    panel.listChoose(Pc::lstInterface, "Single Price");
    EXPECT_TRUE(panel.visible(Pc::frmAdvance1));
    EXPECT_TRUE(panel.visible(Pc::frmAdvance3));
    EXPECT_TRUE(panel.visible(Pc::lstPullbackdetection));
}

// A code that leaves a control alone keeps what the interface rule made of it.
TEST_F(TechnicianModesTest, CodesKeepTheMdbFrameTheInterfaceRuleShowed) {
    openPanelOn("Pulse");
    modes.applyCode(TechCode::Advanced);
    panel.listChoose(Pc::lstInterface, "MDB (NAMA)");
    // The interface rule, not the code, showed the MDB frame here.
    ASSERT_TRUE(panel.visible(Pc::frmMDB));
    modes.applyCode(TechCode::Factory);
    EXPECT_TRUE(panel.visible(Pc::frmMDB));
    modes.applyCode(TechCode::Advanced);
    EXPECT_TRUE(panel.visible(Pc::frmMDB));
    modes.applyCode(std::nullopt);
    // The unrecognised code returns to normal mode, and the MDB frame is hidden as well.
    EXPECT_FALSE(panel.visible(Pc::frmMDB));
}

// Closing and reopening the panel keeps the mode and its tab.
TEST_F(TechnicianModesTest, ReopeningThePanelKeepsTheMode) {
    openPanelOn("Parallel");
    modes.applyCode(TechCode::Advanced);
    panel.closePanel();
    panel.cmdConfigClick();
    // Closing and reopening the panel keeps advanced mode, both tabs and the calibrate button.
    EXPECT_EQ(state.advancedMode, 1);
    EXPECT_EQ(panel.items(Pc::tbsOptions).size(), 2u);
    EXPECT_TRUE(model.visible(Ctl::cmdCalibrate));
}

}  // namespace
}  // namespace tarnel
