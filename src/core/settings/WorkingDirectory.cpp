/*
 * Decides the working directory, kept as the fourth settings line. open() uses the stored folder
 * while it exists, else the program folder, puts it in the shared state and fills the window's
 * labels. accept() checks a chosen folder, writes it into a freshly read copy of the lines, and
 * updates the shared state only after that write succeeds. Folder texts pass through folderText,
 * which drops trailing separators but keeps a root.
 */
#include "settings/WorkingDirectory.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "ui/TextEncoding.h"

namespace tarnel {

namespace {

constexpr const char* kProgramTitle = "Tarnel";
constexpr const char* kWindowTitle = "Tarnel 3.6 - Settings";

// An empty path never counts, and the error_code overload makes a failed check mean no folder
// instead of throwing.
bool isFolder(const std::filesystem::path& p) {
    std::error_code ec;
    return !p.empty() && std::filesystem::is_directory(p, ec);
}

}  // namespace

std::string folderText(const std::filesystem::path& folder) {
    constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string text = folder.string();
    // At least the root, or one character, stays: "/data/" becomes "/data", while "/" stays "/".
    const std::size_t keep = std::max<std::size_t>(folder.root_path().string().size(), 1);
    while (text.size() > keep && (text.back() == '/' || text.back() == kSeparator)) text.pop_back();
    return text;
}

WorkingDirectory::WorkingDirectory(FlashIni& settings, ToolState& state,
                                   std::filesystem::path programDir)
    : m_settings(settings), m_state(state), m_programDir(std::move(programDir)) {}

WorkingDirectory::Opened WorkingDirectory::open() {
    const FlashIni::Lines lines = m_settings.readLines();
    m_state.workingDirectory = isFolder(lines[3]) ? lines[3] : folderText(m_programDir);

    Opened opened;
    opened.lblComm = "# ";
    if (!lines[0].empty()) opened.lblComm += latin1ToUtf8(lines[0].substr(lines[0].size() - 1));
    opened.lblFirm = lines[1];
    opened.lblSave = lines[2];
    opened.lblHex = m_state.workingDirectory;
    opened.folder = m_state.workingDirectory;
    return opened;
}

WorkingDirectory::Accepted WorkingDirectory::accept(const std::filesystem::path& folder) {
    if (!isFolder(folder))
        return {false,
                {MsgIcon::Warning, MsgButtons::Ok, kWindowTitle,
                 "The selected folder does not exist: " + folder.string()}};

    const std::string text = folderText(folder);
    FlashIni::Lines lines = m_settings.readLines();
    lines[3] = text;
    if (const auto error = m_settings.writeLines(lines))
        return {false,
                {MsgIcon::Critical, MsgButtons::Ok, kWindowTitle,
                 "The working directory was not saved.\n" + *error}};

    m_state.workingDirectory = text;
    return {true, {MsgIcon::Information, MsgButtons::Ok, kProgramTitle, "Directory selected"}};
}

}  // namespace tarnel
