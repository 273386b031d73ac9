/*
 * Turns the ToolState left by an update into what the window shows: the progress bar's look, the
 * device checksum against the file's, and a version line. updateResultLine depends on
 * progressLook, so it only speaks after an outcome of Programmed.
 */
#include "update/UpdateResult.h"

#include "image/HexText.h"

namespace tarnel {

namespace {

// Drops trailing spaces and NULs, so "0413 \0" becomes "0413" and the two versions compare equal.
std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace

ProgressLook progressLook(const ToolState& state) {
    // A running update always looks Normal, even if the outcome of an earlier update is still
    // stored.
    if (!state.lastUpdate.shown || updateRunning(state.updatePhase)) return ProgressLook::Normal;
    switch (state.lastUpdateOutcome) {
        case UpdateOutcome::Programmed:
            return ProgressLook::Succeeded;
        case UpdateOutcome::NotConfirmed:
        case UpdateOutcome::Failed:
            return ProgressLook::Failed;
        case UpdateOutcome::None:
            break;
    }
    return ProgressLook::Normal;
}

std::optional<ChecksumComparison> checksumComparison(const ToolState& state) {
    const auto& device = state.lastUpdate.deviceChecksum;
    if (!state.lastUpdate.shown || !device) return std::nullopt;
    // The comparison uses whatever checksum the device reported last, whether or not the updater
    // has judged it yet.
    return ChecksumComparison{"file " + checksumText(state.image.imageChecksum),
                              *device == state.image.imageChecksum};
}

std::optional<UpdateResultLine> updateResultLine(const ToolState& state) {
    if (progressLook(state) != ProgressLook::Succeeded) return std::nullopt;
    const std::string before = withoutTrailingBlanks(state.lastUpdate.versionBefore);
    const std::string after = withoutTrailingBlanks(state.lastUpdate.versionAfter);
    // Without a version from the confirming identification, there is nothing to report.
    if (after.empty()) return std::nullopt;
    if (before.empty()) return UpdateResultLine{"Version now " + after, true};
    if (before == after) return UpdateResultLine{"Version " + after + " (unchanged)", true};
    return UpdateResultLine{"Version " + before + " -> " + after, true};
}

}  // namespace tarnel
