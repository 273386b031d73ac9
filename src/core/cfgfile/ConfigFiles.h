#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "ToolState.h"
#include "cfgfile/CfgFile.h"
#include "panel/ConfigPanel.h"
#include "settings/FlashIni.h"
#include "ui/MainModel.h"

namespace tarnel {

// cmdSave and cmdLoad: the panel's values to and from a .cfg file, with the save's checks, the
// whole-file layout check before a load, and the last saved file kept in FLASH.ini line 3.
class ConfigFiles {
public:
    // The dialogs' titles and filters (pairs of a name and its pattern, separated by "|").
    static constexpr std::string_view kSaveTitle = "Tarnel Save Config";
    static constexpr std::string_view kSaveFilter =
        "Tarnel Config Files (*.cfg)|*.cfg|All Files (*.*)|*.*";
    static constexpr std::string_view kLoadTitle = "Tarnel - Load Configuration";
    static constexpr std::string_view kLoadFilter =
        "Tarnel Config File (*.cfg)|*.cfg|All files (*.*)|*.*";

    enum class SaveOutcome {
        Saved,
        NoName,       // "Please type in the file name."
        Refused,      // a check stopped the save: no file was opened
        WriteFailed,  // the file could not be written; an existing one is left as it was
    };
    enum class LoadOutcome {
        Loaded,
        NoName,      // "File not found!"
        Unreadable,  // the file could not be read
        Damaged,     // its layout is broken at a line: nothing was taken from it
    };

    ConfigFiles(ConfigPanel& panel, ToolState& state, MainModel& model, FlashIni& settings,
                std::filesystem::path programDir)
        : m_panel(panel),
          m_state(state),
          m_model(model),
          m_settings(settings),
          m_programDir(std::move(programDir)) {}

    // Where both dialogs start: the last saved file (FLASH.ini line 3), or the program
    // directory while there is none.
    [[nodiscard]] std::filesystem::path dialogStart() const;

    // Whether a save names its file in FLASH.ini line 3 (the window's save does; the command
    // line leaves the window's settings alone).
    enum class Remember { InSettings, No };

    // The save of the chosen file, as the dialog returned it. Every value is checked and
    // converted before the file is opened; the file is written whole or not at all, and FLASH.ini
    // line 3 names it once it is written. The record is not changed.
    SaveOutcome save(const std::string& chosen, Remember remember = Remember::InSettings);
    // The load of the chosen file, as the dialog returned it: the whole file is checked first,
    // then its lines reach the panel in file order, list lines only while their list is shown.
    LoadOutcome load(const std::string& chosen);

    // What a save would write, after the save's checks and tidying on the panel (their messages
    // shown); nothing when a check stops it.
    [[nodiscard]] std::optional<CfgContent> contentForSave();
    // Puts a checked file's values on the panel.
    void apply(const CfgContent& content);

    // Why the last save or load failed, in the words the technician was shown.
    [[nodiscard]] const std::string& lastError() const { return m_lastError; }

private:
    void tell(const std::string& text);

    ConfigPanel& m_panel;
    ToolState& m_state;
    MainModel& m_model;
    FlashIni& m_settings;
    std::filesystem::path m_programDir;
    std::string m_lastError;
};

}  // namespace tarnel
