#pragma once

#include <cstddef>
#include <string_view>

namespace tarnel {

// Every control of the main window that a rule of the tool reads or writes.
// Control arrays keep their index in the name: Label6_4 is Label6(4).
enum class Ctl : std::size_t {
    // software panel (Frame1)
    cmdOpenHex,
    lblHexFile,
    Label7_1,
    Label6_0,
    Label6_1,
    Label6_2,
    Label6_3,
    lblHexChk,
    lblHexError,
    // status window (Frame3)
    Label7_0,
    Label6_4,
    Label6_5,
    Label6_6,
    Label6_7,
    Label6_8,
    Label10,
    Text4,
    // update
    cmdFlashRqt,
    Label8,
    lblDisplay,
    ProgressBar1,
    lblDeviceChk,
    Label4_0,
    // configuration area buttons
    cmdConfig,
    cmdSend,
    cmdRefresh,
    cmdCalibrate,
    cmdApply,
    txtSerial,
    // the upload progress display in ConfigFrame
    lblUploadStatus,
    ProgressBar2,
    // menu
    mnuComSet,
    mnuSettings,
    // factory mode: combining a build's part images
    cmdOribelHex,
    cmdSaldonHex,
    Count
};

inline constexpr std::size_t kControlCount = static_cast<std::size_t>(Ctl::Count);

// Object name of the control in the window ("Label6_4", "cmdSend").
[[nodiscard]] std::string_view controlName(Ctl c);

}  // namespace tarnel
