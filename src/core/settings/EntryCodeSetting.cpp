/*
 * Gets the programming entry code out of the tool's settings text. readEntryCode finds the
 * settings file whatever its letter case and reads it whole. It hands the text to parseEntryCode,
 * which scans it line by line for the key and turns the hex value into the code's bytes. A missing
 * or unreadable file and a bad value both end in no code.
 */
#include "settings/EntryCodeSetting.h"

#include "settings/AtomicFile.h"

namespace tarnel {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Only spaces and tabs count as blanks, and a text of blanks only becomes empty.
std::string_view trimmed(std::string_view s) {
    constexpr std::string_view kBlanks = " \t";
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::optional<EntryCode> parseEntryCode(std::string_view text) {
    // An editor may have put a UTF-8 byte order mark in front of the first line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        // Splitting at either CR or LF makes a CR LF ending leave an empty line behind. That line
        // has no '=' and is skipped.
        const std::size_t eol = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        const std::size_t equals = line.find('=');
        // The key is compared with case: "entrycode=..." is passed over.
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "EntryCode")
            continue;
        const std::string_view digits = trimmed(line.substr(equals + 1));
        EntryCode code{};
        // The first EntryCode line decides even when it is malformed. A wrong length or a non-hex
        // digit returns nothing without looking at later lines.
        if (digits.size() != 2 * code.size()) return std::nullopt;
        for (std::size_t i = 0; i < code.size(); ++i) {
            const int hi = hexDigit(digits[2 * i]);
            const int lo = hexDigit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // Two digits make one byte, the high one first: "0A" gives 0 * 16 + 10 = 10.
            code[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return code;
    }
    return std::nullopt;
}

std::optional<EntryCode> readEntryCode(const std::filesystem::path& programDir) {
    const auto text = readWholeFile(findNoCase(programDir, kToolSettingsFile));
    if (!text) return std::nullopt;
    return parseEntryCode(*text);
}

}  // namespace tarnel
