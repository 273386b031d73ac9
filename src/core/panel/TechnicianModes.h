#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "ToolState.h"
#include "panel/ConfigPanel.h"
#include "settings/TechnicianCodes.h"
#include "ui/MainModel.h"

namespace tarnel {

// The code window's rules: a technician code chooses normal, advanced, channel or factory mode,
// and each mode shows its part of the panel and of the main window.
class TechnicianModes {
public:
    // settingsDir holds FLASH.ini and, when the codes have been changed, Codes.ini.
    TechnicianModes(ToolState& state, MainModel& model, ConfigPanel& panel,
                    std::filesystem::path settingsDir);

    // cmdCodeOk: the typed text against the codes of Codes.ini (or the built-in ones), then
    // the path of the code it is, or of an unrecognised code. Returns the code recognised.
    std::optional<TechCode> codeOk(std::string_view typed);
    // The path of a code already recognised; nothing is the unrecognised-code path.
    void applyCode(std::optional<TechCode> code);

    // How often the channel code has been accepted since the program started.
    [[nodiscard]] int channelAcceptances() const { return m_channelAcceptances; }

private:
    void advancedCode();
    void channelCode();
    void factoryCode();
    void unrecognisedCode();
    void tabStep();
    void applyModeRules();
    void serialNumberShown();
    void show(std::initializer_list<Pc> controls, bool visible);
    void factoryOnly(bool visible);

    ToolState& m_state;
    MainModel& m_model;
    ConfigPanel& m_panel;
    std::filesystem::path m_settingsDir;
    int m_channelAcceptances = 0;
};

}  // namespace tarnel
