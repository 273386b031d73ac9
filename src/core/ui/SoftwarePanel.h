#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ToolState.h"
#include "image/HexLoader.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"
#include "ui/SettingsWriteReport.h"

namespace tarnel {

// The software panel (Frame1): choosing and loading a HEX file, and showing the path and
// identity of the image an update would write, or why the last file was not taken.
class SoftwarePanel {
public:
    SoftwarePanel(FlashIni& settings, SettingsWriteReport& settingsReport, ToolState& state,
                  MainModel& model, std::filesystem::path programDir)
        : m_settings(settings),
          m_settingsReport(settingsReport),
          m_state(state),
          m_model(model),
          m_programDir(std::move(programDir)) {}

    // cmdOpenHex: where the open dialog starts (the last file, or the program directory);
    // asked again after a missing file, the folder the technician was in.
    [[nodiscard]] std::filesystem::path dialogStart() const;
    enum class OpenHex { Loaded, AskAgain, Cancelled };
    // The file the technician chose, and the folder the dialog showed; a missing file is named
    // and asks whether to choose again. FLASH.ini remembers a file once it has been read and
    // identified (ORIBEL, SALDON or UNKNOWN).
    OpenHex chosen(const std::string& path, const std::filesystem::path& browsedFolder = {});
    // LoadHexImage: reads, checks, identifies and analyses the file and fills the panel.
    //  - ORIBEL or SALDON: the new image, its path and identity, "SOFTWARE LOADED".
    //  - UNKNOWN: the path, MACHINE "UNKNOWN", empty identity and checksum, the reason in
    //    lblHexError; the previous image stays in memory but the update is refused.
    //  - refused ("HEX file not loaded: ..." in lblHexError): the previous image, its path and
    //    identity stay, and so does whether it may be programmed.
    HexLoadOutcome load(const std::filesystem::path& path);
    // An image that loadFirmwareImage accepted before, from the file at `path`, shown and
    // offered as a load of that file would: for drivers that run the tool many times over with
    // one image (the fuzz targets), without reading and checking the file each time.
    void adopt(const FirmwareImage& image, const std::filesystem::path& path);

private:
    // Shows the image now in the state and offers it to the update.
    void offer(const std::filesystem::path& path);
    void showImage(const FirmwareImage& image);
    void showError(const std::string& text);

    FlashIni& m_settings;
    SettingsWriteReport& m_settingsReport;
    ToolState& m_state;
    MainModel& m_model;
    std::filesystem::path m_programDir;
    std::optional<std::filesystem::path> m_askAgainFrom;
};

}  // namespace tarnel
