/*
 * Runs the simulated device: waits for input on the pseudo-terminal, a close notification or the
 * protocol's next timed wake-up, feeds what it gets to DeviceProtocol, and writes each returned
 * reply once it is due. The handlers only set flags, which run, deliver and sleepUntil read.
 * installSignalHandlers must be called before run, because it blocks the signals everywhere except
 * inside the ppoll waits, so a signal arriving between a flag check and a wait still ends that
 * wait. A reply is written only if, at its due time, the tool's side is open at the reply's speed.
 */
#include "SimulatorLoop.h"

#include <poll.h>
#include <sys/prctl.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tarnel::sim {

namespace {

// Set by SIGINT, SIGTERM or SIGHUP and never cleared. Once set, run, deliver and sleepUntil all
// stop.
volatile std::sig_atomic_t g_stopRequested = 0;
// Set by SIGUSR1 and cleared by powerCycleIfRequested. While it is set, deliver drops the
// remaining replies.
volatile std::sig_atomic_t g_powerCycleRequested = 0;
sigset_t g_waitMask;  // the mask during waits: stop signals deliverable

void onStopSignal(int) {
    g_stopRequested = 1;
}

void onPowerCycleSignal(int) {
    g_powerCycleRequested = 1;
}

// Negative durations clamp to zero, so a wake-up already past polls without waiting. For example,
// 1.5 s becomes {1, 500000000}.
timespec toTimespec(SimClock::duration duration) {
    if (duration < SimClock::duration::zero()) duration = SimClock::duration::zero();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(duration - seconds);
    return {static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

SimulatorLoop::SimulatorLoop(PtyTransport& transport, DeviceProtocol& protocol, LogSink log)
    : m_transport(transport), m_protocol(protocol), m_log(std::move(log)) {}

// The mask in force before the call, minus the four handled signals, becomes g_waitMask. ppoll
// installs that mask only while it waits, and that wait is the only place the handlers can run.
void SimulatorLoop::installSignalHandlers() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1);
    sigprocmask(SIG_BLOCK, &stopSignals, &g_waitMask);
    sigdelset(&g_waitMask, SIGINT);
    sigdelset(&g_waitMask, SIGTERM);
    sigdelset(&g_waitMask, SIGHUP);
    sigdelset(&g_waitMask, SIGUSR1);

    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SIGHUP ends the run just as SIGINT and SIGTERM do.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    action.sa_handler = onPowerCycleSignal;
    sigaction(SIGUSR1, &action, nullptr);
    // Wire-time replies are timed to tens of microseconds; the default slack is 50 us.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

// Each pass waits with no timeout when the protocol has no pending wake-up, so an idle device
// costs no CPU. A pass that read nothing, because of a timeout, a close notification or a signal,
// calls onTick so that timed protocol work still happens.
void SimulatorLoop::run() {
    std::array<std::uint8_t, 4096> buffer{};
    while (!g_stopRequested) {
        const SimClock::time_point before = SimClock::now();
        const auto wake = m_protocol.nextWakeup(before);
        timespec timeout{};
        if (wake) timeout = toTimespec(*wake - before);

        std::array<pollfd, 2> fds{
            {{m_transport.masterFd(), POLLIN, 0}, {m_transport.notifyFd(), POLLIN, 0}}};
        // Without a notification descriptor, only the master is polled.
        const nfds_t count = m_transport.notifyFd() >= 0 ? 2 : 1;
        const int ready = ::ppoll(fds.data(), count, wake ? &timeout : nullptr, &g_waitMask);
        if (g_stopRequested) break;
        // A power cycle restarts the pass without handling whatever woke this ppoll. Any bytes
        // still pending were just drained and discarded.
        if (powerCycleIfRequested()) continue;
        if (ready < 0 && errno != EINTR) {
            log(std::string("ppoll: ") + std::strerror(errno));
            break;
        }

        // Closes first: a reply to bytes sent just before a close must not survive it.
        if (m_transport.serviceNotifications()) {
            m_protocol.onToolClosed();
            log("tool closed its side: unread replies discarded");
        }
        // POLLHUP without data would make every later ppoll return at once. The 10 ms sleep keeps
        // the loop from spinning.
        if ((fds[0].revents & (POLLHUP | POLLERR)) && !(fds[0].revents & POLLIN)) {
            // Cannot happen while the second slave descriptor is open; never spin on it.
            sleepUntil(SimClock::now() + std::chrono::milliseconds(10));
        }
        const SimClock::time_point now = SimClock::now();
        // Bytes are read only when ppoll reported POLLIN. At most 4096 bytes go to the protocol
        // per pass, all stamped with the same time.
        const std::size_t got = (fds[0].revents & POLLIN) ? m_transport.read(buffer) : 0;
        if (got > 0) {
            deliver(m_protocol.onBytes(std::span(buffer.data(), got), m_transport.sample(), now));
        } else {
            deliver(m_protocol.onTick(m_transport.sample(), now));
        }
    }
}

// Replies go out in order, each at its own due time. A stop or a pending power cycle drops the
// rest. A reply lost to a closed or re-speeded line is logged, and the later replies are still
// tried.
void SimulatorLoop::deliver(const std::vector<OutgoingReply>& replies) {
    for (const OutgoingReply& reply : replies) {
        if (!sleepUntil(reply.due)) return;
        if (g_powerCycleRequested) {
            log("reply lost: the device was switched off");
            return;
        }
        // The line is checked again at the moment of sending, because the tool may have closed or
        // changed speed while the reply was waiting.
        if (m_transport.serviceNotifications()) m_protocol.onToolClosed();
        const LineSample line = m_transport.sample();
        if (!line.toolOpen) {
            log("reply lost: the tool's side is closed");
        } else if (line.baud != reply.baud) {
            log("reply lost: the tool's side is now at " + std::to_string(line.baud) + " baud");
        } else if (!m_transport.write(reply.bytes)) {
            log("reply lost: the line does not take it");
        }
    }
}

// Clears the flag before acting. Reading until nothing comes back empties what the tool sent
// before the cycle, then the protocol resets.
bool SimulatorLoop::powerCycleIfRequested() {
    if (!g_powerCycleRequested) return false;
    g_powerCycleRequested = 0;
    // What the device had read but not answered is gone with it.
    std::array<std::uint8_t, 4096> discard{};
    while (m_transport.read(discard) > 0) {
    }
    m_protocol.powerCycle();
    return true;
}

// Waits in ppoll until 300 µs before the deadline, then busy-waits the rest. With a deadline 2 ms
// away it sleeps about 1.7 ms and spins about 0.3 ms. A signal wakes ppoll early, but only a stop
// request ends the wait before the deadline.
bool SimulatorLoop::sleepUntil(SimClock::time_point deadline) {
    // A timed wait wakes up to a few hundred microseconds late on a busy machine: wait until
    // shortly before the deadline and spin the rest, so wire-time replies are on time.
    constexpr auto kSpinMargin = std::chrono::microseconds(300);
    while (!g_stopRequested) {
        const SimClock::time_point now = SimClock::now();
        if (now >= deadline) return true;
        if (deadline - now > kSpinMargin) {
            const timespec wait = toTimespec(deadline - now - kSpinMargin);
            ::ppoll(nullptr, 0, &wait, &g_waitMask);
        }
    }
    return false;
}

// Without a sink, which makeLog gives when --verbose is off, messages are dropped.
void SimulatorLoop::log(const std::string& text) const {
    if (m_log) m_log(text);
}

}  // namespace tarnel::sim
