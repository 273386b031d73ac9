#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// How a build's batch process ended.
struct BatchExit {
    bool crashed = false;  // ended by a signal or could not go on
    int exitCode = 0;
};

// Starts a build's batch file as a process of its own. The process's end is reported back
// to PartImageBuild::batchEnded.
class BatchRunner {
public:
    virtual ~BatchRunner() = default;
    // Starts command[0] with the other words as its arguments, each word one argument (no shell
    // reads them), in workingDirectory, without waiting. An error text when it did not start.
    virtual std::optional<std::string> start(const std::vector<std::string>& command,
                                             const std::filesystem::path& workingDirectory) = 0;
    [[nodiscard]] virtual bool running() const = 0;
};

// The runner from the "BatchRunner=" line of Tarnel.ini: words split at blanks, double quotes
// keeping blanks inside a word. Nothing when the line is missing or holds no word.
[[nodiscard]] std::optional<std::vector<std::string>> parseBatchRunner(std::string_view settings);
[[nodiscard]] std::optional<std::vector<std::string>> readBatchRunner(
    const std::filesystem::path& programDir);

// The command that runs a batch file: the runner's words, then the file's absolute path as one
// word of its own.
[[nodiscard]] std::vector<std::string> batchCommand(std::vector<std::string> runner,
                                                    const std::filesystem::path& batchFile);

}  // namespace tarnel
