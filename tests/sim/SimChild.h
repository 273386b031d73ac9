#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace simtest {

// The real tarnel-sim as a plain child process (no Qt), started with the given options and stopped
// (SIGTERM) when destroyed.
class SimChild {
public:
    explicit SimChild(const std::vector<std::string>& options);
    ~SimChild();
    SimChild(const SimChild&) = delete;
    SimChild& operator=(const SimChild&) = delete;

    [[nodiscard]] const std::string& devicePath() const { return m_devicePath; }
    // Sends SIGTERM and waits; returns the exit status.
    int stop();

private:
    pid_t m_pid = -1;
    std::string m_devicePath;
};

}  // namespace simtest
