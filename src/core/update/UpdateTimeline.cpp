/*
 * Times an update from snapshots of ToolState, which observe() takes on each window refresh. It
 * records the start and end at the running transitions. While bytes remain, it derives a remaining
 * estimate from the wire speed, or from the measured pace when that is slower. elapsed() and
 * text() only read what observe() stored, plus the clock.
 */
#include "update/UpdateTimeline.h"

#include <algorithm>

namespace tarnel {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A byte on the line is a start bit, eight data bits and a stop bit.
constexpr long long kBitsPerByte = 10;

seconds roundedUp(milliseconds ms) {
    // Negative durations become zero and the rest round up, so 1001 ms gives 2 s.
    return std::chrono::ceil<seconds>(std::max(ms, milliseconds{0}));
}

}  // namespace

void UpdateTimeline::observe(const ToolState& state) {
    const milliseconds now = m_clock.now();
    const UpdateRecord& record = state.lastUpdate;
    const bool running = updateRunning(state.updatePhase);
    if (!record.shown) {
        m_shown = m_running = false;
        m_remaining.reset();
        return;
    }
    // Each new run restarts the clock and the pace measurement.
    if (running && !m_running) {
        m_start = now;
        m_paceStart.reset();
        m_paceStartBytes = 0;
    }
    if (!running && m_running) m_end = now;
    // m_shown only turns on once a run has been observed. An already finished record seen first
    // produces no text.
    m_shown = m_shown || running;
    m_running = running;
    m_remaining.reset();
    if (!running) return;

    const std::size_t left =
        record.bytesTotal > record.bytesSent ? record.bytesTotal - record.bytesSent : 0;
    if (left == 0) return;
    if (!m_paceStart && record.bytesSent > 0) {
        m_paceStart = now;
        m_paceStartBytes = record.bytesSent;
    }
    const long long baud = baudOf(state.linkSpeed);
    // Wire-only estimate: 12000 bytes left at 9600 baud is 12000 × 10 × 1000 / 9600 = 12500 ms.
    milliseconds estimate{static_cast<long long>(left) * kBitsPerByte * 1000 / baud};
    if (m_paceStart) {
        const milliseconds spent = now - *m_paceStart;
        const std::size_t sent = record.bytesSent - m_paceStartBytes;
        // The pace is trusted only after 2 s and 5% of the total. For example, a 10000-byte image
        // needs at least 500 bytes sent since the pace start.
        if (spent >= kMinPaceSample && sent * 100 >= record.bytesTotal * kMinPaceSharePercent) {
            // For example, 8000 bytes left, 4000 ms spent and 2000 bytes sent give 16000 ms.
            const milliseconds atPace{static_cast<long long>(left) * spent.count() /
                                      static_cast<long long>(sent)};
            estimate = std::max(estimate, atPace);
        }
    }
    m_remaining = roundedUp(estimate);
}

std::optional<milliseconds> UpdateTimeline::elapsed() const {
    if (!m_shown) return std::nullopt;
    return (m_running ? m_clock.now() : m_end) - m_start;
}

std::string UpdateTimeline::text() const {
    const auto spent = elapsed();
    if (!spent) return {};
    const std::string time = clockText(std::chrono::floor<seconds>(*spent));
    if (!m_running) return "Took " + time;
    // Still running with no estimate means every image byte has been sent.
    if (!m_remaining) return "Elapsed " + time + " - finishing";
    return "Elapsed " + time + " - about " + clockText(*m_remaining) + " left";
}

std::string UpdateTimeline::clockText(seconds duration) {
    const long long total = std::max<long long>(0, duration.count());
    // For example, 3723 s gives 1, 2 and 3, shown as "1:02:03".
    const long long h = total / 3600;
    const long long m = total / 60 % 60;
    const long long s = total % 60;
    // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on "0" + to_string().
    const auto two = [](long long v) {
        // Pads a single digit with a leading zero, so 7 becomes "07".
        std::string text(v < 10 ? 1 : 0, '0');
        text += std::to_string(v);
        return text;
    };
    if (h > 0) return std::to_string(h) + ":" + two(m) + ":" + two(s);
    return std::to_string(m) + ":" + two(s);
}

}  // namespace tarnel
