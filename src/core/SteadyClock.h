#pragma once

#include <chrono>

namespace tarnel {

// A monotonic clock read by the rules that show time; tests advance a fake one by hand.
class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    [[nodiscard]] virtual std::chrono::milliseconds now() const = 0;
};

}  // namespace tarnel
