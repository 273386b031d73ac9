#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "Ports.h"
#include "protocol/PortError.h"

namespace tarnel {

// The real line under the scheduler: it only carries out what it is told.
class SerialDevice {
public:
    virtual ~SerialDevice() = default;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Opens port comPort (1..6) at the speed, closing it first when open; why it could not.
    virtual std::optional<PortOpenError> open(int comPort, LinkSpeed speed) = 0;
    // Hands pending output to the driver, then closes.
    virtual void close() = 0;
    // Writes the bytes and hands them to the driver at once.
    virtual void write(std::span<const std::uint8_t> bytes) = 0;
    virtual void discardInput() = 0;
    [[nodiscard]] virtual std::size_t bytesAvailable() const = 0;
    virtual std::vector<std::uint8_t> readAll() = 0;
};

// One-shot alarms: runs an action once after a delay; a zero delay runs it after the
// current event, never inside the call that asked for it.
class EventClock {
public:
    virtual ~EventClock() = default;
    virtual void after(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

// Where the scheduler delivers the line's events: the tool's receive path, its two timers
// and the report of a port that would not open.
class PortEvents {
public:
    virtual ~PortEvents() = default;
    // How long to let a burst settle before reading it.
    [[nodiscard]] virtual std::chrono::milliseconds settleDelay() const = 0;
    virtual void bytesReceived(std::span<const std::uint8_t> bytes) = 0;
    virtual void pollTimerFired() = 0;
    virtual void guardTimerFired() = 0;
    virtual void portOpenFailed(LinkSpeed speed, const PortOpenError& error) = 0;
};

// Keeps the rules' port calls in order and holds everything back during busy pauses.
//
// Calls take effect in the order made. A pause (the reopening pause, or the settle delay
// before a read) holds back the calls after it and every event: received bytes, timer
// expiries and, through busy(), the technician's input. When it ends, the held calls run
// first, then waiting bytes are read, then a timer that expired during the pause is
// delivered once (if it is still running). Bytes are read only when at least the receive
// threshold is waiting; a read waits the settle delay first, which is itself a pause.
class PortScheduler : public PortIo {
public:
    PortScheduler(SerialDevice& device, EventClock& clock, const Timer& tmrPoll,
                  const Timer& tmrGuard)
        : m_device(device), m_clock(clock), m_tmrPoll(tmrPoll), m_tmrGuard(tmrGuard) {}

    void setEvents(PortEvents* events) { m_events = events; }

    // PortIo: the rules' calls. isOpen() answers for the calls made, not yet carried out.
    [[nodiscard]] bool isOpen() const override { return m_logicalOpen; }
    void close() override;
    void open(int comPort, LinkSpeed speed) override;
    void write(std::span<const std::uint8_t> bytes) override;
    void setReceiveThreshold(int bytes) override;
    void discardInput() override;
    void pause(std::chrono::milliseconds duration) override;

    // Events from the line and the timers.
    void bytesArrived() { checkReceive(); }
    void pollExpired();
    void guardExpired();
    // The device went away under an open port and was closed.
    void lineLost() { m_logicalOpen = false; }

    // A rule's timer started or stopped: like the port calls, it takes effect in order, so
    // a timer started after a pause starts when the pause ends (ScheduledTimer).
    void startTimer(Timer& timer, std::chrono::milliseconds interval);
    void stopTimer(Timer& timer);

    // A pause is running: nothing of the protocol and no user input may act.
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] int receiveThreshold() const { return m_threshold; }
    // Why the last open failed; empty once an open succeeds.
    [[nodiscard]] const std::optional<PortOpenError>& lastOpenError() const {
        return m_lastOpenError;
    }

private:
    struct Op {
        enum class Kind {
            Close,
            Open,
            Write,
            Threshold,
            Discard,
            Pause,
            TimerStart,
            TimerStop
        } kind;
        std::vector<std::uint8_t> bytes{};
        int value = 0;
        LinkSpeed speed = LinkSpeed::B9600;
        Timer* timer = nullptr;
    };

    void enqueue(Op op);
    void drain();
    void execute(const Op& op);
    void startBusy(std::chrono::milliseconds duration, std::function<void()> then);
    void endBusy();
    void checkReceive();
    void receive();

    SerialDevice& m_device;
    EventClock& m_clock;
    const Timer& m_tmrPoll;
    const Timer& m_tmrGuard;
    PortEvents* m_events = nullptr;

    std::deque<Op> m_ops;
    bool m_draining = false;
    bool m_busy = false;
    bool m_logicalOpen = false;
    bool m_pollPending = false;
    bool m_guardPending = false;
    int m_threshold = 1;
    std::optional<PortOpenError> m_lastOpenError;
};

// A rule's timer as the rules see it: starts and stops go through the scheduler's queue, and
// isActive() answers for the calls made, whether or not they took effect yet.
class ScheduledTimer : public Timer {
public:
    ScheduledTimer(PortScheduler& scheduler, Timer& timer)
        : m_scheduler(scheduler), m_timer(timer) {}
    void start(std::chrono::milliseconds interval) override {
        m_active = true;
        m_scheduler.startTimer(m_timer, interval);
    }
    void stop() override {
        m_active = false;
        m_scheduler.stopTimer(m_timer);
    }
    [[nodiscard]] bool isActive() const override { return m_active; }

private:
    PortScheduler& m_scheduler;
    Timer& m_timer;
    bool m_active = false;
};

}  // namespace tarnel
