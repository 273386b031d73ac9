#pragma once

#include <cstdint>

#include "image/HexLoader.h"

namespace tarnel {

// Turns "done out of total" into a few progress calls: only when the percent has risen by
// the step since the last call, so a load of 50,000 records makes about 50 calls per phase.
class LoadProgressReporter {
public:
    LoadProgressReporter(const LoadProgress& progress, LoadPhase phase, std::int64_t total)
        : m_progress(progress), m_phase(phase), m_total(total > 0 ? total : 1) {
        report(0);
    }

    // Cheap enough to call once per record: the division runs only at the next threshold.
    void advance(std::int64_t done) {
        if (done >= m_nextDone) report(done);
    }

    void finish() { report(m_total); }

private:
    static constexpr int kStepPercent = 2;

    void report(std::int64_t done) {
        if (!m_progress) {
            m_nextDone = INT64_MAX;
            return;
        }
        int percent = static_cast<int>(done * 100 / m_total);
        if (percent > 100) percent = 100;
        if (percent > m_lastPercent) {
            m_lastPercent = percent;
            m_progress(m_phase, percent);
        }
        const int nextPercent = percent + kStepPercent;
        m_nextDone = nextPercent > 100 ? m_total : (m_total * nextPercent + 99) / 100;
        if (percent >= 100) m_nextDone = INT64_MAX;
    }

    const LoadProgress& m_progress;
    LoadPhase m_phase;
    std::int64_t m_total;
    std::int64_t m_nextDone = 0;
    int m_lastPercent = -1;
};

}  // namespace tarnel
