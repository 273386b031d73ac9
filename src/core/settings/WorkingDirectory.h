#pragma once

#include <filesystem>
#include <string>

#include "ToolState.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"

namespace tarnel {

// The working-directory window's rules: what its labels show when it opens, and what
// "Enter Setting" stores as FLASH.ini line 4.
class WorkingDirectory {
public:
    // Form_Load: the four labels and the folder the chooser opens on.
    struct Opened {
        std::string lblComm;  // "# " and the port digit (the last character of line 1)
        std::string lblFirm;  // line 2, the last HEX file
        std::string lblSave;  // line 3, the last configuration file
        std::string lblHex;   // the working directory
        std::filesystem::path folder;
    };
    // cmdOk_Click: whether line 4 was stored (the window closes) and the message to show.
    struct Accepted {
        bool saved = false;
        MessageBoxSpec message;
    };

    WorkingDirectory(FlashIni& settings, ToolState& state, std::filesystem::path programDir);

    // Reads FLASH.ini; an empty line 4, or one that names no existing folder, opens on the
    // program directory, which becomes the working directory.
    Opened open();
    // Re-reads FLASH.ini and replaces line 4 alone, so a port, HEX file or configuration
    // file chosen while the window was open survives. The working directory changes only
    // when the file was written; a failure is reported and the window stays open.
    Accepted accept(const std::filesystem::path& folder);

private:
    FlashIni& m_settings;
    ToolState& m_state;
    std::filesystem::path m_programDir;
};

// A folder as the directory list reports it: without a trailing separator, except a root.
[[nodiscard]] std::string folderText(const std::filesystem::path& folder);

}  // namespace tarnel
