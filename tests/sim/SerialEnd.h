#pragma once

#include <termios.h>

#include <chrono>
#include <optional>
#include <string>

#include "ToolFrames.h"

namespace simtest {

// The tool's end of the line: the pty slave, raw 8N1 at a chosen speed.
class SerialEnd {
public:
    SerialEnd(const std::string& path, speed_t speed);
    ~SerialEnd();
    SerialEnd(const SerialEnd&) = delete;
    SerialEnd& operator=(const SerialEnd&) = delete;

    // Waits first until bytes written since the last change have crossed the line: the device
    // samples the speed when bytes arrive, as a real line would garble them otherwise.
    void setSpeed(speed_t speed);
    // Close, pause as the tool does (0.5 s) and open again at `speed`.
    void reopen(speed_t speed);
    // Waits until a reply is in the line without reading it.
    bool waitReadable(std::chrono::milliseconds limit = std::chrono::seconds(2));
    void send(const Bytes& bytes);
    // One reply frame (length from its byte 2), or nothing within the time limit.
    std::optional<Bytes> readFrame(std::chrono::milliseconds limit = std::chrono::seconds(2));

private:
    void open(speed_t speed);

    std::string m_path;
    int m_fd = -1;
    bool m_bytesInFlight = false;
};

}  // namespace simtest
