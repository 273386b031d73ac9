/*
 * Reads a whole file for the tool under a byte bound and refuses anything that is not a regular
 * file. readInputFile first checks the name with stat and then opens it without blocking. It
 * checks the open descriptor again with fstat, then reads in chunks while counting against the
 * bound. Each refusal comes back through refused as an error text with no content, and Descriptor
 * closes the file on every return.
 */
#include "settings/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarnel {

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    // Covers any file type not tested above.
    return "something else";
}

InputFile refused(std::string error) {
    return {std::nullopt, std::move(error)};
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

InputFile readInputFile(const std::filesystem::path& path, std::int64_t maxBytes,
                        std::string_view limitNote) {
    const auto tooLarge = [&] {
        // With no limitNote the text ends after "bytes"; with one, the note follows a comma.
        std::string text = "the file is larger than " + std::to_string(maxBytes) + " bytes";
        if (!limitNote.empty()) text += ", " + std::string(limitNote);
        return refused(text);
    };
    const auto notRegular = [&](mode_t mode) {
        return refused("not a regular file but " + kindOf(mode));
    };

    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return refused(std::string("cannot open the file: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) return notRegular(info.st_mode);
    // Refusing here means a FIFO or device is never opened and an oversized file is never read.
    if (info.st_size > maxBytes) return tooLarge();

    // Not blocking: should the name have turned into a FIFO since, the open must not wait.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return refused(std::string("cannot open the file: ") + std::strerror(errno));
    // The name may have changed between stat and open, so the checks are repeated on the opened
    // object itself.
    if (::fstat(fd.get(), &info) != 0) {
        return refused(std::string("cannot read the file: ") + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) return notRegular(info.st_mode);
    if (info.st_size > maxBytes) return tooLarge();

    std::string text;
    // The size from fstat only sizes the buffer. The loop below decides where the file ends, not
    // the size.
    text.reserve(static_cast<std::size_t>(info.st_size));
    // A 64 KiB chunk on the stack; each read may return less than that.
    char chunk[kChunkBytes];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            // A read cut short by a signal is repeated.
            if (errno == EINTR) continue;
            return refused(std::string("cannot read the file: ") + std::strerror(errno));
        }
        if (n == 0) break;
        // A file that grew after fstat is refused once the bytes read pass maxBytes. With a bound
        // of 100, 64 bytes read and 40 more arriving, it fails at 104.
        if (static_cast<std::int64_t>(text.size()) + n > maxBytes) return tooLarge();
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return {std::move(text), {}};
}

}  // namespace tarnel
