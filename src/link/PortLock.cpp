#include "PortLock.h"

#include <cerrno>
#include <cstdlib>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace tarnel::link {

std::string PortLock::fileNameFor(const std::string& canonicalDevice) {
    std::string name = "tarnel-";
    for (const char c : canonicalDevice) {
        if (c == '%') {
            name += "%25";
        } else if (c == '/') {
            name += "%2F";
        } else {
            name += c;
        }
    }
    return name + ".lock";
}

#if defined(__unix__)

namespace {

bool usableDirectory(const char* path) {
    struct stat st {};
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path, W_OK | X_OK) == 0;
}

// The holder writes its id just after it takes the lock: give it a moment.
std::optional<long> readHolder(int fd) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        char buf[32] = {};
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        long pid = 0;
        ssize_t i = 0;
        for (; i < n && buf[i] >= '0' && buf[i] <= '9' && pid < 100000000; ++i)
            pid = pid * 10 + (buf[i] - '0');
        if (i > 0 && pid > 0) return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::filesystem::path PortLock::defaultDirectory() {
    // The system's lock directory is shared by every user and session, so a Tarnel run
    // under sudo and one on the desktop still see each other.
    if (usableDirectory("/run/lock")) return "/run/lock";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); usableDirectory(runtime))
        return runtime;
    return "/tmp";
}

std::optional<PortLock::HeldElsewhere> PortLock::acquire(const std::string& canonicalDevice) {
    if (held() && m_device == canonicalDevice) return std::nullopt;
    release();
    const std::filesystem::path path = m_directory / fileNameFor(canonicalDevice);
    // A lock file is never followed through a symbolic link and must be a regular file.
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
        // Another user's file: open it as it is, a lock needs no write access.
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | kFlags);
        if (fd < 0) return std::nullopt;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            return std::nullopt;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            const auto pid = busy ? readHolder(fd) : std::nullopt;
            ::close(fd);
            if (busy) return HeldElsewhere{pid};
            return std::nullopt;
        }
        // The last holder removes the file as it lets go: a lock on a removed file guards
        // nothing, so take the one now at the path.
        struct stat current {};
        if (::stat(path.c_str(), &current) != 0 || !sameFile(opened, current)) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
            [[maybe_unused]] const auto written = ::pwrite(fd, pid.data(), pid.size(), 0);
        }
        m_fd = fd;
        m_path = path;
        m_device = canonicalDevice;
        return std::nullopt;
    }
    return std::nullopt;
}

void PortLock::release() {
    if (m_fd < 0) return;
    struct stat opened {
    }, current{};
    if (::fstat(m_fd, &opened) == 0 && ::stat(m_path.c_str(), &current) == 0 &&
        sameFile(opened, current)) {
        ::unlink(m_path.c_str());
    }
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_device.clear();
}

#else

std::filesystem::path PortLock::defaultDirectory() {
    return std::filesystem::temp_directory_path();
}

std::optional<PortLock::HeldElsewhere> PortLock::acquire(const std::string& canonicalDevice) {
    m_device = canonicalDevice;
    return std::nullopt;
}

void PortLock::release() {
    m_device.clear();
}

#endif

}  // namespace tarnel::link
