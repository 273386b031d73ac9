/*
 * Keeps the state of every configuration-panel control in an array indexed by Pc. That state
 * changes only through setters that skip unchanged values and notify the attached view once per
 * real change. showConfig copies the ConfigRecord held in the shared ToolState into the controls.
 * readPanelInto first fills empty boxes, then checks every number and the country code before
 * storing anything, so a refused read leaves the record untouched. Click handlers apply the
 * panel's rules (interface visibility, battery and UV enabling, per-control click counters that
 * enable Apply and mark fields modified), while opening, defaults and closing rebuild lists and
 * visibility through fillPanel and emptyLists.
 */
#include "panel/ConfigPanel.h"

#include <algorithm>
#include <span>
#include <utility>
#include <variant>

#include "config/ConfigText.h"
#include "config/NumericText.h"
#include "config/UploadChecks.h"
#include "image/FirmwareImage.h"
#include "panel/InterfaceRules.h"

namespace tarnel {

namespace {

constexpr const char* kTabConfiguration = "Configuration";
constexpr const char* kTabAdvanced = "Advanced Options";
constexpr const char* kHigh = "H";
constexpr const char* kLow = "L";
constexpr const char* kHighPicture = "high.jpg";
constexpr const char* kLowPicture = "low.jpg";
constexpr const char* kOpenCaption = "Open &Configuration Panel";
constexpr const char* kOpenedCaption = "&Close Config";
constexpr const char* kClosedCaption = "&Configuration";
constexpr int kUvShownForZero = config_default::kUvSensitivityShownForZero;
constexpr int kBatteryTimerForEmpty = config_default::kBatteryOffTimer;
constexpr int kBatteryTimerMax = 255;  // seconds a technician may set

// The nine lists with their fixed items, in the order they are added when the panel is built.
struct ListItems {
    Pc list;
    std::span<const std::string_view> items;
};
// The order in which fillPanel and emptyLists walk the lists.
constexpr std::array kLists{
    ListItems{Pc::lstInterface, config_text::kInterfaceItems},
    ListItems{Pc::lstEnable, config_text::kEnableItems},
    ListItems{Pc::lstPulse, config_text::kPulseItems},
    ListItems{Pc::lstAcceptance, config_text::kAcceptanceItems},
    ListItems{Pc::lstPulseRate, config_text::kPulseRateItems},
    ListItems{Pc::lstAlarmSignal, config_text::kAlarmSignalItems},
    ListItems{Pc::lstPullbackdetection, config_text::kPullbackItems},
    ListItems{Pc::lstVent, config_text::kVentItems},
    ListItems{Pc::lstBezel, config_text::kBezelItems},
};

// The edit-click rule's counter and modified flag per control.
struct EditClick {
    Pc control;
    int counter;
    std::size_t modifiedFlag;
};
// counter indexes m_editClicks. Some controls share a counter, such as both sticky options and
// chkMag on 9. Acceptance and Vent count separately but set the same modified flag.
constexpr std::array kEditClicks{
    EditClick{Pc::lstPulseRate, 1, modified::kPulseRate},
    EditClick{Pc::lstPullbackdetection, 3, modified::kPullbackSecurity},
    EditClick{Pc::lstBezel, 4, modified::kBezelMode},
    EditClick{Pc::lstAcceptance, 5, modified::kAcceptanceAndVent},
    EditClick{Pc::Option1_0, 9, modified::kStickyBill},
    EditClick{Pc::Option1_1, 9, modified::kStickyBill},
    EditClick{Pc::chkMag, 9, modified::kSensors},
    EditClick{Pc::chkUV, 10, modified::kSensors},
    EditClick{Pc::lstAlarmSignal, 11, modified::kAlarmActiveHigh},
    EditClick{Pc::lstVent, 12, modified::kAcceptanceAndVent},
    EditClick{Pc::lstEnable, 13, modified::kEnableActiveHigh},
};

// The frame a control sits in, for the controls whose frame the rules show and hide.
Pc frameOf(Pc c) {
    // Tests whether c lies in the run of count consecutive controls starting at first, which
    // relies on each channel row being numbered in order.
    const auto in = [c](Pc first, int count) {
        return indexOf(c) >= indexOf(first) && indexOf(c) < indexOf(first) + std::size_t(count);
    };
    if (in(Pc::Check1_0, kPanelChannels) || c == Pc::lblEnableNotes) return Pc::Frame6;
    if (in(Pc::TextMDB_0, kPanelMdbChannels) || c == Pc::lblMdbBase || c == Pc::lblMdbHelp)
        return Pc::frmMDB;
    if (in(Pc::txtVend_0, kPanelChannels) || c == Pc::lblOutputChannel || c == Pc::lblOutputHelp)
        return Pc::frmAdvance3;
    if (in(Pc::TextPulse_0, kPanelChannels) || c == Pc::lblPulseAssign || c == Pc::lblPulseHelp)
        return Pc::frmAdvance2;
    switch (c) {
        case Pc::ImgVendSignal:
            return Pc::frameVendSignal;
        case Pc::chkBattery:
        case Pc::OptionBat1:
        case Pc::OptionBat2:
        case Pc::lblPowerOff:
        case Pc::txtPower:
        case Pc::lblPowerSec:
        case Pc::lblPowerRange:
            return Pc::frmBattery;
        case Pc::lblSticky:
        case Pc::Option1_0:
        case Pc::Option1_1:
            return Pc::frmSticky;
        case Pc::lblAlarmSignal:
        case Pc::lstAlarmSignal:
        case Pc::lblPullback:
        case Pc::lstPullbackdetection:
        case Pc::lblBezel:
        case Pc::lstBezel:
        case Pc::frameAlarmSignal:
        case Pc::frameMDBAdvance:
            return Pc::frmAdvance1;
        case Pc::imgAlarmSignal:
            return Pc::frameAlarmSignal;
        case Pc::lblText1:
        case Pc::Text1:
        case Pc::lblText2:
        case Pc::Text2:
        case Pc::lblText3:
        case Pc::Text3:
            return Pc::frameMDBAdvance;
        default:
            // Pc::Count marks a control without a tracked frame and ends the frame walk in
            // shown().
            return Pc::Count;
    }
}

std::string decimal(int v) {
    return std::to_string(v);
}

// "TextPulse(3)" for the message of a box the panel could not read.
std::string displayName(Pc c) {
    // Only the last underscore is replaced: TextPulse_3 becomes TextPulse(3), and a name without
    // one stays as it is.
    std::string name = panelControlInfo(c).name;
    const auto underscore = name.rfind('_');
    if (underscore != std::string::npos)
        name = name.substr(0, underscore) + "(" + name.substr(underscore + 1) + ")";
    return name;
}

}  // namespace

ConfigPanel::ConfigPanel(ToolState& state, MainModel& model, std::filesystem::path programDir)
    : m_state(state),
      m_record(state.configRecord),
      m_model(model),
      m_programDir(std::move(programDir)) {
    // Lists start with the please-select text, other captioned controls with their static caption,
    // and text boxes, pictures, tabs, pages, shapes and sliders with empty text.
    for (std::size_t i = 0; i < kPanelControlCount; ++i) {
        const PanelControlInfo& info = panelControlInfo(static_cast<Pc>(i));
        auto& s = m_states[i];
        switch (info.kind) {
            case PanelKind::TextBox:
            case PanelKind::Picture:
            case PanelKind::Tabs:
            case PanelKind::Page:
            case PanelKind::Shape:
            case PanelKind::Slider:
                break;
            case PanelKind::List:
                s.text = std::string(config_text::kPleaseSelect);
                break;
            default:
                s.text = std::string(info.caption);
                break;
        }
    }
    // The panel starts closed, with one tab, in normal mode.
    for (Pc c : {Pc::cmdConfigClose, Pc::cmdDefault, Pc::ConfigFrame, Pc::tbsOptions,
                 Pc::picOptions_0, Pc::picOptions_1})
        mut(c).visible = false;
    mut(Pc::tbsOptions).items = {kTabConfiguration};
    for (Pc c : {Pc::frameAlarmSignal, Pc::frmAdvance1, Pc::frmAdvance2, Pc::frmAdvance3,
                 Pc::frmMDB, Pc::lblAcceptance, Pc::lstAcceptance, Pc::chkUV, Pc::chkMag})
        mut(c).visible = false;
    // Every channel's security button starts in the colour setSecurity gives to low.
    for (int i = 0; i < kPanelChannels; ++i)
        mut(at(Pc::cmdButton1_0, i)).backColor = kColorLightBlue;
    // The slider starts where a zero sensitivity is shown, and its label matches.
    mut(Pc::Slider1).value = kUvShownForZero;
    mut(Pc::LabelUVBar).text = decimal(kUvShownForZero);
    // These stay disabled until the battery or UV tick enables them through the follow rules in
    // setChecked.
    for (Pc c : {Pc::Slider1, Pc::OptionBat1, Pc::OptionBat2, Pc::txtPower}) mut(c).enabled = false;
    // The technician code has no action yet.
    mut(Pc::cmdCode).enabled = false;

    // The main window's button offers to open the panel, and the serial box is hidden until a
    // record shows it.
    m_model.setText(Ctl::cmdConfig, kOpenCaption);
    m_model.setVisible(Ctl::txtSerial, false);
}

// ---- state changes, each reported once to the view ----

void ConfigPanel::changed(Pc c) {
    // Without an attached view the change is only stored in m_states.
    if (m_view) m_view->panelControlChanged(c, state(c));
}

void ConfigPanel::setText(Pc c, std::string text) {
    // Equal text returns early, so rewriting a box with its own value leaves the kept flags below
    // set.
    if (state(c).text == text) return;
    mut(c).text = std::move(text);
    // A changed box no longer holds what the device reported.
    if (c == Pc::Text1) m_countryKept = false;
    if (c == Pc::txtPower) m_batteryTimerKept = false;
    changed(c);
}

void ConfigPanel::setChecked(Pc c, bool checked) {
    // The follow rules run even when the tick did not change, so enabling always matches the
    // battery and UV ticks after any call.
    if (state(c).checked != checked) {
        mut(c).checked = checked;
        changed(c);
    }
    if (c == Pc::chkBattery) batteryControlsFollow();
    if (c == Pc::chkUV) uvSliderFollow();
}

void ConfigPanel::setVisible(Pc c, bool visible) {
    if (state(c).visible == visible) return;
    mut(c).visible = visible;
    changed(c);
}

void ConfigPanel::setEnabled(Pc c, bool enabled) {
    if (state(c).enabled == enabled) return;
    mut(c).enabled = enabled;
    changed(c);
}

void ConfigPanel::setItems(Pc c, std::vector<std::string> items) {
    if (state(c).items == items) return;
    mut(c).items = std::move(items);
    changed(c);
}

void ConfigPanel::setValue(Pc c, int value) {
    if (state(c).value == value) return;
    mut(c).value = value;
    changed(c);
}

void ConfigPanel::setBackColor(Pc c, std::uint32_t color) {
    if (state(c).backColor == color) return;
    mut(c).backColor = color;
    changed(c);
}

void ConfigPanel::setPicture(Pc c, const char* file) {
    std::filesystem::path path = m_programDir / file;
    // Pictures are compared by their full path under the program directory.
    if (state(c).picture == path) return;
    mut(c).picture = std::move(path);
    changed(c);
}

void ConfigPanel::setChannelSecurity(int index, bool high) {
    // Out-of-range indexes are ignored here; setSecurity itself does no bounds check.
    if (index >= 0 && index < kPanelChannels) setSecurity(index, high);
}

void ConfigPanel::setSecurity(int index, bool high) {
    const Pc button = at(Pc::cmdButton1_0, index);
    setText(button, high ? kHigh : kLow);
    setBackColor(button, high ? kColorLightRed : kColorLightBlue);
}

void ConfigPanel::selectOption(Pc chosen, Pc other) {
    setChecked(chosen, true);
    setChecked(other, false);
}

bool ConfigPanel::shown(Pc c) const {
    // A control is shown only when it and every frame above it are visible; frameOf returns Count
    // at the top, ending the walk.
    for (Pc at = c; at != Pc::Count; at = frameOf(at))
        if (!visible(at)) return false;
    return true;
}

bool ConfigPanel::reachable(Pc c) const {
    // Everything from frmSticky on lies on the "Advanced Options" page.
    const bool advancedPage = indexOf(c) >= indexOf(Pc::frmSticky);
    // Controls on the advanced page count as unreachable while only one tab exists, even if they
    // and their frames are visible.
    const bool pageHasTab = !advancedPage || items(Pc::tbsOptions).size() >= 2;
    return pageHasTab && shown(c);
}

// ---- opening and closing ----

void ConfigPanel::cmdConfigClick() {
    // The tab strip's visibility tells an open panel from a closed one.
    if (!visible(Pc::tbsOptions)) {
        openPanel();
        return;
    }
    // Unlike closePanel, this path leaves cmdConfigClose, cmdDefault and the main button's
    // visibility as they are.
    hidePanelParts();
    emptyLists();
    m_state.panelBuilt = 0;
    m_model.setText(Ctl::cmdConfig, kClosedCaption);
}

void ConfigPanel::openPanel() {
    // These record fields are set before fillPanel, so the showConfig it runs shows them instead
    // of values an earlier record left.
    m_record.interfaceType = interface_code::kPulse;
    m_record.pulseRateFast = options_a::kPulseRateFast;
    m_record.pulseSetting = pulse_code::kOne;
    m_record.pullbackSecurity = options_b::kPullbackMed;
    m_record.alwaysEnabled = options_a::kAlwaysEnabled;
    m_record.alarmActiveHigh = 0;
    m_record.channelEnable[2] = 8;
    m_model.setBusyCursor(true);
    m_model.setText(Ctl::cmdConfig, kOpenedCaption);
    fillPanel();
    // Opening sets the first twelve channels, whatever the family.
    channelDefaults(12);
    // The device is asked again only when a link exists and a refresh callback is set.
    if (deviceFound() && m_refresh) m_refresh();
}

// The first `channels` channels low and accepted, the first pulse, MDB and output values, the
// MDB setup and both sensors off; the other boxes keep what they held.
void ConfigPanel::channelDefaults(int channels) {
    for (int i = 0; i < channels; ++i) {
        setSecurity(i, false);
        setChecked(at(Pc::Check1_0, i), true);
    }
    // Only the first six pulse and MDB boxes get defaults; the others keep their text.
    for (int i = 0; i < 6; ++i) {
        setText(at(Pc::TextPulse_0, i), decimal(config_default::kFirstChannelPulses[size_t(i)]));
        setText(at(Pc::TextMDB_0, i), decimal(config_default::kFirstMdbBase[size_t(i)]));
    }
    for (int i = 0; i < config_default::kNumberedValueChannels; ++i)
        setText(at(Pc::txtVend_0, i), decimal(i + 1));
    setText(Pc::Text1, config_default::kMdbCountryCode);
    setText(Pc::Text2, decimal(config_default::kMdbScale));
    setText(Pc::Text3, decimal(config_default::kMdbDecimal));
    setChecked(Pc::chkMag, false);
    setChecked(Pc::chkUV, false);
}

// Unlike closeForRefresh, this also resets panelBuilt and the main button's caption.
void ConfigPanel::closePanel() {
    setVisible(Pc::cmdConfigClose, false);
    setVisible(Pc::cmdDefault, false);
    hidePanelParts();
    emptyLists();
    m_state.panelBuilt = 0;
    m_model.setText(Ctl::cmdConfig, kClosedCaption);
    m_model.setVisible(Ctl::cmdConfig, true);
}

void ConfigPanel::closeForRefresh() {
    hidePanelParts();
    m_model.setVisible(Ctl::cmdConfig, true);
    setVisible(Pc::cmdConfigClose, false);
    setVisible(Pc::cmdDefault, false);
    emptyLists();
}

void ConfigPanel::hidePanelParts() {
    for (Pc c : {Pc::ConfigFrame, Pc::tbsOptions, Pc::picOptions_0, Pc::picOptions_1,
                 Pc::frmAdvance1, Pc::frmAdvance2, Pc::frmAdvance3})
        setVisible(c, false);
}

void ConfigPanel::emptyLists() {
    for (const ListItems& l : kLists) {
        setItems(l.list, {});
        setText(l.list, std::string(config_text::kPleaseSelect));
    }
}

void ConfigPanel::fillPanel() {
    m_model.setVisible(Ctl::cmdConfig, false);
    for (Pc c : {Pc::ConfigFrame, Pc::tbsOptions, Pc::cmdConfigClose, Pc::cmdDefault})
        setVisible(c, true);
    showSelectedPage();
    setVisible(Pc::frmAdvance1, true);
    setVisible(Pc::frmAdvance2, true);
    // Advanced and factory mode (the calibrate command shown) use the output channel and MDB
    // base values.
    const bool advanced = m_state.advancedMode == 1;
    // The output-channel and MDB frames appear only in advanced mode (advancedMode 1).
    setVisible(Pc::frmAdvance3, advanced);
    setVisible(Pc::frmMDB, advanced);
    // Counters restart at 1, so the first editClick after a fill already reaches 2 and enables
    // Apply.
    m_editClicks.fill(1);
    m_channelClicks.fill(1);
    // Only the flags before kClearedByFill are cleared; the later ones survive reopening the
    // panel.
    std::fill(m_record.fieldModified.begin(),
              m_record.fieldModified.begin() + modified::kClearedByFill, false);
    // Lists get their items before showConfig writes the record's choices into them.
    for (const ListItems& l : kLists)
        setItems(l.list, std::vector<std::string>(l.items.begin(), l.items.end()));
    showConfig();
}

void ConfigPanel::resetClickCounters() {
    m_editClicks.fill(1);
    m_channelClicks.fill(1);
}

// ---- the default configuration ----

void ConfigPanel::defaultValues() {
    // Every list is emptied before it is refilled, so a second press gives the same panel.
    emptyLists();
    // Defaults go into the record first, so the showConfig inside fillPanel shows them.
    applyRecordDefaults(m_record);
    m_model.setBusyCursor(true);
    m_model.setText(Ctl::cmdConfig, kOpenedCaption);
    fillPanel();

    // Oribel devices and other families get different channel counts.
    channelDefaults(m_state.deviceFamily == Family::Oribel ? config_default::kOribelChannels
                                                           : config_default::kOtherChannels);

    // The groups the defaults reset are changes: their option bits go out as the panel shows
    // them (the "4-way acceptance" and the sensors off), not as the device reported them.
    for (std::size_t flag : {modified::kAlarmActiveHigh, modified::kAcceptanceAndVent,
                             modified::kInterfaceType, modified::kPullbackSecurity,
                             modified::kPulseRate, modified::kChannelSecurity, modified::kSensors})
        m_record.fieldModified[flag] = true;
    // Apply is enabled directly here, bypassing the click counters.
    m_model.setEnabled(Ctl::cmdApply, true);
}

// ---- the advanced code ----

void ConfigPanel::openAdvancedMode() {
    // The second tab makes the advanced page reachable for reachable() and selectable through
    // tabClick.
    setAdvancedTab(true);
    m_model.setVisible(Ctl::Label6_8, true);
    m_model.setVisible(Ctl::txtSerial, false);
    for (Pc c : {Pc::frmAdvance1, Pc::lstPullbackdetection, Pc::lblPullback}) setVisible(c, true);
    m_model.setVisible(Ctl::cmdCalibrate, true);
    for (Pc c : {Pc::frmAdvance2, Pc::frmAdvance3, Pc::lstAcceptance, Pc::lblAcceptance, Pc::chkUV,
                 Pc::chkMag})
        setVisible(c, true);
    setVisible(Pc::Shape11, false);
    setVisible(Pc::Shape12, false);
    // fillPanel and interfaceRule read this value on later fills and choices.
    m_state.advancedMode = 1;
}

// ---- the checks before an upload ----

UploadCheckOutcome ConfigPanel::checkForUpload() {
    UploadEntries entries;
    // The serial is checked only while its box is visible.
    if (m_model.visible(Ctl::txtSerial)) entries.serial = m_model.text(Ctl::txtSerial);
    // A timer above 255 that the device reported is left out of the check while txtPower cannot be
    // reached; editing the box clears the kept flag.
    if (checked(Pc::chkBattery) && !(m_batteryTimerKept && !reachable(Pc::txtPower)))
        entries.batteryTimer = text(Pc::txtPower);
    // The first group whose box of channel 2 is shown.
    struct Group {
        ChannelGroup group;
        Pc first;
        int count;
    };
    constexpr std::array kGroups{Group{ChannelGroup::Pulse, Pc::TextPulse_0, kPanelChannels},
                                 Group{ChannelGroup::Vend, Pc::txtVend_0, kPanelChannels},
                                 Group{ChannelGroup::MdbBase, Pc::TextMDB_0, kPanelMdbChannels}};
    const Group* checkedGroup = nullptr;
    // Groups are tried as Pulse, Vend, then MdbBase. The first whose channel-2 box (index 1) is
    // shown is checked in full, and no channel group is checked when all are hidden.
    for (const Group& g : kGroups) {
        if (shown(at(g.first, 1))) {
            checkedGroup = &g;
            break;
        }
    }
    if (checkedGroup) {
        entries.channelGroup = checkedGroup->group;
        for (int i = 0; i < checkedGroup->count; ++i)
            entries.channelBoxes.push_back(text(at(checkedGroup->first, i)));
    }
    // As with the timer, a country code kept from the device and not reachable is not checked.
    if (!(m_countryKept && !reachable(Pc::Text1))) entries.countryCode = text(Pc::Text1);
    entries.scale = text(Pc::Text2);
    entries.decimal = text(Pc::Text3);

    const UploadCheckResult result = checkUpload(entries);
    // The corrections made before a failing check stay, like the technician's own edits.
    const UploadEntries& c = result.corrected;
    // Corrections are written back whether or not a check failed, and setText skips boxes that did
    // not change.
    if (c.batteryTimer) setText(Pc::txtPower, *c.batteryTimer);
    if (checkedGroup) {
        for (int i = 0; i < checkedGroup->count; ++i)
            setText(at(checkedGroup->first, i), c.channelBoxes[size_t(i)]);
    }
    if (c.countryCode) setText(Pc::Text1, *c.countryCode);
    setText(Pc::Text2, c.scale);
    setText(Pc::Text3, c.decimal);
    return {result.message, result.mdbDecimal};
}

// Exactly the selected tab's page is shown and enabled; a page without a tab is parked.
void ConfigPanel::showSelectedPage() {
    // A page is on only when its tab exists and is selected; with one tab, picOptions_1 stays
    // hidden and disabled whatever the selected value.
    const int tabs = static_cast<int>(items(Pc::tbsOptions).size());
    const int selected = value(Pc::tbsOptions);
    for (int i = 0; i < 2; ++i) {
        const Pc page = at(Pc::picOptions_0, i);
        const bool on = i < tabs && i == selected;
        setVisible(page, on);
        setEnabled(page, on);
    }
}

void ConfigPanel::setAdvancedTab(bool present) {
    if (present)
        setItems(Pc::tbsOptions, {kTabConfiguration, kTabAdvanced});
    else
        setItems(Pc::tbsOptions, {kTabConfiguration});
    // Removing the advanced tab while it is selected moves the selection back to the first tab.
    if (value(Pc::tbsOptions) >= static_cast<int>(items(Pc::tbsOptions).size()))
        setValue(Pc::tbsOptions, 0);
}

void ConfigPanel::tabClick(int tab) {
    // Tab numbers outside the current items are ignored.
    if (tab < 0 || tab >= static_cast<int>(items(Pc::tbsOptions).size())) return;
    setValue(Pc::tbsOptions, tab);
    showSelectedPage();
}

// ---- record to panel ----

void ConfigPanel::showConfig() {
    const ConfigRecord& r = m_record;
    if (const auto t = config_text::interfaceText(r.interfaceType)) {
        setText(Pc::lstInterface, std::string(*t));
        // The interface rule also clears the busy cursor; the last line of this method clears it
        // when the rule does not run.
        interfaceRule();
    } else {
        // No interface is selected, so that reading back keeps the code instead of taking
        // the interface an earlier record left in the list.
        setText(Pc::lstInterface, std::string(config_text::kPleaseSelect));
    }
    setText(Pc::lstPulseRate, std::string(config_text::pulseRateText(r.pulseRateFast)));
    // Where a code has no text, the list keeps its previous choice.
    if (const auto t = config_text::pulseSettingShown(r.pulseSetting))
        setText(Pc::lstPulse, std::string(*t));
    if (const auto t = config_text::pullbackText(r.pullbackSecurity))
        setText(Pc::lstPullbackdetection, std::string(*t));
    if (const auto t = config_text::bezelShown(r.bezelMode)) setText(Pc::lstBezel, std::string(*t));
    if (m_model.visible(Ctl::txtSerial)) {
        // The serial box shows at most the first ten characters of the status serial and counts as
        // not typed.
        m_model.setText(Ctl::txtSerial, statusSerial().substr(0, 10));
        m_state.serialTyped = false;
    }
    setText(Pc::lstAcceptance, std::string(config_text::acceptanceText(r.twoWayAcceptance)));
    setText(Pc::Text1, r.mdbCountryCode);
    setText(Pc::Text2, decimal(r.mdbScale));
    setText(Pc::Text3, decimal(r.mdbDecimal));
    for (int i = 0; i < kPanelChannels; ++i) {
        setChecked(at(Pc::Check1_0, i), channelIsSet(r.channelEnable, i + 1));
        setSecurity(i, channelIsSet(r.channelSecurity, i + 1));
    }
    setChecked(Pc::chkMag, r.magSensor != 0);
    setChecked(Pc::chkUV, r.uvSensor != 0);

    // The timer text is written before the battery tick, whose follow rule then enables or
    // disables the timer box.
    setText(Pc::txtPower, decimal(r.batteryOffTimer));
    if (r.batteryOffTimer != 0) {
        setChecked(Pc::chkBattery, true);
        if (r.batteryMode == options_a::kBatteryMode2) {
            selectOption(Pc::OptionBat2, Pc::OptionBat1);
        } else {
            selectOption(Pc::OptionBat1, Pc::OptionBat2);
            // Any mode other than mode 2 is shown and also stored as mode 1.
            m_record.batteryMode = options_a::kBatteryMode1;
        }
    } else {
        setChecked(Pc::chkBattery, false);
        setChecked(Pc::OptionBat1, false);
        setChecked(Pc::OptionBat2, false);
        // A timer of 0 shows as an empty box.
        setText(Pc::txtPower, "");
    }

    // The kept flags are set after the boxes are written, because setText on Text1 or txtPower
    // clears them. A country code that countryCodeDigits rejects, or a timer above 255, is marked
    // kept so it can go back unchanged.
    m_countryKept = !countryCodeDigits(r.mdbCountryCode);
    m_batteryTimerKept = r.batteryOffTimer > kBatteryTimerMax;

    // A 0 shows as 5 and a value above 9 at the slider's end; the latter goes back unchanged
    // until the technician moves the slider.
    const int uv = r.uvSensitivity;
    showSlider(uv == 0 ? kUvShownForZero : std::clamp(uv, kSliderMin, kSliderMax));
    // A kept sensitivity is stored back as the record holds it, not from the slider's clamped
    // position.
    m_uvSensitivityKept = uv > kSliderMax;

    const bool alarmHigh = r.alarmActiveHigh != 0;
    setText(Pc::lstAlarmSignal, std::string(config_text::signalText(alarmHigh)));
    setPicture(Pc::imgAlarmSignal, alarmHigh ? kHighPicture : kLowPicture);
    setText(Pc::lstVent, std::string(config_text::signalText(r.ventActiveHigh)));
    setPicture(Pc::ImgVendSignal, r.ventActiveHigh ? kHighPicture : kLowPicture);
    setText(Pc::lstEnable,
            std::string(config_text::enableLogicText(r.alwaysEnabled, r.enableActiveHigh)));
    // Exactly one sticky option is ticked after showing a record.
    if (r.stickyBill != 0)
        selectOption(Pc::Option1_0, Pc::Option1_1);
    else
        selectOption(Pc::Option1_1, Pc::Option1_0);
    // Boxes are filled from the record after the defaults, so the record's values win.
    for (int i = 0; i < kPanelMdbChannels; ++i)
        setText(at(Pc::TextMDB_0, i), decimal(r.mdbBase[size_t(i)]));
    for (int i = 0; i < kPanelChannels; ++i) {
        setText(at(Pc::txtVend_0, i), decimal(r.channelValue[size_t(i)]));
        setText(at(Pc::TextPulse_0, i), decimal(r.channelPulses[size_t(i)]));
    }
    // The pointer comes back even for an interface code without text, whose rule did not run.
    m_model.setBusyCursor(false);
}

void ConfigPanel::showSlider(int position) {
    setValue(Pc::Slider1, position);
    setText(Pc::LabelUVBar, decimal(position));
}

// ---- panel to record ----

std::optional<ReadPanelFailure> ConfigPanel::readPanel() {
    // Reads into the shared record and keeps the failing box with the message.
    return readPanelInto(m_record);
}

// Reads into a caller's record and reduces a failure to its message.
std::optional<std::string> ConfigPanel::readPanel(ConfigRecord& record) {
    if (auto failure = readPanelInto(record)) return failure->message;
    return std::nullopt;
}

std::optional<ReadPanelFailure> ConfigPanel::readPanelInto(ConfigRecord& r) {
    // Corrections made in place, as the panel reader always did.
    if (checked(Pc::chkBattery) && text(Pc::txtPower).empty())
        setText(Pc::txtPower, decimal(kBatteryTimerForEmpty));
    // Empty channel boxes become "0" in the panel itself, so they pass the number check below and
    // the panel shows what was stored.
    const auto fillEmpty = [this](Pc first, int count) {
        for (int i = 0; i < count; ++i)
            if (text(at(first, i)).empty()) setText(at(first, i), "0");
    };
    fillEmpty(Pc::TextPulse_0, kPanelChannels);
    fillEmpty(Pc::txtVend_0, kPanelChannels);
    fillEmpty(Pc::TextMDB_0, kPanelMdbChannels);

    // Every number is checked before anything is stored: a value is stored whole or the
    // apply is refused.
    const auto number =
        [this](Pc box, std::int64_t min, std::int64_t max,
               const std::string& what) -> std::variant<std::int64_t, ReadPanelFailure> {
        // Example: TextPulse_3 reading "x" fails with "Pulse Assignment of channel 4
        // (TextPulse(3)) must be a number from 0 to 255; it reads "x".".
        if (const auto v = wholeNumberIn(text(box), min, max)) return *v;
        return ReadPanelFailure{box, what + " (" + displayName(box) + ") must be a number from " +
                                         std::to_string(min) + " to " + std::to_string(max) +
                                         "; it reads \"" + text(box) + "\"."};
    };
    // Channel values are collected here and reach the record only after every check has passed.
    std::array<std::uint8_t, kPanelChannels> pulses{};
    std::array<std::uint8_t, kPanelChannels> values{};
    std::array<std::uint8_t, kPanelMdbChannels> bases{};
    const auto channelBoxes = [&](Pc first, int count, std::span<std::uint8_t> out,
                                  const std::string& what) -> std::optional<ReadPanelFailure> {
        for (int i = 0; i < count; ++i) {
            const auto v =
                number(at(first, i), 0, 255, what + " of channel " + std::to_string(i + 1));
            if (auto* f = std::get_if<ReadPanelFailure>(&v)) return *f;
            out[size_t(i)] = static_cast<std::uint8_t>(std::get<std::int64_t>(v));
        }
        return std::nullopt;
    };
    // Hidden boxes are checked too, in the order pulse, output and then MDB; the first bad box
    // stops the read.
    if (auto f = channelBoxes(Pc::TextPulse_0, kPanelChannels, pulses, "Pulse Assignment"))
        return f;
    if (auto f = channelBoxes(Pc::txtVend_0, kPanelChannels, values, "Output Channel Assignment"))
        return f;
    if (auto f = channelBoxes(Pc::TextMDB_0, kPanelMdbChannels, bases, "MDB Base Value")) return f;

    // A value the device reported that the technician cannot reach goes back as it was read.
    const bool timerKept = m_batteryTimerKept && !reachable(Pc::txtPower);
    // Without the battery tick, or with a kept timer, the record's own timer is carried over.
    std::int64_t batteryTimer = r.batteryOffTimer;
    if (checked(Pc::chkBattery) && !timerKept) {
        const auto v = number(Pc::txtPower, 0, kBatteryTimerMax, "Power OFF after");
        if (auto* f = std::get_if<ReadPanelFailure>(&v)) return *f;
        batteryTimer = std::get<std::int64_t>(v);
    }
    const auto scale = number(Pc::Text2, 0, 65535, "Scaling Factor");
    if (auto* f = std::get_if<ReadPanelFailure>(&scale)) return *f;
    // The country code travels as four BCD digits; three digits get a leading 0.
    std::string country = r.mdbCountryCode;
    // A kept, unreachable country code stays as the record holds it; otherwise three digits gain a
    // leading 0 through countryCodeDigits.
    if (!(m_countryKept && !reachable(Pc::Text1))) {
        const auto digits = countryCodeDigits(text(Pc::Text1));
        if (!digits)
            return ReadPanelFailure{
                Pc::Text1,
                "ISO Code (Text1) must be 3 or 4 digits; it reads \"" + text(Pc::Text1) + "\"."};
        country = *digits;
    }

    // From here on nothing can fail. Lists whose text has no code leave their field unchanged,
    // while acceptance, vent and alarm are always rewritten.
    if (const auto c = config_text::interfaceCode(text(Pc::lstInterface))) r.interfaceType = *c;
    if (const auto c = config_text::pulseRateCode(text(Pc::lstPulseRate))) r.pulseRateFast = *c;
    if (const auto c = config_text::pulseSettingCode(text(Pc::lstPulse))) r.pulseSetting = *c;
    if (const auto c = config_text::pullbackCode(text(Pc::lstPullbackdetection)))
        r.pullbackSecurity = *c;
    if (const auto c = config_text::bezelCode(text(Pc::lstBezel))) r.bezelMode = *c;
    r.twoWayAcceptance = config_text::acceptanceCode(text(Pc::lstAcceptance));
    const config_text::EnableLogic enable = config_text::enableLogicCode(text(Pc::lstEnable));
    r.alwaysEnabled = enable.alwaysEnabled;
    if (enable.enableActiveHigh) r.enableActiveHigh = *enable.enableActiveHigh;
    // With neither sticky option ticked, the record keeps its value.
    if (checked(Pc::Option1_0))
        r.stickyBill = options_b::kStickyBill;
    else if (checked(Pc::Option1_1))
        r.stickyBill = 0;
    r.magSensor = checked(Pc::chkMag) ? options_a::kMagSensor : 0;
    if (checked(Pc::chkUV)) {
        r.uvSensor = options_a::kUvSensor;
        // The slider is stored only when the technician moved it or the reported value was in
        // range.
        if (!m_uvSensitivityKept) r.uvSensitivity = static_cast<std::uint8_t>(value(Pc::Slider1));
    } else {
        r.uvSensor = 0;
    }
    if (checked(Pc::chkBattery)) {
        if (checked(Pc::OptionBat1))
            r.batteryMode = options_a::kBatteryMode1;
        else if (checked(Pc::OptionBat2))
            r.batteryMode = options_a::kBatteryMode2;
        // The timer is at most 255 when it comes from the box, or the record's own value when
        // kept.
        r.batteryOffTimer = static_cast<std::int16_t>(batteryTimer);
    } else {
        r.batteryOffTimer = 0;
    }
    r.ventActiveHigh = config_text::signalIsHigh(text(Pc::lstVent));
    r.alarmActiveHigh =
        config_text::signalIsHigh(text(Pc::lstAlarmSignal)) ? options_b::kAlarmActiveHigh : 0;
    r.mdbCountryCode = country;
    r.mdbScale = static_cast<std::uint16_t>(std::get<std::int64_t>(scale));
    // Both channel masks are rebuilt from scratch from the ticks and from the H or L captions.
    r.channelEnable = {};
    r.channelSecurity = {};
    for (int i = 0; i < kPanelChannels; ++i) {
        setChannel(r.channelEnable, i + 1, checked(at(Pc::Check1_0, i)));
        setChannel(r.channelSecurity, i + 1, text(at(Pc::cmdButton1_0, i)) == kHigh);
    }
    r.channelPulses = pulses;
    r.channelValue = values;
    r.mdbBase = bases;
    // Hidden serial box: the status serial is used. Visible and empty: eight zeros. Otherwise the
    // typed text is used.
    if (!m_model.visible(Ctl::txtSerial))
        r.serialNumber = statusSerial();
    else if (!m_model.text(Ctl::txtSerial).empty())
        r.serialNumber = m_model.text(Ctl::txtSerial);
    else
        r.serialNumber = "00000000";
    return std::nullopt;
}

// ---- the technician's actions and their rules ----

void ConfigPanel::listChoose(Pc list, const std::string& item) {
    const auto& listItems = items(list);
    // Text that is not one of the list's current items is ignored, so an emptied list accepts
    // nothing.
    if (std::find(listItems.begin(), listItems.end(), item) == listItems.end()) return;
    setText(list, item);
    // The interface list runs its own rule and lstPulse counts as no edit; every other list goes
    // through editClick.
    if (list == Pc::lstInterface) {
        interfaceRule();
    } else if (list != Pc::lstPulse) {
        editClick(list);
    }
}

void ConfigPanel::checkClick(Pc box, bool isChecked) {
    setChecked(box, isChecked);
    if (box == Pc::chkBattery) {
        batteryRule();
    } else if (box == Pc::chkMag || box == Pc::chkUV) {
        // The battery tick runs its own rule; only the sensor ticks count as edits.
        editClick(box);
    }
}

void ConfigPanel::optionClick(Pc option) {
    // The sticky options count as edits, while the battery mode options only switch.
    switch (option) {
        case Pc::Option1_0:
            selectOption(Pc::Option1_0, Pc::Option1_1);
            editClick(option);
            break;
        case Pc::Option1_1:
            selectOption(Pc::Option1_1, Pc::Option1_0);
            editClick(option);
            break;
        case Pc::OptionBat1:
            selectOption(Pc::OptionBat1, Pc::OptionBat2);
            break;
        case Pc::OptionBat2:
            selectOption(Pc::OptionBat2, Pc::OptionBat1);
            break;
        default:
            break;
    }
}

void ConfigPanel::textEdited(Pc box, const std::string& newText) {
    // Only text boxes take typed text; edits aimed at other controls are ignored.
    if (panelControlInfo(box).kind == PanelKind::TextBox) setText(box, newText);
}

void ConfigPanel::sliderMoved(int position) {
    showSlider(std::clamp(position, kSliderMin, kSliderMax));
    // Moving the slider drops the kept sensitivity, so readPanelInto stores the slider's value.
    m_uvSensitivityKept = false;
}

void ConfigPanel::interfaceRule() {
    const std::string& interfaceText = text(Pc::lstInterface);
    // When no actions come back, visibility is left alone, but the busy cursor is still cleared.
    if (const auto actions = tarnel::interfaceRule(interfaceText, m_state.advancedMode)) {
        for (std::size_t g = 0; g < kRuleGroupCount; ++g) {
            if ((*actions)[g] == RuleAction::Keep) continue;
            for (Pc c : ruleGroupControls(static_cast<RuleGroup>(g)))
                setVisible(c, (*actions)[g] == RuleAction::Show);
        }
        // Choosing MDB (NAMA) unticks the battery and empties its timer, and marks the interface
        // modified outside normal mode.
        if (interfaceText == "MDB (NAMA)") {
            setChecked(Pc::chkBattery, false);
            setText(Pc::txtPower, "");
            if (m_state.advancedMode != 0) m_record.fieldModified[modified::kInterfaceType] = true;
        }
    }
    m_model.setBusyCursor(false);
}

void ConfigPanel::editClick(Pc c) {
    const auto rule = std::find_if(kEditClicks.begin(), kEditClicks.end(),
                                   [c](const EditClick& e) { return e.control == c; });
    if (rule == kEditClicks.end()) return;
    // The control's counter is incremented before the test; Apply is enabled once it passes 1.
    if (++m_editClicks[size_t(rule->counter)] > 1) m_model.setEnabled(Ctl::cmdApply, true);
    m_record.fieldModified[rule->modifiedFlag] = true;
    if (c == Pc::chkUV) {
        // Ticking or unticking UV moves the slider back to the position shown for zero.
        showSlider(kUvShownForZero);
        m_uvSensitivityKept = false;
    } else if (c == Pc::lstAlarmSignal) {
        showSignalPicture(Pc::lstAlarmSignal, Pc::imgAlarmSignal);
    } else if (c == Pc::lstVent) {
        showSignalPicture(Pc::lstVent, Pc::ImgVendSignal);
    }
}

void ConfigPanel::showSignalPicture(Pc list, Pc picture) {
    setPicture(picture, config_text::signalIsHigh(text(list)) ? kHighPicture : kLowPicture);
}

void ConfigPanel::batteryRule() {
    if (checked(Pc::chkBattery)) {
        selectOption(Pc::OptionBat1, Pc::OptionBat2);
        // When ticked, a "0" becomes the default timer and an empty box takes the record's timer,
        // or the default when that is 0; any other text is kept.
        if (!text(Pc::txtPower).empty()) {
            if (text(Pc::txtPower) == "0") setText(Pc::txtPower, decimal(kBatteryTimerForEmpty));
        } else {
            setText(Pc::txtPower, m_record.batteryOffTimer == 0
                                      ? decimal(kBatteryTimerForEmpty)
                                      : decimal(m_record.batteryOffTimer));
        }
    } else {
        // Unticking empties the timer and option 1; the follow rule already disabled them when the
        // tick changed.
        setText(Pc::txtPower, "");
        setChecked(Pc::OptionBat1, false);
    }
}

// The battery choices and timer can be edited only while the battery option is ticked.
void ConfigPanel::batteryControlsFollow() {
    const bool on = checked(Pc::chkBattery);
    for (Pc c : {Pc::OptionBat1, Pc::OptionBat2, Pc::txtPower}) setEnabled(c, on);
}

// The UV sensitivity can be edited only while UV detection is ticked.
void ConfigPanel::uvSliderFollow() {
    setEnabled(Pc::Slider1, checked(Pc::chkUV));
}

void ConfigPanel::securityClick(int index) {
    if (index < 0 || index >= kPanelChannels) return;
    // Toggles the button: "L" becomes high, and anything else becomes low.
    setSecurity(index, text(at(Pc::cmdButton1_0, index)) == kLow);
    // Each channel has its own counter, but all channels set the one security flag.
    if (++m_channelClicks[size_t(index)] > 1) m_model.setEnabled(Ctl::cmdApply, true);
    m_record.fieldModified[modified::kChannelSecurity] = true;
}

// ---- shared state this panel reads ----

bool ConfigPanel::deviceFound() const {
    // True once the shared tool state holds a found link.
    return m_state.linkFound;
}

// The serial number the status window shows.
std::string ConfigPanel::statusSerial() const {
    // The status window's serial comes from the identity stored in the shared tool state.
    return m_state.deviceIdentity.serialNumber;
}

}  // namespace tarnel
