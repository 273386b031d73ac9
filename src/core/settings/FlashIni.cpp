#include "settings/FlashIni.h"

#include <optional>
#include <string_view>

#include "settings/AtomicFile.h"

namespace tarnel {

namespace {

constexpr std::string_view kKey = "ComSetting=";
constexpr std::string_view kFileName = "FLASH.ini";

// Length of the first line and of its line end (CR LF, LF or CR).
std::pair<std::size_t, std::size_t> firstLine(std::string_view text) {
    const std::size_t end = text.find_first_of("\r\n");
    if (end == std::string_view::npos) return {text.size(), 0};
    // Examples: "ab\r\ncd" gives {2, 2}, "ab\rcd" gives {2, 1} and "ab" gives {2, 0}.
    const std::size_t eol =
        (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    return {end, eol};
}

std::string comLine(int port) {
    return std::string(kKey) + static_cast<char>('0' + port);
}

}  // namespace

std::filesystem::path FlashIni::path() const {
    return findNoCase(m_dir, kFileName);
}

FlashIni::StartPort FlashIni::readComPort() {
    // A missing or unreadable file reads as empty, so it falls through to the repair below.
    const std::string text = readWholeFile(path()).value_or("");
    const std::string_view line = std::string_view(text).substr(0, firstLine(text).first);
    if (!line.empty()) {
        // The digit stands right after the key; without the key, at the 11th character.
        const std::size_t key = line.find(kKey);
        const std::size_t at = key == std::string_view::npos ? 10 : key + kKey.size();
        // Example: "ComSetting=3" has the key at 0 and the digit at 11, so it gives port 3 and
        // writes nothing.
        if (at < line.size() && line[at] >= '1' && line[at] <= '6') return {line[at] - '0', {}};
    }
    return {1, writeComPort(1)};
}

std::optional<std::string> FlashIni::writeComPort(int port) {
    const std::filesystem::path file = path();
    const std::string text = readWholeFile(file).value_or("");
    const std::size_t lineLength = firstLine(text).first;
    // The slice starts at the old line end, so that end and everything after it stay. An empty
    // file becomes just "ComSetting=1", with no line end.
    return writeFileAtomically(file, comLine(port) + text.substr(lineLength));
}

FlashIni::Lines FlashIni::readLines() const {
    Lines lines;
    const std::string text = readWholeFile(path()).value_or("");
    std::string_view rest = text;
    for (auto& line : lines) {
        // A file with fewer than four lines leaves the remaining entries empty.
        if (rest.empty()) break;
        const auto [length, eol] = firstLine(rest);
        line = std::string(rest.substr(0, length));
        rest.remove_prefix(length + eol);
    }
    return lines;
}

std::optional<std::string> FlashIni::writeLines(const Lines& lines) {
    const std::filesystem::path file = path();
    const std::string text = readWholeFile(file).value_or("");
    // What follows the fourth line belongs to no one here: it stays as it is.
    std::string_view rest = text;
    for (std::size_t i = 0; i < lines.size() && !rest.empty(); ++i) {
        const auto [length, eol] = firstLine(rest);
        rest.remove_prefix(length + eol);
    }
    std::string out;
    // Every line, even an empty one, gets CR LF, so a file of two lines comes back with four.
    for (const auto& line : lines) out += line + "\r\n";
    out += rest;
    return writeFileAtomically(file, out);
}

}  // namespace tarnel
