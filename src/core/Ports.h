#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace tarnel {

// The three line speeds; the numbers are the tool's linkSpeed values.
enum class LinkSpeed : int { B9600 = 0, B19200 = 1, B38400 = 2 };

[[nodiscard]] constexpr int baudOf(LinkSpeed s) {
    return s == LinkSpeed::B9600 ? 9600 : s == LinkSpeed::B19200 ? 19200 : 38400;
}

// The serial line as the rules see it. Calls take effect in order; a busy pause
// holds back every later call and every event (bytes, timers, user input) until it ends.
class PortIo {
public:
    virtual ~PortIo() = default;
    [[nodiscard]] virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Opens port comPort (1..6) at the speed; a failure is reported through
    // SerialLink::portOpenFailed and leaves the port closed.
    virtual void open(int comPort, LinkSpeed speed) = 0;
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    // Bytes that must be waiting before the receive event is raised.
    virtual void setReceiveThreshold(int bytes) = 0;
    virtual void discardInput() = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
};

// A repeating timer: once started it fires every interval until stopped.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

}  // namespace tarnel
