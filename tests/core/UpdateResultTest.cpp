/*
 * Checks three read-outs of a finished update taken from ToolState: the look of the progress bar,
 * the device checksum set against the file's, and the line naming the version before and after.
 * ended() builds the state an update leaves, Verified and shown on the activity line with file
 * checksum 0xC974. Each test then changes one field and watches the result.
 */
#include <gtest/gtest.h>

#include "ToolState.h"
#include "update/UpdateResult.h"

namespace tarnel {
namespace {

// The state an update leaves: shown on the activity line, ended with `outcome`.
ToolState ended(UpdateOutcome outcome, std::string before = "0412", std::string after = "0413") {
    ToolState s;
    // Verified together with shown lets progressLook report the outcome; the first test shows that
    // Programming, or Idle with shown cleared, gives Normal instead.
    s.updatePhase = UpdatePhase::Verified;
    s.lastUpdateOutcome = outcome;
    s.lastUpdate.shown = true;
    s.lastUpdate.versionBefore = std::move(before);
    s.lastUpdate.versionAfter = std::move(after);
    // 0xC974 is the file's checksum; the second test sets the device's checksum one above it and
    // then equal to it.
    s.image.imageChecksum = 0xC974;
    return s;
}

TEST(UpdateResult, TheBarIsGreenOnSuccessRedOnEveryFailureAndPlainOtherwise) {
    const std::pair<UpdateOutcome, ProgressLook> table[] = {
        {UpdateOutcome::Programmed, ProgressLook::Succeeded},
        {UpdateOutcome::NotConfirmed, ProgressLook::Failed},
        {UpdateOutcome::Failed, ProgressLook::Failed},
        {UpdateOutcome::None, ProgressLook::Normal},
    };
    for (const auto& [outcome, look] : table) {
        ToolState s = ended(outcome);
        // The cast prints the outcome's number, so a failing row can be found in the table.
        EXPECT_EQ(progressLook(s), look) << static_cast<int>(outcome);
        // Under way, or once the line speaks of another unit, nothing is told.
        s.updatePhase = UpdatePhase::Programming;
        EXPECT_EQ(progressLook(s), ProgressLook::Normal);
        s.updatePhase = UpdatePhase::Idle;
        s.lastUpdate.shown = false;
        EXPECT_EQ(progressLook(s), ProgressLook::Normal);
    }
}

TEST(UpdateResult, TheDeviceChecksumIsSetAgainstTheFile) {
    ToolState s = ended(UpdateOutcome::Failed);
    // ended() leaves deviceChecksum empty, and no comparison is made until the unit has reported
    // one.
    EXPECT_FALSE(checksumComparison(s).has_value());  // none reported yet
    s.lastUpdate.deviceChecksum = 0xC975;
    auto compared = checksumComparison(s);
    ASSERT_TRUE(compared.has_value());
    EXPECT_EQ(compared->fileText, "file C974");
    // 0xC975 against the file's 0xC974: the text names the file's value and matches is false.
    EXPECT_FALSE(compared->matches);
    s.lastUpdate.deviceChecksum = 0xC974;
    compared = checksumComparison(s);
    ASSERT_TRUE(compared.has_value());
    EXPECT_TRUE(compared->matches);
    // The file's checksum keeps its four digits.
    s.image.imageChecksum = 0x00A1;
    s.lastUpdate.deviceChecksum = 0x00A1;
    EXPECT_EQ(checksumComparison(s)->fileText, "file 00A1");
}

TEST(UpdateResult, SuccessNamesTheVersionBeforeAndTheOneTheUnitReportsNow) {
    struct Case {
        std::string before, after;
        std::optional<std::string> line;
    } cases[] = {
        {"0412", "0413", "Version 0412 -> 0413"},
        {"V1  ", "V2  ", "Version V1 -> V2"},  // padding is not part of the version
        {"0413", "0413", "Version 0413 (unchanged)"},
        {"", "0413", "Version now 0413"},  // the unit did not say before (EPROM corrupted)
        {"0412", "", std::nullopt},
    };
    // Trailing spaces are dropped, so "V1  " reads V1. Equal versions say unchanged, an empty
    // version before gives "now", and an empty version after gives no line at all.
    for (const auto& c : cases) {
        const auto line = updateResultLine(ended(UpdateOutcome::Programmed, c.before, c.after));
        EXPECT_EQ(line ? std::optional(line->text) : std::nullopt, c.line) << c.before;
        if (line) {
            EXPECT_TRUE(line->succeeded);
        }
    }
    // Failed and NotConfirmed updates give no result line, even with both versions known.
    EXPECT_FALSE(updateResultLine(ended(UpdateOutcome::Failed)).has_value());
    EXPECT_FALSE(updateResultLine(ended(UpdateOutcome::NotConfirmed)).has_value());
}

}  // namespace
}  // namespace tarnel
