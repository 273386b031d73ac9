#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnel {

// The panel's words for the record's coded values. "Shown" texts are what the panel writer
// puts in a list; "code" functions are what the panel reader recognises. The two differ on
// purpose for bezel 8 ("Stay ON" shown, "Stays ON" read), so that shown text reads back as no
// match and keeps the value; pulse setting 0 is shown "None" and both "None" and "NONE" read 0.
namespace config_text {

inline constexpr std::string_view kPleaseSelect = "Please Select";

// The fixed items of the nine lists, in the order they are added (position is not the code).
inline constexpr std::array<std::string_view, 8> kInterfaceItems{
    "Pulse",       "Parallel",   "Parallel, Binary", "Serial 600 baud",
    "RS232 / USB", "MDB (NAMA)", "Single Price",     "ICT002"};
inline constexpr std::array<std::string_view, 3> kEnableItems{
    "Always Enabled", "Active Low Enabled", "Active High Enabled"};
inline constexpr std::array<std::string_view, 4> kPulseItems{"One pulse", "Two pulses",
                                                             "Four pulses", "Ten pulses"};
inline constexpr std::array<std::string_view, 2> kAcceptanceItems{"2-way acceptance",
                                                                  "4-way acceptance"};
inline constexpr std::array<std::string_view, 2> kPulseRateItems{"Fast Pulse Rate",
                                                                 "Slow Pulse Rate"};
inline constexpr std::array<std::string_view, 2> kAlarmSignalItems{"Active High", "Active Low"};
inline constexpr std::array<std::string_view, 4> kPullbackItems{"LOW Security", "MED Security",
                                                                "HIGH Security", "OFF"};
inline constexpr std::array<std::string_view, 2> kVentItems{"Active High", "Active Low"};
inline constexpr std::array<std::string_view, 4> kBezelItems{"Flash Once", "Flash Twice",
                                                             "Stays ON", "Custom"};

// Captions of the option buttons the record's values stand for.
inline constexpr std::string_view kBatteryMode1 = "Wake up by VMC";             // OptionBat1
inline constexpr std::string_view kBatteryMode2 = "Wake up by Note Insertion";  // OptionBat2
inline constexpr std::string_view kStickyHold = "YES Hold it";                  // Option1(0)
inline constexpr std::string_view kStickyReject = "NO Reject it completely";    // Option1(1)

// interfaceType: 7 and other unlisted codes have no text, and no text gives them.
[[nodiscard]] std::optional<std::string_view> interfaceText(int code);
[[nodiscard]] std::optional<std::int16_t> interfaceCode(std::string_view text);

// pulseSetting: 0 is shown "None" and read from "NONE" or "None".
[[nodiscard]] std::optional<std::string_view> pulseSettingShown(int code);
[[nodiscard]] std::optional<std::int16_t> pulseSettingCode(std::string_view text);

// pullbackSecurity 0..3.
[[nodiscard]] std::optional<std::string_view> pullbackText(int code);
[[nodiscard]] std::optional<std::uint8_t> pullbackCode(std::string_view text);

// bezelMode 0/4/8/12: 8 is shown "Stay ON" but read from "Stays ON".
[[nodiscard]] std::optional<std::string_view> bezelShown(int value);
[[nodiscard]] std::optional<std::uint8_t> bezelCode(std::string_view text);

// pulseRateFast: 1 fast, 0 slow.
[[nodiscard]] std::string_view pulseRateText(int value);
[[nodiscard]] std::optional<std::uint8_t> pulseRateCode(std::string_view text);

// twoWayAcceptance: 4 "2-way acceptance", anything else "4-way acceptance"; reading gives 4 for
// "2-way acceptance" and 0 for any other text.
[[nodiscard]] std::string_view acceptanceText(int value);
[[nodiscard]] std::uint8_t acceptanceCode(std::string_view text);

// ventActiveHigh and alarmActiveHigh: "Active High" or "Active Low"; reading: only
// "Active High" is high.
[[nodiscard]] std::string_view signalText(bool activeHigh);
[[nodiscard]] bool signalIsHigh(std::string_view text);

// lstEnable from alwaysEnabled and enableActiveHigh.
[[nodiscard]] std::string_view enableLogicText(int alwaysEnabled, int enableActiveHigh);
// What lstEnable's text gives: "Always Enabled" keeps enableActiveHigh as it was (nullopt).
struct EnableLogic {
    std::uint8_t alwaysEnabled = 0;
    std::optional<std::uint8_t> enableActiveHigh;
};
[[nodiscard]] EnableLogic enableLogicCode(std::string_view text);

}  // namespace config_text

}  // namespace tarnel
