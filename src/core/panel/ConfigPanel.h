#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ToolState.h"
#include "config/ConfigPanelSink.h"
#include "config/ConfigRecord.h"
#include "panel/PanelControl.h"
#include "ui/MainModel.h"

namespace tarnel {

// Colours with red in the low byte.
inline constexpr std::uint32_t kColorLightBlue = 0xFF8080;
inline constexpr std::uint32_t kColorNone = 0xFFFFFFFF;  // the widget's own colour

// What a panel control shows. Lists keep their items and the text they show, which may be no
// item ("Please Select", "None"); the tab strip keeps its tab captions in items and the
// selected tab's index in value.
struct PanelControlState {
    std::string text;  // caption of a button or label, text of a box or list
    bool visible = true;
    bool enabled = true;
    bool checked = false;  // check boxes and option buttons
    int value = 0;         // slider position, selected tab
    std::uint32_t backColor = kColorNone;
    std::vector<std::string> items;
    std::filesystem::path picture;  // empty: no picture
};

// What the window does with the panel's changes.
class PanelView {
public:
    virtual ~PanelView() = default;
    virtual void panelControlChanged(Pc c, const PanelControlState& state) = 0;
};

// A value the panel could not read back into the record: the box and why.
struct ReadPanelFailure {
    Pc box;
    std::string message;
};

// The configuration panel without a window: every control's state, the opening and closing,
// FillPanel, ShowConfig and ReadPanel, the interface, edit-click, battery, UV slider and
// security rules. A Qt view shows it; the command line drives it without one.
class ConfigPanel : public ConfigPanelSink {
public:
    static constexpr int kEditClickEntries = 23;     // editClicks 0..22
    static constexpr int kChannelClickEntries = 21;  // channelClicks 0..20
    static constexpr int kSliderMin = 1;
    static constexpr int kSliderMax = 9;

    ConfigPanel(ToolState& state, MainModel& model, std::filesystem::path programDir);

    void setView(PanelView* view) { m_view = view; }
    // Run when the panel is opened while the device answers (cmdRefresh).
    void setRefreshAction(std::function<void()> refresh) { m_refresh = std::move(refresh); }

    [[nodiscard]] const PanelControlState& state(Pc c) const { return m_states[indexOf(c)]; }
    [[nodiscard]] const std::string& text(Pc c) const { return state(c).text; }
    [[nodiscard]] bool visible(Pc c) const { return state(c).visible; }
    [[nodiscard]] bool enabled(Pc c) const { return state(c).enabled; }
    [[nodiscard]] bool checked(Pc c) const { return state(c).checked; }
    [[nodiscard]] int value(Pc c) const { return state(c).value; }
    [[nodiscard]] const std::vector<std::string>& items(Pc c) const { return state(c).items; }
    // Shown by the panel rules: the control and the frames holding it are visible, whichever
    // tab is selected.
    [[nodiscard]] bool shown(Pc c) const;
    [[nodiscard]] bool isOpen() const { return visible(Pc::tbsOptions); }
    [[nodiscard]] const std::array<int, kEditClickEntries>& editClicks() const {
        return m_editClicks;
    }
    [[nodiscard]] const std::array<int, kChannelClickEntries>& channelClicks() const {
        return m_channelClicks;
    }

    // cmdConfig Click: opens the panel while the tab strip is hidden, closes it otherwise.
    void cmdConfigClick();
    // cmdConfigClose Click.
    void closePanel();
    // The closing that starts a Refresh: the panel hides and the lists empty until the
    // device's configuration builds it again.
    void closeForRefresh() override;
    // Builds the panel and shows the record in it.
    void fillPanel() override;
    // Record to panel.
    void showConfig();
    // Panel to record. Refuses, leaving the record as it was, when a box holds a text that
    // is not a number or lies outside its field.
    [[nodiscard]] std::optional<ReadPanelFailure> readPanel();
    [[nodiscard]] std::optional<ReadPanelFailure> readPanelInto(ConfigRecord& record);
    [[nodiscard]] std::optional<std::string> readPanel(ConfigRecord& record) override;
    // Apply sets the click counters back to 1.
    void resetClickCounters() override;
    // The checks before an upload on the panel's texts; the corrections are written back.
    [[nodiscard]] UploadCheckOutcome checkForUpload() override;
    // cmdDefault: the default configuration into the record and the panel. Channel defaults go
    // to channels 1-11 on an ORIBEL device and 1-20 on any other.
    void defaultValues();

    // The technician's actions.
    void tabClick(int tab);
    void listChoose(Pc list, const std::string& item);
    void checkClick(Pc box, bool checked);
    void optionClick(Pc option);
    void textEdited(Pc box, const std::string& text);
    void securityClick(int index);
    void sliderMoved(int value);

    // What a program step writes into a control (the .cfg loader, the default command);
    // no click rule runs, enabled states that follow a box do.
    void setText(Pc c, std::string text);
    void setChecked(Pc c, bool checked);
    void setVisible(Pc c, bool visible);
    void setEnabled(Pc c, bool enabled);
    // The technician codes add the "Advanced Options" tab; normal mode removes it.
    void setAdvancedTab(bool present);
    // A security button's look: "H" on light red or "L" on light blue; no click is counted.
    void setChannelSecurity(int index, bool high);
    // The advanced code's changes to the panel: the second tab, the advanced frames, the
    // acceptance and sensor controls; advancedMode becomes 1. The command line works in this
    // mode so that every setting a .cfg file carries reaches the panel.
    void openAdvancedMode();

    // The technician can see and reach the control: shown by the panel rules, on a page that
    // has its tab.
    [[nodiscard]] bool reachable(Pc c) const;

private:
    PanelControlState& mut(Pc c) { return m_states[indexOf(c)]; }
    void changed(Pc c);
    void setItems(Pc c, std::vector<std::string> items);
    void setValue(Pc c, int value);
    void setBackColor(Pc c, std::uint32_t color);
    void setPicture(Pc c, const char* file);
    void setSecurity(int index, bool high);
    void selectOption(Pc chosen, Pc other);

    void openPanel();
    void hidePanelParts();
    void emptyLists();
    void showSelectedPage();
    void channelDefaults(int channels);
    void interfaceRule();
    void editClick(Pc c);
    void batteryRule();
    void batteryControlsFollow();
    void uvSliderFollow();
    void showSignalPicture(Pc list, Pc picture);
    void showSlider(int position);
    [[nodiscard]] bool deviceFound() const;
    [[nodiscard]] std::string statusSerial() const;

    ToolState& m_state;
    ConfigRecord& m_record;
    MainModel& m_model;
    std::filesystem::path m_programDir;
    PanelView* m_view = nullptr;
    std::function<void()> m_refresh;
    std::array<PanelControlState, kPanelControlCount> m_states{};
    std::array<int, kEditClickEntries> m_editClicks{};
    std::array<int, kChannelClickEntries> m_channelClicks{};
    // The slider shows a device sensitivity above 9 at its end; until the technician moves
    // it, the record's value goes back unchanged.
    bool m_uvSensitivityKept = false;
    // Values the device reported that no check would pass (a country code that is not BCD, a
    // battery timer beyond 255 s): while their box is unreachable and unchanged they go back
    // as they were read, instead of blocking every upload over a box nobody can edit.
    bool m_countryKept = false;
    bool m_batteryTimerKept = false;
};

}  // namespace tarnel
