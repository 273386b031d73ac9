#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "Ports.h"
#include "ToolState.h"
#include "device/Poller.h"
#include "image/HexLoader.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"
#include "ui/SettingsWriteReport.h"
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
    void pollTimerFired() { m_poller.tick(); }
    void guardTimerFired() { m_updater.guardExpired(); }
    void portOpenFailed(LinkSpeed speed, const std::string& error) {
        m_link.portOpenFailed(speed, error);
    }

    // cmdOpenHex: where the open dialog starts (the last file, or the program directory).
    [[nodiscard]] std::filesystem::path hexDialogStart() const;
    enum class OpenHex { Loaded, AskAgain, Cancelled };
    // The file the technician chose; a missing file asks whether to choose again.
    OpenHex openHexChosen(const std::string& path);
    // LoadHexImage: reads, identifies and analyses the file and fills the software panel.
    HexLoadOutcome loadHexImage(const std::filesystem::path& path);

    // cmdFlashRqt_Click.
    void flashRequest() { m_updater.flashRequest(); }

    [[nodiscard]] ToolState& state() { return m_state; }
    [[nodiscard]] const ToolState& state() const { return m_state; }
    [[nodiscard]] MainModel& model() { return m_model; }
    [[nodiscard]] Updater& updater() { return m_updater; }

private:
    void onFrame(std::span<const std::uint8_t> frame);

    MainModel& m_model;
    std::filesystem::path m_programDir;
    FlashIni m_settings;
    SettingsWriteReport m_settingsReport;
    ToolState m_state;
    ReceivePath m_rx;
    SerialLink m_link;
    Poller m_poller;
    Updater m_updater;
};

}  // namespace tarnel
