/*
 * Combines a family's part files into Gall.hex in the working directory. Each part is read in the
 * order partFileNames gives, and the texts go to combinePartTexts; the result is written
 * atomically. The first problem stops the combine and comes back as a CombineOutcome carrying its
 * message. Nothing is written until every part has been read and combined.
 */
#include "build/CombineParts.h"

#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "build/PartCombiner.h"
#include "settings/AtomicFile.h"
#include "settings/InputFile.h"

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
    std::error_code ec;
    // Only a definite not_found counts as missing. Any other status error falls through to
    // readInputFile, which reports it as unreadable.
    if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
        return failure(Status::PartMissing, "Can't find " + partName, partName);
    }
    // Parts over kMaxPartFileBytes are refused, and the given text explains why in the message.
    InputFile part = readInputFile(path, kMaxPartFileBytes, "more than any part can be");
    if (!part.text) {
        return failure(Status::PartUnreadable, "Can't read " + partName + ": " + part.error,
                       partName);
    }
    return std::move(*part.text);
}

}  // namespace

CombineOutcome combinePartFiles(Family family, const std::filesystem::path& workingDirectory) {
    std::error_code ec;
    // An empty path, or one that cannot be confirmed as a folder, gives NoWorkingDirectory.
    if (workingDirectory.empty() || !std::filesystem::is_directory(workingDirectory, ec)) {
        return failure(CombineOutcome::Status::NoWorkingDirectory,
                       std::string(kRequiredFilesMissingMessage));
    }

    const auto names = partFileNames(family);
    std::vector<std::string> texts;
    texts.reserve(names.size());
    // Stops at the first part that fails, so the message names the earliest missing or unreadable
    // part.
    for (const auto name : names) {
        auto read = readPart(findNoCase(workingDirectory, name), name);
        if (auto* stop = std::get_if<CombineOutcome>(&read)) return std::move(*stop);
        texts.push_back(std::move(std::get<std::string>(read)));
    }
    // The views point into texts, which outlives the combine call.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    CombineOutcome outcome = combinePartTexts(family, views);
    if (!outcome.combined()) return outcome;

    // findNoCase picks up an existing Gall.hex of any letter case, so that file is the one
    // replaced.
    const std::filesystem::path target = findNoCase(workingDirectory, kCombinedFileName);
    if (auto error = writeFileAtomically(target, outcome.text)) {
        return failure(CombineOutcome::Status::WriteFailed, "Can't write Gall.hex: " + *error);
    }
    // gallHex is set only after the write succeeded.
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
