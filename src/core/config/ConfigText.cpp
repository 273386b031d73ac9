/*
 * Maps the record's coded settings to the panel's words and back again. A setting with a fixed set
 * of codes has a table of code-text pairs, which two templates search linearly in either
 * direction; two-valued settings use direct comparisons instead. Lookups by text are exact and
 * case-sensitive. Where the shown and read tables differ, a shown text can find no code on the way
 * back.
 */
#include "config/ConfigText.h"

#include <algorithm>

#include "config/ConfigRecord.h"

namespace tarnel::config_text {

namespace {

// One code with one panel word. A table holds more than one entry for a code only where several
// texts read back to the same code.
struct CodeText {
    int code;
    std::string_view text;
};

// Ordered by code, not by the order in which kInterfaceItems fills the list. Code 7 has no entry,
// so it yields no text and no text yields it.
constexpr std::array<CodeText, 8> kInterfaces{{
    {interface_code::kPulse, "Pulse"},
    {interface_code::kParallel, "Parallel"},
    {interface_code::kSerial600, "Serial 600 baud"},
    {interface_code::kRs232Usb, "RS232 / USB"},
    {interface_code::kMdb, "MDB (NAMA)"},
    {interface_code::kParallelBinary, "Parallel, Binary"},
    {interface_code::kSinglePrice, "Single Price"},
    {interface_code::kIct002, "ICT002"},
}};

constexpr std::array<CodeText, 5> kPulseShown{{
    {pulse_code::kNone, "None"},
    {pulse_code::kOne, "One pulse"},
    {pulse_code::kTwo, "Two pulses"},
    {pulse_code::kFour, "Four pulses"},
    {pulse_code::kTen, "Ten pulses"},
}};
// "None" is what the panel shows for 0 (and what a loaded file's "NONE" shows as); it reads
// back as 0 like "NONE", so a loaded "None" is not taken for the pulse setting held before.
constexpr std::array<CodeText, 6> kPulseRead{{
    {pulse_code::kNone, "NONE"},
    {pulse_code::kNone, "None"},
    {pulse_code::kOne, "One pulse"},
    {pulse_code::kTwo, "Two pulses"},
    {pulse_code::kFour, "Four pulses"},
    {pulse_code::kTen, "Ten pulses"},
}};

constexpr std::array<CodeText, 4> kPullback{{
    {options_b::kPullbackOff, "OFF"},
    {options_b::kPullbackLow, "LOW Security"},
    {options_b::kPullbackMed, "MED Security"},
    {options_b::kPullbackHigh, "HIGH Security"},
}};

constexpr std::array<CodeText, 4> kBezelShown{{
    {options_b::kBezelFlashOnce, "Flash Once"},
    {options_b::kBezelFlashTwice, "Flash Twice"},
    {options_b::kBezelStaysOn, "Stay ON"},
    {options_b::kBezelCustom, "Custom"},
}};
constexpr std::array<CodeText, 4> kBezelRead{{
    {options_b::kBezelFlashOnce, "Flash Once"},
    {options_b::kBezelFlashTwice, "Flash Twice"},
    {options_b::kBezelStaysOn, "Stays ON"},
    {options_b::kBezelCustom, "Custom"},
}};

constexpr std::string_view kFast = "Fast Pulse Rate";
constexpr std::string_view kSlow = "Slow Pulse Rate";
constexpr std::string_view kTwoWay = "2-way acceptance";
constexpr std::string_view kFourWay = "4-way acceptance";
constexpr std::string_view kActiveHigh = "Active High";
constexpr std::string_view kActiveLow = "Active Low";
constexpr std::string_view kAlwaysEnabled = "Always Enabled";
constexpr std::string_view kActiveHighEnabled = "Active High Enabled";
constexpr std::string_view kActiveLowEnabled = "Active Low Enabled";

template <std::size_t N>
std::optional<std::string_view> textOf(const std::array<CodeText, N>& table, int code) {
    // The first entry with the code wins, so a table with two texts for one code would always show
    // the earlier one; kPulseRead is only searched by text.
    const auto it = std::find_if(table.begin(), table.end(),
                                 [code](const CodeText& e) { return e.code == code; });
    if (it == table.end()) return std::nullopt;
    return it->text;
}

template <typename T, std::size_t N>
std::optional<T> codeOf(const std::array<CodeText, N>& table, std::string_view text) {
    // Uses exact string equality: "Stay ON" is absent from kBezelRead, so bezelCode("Stay ON")
    // returns nullopt while bezelCode("Stays ON") returns 8.
    const auto it = std::find_if(table.begin(), table.end(),
                                 [text](const CodeText& e) { return e.text == text; });
    if (it == table.end()) return std::nullopt;
    return static_cast<T>(it->code);
}

}  // namespace

std::optional<std::string_view> interfaceText(int code) {
    return textOf(kInterfaces, code);
}
std::optional<std::int16_t> interfaceCode(std::string_view text) {
    return codeOf<std::int16_t>(kInterfaces, text);
}

std::optional<std::string_view> pulseSettingShown(int code) {
    return textOf(kPulseShown, code);
}
std::optional<std::int16_t> pulseSettingCode(std::string_view text) {
    return codeOf<std::int16_t>(kPulseRead, text);
}

std::optional<std::string_view> pullbackText(int code) {
    return textOf(kPullback, code);
}
std::optional<std::uint8_t> pullbackCode(std::string_view text) {
    return codeOf<std::uint8_t>(kPullback, text);
}

std::optional<std::string_view> bezelShown(int value) {
    return textOf(kBezelShown, value);
}
std::optional<std::uint8_t> bezelCode(std::string_view text) {
    return codeOf<std::uint8_t>(kBezelRead, text);
}

std::string_view pulseRateText(int value) {
    // Only exactly 1 is fast; any other value is reported as slow.
    return value == options_a::kPulseRateFast ? kFast : kSlow;
}
// Unlike acceptanceCode, an unrecognised text such as "Please Select" gives nullopt rather than 0.
std::optional<std::uint8_t> pulseRateCode(std::string_view text) {
    if (text == kFast) return options_a::kPulseRateFast;
    if (text == kSlow) return std::uint8_t{0};
    return std::nullopt;
}

std::string_view acceptanceText(int value) {
    return value == options_a::kTwoWayAcceptance ? kTwoWay : kFourWay;
}
std::uint8_t acceptanceCode(std::string_view text) {
    // Any text other than "2-way acceptance", including "Please Select" or an empty text, reads as
    // 4-way, code 0.
    return text == kTwoWay ? options_a::kTwoWayAcceptance : std::uint8_t{0};
}

std::string_view signalText(bool activeHigh) {
    return activeHigh ? kActiveHigh : kActiveLow;
}
bool signalIsHigh(std::string_view text) {
    return text == kActiveHigh;
}

std::string_view enableLogicText(int alwaysEnabled, int enableActiveHigh) {
    // alwaysEnabled takes precedence: when it is 2 the text is "Always Enabled" even if
    // enableActiveHigh is 64, so that bit does not show in the list.
    if (alwaysEnabled == options_a::kAlwaysEnabled) return kAlwaysEnabled;
    return enableActiveHigh == options_b::kEnableActiveHigh ? kActiveHighEnabled
                                                            : kActiveLowEnabled;
}
EnableLogic enableLogicCode(std::string_view text) {
    // "Always Enabled" leaves enableActiveHigh as nullopt, so the caller keeps the stored value.
    // Any other text clears alwaysEnabled, and only "Active High Enabled" gives 64, so "Active Low
    // Enabled" or an unknown text gives 0.
    if (text == kAlwaysEnabled) return {options_a::kAlwaysEnabled, std::nullopt};
    return {0, text == kActiveHighEnabled ? options_b::kEnableActiveHigh : std::uint8_t{0}};
}

}  // namespace tarnel::config_text
