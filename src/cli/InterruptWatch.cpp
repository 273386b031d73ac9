/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that sets a global flag and writes a byte to
 * a non-blocking self-pipe. A QSocketNotifier on the read end turns that byte into interrupted()
 * on the event loop. The flag and the pipe are globals, shared by any watch. The destructor puts
 * back the earlier handlers and closes the pipe.
 */
#include "InterruptWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace tarnel::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_caught = 0;
int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int) {
    if (g_caught != 0) {
        // The technician insists: no more waiting for a clean end.
        constexpr char kText[] = "\ninterrupted again: stopping at once\n";
        [[maybe_unused]] const ssize_t shown = ::write(STDERR_FILENO, kText, sizeof kText - 1);
        ::_exit(InterruptWatch::kExitCode);
    }
    g_caught = 1;
    // errno is saved and restored because the write can change it under the code that the signal
    // interrupted.
    const int savedErrno = errno;
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &wake, 1);
    errno = savedErrno;
}

}  // namespace

InterruptWatch::InterruptWatch() {
    g_caught = 0;
    // If the pipe cannot be made, caught() still reports signals, but interrupted() is never
    // emitted.
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
            // Every queued byte is drained so that the notifier does not fire again for signals
            // already reported.
            char drained[16];
            while (::read(g_pipe[0], drained, sizeof drained) > 0) {
            }
            emit interrupted();
        });
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &m_previous[i]);
}

InterruptWatch::~InterruptWatch() {
    // The handlers are put back before the pipe closes, so a later signal no longer writes to it.
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &m_previous[i], nullptr);
    m_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

bool InterruptWatch::caught() const {
    return g_caught != 0;
}

}  // namespace tarnel::cli
