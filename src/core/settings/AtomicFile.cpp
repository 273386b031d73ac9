/*
 * Reads and replaces small settings files, and finds a file by name whatever its letter case.
 * Reading goes through readInputFile under a fixed bound and keeps only the text. Writing fills a
 * temporary file in the same directory, flushes it and renames it over the target, so a reader
 * sees either the old bytes or the new ones. findNoCase supplies the path that both then use.
 */
#include "settings/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "settings/InputFile.h"

namespace tarnel {

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    // Settings files are small; a FIFO or device in their place must not stall the tool.
    constexpr std::int64_t kSettingsMaxBytes = 16 * 1024 * 1024;
    // Any refusal, whatever its reason text, becomes an empty result here.
    return readInputFile(path, kSettingsMaxBytes).text;
}

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               std::string_view content) {
    // The temporary sits beside the target so that the rename stays within one directory and
    // replaces the target in one step. mkstemp fills "XXXXXX" with a unique suffix.
    std::filesystem::path tmp = path;
    tmp += ".tmp-XXXXXX";
    std::string pattern = tmp.string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return "cannot create " + pattern + ": " + std::strerror(errno);
    const char* p = content.data();
    std::size_t left = content.size();
    // write may take only part of the buffer, so the loop goes on from where it stopped. A call
    // cut short by a signal is repeated.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::string err = std::strerror(errno);
            ::close(fd);
            ::unlink(pattern.c_str());
            return "cannot write " + path.string() + ": " + err;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0644);
    // Syncing before the rename means the name never points at content that is not yet on disk.
    // Each failure path removes the temporary and leaves the target untouched.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(pattern.c_str());
        return "cannot write " + path.string();
    }
    if (::rename(pattern.c_str(), path.c_str()) != 0) {
        const std::string err = std::strerror(errno);
        ::unlink(pattern.c_str());
        return "cannot replace " + path.string() + ": " + err;
    }
    return std::nullopt;
}

std::filesystem::path findNoCase(const std::filesystem::path& dir, std::string_view name) {
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    const std::string wanted = lower(std::string(name));
    std::error_code ec;
    const std::filesystem::path exact = dir / name;
    // The exact spelling is tried first, so the directory is scanned only when it misses. With no
    // match the exact path is returned, and a write to it creates the file under that spelling.
    if (std::filesystem::exists(exact, ec)) return exact;
    // If the directory cannot be listed, the loop does not run. Among several names that differ
    // only in case, the first one listed wins.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (lower(entry.path().filename().string()) == wanted) return entry.path();
    }
    return exact;
}

}  // namespace tarnel
