#include "cfgfile/ConfigFiles.h"

#include <algorithm>
#include <span>

#include "cfgfile/SaveChecks.h"
#include "config/ConfigText.h"
#include "settings/AtomicFile.h"

namespace tarnel {

namespace {

constexpr const char* kProgramTitle = "Tarnel";
constexpr const char* kNoSaveName = "Please type in the file name.";
constexpr const char* kOpenErrorTitle = "Open File Error";
constexpr const char* kNoLoadName = "File not found!";
constexpr std::size_t kLastSavedLine = 2;  // FLASH.ini line 3

// Interface code (line 1) to lstInterface position; code 7 has no item and shows "ICT002".
constexpr std::array<int, 9> kInterfacePosition{0, 1, 3, 4, 5, 2, 6, 7, 7};
constexpr int kPulseNone = 4;  // line 3: "NONE", shown "None"
constexpr const char* kPulseNoneShown = "None";
constexpr const char* kBezelShownStaysOn = "Stay ON";
constexpr const char* kBezelStaysOn = "Stays ON";

// A list's position of its text; the first item (0) for a text that is no item, which keeps
// the file's layout.
int positionOf(std::span<const std::string_view> items, std::string_view text) {
    const auto it = std::find(items.begin(), items.end(), text);
    return it == items.end() ? 0 : static_cast<int>(it - items.begin());
}

// The position must lie inside items; nothing here checks it.
std::string itemAt(std::span<const std::string_view> items, int position) {
    return std::string(items[static_cast<std::size_t>(position)]);
}

}  // namespace

std::filesystem::path ConfigFiles::dialogStart() const {
    const std::string last = m_settings.readLines()[kLastSavedLine];
    return last.empty() ? m_programDir : std::filesystem::path(last);
}

// Each call overwrites m_lastError, so after several messages lastError holds the last one shown.
void ConfigFiles::tell(const std::string& text) {
    m_lastError = text;
    m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle, text});
}

std::optional<CfgContent> ConfigFiles::contentForSave() {
    ConfigPanel& p = m_panel;
    SaveEntries entries;
    // While chkBattery is unticked the timer stays unset, checkForSave skips it and its
    // batteryTimer stays 0.
    if (p.checked(Pc::chkBattery)) entries.batteryTimer = p.text(Pc::txtPower);
    entries.text1 = p.text(Pc::Text1);
    entries.text2 = p.text(Pc::Text2);
    entries.text3 = p.text(Pc::Text3);
    for (int i = 0; i < SaveEntries::kChannels; ++i) {
        entries.pulses[size_t(i)] = p.text(at(Pc::TextPulse_0, i));
        entries.vend[size_t(i)] = p.text(at(Pc::txtVend_0, i));
    }
    for (int i = 0; i < SaveEntries::kMdbChannels; ++i)
        entries.mdb[size_t(i)] = p.text(at(Pc::TextMDB_0, i));

    // The checks work on copies; the panel only changes in the writing back below, which also runs
    // when a check stops the save.
    const SaveCheckResult checked = checkForSave(entries);
    // The tidying is written back as far as the checks got, like the technician's own edits.
    const SaveEntries& t = checked.corrected;
    if (t.batteryTimer) p.setText(Pc::txtPower, *t.batteryTimer);
    p.setText(Pc::Text1, t.text1);
    p.setText(Pc::Text2, t.text2);
    p.setText(Pc::Text3, t.text3);
    for (int i = 0; i < SaveEntries::kChannels; ++i) {
        p.setText(at(Pc::TextPulse_0, i), t.pulses[size_t(i)]);
        p.setText(at(Pc::txtVend_0, i), t.vend[size_t(i)]);
    }
    for (int i = 0; i < SaveEntries::kMdbChannels; ++i)
        p.setText(at(Pc::TextMDB_0, i), t.mdb[size_t(i)]);
    // Notes come before the stop message, so when the save is refused lastError holds the stop
    // message.
    for (const std::string& note : checked.notes) tell(note);
    if (checked.stop) {
        tell(*checked.stop);
        return std::nullopt;
    }

    namespace ct = config_text;
    CfgContent c;
    // An interface text with no code takes the first item's code; the dereference relies on that
    // item having one.
    c.interfaceCode = ct::interfaceCode(p.text(Pc::lstInterface))
                          .value_or(*ct::interfaceCode(ct::kInterfaceItems[0]));
    c.pulseRate = positionOf(ct::kPulseRateItems, p.text(Pc::lstPulseRate));
    const std::string& pulse = p.text(Pc::lstPulse);
    // Both the shown "None" and the file's "NONE" give 4.
    c.pulse = pulse == kPulseNoneShown || pulse == "NONE" ? kPulseNone
                                                          : positionOf(ct::kPulseItems, pulse);
    c.pullback = positionOf(ct::kPullbackItems, p.text(Pc::lstPullbackdetection));
    const std::string& bezel = p.text(Pc::lstBezel);
    // The shown "Stay ON" is looked up as the item "Stays ON"; the file holds position + 1, so the
    // first item is written as 1.
    c.bezel = positionOf(ct::kBezelItems, bezel == kBezelShownStaysOn ? kBezelStaysOn : bezel) + 1;
    // Any text other than the first item, an empty one included, gives 1.
    c.acceptance = p.text(Pc::lstAcceptance) == ct::kAcceptanceItems[0] ? 0 : 1;
    c.enable = positionOf(ct::kEnableItems, p.text(Pc::lstEnable));
    c.vent = positionOf(ct::kVentItems, p.text(Pc::lstVent));
    c.mag = p.checked(Pc::chkMag) ? 1 : 0;
    c.uv = p.checked(Pc::chkUV) ? 1 : 0;
    // An unticked UV writes level 0 whatever the slider shows.
    c.uvLevel = p.checked(Pc::chkUV) ? p.value(Pc::Slider1) : 0;
    // Ticked with OptionBat2 gives 2, ticked otherwise 1, unticked 0.
    c.batteryMode = !p.checked(Pc::chkBattery) ? 0 : p.checked(Pc::OptionBat2) ? 2 : 1;
    c.batteryTimer = cfgNumberLine(p.checked(Pc::chkBattery) ? checked.batteryTimer : 0);
    c.alarm = p.text(Pc::lstAlarmSignal) == ct::kAlarmSignalItems[0] ? 0 : 1;
    c.text1 = t.text1;
    // The checked numbers are written, not the box texts, so a rounded entry is saved as its
    // rounded value: "2.5" is rounded to 2 and written " 2 ".
    c.text2 = cfgNumberLine(checked.scale);
    c.text3 = cfgNumberLine(checked.decimal);
    for (int i = 0; i < CfgContent::kChannels; ++i) {
        c.enables[size_t(i)] = p.checked(at(Pc::Check1_0, i)) ? 1 : 0;
        // Only exactly "H" counts as 1; any other caption is written as 0.
        c.security[size_t(i)] = p.text(at(Pc::cmdButton1_0, i)) == "H" ? 1 : 0;
        c.pulses[size_t(i)] = cfgNumberLine(checked.pulses[size_t(i)]);
        c.vend[size_t(i)] = cfgNumberLine(checked.vend[size_t(i)]);
    }
    for (int i = 0; i < CfgContent::kMdbChannels; ++i)
        c.mdb[size_t(i)] = cfgNumberLine(checked.mdb[size_t(i)]);
    return c;
}

ConfigFiles::SaveOutcome ConfigFiles::save(const std::string& chosen, Remember remember) {
    m_lastError.clear();
    if (chosen.empty()) {
        tell(kNoSaveName);
        return SaveOutcome::NoName;
    }
    const FlashIni::Lines settings = m_settings.readLines();
    const auto content = contentForSave();
    if (!content) return SaveOutcome::Refused;
    const std::filesystem::path path(chosen);
    // When the write fails, the tidying done by contentForSave stays on the panel.
    if (const auto error = writeFileAtomically(path, formatCfg(*content))) {
        tell("The configuration could not be saved to " + chosen + ": " + *error);
        return SaveOutcome::WriteFailed;
    }
    // Only a file that was written becomes the last saved one; a settings file that cannot be
    // written costs the next dialog its starting point, not the save.
    if (remember == Remember::InSettings) {
        FlashIni::Lines lines = settings;
        lines[kLastSavedLine] = chosen;
        (void)m_settings.writeLines(lines);
    }
    return SaveOutcome::Saved;
}

ConfigFiles::LoadOutcome ConfigFiles::load(const std::string& chosen) {
    m_lastError.clear();
    if (chosen.empty()) {
        m_lastError = kNoLoadName;
        // This box offers Ok and Cancel; the answer is not used and the load stops either way.
        m_model.messageBox({MsgIcon::Warning, MsgButtons::OkCancel, kOpenErrorTitle, kNoLoadName});
        return LoadOutcome::NoName;
    }
    // The path as the dialog returned it: names differ by letter case on most file systems.
    const auto file = readWholeFile(std::filesystem::path(chosen));
    if (!file) {
        m_lastError = "The configuration file " + chosen + " could not be read.";
        m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kOpenErrorTitle, m_lastError});
        return LoadOutcome::Unreadable;
    }
    // parseCfg decides for the whole file, so apply runs only on content that passed every check.
    const auto parsed = parseCfg(*file);
    if (const auto* damage = std::get_if<CfgDamage>(&parsed)) {
        m_lastError = "The configuration file " + chosen + " is damaged at line " +
                      std::to_string(damage->line) + ": " + damage->reason +
                      ". Nothing was loaded.";
        m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kOpenErrorTitle, m_lastError});
        return LoadOutcome::Damaged;
    }
    apply(std::get<CfgContent>(parsed));
    return LoadOutcome::Loaded;
}

void ConfigFiles::apply(const CfgContent& c) {
    namespace ct = config_text;
    ConfigPanel& p = m_panel;
    // Choosing a list item runs its click rule, as the technician's choice does; the
    // interface's rule first, since it decides which of the later lists are shown.
    p.listChoose(Pc::lstInterface,
                 itemAt(ct::kInterfaceItems, kInterfacePosition[size_t(c.interfaceCode)]));
    // A list the interface's rule hides keeps what it held; its line from the file is dropped.
    if (p.shown(Pc::lstPulseRate))
        p.listChoose(Pc::lstPulseRate, itemAt(ct::kPulseRateItems, c.pulseRate));
    if (p.shown(Pc::lstPulse)) {
        // "None" is put in as text, so no click rule runs for it.
        if (c.pulse == kPulseNone)
            p.setText(Pc::lstPulse, kPulseNoneShown);
        else
            p.listChoose(Pc::lstPulse, itemAt(ct::kPulseItems, c.pulse));
    }
    p.listChoose(Pc::lstPullbackdetection, itemAt(ct::kPullbackItems, c.pullback));
    if (p.shown(Pc::lstBezel)) p.listChoose(Pc::lstBezel, itemAt(ct::kBezelItems, c.bezel - 1));
    p.listChoose(Pc::lstAcceptance, itemAt(ct::kAcceptanceItems, c.acceptance));
    if (p.shown(Pc::lstEnable)) p.listChoose(Pc::lstEnable, itemAt(ct::kEnableItems, c.enable));
    if (p.shown(Pc::lstVent)) p.listChoose(Pc::lstVent, itemAt(ct::kVentItems, c.vent));
    p.checkClick(Pc::chkMag, c.mag == 1);

    // The alarm line sits at a different place in each layout; the lambda lets each case choose it
    // in its own order.
    const auto alarm = [&] {
        p.listChoose(Pc::lstAlarmSignal, itemAt(ct::kAlarmSignalItems, c.alarm));
    };
    switch (c.layout) {
        case CfgLayout::Current: {
            p.checkClick(Pc::chkUV, c.uv == 1);
            // A level of 0 moves the slider to config_default::kUvSensitivityShownForZero, not to
            // 0.
            const int level = c.uvLevel.value_or(0);
            p.sliderMoved(level == 0 ? config_default::kUvSensitivityShownForZero : level);
            // Battery mode 0 is the technician's untick: the options off and the timer empty.
            const int mode = c.batteryMode.value_or(0);
            p.checkClick(Pc::chkBattery, mode != 0);
            if (mode == 2) p.optionClick(Pc::OptionBat2);
            // The record's battery mode is set here directly, so a load changes the record as well
            // as the panel.
            m_state.configRecord.batteryMode = mode == 1   ? options_a::kBatteryMode1
                                               : mode == 2 ? options_a::kBatteryMode2
                                                           : 0;
            // With mode 0 the timer box keeps whatever the untick left in it.
            if (mode != 0) p.setText(Pc::txtPower, c.batteryTimer.value_or(""));
            alarm();
            break;
        }
        // Alarm before UV follows this layout's line order; here and in the older layout the
        // battery controls and the slider keep their present state.
        case CfgLayout::Spaced:
            alarm();
            p.checkClick(Pc::chkUV, c.uv == 1);
            break;
        case CfgLayout::Older:
            alarm();
            break;
    }

    // The lines go in as they stand in the file, their blanks included.
    p.setText(Pc::Text1, c.text1);
    p.setText(Pc::Text2, c.text2);
    p.setText(Pc::Text3, c.text3);
    for (int i = 0; i < CfgContent::kChannels; ++i) {
        // Channel checks and security are set directly, not through their click rules.
        p.setChecked(at(Pc::Check1_0, i), c.enables[size_t(i)] == 1);
        p.setChannelSecurity(i, c.security[size_t(i)] != 0);
    }
    for (int i = 0; i < CfgContent::kChannels; ++i) {
        p.setText(at(Pc::TextPulse_0, i), c.pulses[size_t(i)]);
        p.setText(at(Pc::txtVend_0, i), c.vend[size_t(i)]);
    }
    for (int i = 0; i < CfgContent::kMdbChannels; ++i)
        p.setText(at(Pc::TextMDB_0, i), c.mdb[size_t(i)]);
}

}  // namespace tarnel
