#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "DeviceProtocol.h"

namespace tarnel::sim {

// The device's end of the serial line: the master of a pseudo-terminal whose slave the tool
// opens. A second descriptor of the slave stays open so that the tool closing its side does
// not hang the line up; it also reads the speed the tool set. Opens and closes of the slave
// are watched (inotify) because a real port discards what the tool had not read at close.
class PtyTransport {
public:
    PtyTransport() = default;
    PtyTransport(const PtyTransport&) = delete;
    PtyTransport& operator=(const PtyTransport&) = delete;
    ~PtyTransport();

    // Sets the line to raw 8N1 at `baud`. Returns an error text, empty on success.
    [[nodiscard]] std::string open(int baud, const std::string& linkPath);

    [[nodiscard]] const std::string& slavePath() const { return m_slavePath; }
    [[nodiscard]] int masterFd() const { return m_master; }
    [[nodiscard]] int notifyFd() const { return m_notify; }

    [[nodiscard]] LineSample sample() const;
    // Reads pending open/close events; when the tool's side has just been closed, discards
    // what it had not read. Returns true in that case.
    bool serviceNotifications();

    // Non-blocking; returns the bytes read (0 when none).
    [[nodiscard]] std::size_t read(std::span<std::uint8_t> buffer);
    [[nodiscard]] bool write(std::span<const std::uint8_t> bytes);

private:
    int m_master = -1;
    int m_slave = -1;
    int m_notify = -1;
    std::string m_slavePath;
    std::string m_linkPath;
    int m_toolOpenCount = 0;
    unsigned m_toolOpens = 0;
};

}  // namespace tarnel::sim
