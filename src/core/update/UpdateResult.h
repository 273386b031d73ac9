#pragma once

#include <optional>
#include <string>

#include "ToolState.h"

namespace tarnel {

// How the progress bar shows the update: under way (or nothing to tell), a success, a failure.
enum class ProgressLook { Normal, Succeeded, Failed };

// The device's checksum set against the file's: "file C974", and whether they agree.
struct ChecksumComparison {
    std::string fileText;  // "file C974"
    bool matches = false;
};

// The end state of an update the activity line speaks of, for the line below the bar.
struct UpdateResultLine {
    std::string text;  // "Version 0412 -> 0413"
    bool succeeded = false;
};

[[nodiscard]] ProgressLook progressLook(const ToolState& state);

// Once the device has reported a checksum for the update shown; nothing before.
[[nodiscard]] std::optional<ChecksumComparison> checksumComparison(const ToolState& state);

// After a success: the version the unit had and the one the confirming identification
// reports (trailing blanks dropped). Nothing while an update runs, after a failure, or when
// the activity line no longer speaks of the update.
[[nodiscard]] std::optional<UpdateResultLine> updateResultLine(const ToolState& state);

}  // namespace tarnel
