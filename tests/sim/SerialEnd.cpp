/*
 * Drives the tool's side of a pseudo-terminal: it opens the slave raw, writes frames and reads
 * replies one byte at a time. send sets m_bytesInFlight, and both setSpeed and reopen clear it, so
 * only a speed change made after a write pays the 100 ms drain pause. open serves both the
 * constructor and reopen, and m_fd is -1 while the port is closed.
 */
#include "SerialEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace simtest {

SerialEnd::SerialEnd(const std::string& path, speed_t speed) : m_path(path) {
    open(speed);
}

SerialEnd::~SerialEnd() {
    if (m_fd >= 0) ::close(m_fd);
}

void SerialEnd::open(speed_t speed) {
    m_fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY);
    if (m_fd < 0) throw std::runtime_error("cannot open " + m_path);
    setSpeed(speed);
}

void SerialEnd::setSpeed(speed_t speed) {
    if (m_bytesInFlight) ::usleep(100'000);
    m_bytesInFlight = false;
    termios settings{};
    ::tcgetattr(m_fd, &settings);
    ::cfmakeraw(&settings);
    // cfmakeraw turns off echo, line editing and byte translation. CLOCAL ignores the modem lines
    // and CREAD enables the receiver.
    settings.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    ::tcsetattr(m_fd, TCSANOW, &settings);
}

void SerialEnd::reopen(speed_t speed) {
    ::close(m_fd);
    m_fd = -1;
    m_bytesInFlight = false;
    ::usleep(500'000);
    open(speed);
}

bool SerialEnd::waitReadable(std::chrono::milliseconds limit) {
    pollfd readable{m_fd, POLLIN, 0};
    // Returns false both on timeout and on a poll error.
    return ::poll(&readable, 1, static_cast<int>(limit.count())) > 0;
}

void SerialEnd::send(const Bytes& bytes) {
    if (::write(m_fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write failed");
    m_bytesInFlight = true;
}

std::optional<Bytes> SerialEnd::readFrame(std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    Bytes frame;
    // Byte 2 of a frame holds its total length, so reading continues until at least 3 bytes and
    // that length are in. A length byte below 3 ends the frame at 3 bytes.
    while (frame.size() < 3 || frame.size() < frame[2]) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd readable{m_fd, POLLIN, 0};
        // The time left is worked out again for every byte, so the limit bounds the whole frame;
        // on timeout the partial frame is dropped.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        // One byte at a time, so that a following frame stays in the line.
        std::uint8_t byte = 0;
        if (::read(m_fd, &byte, 1) != 1) return std::nullopt;
        frame.push_back(byte);
    }
    return frame;
}

}  // namespace simtest
