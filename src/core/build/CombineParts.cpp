#include "build/CombineParts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "build/PartCombiner.h"
#include "settings/AtomicFile.h"

namespace tarnel {

namespace {

CombineOutcome failure(CombineOutcome::Status status, std::string message,
                       std::string partName = {}) {
    CombineOutcome outcome;
    outcome.status = status;
    outcome.message = std::move(message);
    outcome.partName = std::move(partName);
    return outcome;
}

// The whole part file, or the outcome that stops the combine.
std::variant<std::string, CombineOutcome> readPart(const std::filesystem::path& path,
                                                   std::string_view name) {
    using Status = CombineOutcome::Status;
    const std::string partName(name);
    // Non-blocking, so a fifo or device under a part's name cannot hold the combine up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return failure(Status::PartMissing, "Can't find " + partName, partName);
        }
        return failure(Status::PartUnreadable,
                       "Can't read " + partName + ": " + std::strerror(errno), partName);
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return failure(Status::PartUnreadable,
                       "Can't read " + partName + ": " + std::strerror(errno), partName);
    }
    if (!S_ISREG(info.st_mode)) {
        return failure(Status::PartUnreadable,
                       "Can't read " + partName + ": it is not a regular file", partName);
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxPartFileBytes) {
        return failure(Status::PartUnreadable,
                       "Can't read " + partName + ": it is larger than 16 MiB", partName);
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            return failure(Status::PartUnreadable,
                           "Can't read " + partName + ": " + std::strerror(errno), partName);
        }
        if (n == 0) break;  // the file shrank while being read: take what is there
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

}  // namespace

CombineOutcome combinePartFiles(Family family, const std::filesystem::path& workingDirectory) {
    std::error_code ec;
    if (workingDirectory.empty() || !std::filesystem::is_directory(workingDirectory, ec)) {
        return failure(CombineOutcome::Status::NoWorkingDirectory,
                       std::string(kRequiredFilesMissingMessage));
    }

    const auto names = partFileNames(family);
    std::vector<std::string> texts;
    texts.reserve(names.size());
    for (const auto name : names) {
        auto read = readPart(findNoCase(workingDirectory, name), name);
        if (auto* stop = std::get_if<CombineOutcome>(&read)) return std::move(*stop);
        texts.push_back(std::move(std::get<std::string>(read)));
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    CombineOutcome outcome = combinePartTexts(family, views);
    if (!outcome.combined()) return outcome;

    const std::filesystem::path target = findNoCase(workingDirectory, kCombinedFileName);
    if (auto error = writeFileAtomically(target, outcome.text)) {
        return failure(CombineOutcome::Status::WriteFailed, "Can't write Gall.hex: " + *error);
    }
    outcome.gallHex = target;
    return outcome;
}

CombineOutcome CombineOribelParts(const std::filesystem::path& workingDirectory) {
    return combinePartFiles(Family::Oribel, workingDirectory);
}

CombineOutcome CombineSaldonParts(const std::filesystem::path& workingDirectory) {
    return combinePartFiles(Family::Saldon, workingDirectory);
}

}  // namespace tarnel
