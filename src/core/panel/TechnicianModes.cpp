#include "panel/TechnicianModes.h"

#include <utility>

#include "panel/ModeRules.h"
#include "ui/FactoryMode.h"

namespace tarnel {

namespace {
constexpr const char* kProgramTitle = "Tarnel";
constexpr const char* kNoSuchCode = "No such code, return to normal mode";
constexpr std::size_t kSerialBoxLength = 10;
}  // namespace

TechnicianModes::TechnicianModes(ToolState& state, MainModel& model, ConfigPanel& panel,
                                 std::filesystem::path settingsDir)
    : m_state(state), m_model(model), m_panel(panel), m_settingsDir(std::move(settingsDir)) {
    // Normal mode: the technician's and the factory's commands are hidden until a code.
    m_model.setVisible(Ctl::cmdCalibrate, false);
    m_model.setVisible(Ctl::txtSerial, false);
    factoryOnly(false);
    m_panel.setEnabled(Pc::cmdCode, true);
}

std::optional<TechCode> TechnicianModes::codeOk(std::string_view typed) {
    m_model.setBusyCursor(true);
    const std::optional<TechCode> code = TechnicianCodes::read(m_settingsDir).match(typed);
    m_model.setBusyCursor(false);
    applyCode(code);
    return code;
}

void TechnicianModes::applyCode(std::optional<TechCode> code) {
    if (!code) {
        unrecognisedCode();
        return;
    }
    switch (*code) {
        case TechCode::Advanced:
            advancedCode();
            break;
        case TechCode::Channel:
            channelCode();
            break;
        case TechCode::Factory:
            factoryCode();
            break;
    }
}

void TechnicianModes::show(std::initializer_list<Pc> controls, bool visible) {
    for (Pc c : controls) m_panel.setVisible(c, visible);
}

// The Settings menu and the build buttons belong to factory mode alone.
void TechnicianModes::factoryOnly(bool visible) {
    setFactoryMode(m_state, m_model, visible);
}

// The panel ends with exactly the tabs "Configuration" and "Advanced Options".
void TechnicianModes::tabStep() {
    m_panel.setAdvancedTab(true);
}

// The status window shows the device's serial number; the box for typing one is hidden.
void TechnicianModes::serialNumberShown() {
    m_model.setVisible(Ctl::Label6_8, true);
    m_model.setVisible(Ctl::txtSerial, false);
}

void TechnicianModes::advancedCode() {
    tabStep();
    serialNumberShown();
    show({Pc::frmAdvance1, Pc::lstPullbackdetection, Pc::lblPullback}, true);
    m_model.setVisible(Ctl::cmdCalibrate, true);
    show({Pc::frmAdvance2, Pc::frmAdvance3}, true);
    show({Pc::lstAcceptance, Pc::lblAcceptance, Pc::chkUV, Pc::chkMag}, true);
    show({Pc::Shape11, Pc::Shape12}, false);
    factoryOnly(false);
    m_state.advancedMode = 1;
}

void TechnicianModes::channelCode() {
    tabStep();
    serialNumberShown();
    show({Pc::frmAdvance1, Pc::lblPullback, Pc::lstPullbackdetection}, true);
    m_model.setVisible(Ctl::cmdCalibrate, false);
    show({Pc::frmAdvance2, Pc::frmAdvance3}, true);
    show({Pc::lstAcceptance, Pc::lblAcceptance, Pc::chkUV, Pc::chkMag}, false);
    show({Pc::Shape11, Pc::Shape12}, true);
    applyModeRules();
    factoryOnly(false);
    m_state.advancedMode = 2;
}

void TechnicianModes::factoryCode() {
    tabStep();
    // The serial number becomes editable, starting from the one the device reported.
    m_model.setVisible(Ctl::Label6_8, false);
    m_model.setText(Ctl::txtSerial,
                    m_state.deviceIdentity.serialNumber.substr(0, kSerialBoxLength));
    m_model.setVisible(Ctl::txtSerial, true);
    show({Pc::frmAdvance1}, true);
    factoryOnly(true);
    m_model.setVisible(Ctl::cmdCalibrate, true);
    show({Pc::frmAdvance2, Pc::frmAdvance3}, true);
    show({Pc::lstAcceptance, Pc::lblAcceptance, Pc::chkUV, Pc::chkMag}, true);
    show({Pc::Shape11, Pc::Shape12}, false);
    m_state.advancedMode = 1;
}

void TechnicianModes::unrecognisedCode() {
    m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle, kNoSuchCode});
    // The Configuration page is shown only where there is a panel to show it in.
    if (m_panel.isOpen()) {
        m_panel.tabClick(0);
    } else {
        m_panel.setVisible(Pc::picOptions_1, false);
        m_panel.setEnabled(Pc::picOptions_1, false);
    }
    m_panel.setAdvancedTab(false);
    serialNumberShown();
    show({Pc::frameAlarmSignal, Pc::frmAdvance1}, false);
    factoryOnly(false);
    m_model.setVisible(Ctl::cmdCalibrate, false);
    show({Pc::lstAcceptance, Pc::lblAcceptance, Pc::chkUV, Pc::chkMag, Pc::frmAdvance2,
          Pc::frmAdvance3},
         false);
    show({Pc::Shape12, Pc::Shape11}, true);
    show({Pc::frmMDB}, false);
    m_state.advancedMode = 0;
}

// The channel code's rule for the interface selected now; it counts the acceptance, enables
// Apply from the second one, and marks the interface type modified whatever the interface.
void TechnicianModes::applyModeRules() {
    for (const auto& [control, action] : modeRule(m_panel.text(Pc::lstInterface)))
        m_panel.setVisible(control, action == RuleAction::Show);
    if (++m_channelAcceptances > 1) m_model.setEnabled(Ctl::cmdApply, true);
    m_state.configRecord.fieldModified[modified::kInterfaceType] = true;
}

}  // namespace tarnel
