/*
 * Finds the system information program from two registry entries. A full path under MSINFO is
 * taken as it stands. A folder under the tools location is used only when MSINFO32.EXE exists in
 * it.
 */
#include "help/SystemInfo.h"

#include <algorithm>

namespace tarnel {

namespace {

constexpr std::size_t kMaxValueLength = 1024;

// A registry text as the program uses it: up to its first terminating zero, 1024 at most.
std::optional<std::string> valueText(const RegistryReader& read, std::string_view key,
                                     std::string_view name) {
    std::optional<std::string> value = read(key, name);
    if (!value) return std::nullopt;
    // Example: "C:\x" followed by a zero and more bytes is cut to "C:\x". Without a zero, find
    // returns npos, so the size or 1024 bounds the value.
    value->resize(std::min(value->find('\0'), std::min(value->size(), kMaxValueLength)));
    // An empty value counts as missing, so the caller goes on to the next entry.
    if (value->empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::filesystem::path> systemInfoProgram(const RegistryReader& read,
                                                       const FileExists& exists) {
    if (auto path = valueText(read, R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)", "PATH"))
        return std::filesystem::path(*path);
    if (auto folder = valueText(read, R"(SOFTWARE\Microsoft\Shared Tools Location)", "MSINFO")) {
        const std::filesystem::path program = std::filesystem::path(*folder) / "MSINFO32.EXE";
        if (exists(program)) return program;
    }
    return std::nullopt;
}

MessageBoxSpec systemInfoUnavailable() {
    return {MsgIcon::Information, MsgButtons::Ok, "Tarnel",
            "System Information Is Unavailable At This Time"};
}

}  // namespace tarnel
