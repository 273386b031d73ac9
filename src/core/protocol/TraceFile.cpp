/*
 * Opens and writes the protocol trace file, refusing any path that is not, or would not stay, a
 * regular file, as well as the firmware image itself. open checks the path with lstat, opens it
 * with flags that refuse links and do not block, checks again with fstat and truncates only after
 * that. A refusal returns its reason and keeps any earlier descriptor. write keeps its first error
 * and then writes nothing until the next successful open, while traceLine formats one line through
 * traceText so the entry code stays hidden.
 */
#include "protocol/TraceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "protocol/Frame.h"

namespace tarnel {

namespace {

std::optional<std::string> notRegular(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return std::nullopt;
    if (S_ISLNK(info.st_mode)) return "it is a symbolic link";
    if (S_ISDIR(info.st_mode)) return "it is a directory";
    return "it is not a regular file";
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

TraceFile::~TraceFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::optional<std::string> TraceFile::open(const std::filesystem::path& path,
                                           const std::filesystem::path& image) {
    // Looked at before opening: opening a FIFO or a device can block or act on it.
    struct stat before {};
    // A path that cannot be looked at, such as one not yet created, is not refused here; O_CREAT
    // creates it.
    if (::lstat(path.c_str(), &before) == 0) {
        if (auto why = notRegular(before)) return why;
    }
    // O_NOFOLLOW: a link put in place since the look above is refused, not followed.
    // O_NONBLOCK: a FIFO put there meanwhile does not hang the open.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == ELOOP) return "it is a symbolic link";
        return std::string(std::strerror(errno));
    }
    struct stat opened {};
    std::optional<std::string> refusal;
    if (::fstat(fd, &opened) != 0) {
        refusal = std::string(std::strerror(errno));
    } else if (auto why = notRegular(opened)) {
        refusal = why;
    } else if (struct stat imageInfo{}; !image.empty() && ::stat(image.c_str(), &imageInfo) == 0 &&
                                        sameFile(opened, imageInfo)) {
        refusal = "it is the firmware image";
    } else if (::ftruncate(fd, 0) != 0) {
        refusal = std::string(std::strerror(errno));
    }
    if (refusal) {
        ::close(fd);
        return refusal;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The earlier trace file is closed only after the new one has passed every check.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    m_writeError.reset();
    return std::nullopt;
}

void TraceFile::write(std::string_view text) {
    if (m_fd < 0 || m_writeError) return;
    while (!text.empty()) {
        const ssize_t put = ::write(m_fd, text.data(), text.size());
        // An interrupted write is retried.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            m_writeError = put < 0 ? std::strerror(errno) : "nothing could be written";
            return;
        }
        // After a partial write the rest is written on the next pass.
        text.remove_prefix(static_cast<std::size_t>(put));
    }
}

std::string traceLine(std::int64_t elapsedMs, std::string_view direction, int baud,
                      std::span<const std::uint8_t> bytes) {
    // A negative elapsed time is taken as zero; e.g. 12345 ms becomes "12.345".
    const std::int64_t ms = elapsedMs < 0 ? 0 : elapsedMs;
    char time[32];
    std::snprintf(time, sizeof time, "%lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    std::string line = time;
    line += ' ';
    line += direction;
    line += ' ';
    line += std::to_string(baud);
    line += ' ';
    line += traceText(bytes);
    return line;
}

}  // namespace tarnel
