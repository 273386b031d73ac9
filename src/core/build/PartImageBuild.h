#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ToolState.h"
#include "build/BatchRunner.h"
#include "image/FirmwareImage.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"
#include "ui/SoftwarePanel.h"

namespace tarnel {

// The build buttons cmdOribelHex and cmdSaldonHex: the family's batch file started in the
// working directory, the technician's confirmation, the wait for the batch process to end,
// the combining into Gall.hex, and loading Gall.hex like any HEX file.
class PartImageBuild {
public:
    enum class Phase {
        Idle,
        Confirming,       // the batch runs; the technician is asked to confirm
        WaitingForBatch,  // confirmed; the parts are combined when the batch ends
    };

    PartImageBuild(FlashIni& settings, ToolState& state, MainModel& model,
                   SoftwarePanel& softwarePanel, std::function<bool()> updateRunning,
                   std::filesystem::path programDir);

    // How batch files are started: the runner, and its words when Tarnel.ini names none.
    void setRunner(BatchRunner* runner, std::vector<std::string> defaultRunner);
    // Shows the working-directory window (frmSetting).
    void setWorkingDirectoryWindow(std::function<void()> show) {
        m_showWorkingDirectory = std::move(show);
    }

    // cmdOribelHex_Click (ORIBEL, GO.BAT) and cmdSaldonHex_Click (SALDON, GOO.BAT).
    void start(Family family);
    // The batch process started last has ended.
    void batchEnded(BatchExit exit);

    [[nodiscard]] Phase phase() const { return m_phase; }

private:
    MsgResult message(MsgIcon icon, MsgButtons buttons, const std::string& text);
    void afterBatch();
    void combine();
    void finish();

    FlashIni& m_settings;
    ToolState& m_state;
    MainModel& m_model;
    SoftwarePanel& m_softwarePanel;
    std::function<bool()> m_updateRunning;
    std::filesystem::path m_programDir;
    BatchRunner* m_runner = nullptr;
    std::vector<std::string> m_defaultRunner;
    std::function<void()> m_showWorkingDirectory;

    Phase m_phase = Phase::Idle;
    Family m_family = Family::Unknown;
    std::filesystem::path m_workingDirectory;
    std::string m_batchName;
    std::optional<BatchExit> m_batchExit;
};

// "GO.BAT" for ORIBEL, "GOO.BAT" for SALDON.
[[nodiscard]] const char* batchFileName(Family family);

}  // namespace tarnel
