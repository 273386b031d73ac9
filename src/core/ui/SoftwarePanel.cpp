/*
 * Drives the software panel. chosen() takes the dialog's answer and asks again when the file is
 * missing; otherwise it calls load(), which reads the HEX file into the shared image while showing
 * progress, then updates the panel by outcome. offer() shows the shared image and marks it as
 * loaded; adopt() first replaces that image. The last file that loaded without failing is kept as
 * the second settings line, which dialogStart() opens on unless a retry folder is pending.
 */
#include "ui/SoftwarePanel.h"

#include "image/HexText.h"
#include "ui/TextEncoding.h"
#include "update/FirmwareLoad.h"

namespace tarnel {

std::filesystem::path SoftwarePanel::dialogStart() const {
    // A folder set by a not-found retry wins, and chosen() clears it on every answer, so it lasts
    // for one dialog only.
    if (m_askAgainFrom) return *m_askAgainFrom;
    const std::string last = m_settings.readLines()[1];
    return last.empty() ? m_programDir : std::filesystem::path(last);
}

SoftwarePanel::OpenHex SoftwarePanel::chosen(const std::string& path,
                                             const std::filesystem::path& browsedFolder) {
    m_askAgainFrom.reset();
    if (path.empty()) return OpenHex::Cancelled;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        const auto answer = m_model.messageBox({MsgIcon::Warning, MsgButtons::OkCancel,
                                                "Open File Error", "File not found!\n" + path});
        // Cancel on the not-found box ends the choice; OK reopens the dialog.
        if (answer != MsgResult::Ok) return OpenHex::Cancelled;
        // Asked again where the technician was: the folder of the name typed when it exists,
        // else the folder the dialog showed.
        const std::filesystem::path typedFolder = std::filesystem::path(path).parent_path();
        // When neither folder exists, m_askAgainFrom stays empty and the dialog falls back to the
        // stored file or the program folder.
        if (!typedFolder.empty() && std::filesystem::is_directory(typedFolder, ec)) {
            m_askAgainFrom = typedFolder;
        } else if (!browsedFolder.empty() && std::filesystem::is_directory(browsedFolder, ec)) {
            m_askAgainFrom = browsedFolder;
        }
        return OpenHex::AskAgain;
    }
    // Whatever exists is read by load(), which refuses what is not a regular HEX file.
    const HexLoadOutcome outcome = load(path);
    // An unknown family still stores the path; only a failed load leaves the setting alone. Loaded
    // is returned either way, and the panel shows the outcome.
    if (outcome.status != HexLoadOutcome::Status::Failed) {
        auto lines = m_settings.readLines();
        lines[1] = path;
        // A write failure goes to the once-per-run report instead of raising a box each time.
        m_settingsReport.check(m_settings.writeLines(lines));
    }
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

void SoftwarePanel::showError(const std::string& text) {
    m_model.setForeColor(Ctl::lblHexError, kColorDarkRed);
    m_model.setText(Ctl::lblHexError, text);
    // An empty text hides the label as well as clearing it.
    m_model.setVisible(Ctl::lblHexError, !text.empty());
}

void SoftwarePanel::offer(const std::filesystem::path& path) {
    m_state.imagePanelFamily = m_state.image.family;
    m_model.setText(Ctl::lblHexFile, path.string());
    showImage(m_state.image);
    showError("");
    // Clearing kNoImageLoaded marks an image as loaded.
    m_state.statusFlags &= static_cast<std::uint8_t>(~status::kNoImageLoaded);
}

void SoftwarePanel::adopt(const FirmwareImage& image, const std::filesystem::path& path) {
    m_state.image = image;
    offer(path);
}

HexLoadOutcome SoftwarePanel::load(const std::filesystem::path& path) {
    m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
    m_model.setText(Ctl::lblDisplay, "Loading . . .");
    m_model.setBusyCursor(true);
    // Records whether an image counted as loaded before, so a failed load can restore that mark.
    const bool hadImage = (m_state.statusFlags & status::kNoImageLoaded) == 0;
    // Until the outcome is known, no image counts as loaded, since m_state.image is handed to the
    // loader.
    m_state.statusFlags |= status::kNoImageLoaded;
    m_model.setValue(Ctl::ProgressBar1, 0);

    const HexLoadOutcome outcome =
        loadFirmwareFile(path, m_state.image, [this](LoadPhase phase, int percent) {
            // Only the Analysing phase changes the caption; every phase moves the bar.
            if (phase == LoadPhase::Analysing) m_model.setText(Ctl::lblDisplay, "Analysing . . .");
            m_model.setValue(Ctl::ProgressBar1, percent);
        });

    switch (outcome.status) {
        case HexLoadOutcome::Status::Identified:
            offer(path);
            break;
        case HexLoadOutcome::Status::UnknownFamily:
            // The previous image stays in memory, but the panel no longer offers it: nothing
            // of it is shown beside the new file's path.
            m_state.imagePanelFamily = Family::Unknown;
            m_model.setText(Ctl::lblHexFile, path.string());
            m_model.setText(Ctl::Label6_0, familyText(Family::Unknown));
            for (Ctl c : {Ctl::Label6_1, Ctl::Label6_2, Ctl::Label6_3, Ctl::lblHexChk})
                m_model.setText(c, "");
            m_model.setText(Ctl::Label7_1, "^ Click to load Software");
            showError(outcome.message);
            break;
        case HexLoadOutcome::Status::Failed:
            // The panel keeps showing the image an update would write; the new file is named
            // with the reason it was refused.
            if (hadImage) {
                // A file refused when no image was loaded before leaves the flag set.
                m_state.statusFlags &= static_cast<std::uint8_t>(~status::kNoImageLoaded);
            }
            showError("HEX file not loaded: " + outcome.message + "\n" + path.string());
            break;
    }

    // Whatever the outcome, the cursor, the bar and the activity line are reset.
    m_model.setBusyCursor(false);
    m_model.setValue(Ctl::ProgressBar1, 0);
    m_model.setText(Ctl::lblDisplay, "");
    return outcome;
}

}  // namespace tarnel
