#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tarnel {

// The three layouts a .cfg file may have, told apart by its line 10.
enum class CfgLayout {
    Current,  // "ver3.3": 114 lines with the UV level and the battery lines
    Spaced,   // "ver 3.3": 111 lines, alarm signal then UV detection, no UV level or battery
    Older,    // anything else: 110 lines, alarm signal only
};

// A configuration file's values as the panel gives and takes them: list positions and check
// states as numbers, and the lines of the text boxes as they stand in the file (a number line
// reads " 5 ", with the blanks that the boxes then show).
struct CfgContent {
    static constexpr int kChannels = 20;
    static constexpr int kMdbChannels = 16;

    CfgLayout layout = CfgLayout::Current;
    int interfaceCode = 0;                      // line 1: the interfaceType code (0..8)
    int pulseRate = 0;                          // line 2: lstPulseRate position
    int pulse = 0;                              // line 3: lstPulse position, 4 for "NONE"
    int pullback = 0;                           // line 4: lstPullbackdetection position
    int bezel = 1;                              // line 5: lstBezel position + 1
    int acceptance = 0;                         // line 6: 0 "2-way acceptance", 1 otherwise
    int enable = 0;                             // line 7: lstEnable position
    int vent = 0;                               // line 8: lstVent position
    int mag = 0;                                // line 9: chkMag 0/1
    int uv = 0;                                 // UV detection 0/1 (not in the older layout)
    std::optional<int> uvLevel;                 // Slider1 0..9, the current layout only
    std::optional<int> batteryMode;             // 0 off, 1 OptionBat1, 2 OptionBat2
    std::optional<std::string> batteryTimer;    // txtPower's line
    int alarm = 0;                              // lstAlarmSignal position
    std::string text1;                          // MDB country code, a text line
    std::string text2;                          // MDB scale, a number line
    std::string text3;                          // MDB decimal places, a number line
    std::array<int, kChannels> enables{};       // Check1(i) 0/1
    std::array<int, kChannels> security{};      // cmdButton1(i): 0 "L", anything else "H"
    std::array<std::string, kChannels> pulses;  // TextPulse(i)
    std::array<std::string, kChannels> vend;    // txtVend(i)
    std::array<std::string, kMdbChannels> mdb;  // TextMDB(i)
};

// Where a file's layout is broken: its line (from 1) and what is wrong there.
struct CfgDamage {
    int line = 0;
    std::string reason;
};

// A number line: the value with one blank in front (a minus sign instead for a negative value)
// and one behind, so 1 is " 1 " and -3 is "-3 ".
[[nodiscard]] std::string cfgNumberLine(long long value);

// The file in the current layout: 114 lines, each ended by CR LF.
[[nodiscard]] std::string formatCfg(const CfgContent& content);

// The whole file checked before anything is taken from it: enough lines for its layout, every
// number line a number, list positions inside their list, checks 0 or 1, a UV level 0..9.
// Lines end with CR LF or LF; lines after the last one the layout uses are not read.
[[nodiscard]] std::variant<CfgContent, CfgDamage> parseCfg(std::string_view file);

// The channel groups' order in the file (the record's bitmap bytes: channels 17-20, 9-16,
// 1-8): the panel index of the k-th channel line of a group.
[[nodiscard]] constexpr int cfgChannelIndex(int k) {
    return k < 4 ? 16 + k : k < 12 ? 8 + (k - 4) : k - 12;
}

}  // namespace tarnel
