#pragma once

#include <optional>
#include <string>

namespace tarnel {

// Why a load stopped: a line for the technician and the record it concerns (-1 when none).
struct LoadFailure {
    std::string message;
    int recordIndex = -1;

    // "Record N: text", with N counted from 1 like the lines of the file.
    [[nodiscard]] static LoadFailure atRecord(int recordIndex, const std::string& text) {
        return {"Record " + std::to_string(recordIndex + 1) + ": " + text, recordIndex};
    }
};

// Steps of a load return nothing on success and the reason on failure.
using LoadStep = std::optional<LoadFailure>;

}  // namespace tarnel
