#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace simtest {

// The real tarnel-sim, started with the given options and stopped (SIGTERM) when destroyed.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& options);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    [[nodiscard]] const std::string& devicePath() const { return m_devicePath; }
    // Sends SIGTERM and waits; returns the exit status.
    int stop();

private:
    pid_t m_pid = -1;
    std::string m_devicePath;
};

}  // namespace simtest
