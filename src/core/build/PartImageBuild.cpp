/*
 * Runs a build button from start to the loaded combined file. start reads the working directory
 * from the settings and finds the family's batch file there. It starts the batch through the
 * runner and asks the technician to confirm while it runs. The phase and the recorded batch exit
 * are shared with batchEnded, which may arrive during the confirmation or afterwards. afterBatch
 * asks before going on after a failed batch, and combine writes Gall.hex through combinePartFiles
 * and hands it to the software panel.
 */
#include "build/PartImageBuild.h"

#include <system_error>
#include <utility>

#include "build/CombineParts.h"
#include "settings/AtomicFile.h"

namespace tarnel {

namespace {
constexpr const char* kProgramTitle = "Tarnel";
constexpr const char* kConfirm = "HEX codes compiling. Click OK button to combine them.";
}  // namespace

const char* batchFileName(Family family) {
    return family == Family::Saldon ? "GOO.BAT" : "GO.BAT";
}

PartImageBuild::PartImageBuild(FlashIni& settings, ToolState& state, MainModel& model,
                               SoftwarePanel& softwarePanel, std::function<bool()> updateRunning,
                               std::filesystem::path programDir)
    : m_settings(settings),
      m_state(state),
      m_model(model),
      m_softwarePanel(softwarePanel),
      m_updateRunning(std::move(updateRunning)),
      m_programDir(std::move(programDir)) {}

void PartImageBuild::setRunner(BatchRunner* runner, std::vector<std::string> defaultRunner) {
    m_runner = runner;
    m_defaultRunner = std::move(defaultRunner);
}

MsgResult PartImageBuild::message(MsgIcon icon, MsgButtons buttons, const std::string& text) {
    return m_model.messageBox({icon, buttons, kProgramTitle, text});
}

void PartImageBuild::start(Family family) {
    // A second press while waiting only reminds; in Confirming a press is ignored silently.
    if (m_phase == Phase::WaitingForBatch) {
        message(MsgIcon::Warning, MsgButtons::Ok,
                m_batchName + " is still running; its parts are combined when it ends.");
        return;
    }
    if (m_phase != Phase::Idle) return;

    // The fourth settings line holds the working directory; when it is empty, the
    // working-directory window is shown, if one is set, and nothing starts.
    const std::string line4 = m_settings.readLines()[3];
    if (line4.empty()) {
        if (m_showWorkingDirectory) m_showWorkingDirectory();
        return;
    }
    m_state.workingDirectory = line4;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(line4, ec);
    const std::string batchName = batchFileName(family);
    const std::filesystem::path batch = findNoCase(folder, batchName);
    // ec is tested first, before is_directory and is_regular_file reuse it, so a failure of
    // absolute is not lost.
    if (ec || !std::filesystem::is_directory(folder, ec) ||
        !std::filesystem::is_regular_file(batch, ec)) {
        message(MsgIcon::Warning, MsgButtons::Ok, std::string(kRequiredFilesMissingMessage));
        return;
    }

    // Runner words from the program directory's settings take precedence over the default given to
    // setRunner.
    std::vector<std::string> runner = readBatchRunner(m_programDir).value_or(m_defaultRunner);
    if (!m_runner || runner.empty()) {
        message(MsgIcon::Warning, MsgButtons::Ok,
                "Can't start " + batchName + ": no program to run it with is set up.");
        return;
    }
    // Cleared before the process starts; batchEnded ignores reports while the phase is Idle, so
    // only an exit reported after the phase leaves Idle is kept.
    m_batchExit.reset();
    if (const auto error = m_runner->start(batchCommand(std::move(runner), batch), folder)) {
        message(MsgIcon::Warning, MsgButtons::Ok, "Can't start " + batchName + ": " + *error);
        return;
    }

    // The family, folder and batch name are stored only once the batch has started, for afterBatch
    // and combine to use.
    m_family = family;
    m_workingDirectory = folder;
    m_batchName = batchName;
    m_phase = Phase::Confirming;
    if (message(MsgIcon::Warning, MsgButtons::OkCancel, kConfirm) != MsgResult::Ok) {
        // The batch goes on in its own window; its part files stay as it leaves them.
        finish();
        return;
    }
    // An exit reported during the confirmation, or a process already gone, lets combining go on at
    // once; otherwise the label shows the wait and batchEnded resumes the run.
    if (!m_batchExit && m_runner->running()) {
        m_phase = Phase::WaitingForBatch;
        m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
        m_model.setText(Ctl::lblDisplay, "Waiting for " + m_batchName + " to end . . .");
        return;
    }
    afterBatch();
}

void PartImageBuild::batchEnded(BatchExit exit) {
    // Reports outside a run are dropped; during Confirming the exit is only stored for start to
    // find.
    if (m_phase == Phase::Idle) return;
    m_batchExit = exit;
    if (m_phase == Phase::WaitingForBatch) {
        m_model.setText(Ctl::lblDisplay, "");
        afterBatch();
    }
}

// The combining goes on after a batch that failed only when the technician says so.
void PartImageBuild::afterBatch() {
    // Without a reported exit, a default BatchExit is judged.
    const BatchExit exit = m_batchExit.value_or(BatchExit{});
    if (exit.crashed || exit.exitCode != 0) {
        const std::string how = exit.crashed ? m_batchName + " did not end normally."
                                             : m_batchName + " ended with exit status " +
                                                   std::to_string(exit.exitCode) + ".";
        if (message(MsgIcon::Warning, MsgButtons::OkCancel,
                    how + "\nClick OK to combine the parts all the same, Cancel to stop.") !=
            MsgResult::Ok) {
            finish();
            return;
        }
    }
    combine();
}

void PartImageBuild::combine() {
    m_model.setBusyCursor(true);
    const CombineOutcome outcome = combinePartFiles(m_family, m_workingDirectory);
    m_model.setBusyCursor(false);
    const std::filesystem::path gallHex = outcome.gallHex;
    // The phase returns to Idle before any message, so a new build can start once the outcome is
    // shown.
    finish();
    if (!outcome.combined()) {
        message(MsgIcon::Warning, MsgButtons::Ok, outcome.message);
        return;
    }
    // An update works from the image in memory: a new one must not replace it meanwhile.
    if (m_updateRunning && m_updateRunning()) {
        message(MsgIcon::Warning, MsgButtons::Ok,
                "Gall.hex is written, but it is not loaded while the firmware update runs. "
                "Load it with \"Load HEX file\" once the update has ended.");
        return;
    }
    (void)m_softwarePanel.chosen(gallHex.string());
}

void PartImageBuild::finish() {
    m_phase = Phase::Idle;
    m_batchExit.reset();
}

}  // namespace tarnel
