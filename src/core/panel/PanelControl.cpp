/*
 * Gives each panel control a fixed description: object name, widget kind, caption and tooltip,
 * looked up by its Pc value. kEntries lists single controls and control arrays. buildInfos expands
 * every array into its members with indexed names and stores each description at its enum index.
 * panelControlInfo builds this table once, on the first call, and returns references into it.
 */
#include "panel/PanelControl.h"

#include <array>
#include <vector>

namespace tarnel {

namespace {

using K = PanelKind;

// One control, or a control array of `count` members named name_0, name_1 ...
struct Entry {
    // The control itself, or index 0 of an array. Members follow one another in Pc, so at(first,
    // i) reaches member i.
    Pc first;
    // More than 1 makes buildInfos add "_i" to each member's name. It must not exceed the run
    // reserved in Pc. For example, 21 for Check1_0 would write the twenty-first member over
    // lblSecurity's slot.
    int count;
    // The base name. Entries with count 1 use it unchanged, which is why Option1_0 and Option1_1
    // carry their index in the text.
    std::string_view name;
    PanelKind kind;
    // Stored as a view of a string literal, so the PanelControlInfo copies stay valid.
    std::string_view caption;
    // Empty unless given, so most entries have no tooltip.
    std::string_view toolTip = {};
};

// Shared by all kPanelChannels members of cmdButton1.
constexpr std::string_view kSecurityTip =
    "Click here to change channel security. L - High Acceptance ; H - High Security.";

// clang-format off
constexpr std::array kEntries{
    Entry{Pc::cmdConfigClose, 1, "cmdConfigClose", K::Button, "C&lose Configuration Panel",
          "Click here to close configuration panel."},
    Entry{Pc::cmdDefault, 1, "cmdDefault", K::Button, "&Default Values",
          "Click here to reload default configuration values."},
    Entry{Pc::ConfigFrame, 1, "ConfigFrame", K::Frame, "Configuration Control Menu"},
    Entry{Pc::cmdSave, 1, "cmdSave", K::Button, "&Save Config to Disk",
          "Click here to save the configuration."},
    Entry{Pc::cmdLoad, 1, "cmdLoad", K::Button, "&Load Config from Disk",
          "Click here to load the configuration."},
    Entry{Pc::cmdCode, 1, "cmdCode", K::Button, "&Tech ID"},
    Entry{Pc::tbsOptions, 1, "tbsOptions", K::Tabs, ""},
    Entry{Pc::picOptions_0, 2, "picOptions", K::Page, ""},

    Entry{Pc::lblInterface, 1, "lblInterface", K::Label, "Select Interface"},
    Entry{Pc::lstInterface, 1, "lstInterface", K::List, "", "Set interface to Controller type."},
    Entry{Pc::lblEnable, 1, "lblEnable", K::Label, "Enable Logic"},
    Entry{Pc::lstEnable, 1, "lstEnable", K::List, "", "Interface enable option."},
    Entry{Pc::lblVent, 1, "lblVent", K::Label, "Vent Line Output"},
    Entry{Pc::lstVent, 1, "lstVent", K::List, ""},
    Entry{Pc::frameVendSignal, 1, "frameVendSignal", K::Frame, "Vend Signal"},
    Entry{Pc::ImgVendSignal, 1, "ImgVendSignal", K::Picture, ""},
    Entry{Pc::lblPulse, 1, "lblPulse", K::Label, "Pulse per Dollar"},
    Entry{Pc::lstPulse, 1, "lstPulse", K::List, "", "Set # of pulse(s) per VMC requirement."},
    Entry{Pc::lblPulseRate, 1, "lblPulseRate", K::Label, "Pulse Rate"},
    Entry{Pc::lstPulseRate, 1, "lstPulseRate", K::List, "",
          "Set Fast Pulse Rate for fast ouput or Slow Pulse Rate for compability."},
    Entry{Pc::lblFastPulse, 1, "lblFastPulse", K::Label, "Fast Pulse Rate  (ON:50ms / OFF:50ms)"},
    Entry{Pc::lblSlowPulse, 1, "lblSlowPulse", K::Label, "Slow Pulse Rate (ON:100ms / OFF:300ms)"},
    Entry{Pc::frmBattery, 1, "frmBattery", K::Frame, "Battery Version"},
    Entry{Pc::chkBattery, 1, "chkBattery", K::CheckBox, "Battery Option"},
    Entry{Pc::OptionBat1, 1, "OptionBat1", K::Option, "Wake up by VMC"},
    Entry{Pc::OptionBat2, 1, "OptionBat2", K::Option, "Wake up by Note Insertion"},
    Entry{Pc::lblPowerOff, 1, "lblPowerOff", K::Label, "Power OFF after"},
    Entry{Pc::txtPower, 1, "txtPower", K::TextBox, ""},
    Entry{Pc::lblPowerSec, 1, "lblPowerSec", K::Label, "sec"},
    Entry{Pc::lblPowerRange, 1, "lblPowerRange", K::Label, "(range from 1 to 255)"},
    Entry{Pc::Frame6, 1, "Frame6", K::Frame, "Check Boxes to Enable Bills"},
    Entry{Pc::lblEnableNotes, 1, "lblEnableNotes", K::Label,
          "Enable / Disable notes in MEMORY Channels Refer to PELM doc. for proper setup"},
    Entry{Pc::Check1_0, kPanelChannels, "Check1", K::CheckBox, ""},
    Entry{Pc::lblSecurity, 1, "lblSecurity", K::Label, "Channel Security"},
    Entry{Pc::lblSecurityHelp, 1, "lblSecurityHelp", K::Label,
          "Set Acceptance Priority / Security Priority for individual MEMORY Channels"},
    Entry{Pc::lblSecurityH, 1, "lblSecurityH", K::Label, "H = Security Priority"},
    Entry{Pc::lblSecurityL, 1, "lblSecurityL", K::Label, "L = Acceptance Priority"},
    Entry{Pc::cmdButton1_0, kPanelChannels, "cmdButton1", K::Button, "L", kSecurityTip},

    Entry{Pc::frmSticky, 1, "frmSticky", K::Frame, "Sticky Bill Option"},
    Entry{Pc::lblSticky, 1, "lblSticky", K::Label,
          "Do you want to hold bill at the mouth when a bill got rejected?"},
    Entry{Pc::Option1_0, 1, "Option1_0", K::Option, "YES Hold it"},
    Entry{Pc::Option1_1, 1, "Option1_1", K::Option, "NO Reject it completely"},
    Entry{Pc::frmMDB, 1, "frmMDB", K::Frame, ""},
    Entry{Pc::lblMdbBase, 1, "lblMdbBase", K::Label, "MDB Base Value"},
    Entry{Pc::lblMdbHelp, 1, "lblMdbHelp", K::Label,
          "Enter a base value from 0 to 255 for each output channel. The base value is used "
          "together with the scaling factor and the decimal place."},
    Entry{Pc::TextMDB_0, kPanelMdbChannels, "TextMDB", K::TextBox, ""},
    Entry{Pc::frmAdvance3, 1, "frmAdvance3", K::Frame, "Advance 4"},
    Entry{Pc::lblOutputChannel, 1, "lblOutputChannel", K::Label, "Output Channel Assignment"},
    Entry{Pc::lblOutputHelp, 1, "lblOutputHelp", K::Label,
          "Assign each Note Channel to Output channel according to VMC setup."},
    Entry{Pc::txtVend_0, kPanelChannels, "txtVend", K::TextBox, ""},
    Entry{Pc::frmAdvance1, 1, "frmAdvance1", K::Frame, "Advance 1"},
    Entry{Pc::lblAlarmSignal, 1, "lblAlarmSignal", K::Label, "Alarm Signal"},
    Entry{Pc::lstAlarmSignal, 1, "lstAlarmSignal", K::List, "",
          "Set Alarm Output Pin logic according to VMC requirement."},
    Entry{Pc::lblPullback, 1, "lblPullback", K::Label, "Pull Back Detection"},
    Entry{Pc::lstPullbackdetection, 1, "lstPullbackdetection", K::List, "",
          "Adjust sensitivity of Pull Back Detection Sensor."},
    Entry{Pc::lblBezel, 1, "lblBezel", K::Label, "Bezel Lights Pattern"},
    Entry{Pc::lstBezel, 1, "lstBezel", K::List, ""},
    Entry{Pc::frameAlarmSignal, 1, "frameAlarmSignal", K::Frame, "Alarm Signal"},
    Entry{Pc::imgAlarmSignal, 1, "imgAlarmSignal", K::Picture, ""},
    Entry{Pc::frameMDBAdvance, 1, "frameMDBAdvance", K::Frame, "MDB Advance Setup"},
    Entry{Pc::lblText1, 1, "lblText1", K::Label, "ISO Code"},
    Entry{Pc::Text1, 1, "Text1", K::TextBox, ""},
    Entry{Pc::lblText2, 1, "lblText2", K::Label, "Scaling Factor"},
    Entry{Pc::Text2, 1, "Text2", K::TextBox, ""},
    Entry{Pc::lblText3, 1, "lblText3", K::Label, "Decimal Place"},
    Entry{Pc::Text3, 1, "Text3", K::TextBox, ""},
    Entry{Pc::lblAcceptance, 1, "lblAcceptance", K::Label, "Acceptance"},
    Entry{Pc::lstAcceptance, 1, "lstAcceptance", K::List, ""},
    Entry{Pc::chkUV, 1, "chkUV", K::CheckBox, "UV Detection", "Apply to -U version only."},
    Entry{Pc::chkMag, 1, "chkMag", K::CheckBox, "Magnetic Detection", "Apply to -M version only."},
    Entry{Pc::frmAdvance2, 1, "frmAdvance2", K::Frame, "Advance 3"},
    Entry{Pc::lblPulseAssign, 1, "lblPulseAssign", K::Label, "Pulse Assignment"},
    Entry{Pc::lblPulseHelp, 1, "lblPulseHelp", K::Label,
          "Give each note channel a number of pulses from 0 to 255. It is multiplied by the "
          "Pulse per Dollar setting to give the total credit pulses."},
    Entry{Pc::TextPulse_0, kPanelChannels, "TextPulse", K::TextBox, ""},
    Entry{Pc::lblUvSensitivity, 1, "lblUvSensitivity", K::Label, "UV sensitivity"},
    Entry{Pc::Slider1, 1, "Slider1", K::Slider, "", "Adjust sensitivity of UV sensor."},
    Entry{Pc::LabelUVBar, 1, "LabelUVBar", K::Label, ""},
    Entry{Pc::Shape11, 1, "Shape11", K::Shape, ""},
    Entry{Pc::Shape12, 1, "Shape12", K::Shape, ""},
};
// clang-format on

std::vector<PanelControlInfo> buildInfos() {
    // Sized by Pc::Count so that every indexOf result lands in range. A Pc that no entry covers
    // would keep a default info with an empty name.
    std::vector<PanelControlInfo> infos(kPanelControlCount);
    for (const Entry& e : kEntries) {
        // Each pass produces member i of the entry, so a single control is handled as an array of
        // one.
        for (int i = 0; i < e.count; ++i) {
            // Arrays get the index in the name ("Check1_3").
            std::string name(e.name);
            // Check1 with count 20 at i = 3 gives "Check1_3", while lstEnable with count 1 stays
            // "lstEnable".
            if (e.count > 1) {
                name += '_';
                name += std::to_string(i);
            }
            // Stored by enum index, so kEntries need not follow enum order. An entry reaching an
            // index that is already filled replaces the earlier one.
            infos[indexOf(at(e.first, i))] = {std::move(name), e.kind, e.caption, e.toolTip};
        }
    }
    return infos;
}

}  // namespace

const PanelControlInfo& panelControlInfo(Pc c) {
    // A function-local static is built once, on first use, with initialisation that C++ makes
    // thread-safe. The returned references then stay valid for the program's life.
    static const std::vector<PanelControlInfo> kInfos = buildInfos();
    // The index is not checked, so c must be below Pc::Count.
    return kInfos[indexOf(c)];
}

}  // namespace tarnel
