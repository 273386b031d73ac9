#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "SteadyClock.h"
#include "ToolState.h"

namespace tarnel {

// Times the update in hand: how long it has run and about how long it still needs, from the
// line speed and the bytes still to send. A device that takes longer to write than the wire
// needs slows the blocks down; once enough has been sent, the pace seen so far counts when
// it is slower than the wire.
class UpdateTimeline {
public:
    // Sending must have run this long, and this share of the image (percent) been sent,
    // before the pace seen is trusted.
    static constexpr std::chrono::milliseconds kMinPaceSample{2000};
    static constexpr std::size_t kMinPaceSharePercent = 5;

    explicit UpdateTimeline(const SteadyClock& clock) : m_clock(clock) {}

    // Takes in the state as it is now; the window calls it whenever it refreshes.
    void observe(const ToolState& state);

    [[nodiscard]] bool running() const { return m_running; }
    // Since the update started; it stops counting when the update ends. Nothing before the
    // first update or once the activity line no longer speaks of it.
    [[nodiscard]] std::optional<std::chrono::milliseconds> elapsed() const;
    // While the image's blocks are still being sent: the estimate, whole seconds rounded up.
    [[nodiscard]] std::optional<std::chrono::seconds> remaining() const { return m_remaining; }
    // "Elapsed 0:12 - about 0:34 left", "Elapsed 0:42 - finishing", "Took 0:46", or empty.
    [[nodiscard]] std::string text() const;

    // "0:07", "12:30", "1:02:03".
    [[nodiscard]] static std::string clockText(std::chrono::seconds duration);

private:
    const SteadyClock& m_clock;
    bool m_shown = false;
    bool m_running = false;
    std::chrono::milliseconds m_start{0};
    std::chrono::milliseconds m_end{0};
    // Where the pace is measured from: the first time bytes of the image were seen sent.
    std::optional<std::chrono::milliseconds> m_paceStart;
    std::size_t m_paceStartBytes = 0;
    std::optional<std::chrono::seconds> m_remaining;
};

}  // namespace tarnel
