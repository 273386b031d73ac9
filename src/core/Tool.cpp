#include "Tool.h"

#include "image/HexText.h"
#include "protocol/Frame.h"
#include "settings/AtomicFile.h"
#include "settings/EntryCodeSetting.h"

namespace tarnel {

Tool::Tool(PortIo& port, Timer& tmrPoll, Timer& tmrGuard, MainModel& model,
           std::filesystem::path programDir)
    : m_model(model),
      m_programDir(std::move(programDir)),
      m_settings(m_programDir),
      m_settingsReport(model),
      m_rx([this](std::span<const std::uint8_t> frame) { onFrame(frame); }),
      m_link(port, tmrPoll, m_state, model),
      m_poller(m_link, m_state, model),
      m_updater(m_link, m_rx, tmrPoll, tmrGuard, m_state, model) {
    m_model.setText(Ctl::Label7_0, "DISCONNECTED");
    m_model.setText(Ctl::Label7_1, "^ Click to load Software");
    for (Ctl c : {Ctl::cmdFlashRqt, Ctl::Label8, Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdCalibrate,
                  Ctl::cmdApply})
        m_model.setEnabled(c, false);
    m_model.setVisible(Ctl::lblDeviceChk, false);
    m_model.setVisible(Ctl::Label4_0, false);
}

void Tool::start(std::optional<int> comPort) {
    const auto stored = comPort ? FlashIni::StartPort{*comPort, {}} : m_settings.readComPort();
    m_state.comPort = stored.port;
    m_settingsReport.check(stored.writeError);
    m_state.statusFlags |= status::kNoImageLoaded;
    m_updater.setEntryCode(readEntryCode(m_programDir));
    m_link.openPort9600();
}

void Tool::selectComPort(int port) {
    if (port < 1 || port > 6) return;
    m_state.comPort = port;
    m_settingsReport.check(m_settings.writeComPort(port));
    m_link.rearmFailureReport();
    m_link.openPort9600();
}

void Tool::onFrame(std::span<const std::uint8_t> frame) {
    m_link.rearmFailureReport();
    m_model.setText(Ctl::Text4, std::to_string(frame.size() > 5 ? frame[5] : 0));
    if (m_rx.replyCode() == frame::kIdentify) {
        m_poller.identificationReply(frame);
    } else {
        m_updater.advanceUpdate(frame);
    }
}

std::filesystem::path Tool::hexDialogStart() const {
    const std::string last = m_settings.readLines()[1];
    return last.empty() ? m_programDir : std::filesystem::path(last);
}

Tool::OpenHex Tool::openHexChosen(const std::string& path) {
    if (path.empty()) return OpenHex::Cancelled;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        const auto answer = m_model.messageBox(
            {MsgIcon::Warning, MsgButtons::OkCancel, "Open File Error", "File not found!"});
        return answer == MsgResult::Ok ? OpenHex::AskAgain : OpenHex::Cancelled;
    }
    m_model.setText(Ctl::lblHexFile, path);
    auto lines = m_settings.readLines();
    lines[1] = path;
    m_settingsReport.check(m_settings.writeLines(lines));
    loadHexImage(path);
    return OpenHex::Loaded;
}

HexLoadOutcome Tool::loadHexImage(const std::filesystem::path& path) {
    m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
    m_model.setText(Ctl::lblDisplay, "Loading . . .");
    m_model.setBusyCursor(true);
    m_state.statusFlags |= status::kNoImageLoaded;
    m_model.setValue(Ctl::ProgressBar1, 0);

    HexLoadOutcome outcome;
    if (const auto text = readWholeFile(path)) {
        outcome = tarnel::loadHexImage(*text, m_state.image, [this](LoadPhase phase, int percent) {
            if (phase == LoadPhase::Analysing) m_model.setText(Ctl::lblDisplay, "Analysing . . .");
            m_model.setValue(Ctl::ProgressBar1, percent);
        });
    } else {
        outcome.status = HexLoadOutcome::Status::Failed;
        outcome.message = "Cannot read " + path.string();
    }

    switch (outcome.status) {
        case HexLoadOutcome::Status::Identified: {
            const FirmwareImage& image = m_state.image;
            m_model.setText(Ctl::Label6_0, familyText(image.family));
            m_model.setText(Ctl::lblHexChk, checksumText(image.imageChecksum));
            m_model.setText(Ctl::Label6_1, image.country);
            m_model.setText(Ctl::Label6_2, image.software);
            m_model.setText(Ctl::Label6_3, image.version);
            m_model.setText(Ctl::Label7_1, "SOFTWARE LOADED");
            m_state.statusFlags &= static_cast<std::uint8_t>(~status::kNoImageLoaded);
            break;
        }
        case HexLoadOutcome::Status::UnknownFamily:
            m_model.setText(Ctl::Label6_0, "UNKNOWN");
            for (Ctl c : {Ctl::Label6_1, Ctl::Label6_2, Ctl::Label6_3}) m_model.setText(c, "");
            break;
        case HexLoadOutcome::Status::Failed:
            break;
    }

    m_model.setBusyCursor(false);
    m_model.setValue(Ctl::ProgressBar1, 0);
    if (outcome.status == HexLoadOutcome::Status::Failed) {
        // The technician is told why the file was refused; nothing else changes.
        m_model.setForeColor(Ctl::lblDisplay, kColorLightRed);
        m_model.setText(Ctl::lblDisplay, "HEX file not loaded: " + outcome.message);
    } else {
        m_model.setText(Ctl::lblDisplay, "");
    }
    return outcome;
}

}  // namespace tarnel
