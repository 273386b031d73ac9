#pragma once

#include <string>

namespace tarnel::cli {

// The update's progress on stderr: on a terminal a bar redrawn in place; otherwise (a pipe,
// a log file) one line for every tenth of the bar and for every new activity, with the time
// since the start, so that a log shows how far an update got and when.
class ProgressReport {
public:
    explicit ProgressReport(bool terminal) : m_terminal(terminal) {}

    void show(int percent, const std::string& activity, double seconds);
    void end();

private:
    bool m_terminal;
    bool m_shown = false;
    int m_lastTenth = -1;
    std::string m_lastActivity;
};

}  // namespace tarnel::cli
