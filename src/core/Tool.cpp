/*
 * Wires the main window's rules to one shared ToolState. The constructor builds the settings,
 * receive path, link, poller, updater, configuration transfer and upload over the same port,
 * timers, model and state, then sets the start-up captions and disables the action buttons. start
 * and selectComPort choose a port and open it at 9600. onFrame is the receive path's callback and
 * routes each complete frame by its reply code. The configuration panel, its files and the
 * technician modes are built on first request.
 */
#include "Tool.h"

#include "config/UploadChecks.h"
#include "device/UpdateGate.h"
#include "protocol/Frame.h"
#include "settings/EntryCodeSetting.h"
#include "ui/FactoryMode.h"

namespace tarnel {

// Members are built in their declaration order in Tool.h, not the order of this list. m_settings
// needs m_programDir, and m_state, which is not listed, is default-constructed before every member
// that takes a reference to it.
Tool::Tool(PortIo& port, Timer& tmrPoll, Timer& tmrGuard, MainModel& model,
           std::filesystem::path programDir)
    : m_model(model),
      m_programDir(std::move(programDir)),
      m_settings(m_programDir),
      m_settingsReport(model),
      m_softwarePanel(m_settings, m_settingsReport, m_state, model, m_programDir),
      m_rx([this](std::span<const std::uint8_t> frame) { onFrame(frame); }),
      m_link(port, tmrPoll, m_state, model),
      m_poller(m_link, m_state, model),
      m_updater(m_link, m_rx, tmrPoll, tmrGuard, m_state, model),
      m_config(m_link, tmrPoll, m_state, model),
      m_upload(m_link, m_rx, m_updater, m_config, tmrPoll, m_state, model),
      m_workingDirectory(m_settings, m_state, m_programDir),
      m_build(
          m_settings, m_state, model, m_softwarePanel, [this] { return m_updater.running(); },
          m_programDir) {
    // Given here rather than in the list because m_upload is built after m_poller.
    m_poller.setUploadWatch(&m_upload);
    // No image until one is loaded, whether before or after start().
    m_state.statusFlags |= status::kNoImageLoaded;
    m_model.setText(Ctl::Label7_0, "DISCONNECTED");
    m_model.setText(Ctl::Label7_1, "^ Click to load Software");
    for (Ctl c : {Ctl::cmdFlashRqt, Ctl::Label8, Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdCalibrate,
                  Ctl::cmdApply})
        m_model.setEnabled(c, false);
    m_model.setVisible(Ctl::lblDeviceChk, false);
    m_model.setText(Ctl::Label4_0, "Device checksum");
    m_model.setVisible(Ctl::Label4_0, false);
    m_model.setVisible(Ctl::lblHexError, false);
    tarnel::setFactoryMode(m_state, m_model, false);
}

void Tool::start(std::optional<int> comPort) {
    // A port given by the caller is used with no write error and FLASH.ini is not touched.
    // Otherwise readComPort supplies the stored port and any write error, which check reports.
    const auto stored = comPort ? FlashIni::StartPort{*comPort, {}} : m_settings.readComPort();
    m_state.comPort = stored.port;
    m_settingsReport.check(stored.writeError);
    m_updater.setEntryCode(readEntryCode(m_programDir));
    m_link.openPort9600();
}

void Tool::selectComPort(int port) {
    // The Communication menu is disabled while an upload waits for the device.
    if (port < 1 || port > 6 || m_upload.running()) return;
    m_state.comPort = port;
    m_settingsReport.check(m_settings.writeComPort(port));
    // The same rearm happens on every received frame.
    m_link.rearmFailureReport();
    m_link.openPort9600();
}

void Tool::onFrame(std::span<const std::uint8_t> frame) {
    m_link.rearmFailureReport();
    // Text4 shows byte 5 of the frame in decimal, or 0 for a frame of five bytes or fewer.
    m_model.setText(Ctl::Text4, std::to_string(frame.size() > 5 ? frame[5] : 0));
    // An identification reply goes to the poller, and the updater hears of it only when the poller
    // accepts it. Every other frame goes first to the updater. It then goes either to the upload,
    // for a configuration reply the upload is waiting for, or to the configuration transfer.
    if (m_rx.replyCode() == frame::kIdentify) {
        if (m_poller.identificationReply(frame)) m_updater.identificationReply();
    } else {
        const std::uint8_t code = m_rx.replyCode();
        m_updater.advanceUpdate(frame);
        if (code == frame::kReadConfig && m_upload.takesConfigReply())
            m_upload.configReply(frame);
        else
            m_config.frameReceived(frame, code);
    }
}

void Tool::setFactoryMode(bool on) {
    tarnel::setFactoryMode(m_state, m_model, on);
}

std::optional<std::string> Tool::updateRefusal() const {
    return tarnel::updateRefusal(m_state);
}

ConfigPanel& Tool::configPanel() {
    // The first call builds the panel, hooks its Refresh to the transfer, plugs it into the
    // transfer and the upload, and builds the technician modes in the folder of the settings file.
    // Later calls return the same panel. Plugging it in replaces any sink given earlier through
    // setConfigPanel.
    if (!m_panel) {
        m_panel.emplace(m_state, m_model, m_programDir);
        m_panel->setRefreshAction([this] { m_config.refresh(); });
        m_config.setPanel(&*m_panel);
        m_upload.setPanel(&*m_panel);
        m_modes.emplace(m_state, m_model, *m_panel, m_settings.path().parent_path());
    }
    return *m_panel;
}

ConfigFiles& Tool::configFiles() {
    // configPanel() is called first, so the panel always exists before the files that work on it.
    if (!m_files) m_files.emplace(configPanel(), m_state, m_model, m_settings, m_programDir);
    return *m_files;
}

void Tool::serialEdited(const std::string& text) {
    std::string typed;
    for (char c : text)
        if (isPrintableAscii(std::string_view(&c, 1)) && typed.size() < 10) typed += c;
    m_model.setText(Ctl::txtSerial, typed);
    // Emptying the field marks the serial number as no longer typed.
    m_state.serialTyped = !typed.empty();
}

TechnicianModes& Tool::technicianModes() {
    (void)configPanel();
    return *m_modes;
}

}  // namespace tarnel
