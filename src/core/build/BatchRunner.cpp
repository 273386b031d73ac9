/*
 * Reads the "BatchRunner=" setting from the tool's settings file and turns it, together with a
 * batch file, into the word list of a command. parseBatchRunner scans the text line by line for
 * the key and splits the value with splitWords. batchCommand appends the batch file's absolute
 * path as a final word.
 */
#include "build/BatchRunner.h"

#include "settings/AtomicFile.h"
#include "settings/EntryCodeSetting.h"

namespace tarnel {

namespace {

constexpr std::string_view kKey = "BatchRunner";

// Strips spaces and tabs at both ends; a blank or empty view gives an empty view.
std::string_view trimmed(std::string_view s) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    // Quotes switch quoting on and off and are not kept, and a bare "" still yields an empty word.
    // For example, "\"my tool\" -x" gives the words "my tool" and "-x". An unclosed quote runs to
    // the end of the text.
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace

std::optional<std::vector<std::string>> parseBatchRunner(std::string_view settings) {
    while (!settings.empty()) {
        // Lines end at CR or LF. The empty line between a CR and its LF has no '=' and is skipped.
        const std::size_t eol = settings.find_first_of("\r\n");
        const std::string_view line = settings.substr(0, eol);
        settings = eol == std::string_view::npos ? std::string_view{} : settings.substr(eol + 1);
        const std::size_t equals = line.find('=');
        // The key is compared case-sensitively after trimming.
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != kKey) continue;
        std::vector<std::string> words = splitWords(trimmed(line.substr(equals + 1)));
        // The first matching line decides. When its value has no words or starts with an empty
        // word (BatchRunner=""), the result is nothing, and later lines are not searched.
        if (words.empty() || words.front().empty()) return std::nullopt;
        return words;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> readBatchRunner(const std::filesystem::path& programDir) {
    // The settings file name is matched without regard to case; an unreadable file gives nothing.
    const auto text = readWholeFile(findNoCase(programDir, kToolSettingsFile));
    if (!text) return std::nullopt;
    return parseBatchRunner(*text);
}

std::vector<std::string> batchCommand(std::vector<std::string> runner,
                                      const std::filesystem::path& batchFile) {
    std::error_code ec;
    // When the absolute path cannot be formed, the path is used as given.
    std::filesystem::path absolute = std::filesystem::absolute(batchFile, ec);
    runner.push_back((ec ? batchFile : absolute).string());
    return runner;
}

}  // namespace tarnel
