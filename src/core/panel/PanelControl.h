#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnel {

// Every control of the configuration panel. Control arrays take a run of entries from their
// index 0 (Check1_0 + i is Check1(i)); use at() to reach one member.
enum class Pc : std::uint16_t {
    // the configuration area around the pages
    cmdConfigClose,
    cmdDefault,
    ConfigFrame,
    cmdSave,
    cmdLoad,
    cmdCode,
    tbsOptions,
    picOptions_0,
    picOptions_1,
    // picOptions(0), "Configuration"
    lblInterface,
    lstInterface,
    lblEnable,
    lstEnable,
    lblVent,
    lstVent,
    frameVendSignal,
    ImgVendSignal,
    lblPulse,
    lstPulse,
    lblPulseRate,
    lstPulseRate,
    lblFastPulse,
    lblSlowPulse,
    frmBattery,
    chkBattery,
    OptionBat1,
    OptionBat2,
    lblPowerOff,
    txtPower,
    lblPowerSec,
    lblPowerRange,
    Frame6,
    lblEnableNotes,
    Check1_0,
    Check1_19 = Check1_0 + 19,
    lblSecurity,
    lblSecurityHelp,
    lblSecurityH,
    lblSecurityL,
    cmdButton1_0,
    cmdButton1_19 = cmdButton1_0 + 19,
    // picOptions(1), "Advanced Options"
    frmSticky,
    lblSticky,
    Option1_0,
    Option1_1,
    frmMDB,
    lblMdbBase,
    lblMdbHelp,
    TextMDB_0,
    TextMDB_15 = TextMDB_0 + 15,
    frmAdvance3,
    lblOutputChannel,
    lblOutputHelp,
    txtVend_0,
    txtVend_19 = txtVend_0 + 19,
    frmAdvance1,
    lblAlarmSignal,
    lstAlarmSignal,
    lblPullback,
    lstPullbackdetection,
    lblBezel,
    lstBezel,
    frameAlarmSignal,
    imgAlarmSignal,
    frameMDBAdvance,
    lblText1,
    Text1,
    lblText2,
    Text2,
    lblText3,
    Text3,
    lblAcceptance,
    lstAcceptance,
    chkUV,
    chkMag,
    frmAdvance2,
    lblPulseAssign,
    lblPulseHelp,
    TextPulse_0,
    TextPulse_19 = TextPulse_0 + 19,
    lblUvSensitivity,
    Slider1,
    LabelUVBar,
    Shape11,
    Shape12,
    Count
};

inline constexpr std::size_t kPanelControlCount = static_cast<std::size_t>(Pc::Count);
inline constexpr int kPanelChannels = 20;
inline constexpr int kPanelMdbChannels = 16;

// The member of a control array at an index: at(Pc::Check1_0, 3) is Check1(3).
[[nodiscard]] constexpr Pc at(Pc first, int index) {
    return static_cast<Pc>(static_cast<std::uint16_t>(first) + index);
}
[[nodiscard]] constexpr std::size_t indexOf(Pc c) {
    return static_cast<std::size_t>(c);
}

// What kind of widget stands for a control.
enum class PanelKind {
    Button,
    Frame,
    Label,
    List,
    CheckBox,
    Option,
    TextBox,
    Picture,
    Slider,
    Tabs,
    Page,
    Shape
};

// A control's fixed parts: its object name ("Check1_3"), kind, caption and tooltip.
struct PanelControlInfo {
    std::string name;
    PanelKind kind;
    std::string_view caption;
    std::string_view toolTip;
};

[[nodiscard]] const PanelControlInfo& panelControlInfo(Pc c);

}  // namespace tarnel
