/*
 * Puts the protocol's port and timer calls through one queue, so that they take effect in the
 * order made, and holds them back while a pause runs. Each public call builds an Op and enqueues
 * it, and drain executes ops until a Pause or a settle delay sets m_busy. When that delay ends,
 * the clock's callback clears m_busy and calls endBusy, which resumes the queue, then reads
 * waiting bytes, then delivers a held timer expiry. m_logicalOpen follows the calls rather than
 * the device: it changes at once, while the device changes only when the Open or Close op runs.
 */
#include "protocol/PortScheduler.h"

#include <algorithm>

namespace tarnel {

void PortScheduler::close() {
    // The port is marked closed at once, so the rules see it closed even while the Close op waits
    // behind a pause.
    m_logicalOpen = false;
    enqueue({Op::Kind::Close});
}

void PortScheduler::open(int comPort, LinkSpeed speed) {
    m_logicalOpen = true;
    enqueue({Op::Kind::Open, {}, comPort, speed});
}

void PortScheduler::write(std::span<const std::uint8_t> bytes) {
    enqueue({Op::Kind::Write, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

void PortScheduler::setReceiveThreshold(int bytes) {
    enqueue({Op::Kind::Threshold, {}, bytes});
}

void PortScheduler::discardInput() {
    enqueue({Op::Kind::Discard});
}

void PortScheduler::pause(std::chrono::milliseconds duration) {
    enqueue({Op::Kind::Pause, {}, static_cast<int>(duration.count())});
}

void PortScheduler::startTimer(Timer& timer, std::chrono::milliseconds interval) {
    enqueue({Op::Kind::TimerStart, {}, static_cast<int>(interval.count()), {}, &timer});
}

void PortScheduler::stopTimer(Timer& timer) {
    enqueue({Op::Kind::TimerStop, {}, 0, {}, &timer});
}

void PortScheduler::enqueue(Op op) {
    m_ops.push_back(std::move(op));
    drain();
}

// Runs queued calls in order until a pause starts; a pause resumes the queue when it ends.
void PortScheduler::drain() {
    // An enqueue made while the loop below runs only appends; the running loop reaches it in turn,
    // so ops never run nested or out of order.
    if (m_draining) return;
    m_draining = true;
    // The loop stops as soon as an op sets m_busy, and the remaining ops stay queued until endBusy
    // drains again.
    while (!m_ops.empty() && !m_busy) {
        const Op op = std::move(m_ops.front());
        m_ops.pop_front();
        execute(op);
    }
    m_draining = false;
}

void PortScheduler::execute(const Op& op) {
    switch (op.kind) {
        case Op::Kind::Close:
            if (m_device.isOpen()) m_device.close();
            break;
        case Op::Kind::Open:
            // A successful open returns nothing, which also empties m_lastOpenError.
            m_lastOpenError = m_device.open(op.value, op.speed);
            if (m_lastOpenError) {
                // A failed open undoes the logical open set in open(), so isOpen() answers false
                // from here on.
                m_logicalOpen = false;
                // Reported after the current event, so a message box never runs inside the queue.
                m_clock.after(std::chrono::milliseconds{0},
                              [this, speed = op.speed, error = *m_lastOpenError] {
                                  if (m_events) m_events->portOpenFailed(speed, error);
                              });
            }
            break;
        case Op::Kind::Write:
            if (m_device.isOpen()) m_device.write(op.bytes);
            break;
        case Op::Kind::Threshold:
            // A threshold of zero or below is taken as 1, so a read always waits for at least one
            // byte.
            m_threshold = std::max(1, op.value);
            // Bytes already waiting may now be enough.
            m_clock.after(std::chrono::milliseconds{0}, [this] { checkReceive(); });
            break;
        case Op::Kind::Discard:
            if (m_device.isOpen()) m_device.discardInput();
            break;
        case Op::Kind::Pause:
            // startBusy sets m_busy, which ends the drain loop; the ops after this one wait for
            // the delay.
            startBusy(std::chrono::milliseconds{op.value}, {});
            break;
        case Op::Kind::TimerStart:
            op.timer->start(std::chrono::milliseconds{op.value});
            break;
        case Op::Kind::TimerStop:
            op.timer->stop();
            // An expiry held back by a pause goes with the timer that was stopped.
            if (op.timer == &m_tmrPoll) m_pollPending = false;
            if (op.timer == &m_tmrGuard) m_guardPending = false;
            break;
    }
}

// m_busy is cleared before then runs, so any call it makes drains the held ops ahead of its own.
void PortScheduler::startBusy(std::chrono::milliseconds duration, std::function<void()> then) {
    m_busy = true;
    m_clock.after(duration, [this, then = std::move(then)] {
        m_busy = false;
        if (then) then();
        endBusy();
    });
}

// What was held back runs now: the calls first, then the bytes, then the timers.
void PortScheduler::endBusy() {
    drain();
    // A held Pause run by drain makes the scheduler busy again; the read and the timers then wait
    // for that pause to end.
    if (m_busy) return;
    checkReceive();
    // m_busy is checked again because checkReceive may have started a settle pause, which keeps
    // the expiry pending. An expiry is delivered only if its timer is still running.
    if (m_pollPending && !m_busy) {
        m_pollPending = false;
        if (m_tmrPoll.isActive() && m_events) m_events->pollTimerFired();
    }
    if (m_guardPending && !m_busy) {
        m_guardPending = false;
        if (m_tmrGuard.isActive() && m_events) m_events->guardTimerFired();
    }
}

void PortScheduler::pollExpired() {
    if (m_busy) {
        m_pollPending = true;
    } else if (m_events) {
        m_events->pollTimerFired();
    }
}

void PortScheduler::guardExpired() {
    if (m_busy) {
        m_guardPending = true;
    } else if (m_events) {
        m_events->guardTimerFired();
    }
}

void PortScheduler::checkReceive() {
    // Below the threshold nothing is read: e.g. with threshold 6 and 4 bytes waiting, the next
    // bytesArrived or threshold change checks again.
    if (m_busy || !m_device.isOpen() || !m_events ||
        m_device.bytesAvailable() < static_cast<std::size_t>(m_threshold)) {
        return;
    }
    const auto settle = m_events->settleDelay();
    // A zero settle delay reads at once, without a pause.
    if (settle.count() > 0) {
        // Let the rest of the burst arrive; nothing else of the protocol runs meanwhile.
        startBusy(settle, [this] { receive(); });
    } else {
        receive();
    }
}

void PortScheduler::receive() {
    if (!m_device.isOpen()) return;
    const std::vector<std::uint8_t> bytes = m_device.readAll();
    // An empty read delivers nothing.
    if (bytes.empty() || !m_events) return;
    m_events->bytesReceived(bytes);
}

}  // namespace tarnel
