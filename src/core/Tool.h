#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "Ports.h"
#include "ToolState.h"
#include "build/PartImageBuild.h"
#include "cfgfile/ConfigFiles.h"
#include "config/ConfigTransfer.h"
#include "config/ConfigUpload.h"
#include "device/Poller.h"
#include "image/HexLoader.h"
#include "panel/ConfigPanel.h"
#include "panel/TechnicianModes.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "settings/FlashIni.h"
#include "settings/WorkingDirectory.h"
#include "ui/MainModel.h"
#include "ui/SettingsWriteReport.h"
#include "ui/SoftwarePanel.h"
#include "update/Updater.h"

namespace tarnel {

// The main window's behaviour without the window: start-up, the port menu, the receive
// hub, the poll, HEX loading and the update, wired to one shared state.
class Tool {
public:
    Tool(PortIo& port, Timer& tmrPoll, Timer& tmrGuard, MainModel& model,
         std::filesystem::path programDir);

    // Form_Load: reads the port from FLASH.ini, opens it at 9600 and starts polling.
    // A port given here is used instead, and FLASH.ini is left alone.
    void start(std::optional<int> comPort = std::nullopt);
    // mnuCom1_Click.
    void selectComPort(int port);

    // Link events.
    [[nodiscard]] std::chrono::milliseconds settleDelay() const { return m_rx.settleDelay(); }
    void bytesReceived(std::span<const std::uint8_t> bytes) { m_rx.receive(bytes); }
    // Where the receive path stands, for the checks of the fuzz targets.
    [[nodiscard]] const ReceivePath& receivePath() const { return m_rx; }
    void pollTimerFired() {
        m_poller.tick();
        m_updater.pollTicked();
        m_config.pollTicked();
        m_upload.pollTicked();
    }
    void guardTimerFired() { m_updater.guardExpired(); }
    void portOpenFailed(LinkSpeed speed, const PortOpenError& error) {
        m_link.portOpenFailed(speed, error);
        m_config.portOpenFailed(speed);
        m_upload.portOpenFailed(speed);
    }

    // The software panel: cmdOpenHex and LoadHexImage.
    [[nodiscard]] SoftwarePanel& softwarePanel() { return m_softwarePanel; }
    HexLoadOutcome loadHexImage(const std::filesystem::path& path) {
        return m_softwarePanel.load(path);
    }

    // cmdFlashRqt_Click.
    // Refused while a configuration upload waits for the device: both need the port.
    void flashRequest() {
        if (!m_upload.running()) m_updater.flashRequest();
    }
    // An update runs: nothing else may talk to the port.
    [[nodiscard]] bool updating() const { return m_updater.running(); }
    // The last update has sent an erase: the validator no longer holds a whole image.
    [[nodiscard]] bool updateEraseSent() const { return m_updater.eraseSent(); }
    // Why the update button is disabled; nothing while it is usable.
    [[nodiscard]] std::optional<std::string> updateRefusal() const;

    [[nodiscard]] const ToolState& state() const { return m_state; }
    // cmdRefresh, cmdApply and cmdCalibrate; the panel model plugs in with setConfigPanel.
    [[nodiscard]] ConfigTransfer& configTransfer() { return m_config; }
    void setConfigPanel(ConfigPanelSink* panel) {
        m_config.setPanel(panel);
        m_upload.setPanel(panel);
    }
    // cmdSend.
    [[nodiscard]] ConfigUpload& configUpload() { return m_upload; }
    // The technician typed into txtSerial (factory mode): only printable ASCII is taken, and
    // the typed number stays until the technician changes it.
    void serialEdited(const std::string& text);
    // The configuration panel model for a window: built on first use, plugged into the
    // transfer, and opening it while the device answers runs Refresh.
    [[nodiscard]] ConfigPanel& configPanel();
    // cmdSave and cmdLoad, on the configuration panel model.
    [[nodiscard]] ConfigFiles& configFiles();
    // The code window's modes on that panel and this window's controls.
    [[nodiscard]] TechnicianModes& technicianModes();

    // The working-directory window (frmSetting), on the tool's FLASH.ini.
    [[nodiscard]] WorkingDirectory& workingDirectory() { return m_workingDirectory; }
    // The factory code turns factory mode on, any other code off.
    void setFactoryMode(bool on);
    // The build buttons: batch file, confirmation, combining into Gall.hex and loading it.
    [[nodiscard]] PartImageBuild& partImageBuild() { return m_build; }

private:
    void onFrame(std::span<const std::uint8_t> frame);

    MainModel& m_model;
    std::filesystem::path m_programDir;
    FlashIni m_settings;
    SettingsWriteReport m_settingsReport;
    ToolState m_state;
    SoftwarePanel m_softwarePanel;
    ReceivePath m_rx;
    SerialLink m_link;
    Poller m_poller;
    Updater m_updater;
    ConfigTransfer m_config;
    ConfigUpload m_upload;
    std::optional<ConfigPanel> m_panel;
    std::optional<ConfigFiles> m_files;
    std::optional<TechnicianModes> m_modes;
    WorkingDirectory m_workingDirectory;
    PartImageBuild m_build;
};

}  // namespace tarnel
