/*
 * Writes update progress to stderr in one of two modes, chosen at construction. On a terminal,
 * each show() redraws a 30-character bar in place. Otherwise a line is printed only when the tenth
 * of the percentage or the activity changes, with digits ignored. end() closes a terminal bar with
 * a newline.
 */
#include "ProgressReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace tarnel::cli {

namespace {

constexpr int kBarWidth = 30;

// "Programming Block 7 of 80" and "Programming Block 8 of 80" are the same activity.
std::string withoutDigits(const std::string& text) {
    std::string out;
    std::copy_if(text.begin(), text.end(), std::back_inserter(out),
                 [](unsigned char c) { return !std::isdigit(c); });
    return out;
}

}  // namespace

void ProgressReport::show(int percent, const std::string& activity, double seconds) {
    percent = std::clamp(percent, 0, 100);
    if (m_terminal) {
        // With integer division, 45% fills 45 * 30 / 100 = 13 characters.
        const int filled = percent * kBarWidth / 100;
        std::fprintf(
            stderr, "\r[%s%s] %3d%% %-40.40s", std::string(std::size_t(filled), '#').c_str(),
            std::string(std::size_t(kBarWidth - filled), '.').c_str(), percent, activity.c_str());
        std::fflush(stderr);
        m_shown = true;
        return;
    }
    const int tenth = percent / 10;
    std::string kind = withoutDigits(activity);
    // Block counters differ only in their digits, so going from "Block 7 of 80" to "Block 8 of 80"
    // within the same tenth prints nothing.
    if (tenth == m_lastTenth && kind == m_lastActivity) return;
    m_lastTenth = tenth;
    m_lastActivity = std::move(kind);
    std::fprintf(stderr, "flash: %3d%% %s (%.1f s)\n", percent, activity.c_str(), seconds);
    std::fflush(stderr);
}

void ProgressReport::end() {
    if (m_terminal && m_shown) std::fputc('\n', stderr);
    m_shown = false;
}

}  // namespace tarnel::cli
