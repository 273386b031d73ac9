/*
 * Chooses how to open the compiled help. It lists the platform's viewer names, then returns a
 * launch of the first viewer found on the search path, with the help file as its one argument.
 */
#include "help/CompiledHelp.h"

#include <array>
#include <system_error>

#include "settings/AtomicFile.h"

namespace tarnel {

std::span<const std::string_view> compiledHelpViewers() {
#ifdef _WIN32
    static constexpr std::array<std::string_view, 1> kViewers = {"hh"};
#else
    static constexpr std::array<std::string_view, 2> kViewers = {"xchm", "kchmviewer"};
#endif
    return kViewers;
}

std::optional<HelpViewerLaunch> compiledHelpLaunch(const std::filesystem::path& programDir,
                                                   std::span<const std::string_view> viewers,
                                                   const FindProgram& find) {
    const std::filesystem::path file = findNoCase(programDir, kCompiledHelpFile);
    std::error_code ec;
    // The error_code form makes a failed check read as no file instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    for (const std::string_view name : viewers) {
        // A viewer whose path comes back empty counts as missing, and the later names are still
        // tried.
        if (auto program = find(name); program && !program->empty())
            return HelpViewerLaunch{*program, {file.string()}};
    }
    return std::nullopt;
}

}  // namespace tarnel
