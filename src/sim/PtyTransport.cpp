/*
 * Runs the device end of a pseudo-terminal. open creates the master and opens a second descriptor
 * on the slave, which sets raw 8N1 at the chosen speed and later reads back the speed the tool
 * set. It may also add an inotify watch on the slave path and a symbolic link to that path. sample
 * reports that speed and the tool's open state from counters that only serviceNotifications
 * updates, so it must be called whenever the inotify descriptor is readable. read and write go
 * through the master.
 */
#include "PtyTransport.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarnel::sim {

namespace {

// Any speed other than 19200 and 38400 falls back to 9600.
speed_t speedConstant(int baud) {
    switch (baud) {
        case kBaud19200:
            return B19200;
        case kBaud38400:
            return B38400;
        default:
            return B9600;
    }
}

// Unlisted speed constants give 0.
int baudOf(speed_t speed) {
    switch (speed) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return kBaud9600;
        case B19200:
            return kBaud19200;
        case B38400:
            return kBaud38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

// Removes the link only while it is still a symbolic link, then closes each descriptor that was
// opened; -1 marks one never opened.
PtyTransport::~PtyTransport() {
    struct stat link {};
    if (!m_linkPath.empty() && ::lstat(m_linkPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        ::unlink(m_linkPath.c_str());
    for (const int fd : {m_notify, m_slave, m_master}) {
        if (fd >= 0) ::close(fd);
    }
}

std::string PtyTransport::open(int baud, const std::string& linkPath) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0) return systemError("posix_openpt");
    // A failure of either grantpt or unlockpt is reported as "unlockpt".
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return systemError("unlockpt");
    const char* name = ::ptsname(m_master);
    if (name == nullptr) return systemError("ptsname");
    m_slavePath = name;
    // This descriptor stays open for the object's lifetime.
    m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) return systemError("open slave");

    termios settings{};
    if (::tcgetattr(m_slave, &settings) != 0) return systemError("tcgetattr");
    ::cfmakeraw(&settings);
    // Clears two stop bits, parity and hardware flow control explicitly. CS8 with CLOCAL and CREAD
    // then gives 8N1 reception without modem control.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    ::cfsetispeed(&settings, speedConstant(baud));
    ::cfsetospeed(&settings, speedConstant(baud));
    if (::tcsetattr(m_slave, TCSANOW, &settings) != 0) return systemError("tcsetattr");

    // Without the watch the line still works; only the discard at close is lost.
    m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the watch cannot be added, its descriptor is closed and set to -1, and sample then always
    // reports the tool as open.
    if (m_notify >= 0 &&
        ::inotify_add_watch(m_notify, m_slavePath.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        ::close(m_notify);
        m_notify = -1;
    }

    if (!linkPath.empty()) {
        // Only an old link (one a simulator left behind) gives way; a file never does.
        struct stat existing {};
        // An existing symbolic link is replaced; any other kind of entry makes open fail.
        if (::lstat(linkPath.c_str(), &existing) == 0) {
            if (!S_ISLNK(existing.st_mode))
                return linkPath + " exists and is not a symbolic link: it is left alone";
            ::unlink(linkPath.c_str());
        }
        if (::symlink(m_slavePath.c_str(), linkPath.c_str()) != 0)
            return systemError(("symlink " + linkPath).c_str());
        // Recorded only once the link exists, so after a failed open the destructor has no link to
        // remove.
        m_linkPath = linkPath;
    }
    return {};
}

LineSample PtyTransport::sample() const {
    LineSample line;
    termios settings{};
    // If tcgetattr fails, baud stays 0.
    if (::tcgetattr(m_slave, &settings) == 0) line.baud = baudOf(::cfgetospeed(&settings));
    // Without the watch the open state is unknown, so the tool counts as open.
    line.toolOpen = m_notify < 0 || m_toolOpenCount > 0;
    line.opens = m_toolOpens;
    return line;
}

bool PtyTransport::serviceNotifications() {
    if (m_notify < 0) return false;
    bool closed = false;
    // Aligned so that casting the buffer to inotify_event is valid.
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t got = ::read(m_notify, buffer, sizeof buffer);
        // Once drained, the non-blocking read fails with EAGAIN and the loop ends.
        if (got <= 0) break;
        for (ssize_t offset = 0; offset < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->mask & IN_OPEN) {
                ++m_toolOpenCount;
                ++m_toolOpens;
            }
            // A close with no recorded open is ignored. closed is set only when the count drops to
            // zero, so two opens followed by two closes flag it once.
            if ((event->mask & IN_CLOSE) && m_toolOpenCount > 0 && --m_toolOpenCount == 0)
                closed = true;
            // Each event is variable-length: the header plus its name length.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Also when the tool has already reopened: what it left unread went with the close.
    if (closed) ::tcflush(m_slave, TCIFLUSH);
    return closed;
}

std::size_t PtyTransport::read(std::span<std::uint8_t> buffer) {
    const ssize_t got = ::read(m_master, buffer.data(), buffer.size());
    // Errors, including EAGAIN on the non-blocking master, read as 0 bytes.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool PtyTransport::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(m_master, bytes.data() + done, bytes.size() - done);
        // Retries after a signal interruption. Any other failure or zero-length write returns
        // false, possibly after part of the data went out; on the non-blocking master this
        // includes EAGAIN.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace tarnel::sim
