#pragma once

#include <filesystem>
#include <string>

#include "ToolState.h"
#include "image/HexLoader.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"
#include "ui/SettingsWriteReport.h"

namespace tarnel {

// The software panel (Frame1): choosing and loading a HEX file, and showing the loaded
// image's family, identity and checksum.
class SoftwarePanel {
public:
    SoftwarePanel(FlashIni& settings, SettingsWriteReport& settingsReport, ToolState& state,
                  MainModel& model, std::filesystem::path programDir)
        : m_settings(settings),
          m_settingsReport(settingsReport),
          m_state(state),
          m_model(model),
          m_programDir(std::move(programDir)) {}

    // cmdOpenHex: where the open dialog starts (the last file, or the program directory).
    [[nodiscard]] std::filesystem::path dialogStart() const;
    enum class OpenHex { Loaded, AskAgain, Cancelled };
    // The file the technician chose; a missing file asks whether to choose again.
    OpenHex chosen(const std::string& path);
    // LoadHexImage: reads, identifies and analyses the file and fills the panel.
    HexLoadOutcome load(const std::filesystem::path& path);

private:
    void showImage(const FirmwareImage& image);

    FlashIni& m_settings;
    SettingsWriteReport& m_settingsReport;
    ToolState& m_state;
    MainModel& m_model;
    std::filesystem::path m_programDir;
};

}  // namespace tarnel
