#include "settings/EntryCodeSetting.h"

#include <string_view>

#include "settings/AtomicFile.h"

namespace tarnel {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::optional<EntryCode> readEntryCode(const std::filesystem::path& programDir) {
    const auto text = readWholeFile(findNoCase(programDir, kToolSettingsFile));
    if (!text) return std::nullopt;
    constexpr std::string_view kKey = "EntryCode=";
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (!line.starts_with(kKey)) continue;
        line.remove_prefix(kKey.size());
        if (line.size() != 8) return std::nullopt;
        EntryCode code{};
        for (std::size_t i = 0; i < code.size(); ++i) {
            const int hi = hexDigit(line[2 * i]);
            const int lo = hexDigit(line[2 * i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            code[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return code;
    }
    return std::nullopt;
}

}  // namespace tarnel
