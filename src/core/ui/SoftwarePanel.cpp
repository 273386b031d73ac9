#include "ui/SoftwarePanel.h"

#include "image/HexText.h"
#include "settings/AtomicFile.h"
#include "ui/TextEncoding.h"

namespace tarnel {

std::filesystem::path SoftwarePanel::dialogStart() const {
    const std::string last = m_settings.readLines()[1];
    return last.empty() ? m_programDir : std::filesystem::path(last);
}

SoftwarePanel::OpenHex SoftwarePanel::chosen(const std::string& path) {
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
    load(path);
    return OpenHex::Loaded;
}

void SoftwarePanel::showImage(const FirmwareImage& image) {
    m_model.setText(Ctl::Label6_0, familyText(image.family));
    m_model.setText(Ctl::lblHexChk, checksumText(image.imageChecksum));
    m_model.setText(Ctl::Label6_1, latin1ToUtf8(image.country));
    m_model.setText(Ctl::Label6_2, latin1ToUtf8(image.software));
    m_model.setText(Ctl::Label6_3, latin1ToUtf8(image.version));
    m_model.setText(Ctl::Label7_1, "SOFTWARE LOADED");
}

HexLoadOutcome SoftwarePanel::load(const std::filesystem::path& path) {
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
        case HexLoadOutcome::Status::Identified:
            m_state.imagePanelFamily = m_state.image.family;
            showImage(m_state.image);
            m_state.statusFlags &= static_cast<std::uint8_t>(~status::kNoImageLoaded);
            break;
        case HexLoadOutcome::Status::UnknownFamily:
            // The previous image stays in memory, but the panel no longer offers it.
            m_state.imagePanelFamily = Family::Unknown;
            m_model.setText(Ctl::Label6_0, familyText(Family::Unknown));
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
