#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace tarnel {

// One coded value of a configuration field and the panel text that stands for it.
struct CodeText {
    int code;
    std::string_view text;
};

// The panel texts of the coded configuration fields. Where the text the panel shows differs
// from the text it recognises when read back ("None" / "NONE", "Stay ON" / "Stays ON"), the
// field has a shown table and a read table: a shown "None" or "Stay ON" reads back as no match,
// which leaves the field's value as it was.
namespace config_text {

inline constexpr std::array<CodeText, 8> kInterface{{{0, "Pulse"},
                                                     {1, "Parallel"},
                                                     {2, "Serial 600 baud"},
                                                     {3, "RS232 / USB"},
                                                     {4, "MDB (NAMA)"},
                                                     {5, "Parallel, Binary"},
                                                     {6, "Single Price"},
                                                     {8, "ICT002"}}};

inline constexpr std::array<CodeText, 5> kPulseShown{
    {{0, "None"}, {1, "One pulse"}, {2, "Two pulses"}, {4, "Four pulses"}, {10, "Ten pulses"}}};
inline constexpr std::array<CodeText, 5> kPulseRead{
    {{0, "NONE"}, {1, "One pulse"}, {2, "Two pulses"}, {4, "Four pulses"}, {10, "Ten pulses"}}};

inline constexpr std::array<CodeText, 2> kPulseRate{
    {{1, "Fast Pulse Rate"}, {0, "Slow Pulse Rate"}}};

inline constexpr std::array<CodeText, 4> kPullback{
    {{0, "OFF"}, {1, "LOW Security"}, {2, "MED Security"}, {3, "HIGH Security"}}};

inline constexpr std::array<CodeText, 4> kBezelShown{
    {{0, "Flash Once"}, {4, "Flash Twice"}, {8, "Stay ON"}, {12, "Custom"}}};
inline constexpr std::array<CodeText, 4> kBezelRead{
    {{0, "Flash Once"}, {4, "Flash Twice"}, {8, "Stays ON"}, {12, "Custom"}}};

// twoWayAcceptance: any text other than "2-way acceptance" reads as 0.
inline constexpr std::array<CodeText, 2> kAcceptance{
    {{4, "2-way acceptance"}, {0, "4-way acceptance"}}};

// lstVent and lstAlarmSignal: any text other than "Active High" reads as low.
inline constexpr std::string_view kActiveHigh = "Active High";
inline constexpr std::string_view kActiveLow = "Active Low";

// lstEnable: "Always Enabled" stands for alwaysEnabled 2; the other two texts for
// enableActiveHigh 64 or 0 while alwaysEnabled is 0.
inline constexpr std::string_view kAlwaysEnabled = "Always Enabled";
inline constexpr std::string_view kActiveHighEnabled = "Active High Enabled";
inline constexpr std::string_view kActiveLowEnabled = "Active Low Enabled";

}  // namespace config_text

// The text of a code, or nothing for a code the table does not hold.
[[nodiscard]] std::optional<std::string_view> textOfCode(std::span<const CodeText> table, int code);
// The code of an exact text, or nothing for a text the table does not hold.
[[nodiscard]] std::optional<int> codeOfText(std::span<const CodeText> table, std::string_view text);

}  // namespace tarnel
