#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnel {

// The frame trace a technician asks for: a regular file written from empty, never reached
// through a symbolic link and never the firmware image itself; a failed write is kept and
// reported at the end instead of stopping the update.
class TraceFile {
public:
    TraceFile() = default;
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;
    ~TraceFile();

    // Opens path for writing and empties it. Refused, with the reason in words, when path is
    // a symbolic link, anything but a regular file, or the same file as `image`; a refused
    // path is left exactly as it was.
    [[nodiscard]] std::optional<std::string> open(const std::filesystem::path& path,
                                                  const std::filesystem::path& image);
    // Appends the text; after the first failure nothing more is written.
    void write(std::string_view text);

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Why the trace is incomplete, once a write has failed.
    [[nodiscard]] const std::optional<std::string>& writeError() const { return m_writeError; }

private:
    int m_fd = -1;
    std::optional<std::string> m_writeError;
};

// One line of a frame trace, without its line break: the seconds since the trace began with
// milliseconds, the direction ("TX" or "RX"), the line speed and the bytes as traceText writes
// them ("12.045 TX 9600 02 06 ..."). The file trace and the window's log both write this.
[[nodiscard]] std::string traceLine(std::int64_t elapsedMs, std::string_view direction, int baud,
                                    std::span<const std::uint8_t> bytes);

}  // namespace tarnel
