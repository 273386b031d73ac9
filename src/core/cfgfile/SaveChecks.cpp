/*
 * Checks and tidies the panel texts a save writes, working on the moved-in entries inside the
 * result itself. Checks run in a fixed order and the first failure ends the run through the stop
 * lambda, which returns the result as far as it got: the texts tidied so far and the numbers
 * converted so far, the rest left at 0. Battery timer problems only add a note and put in "8";
 * every other failure stops the save. Each number is taken through roundedNumeric before its range
 * test.
 */
#include "cfgfile/SaveChecks.h"

#include <string_view>

#include "config/NumericText.h"

namespace tarnel {

namespace {

constexpr std::string_view kBatteryNotNumeric = "Battery OFF timer must be numeric.";
constexpr std::string_view kBatteryRange =
    "Battery OFF timer can't be less than 1 second or higher than 255 seconds.";
// Strings, not literals: GCC 12 at -O3 warns falsely (-Wrestrict) on assigning a literal.
const std::string kBatteryReplacement = "8";

// The texts that stand in for empty boxes, and the MDB messages in the order their checks run
// below.
const std::string kCountryEmpty = "01";
constexpr std::string_view kCountryNotNumeric = "MDB IDD code must be numeric.";
constexpr std::string_view kCountryTooLong = "MDB IDD code can't be more than 4 digits";
constexpr std::string_view kCountryNegative = "MDB IDD value can't be less than 0";
constexpr std::size_t kCountryMaxCharacters = 4;

const std::string kScaleEmpty = "100";
constexpr std::string_view kScaleNotNumeric = "MDB scale value must be numeric.";
constexpr std::string_view kScaleNegative = "MDB Scale Value can't be less than 0.";
constexpr std::string_view kScaleTooHigh = "MDB Scale Value can't be more than 65535.";

const std::string kDecimalEmpty = "2";
constexpr std::string_view kDecimalNotNumeric = "Decimal value must be numeric.";
constexpr std::string_view kDecimalTooHigh = "MDB Decimal Value can't be more than 255.";
constexpr std::string_view kDecimalNegative = "MDB Decimal Value can't be less than 0.";

// A channel group's messages, the same the upload checks use.
struct ChannelMessages {
    std::string_view notNumeric;
    std::string_view negative;
    std::string_view tooHigh;
};
constexpr ChannelMessages kPulseMessages{"Pulse assignment value must be numeric only.",
                                         "Pulse assignment value can't be less than 0.",
                                         "Pulse assignment value can't be higher than 255."};
constexpr ChannelMessages kVendMessages{"Channel value must be numeric only.",
                                        "Channel value can't be less than 0.",
                                        "Channel value can't be higher than 255."};
constexpr ChannelMessages kMdbMessages{"MDB Base value must be numeric only.",
                                       "MDB Base value can't be less than 0.",
                                       "MDB Base value can't be higher than 255."};

// The first failing box ends the loop; boxes before it have their values filled, later ones stay
// 0. Rounding comes first, so "255.4" passes as 255 while "255.6" rounds to 256 and is too high.
template <std::size_t N>
std::optional<std::string_view> channelBoxes(std::array<std::string, N>& boxes,
                                             std::array<long long, N>& values,
                                             const ChannelMessages& messages) {
    for (std::size_t i = 0; i < N; ++i) {
        const auto v = roundedNumeric(boxes[i]);
        if (!v) return messages.notNumeric;
        if (*v < 0) return messages.negative;
        if (*v > 255) return messages.tooHigh;
        values[i] = static_cast<long long>(*v);
    }
    return std::nullopt;
}

}  // namespace

SaveCheckResult checkForSave(SaveEntries entries) {
    SaveCheckResult result;
    SaveEntries& e = result.corrected;
    e = std::move(entries);
    // Returns a copy of the result, carrying the tidying and the numbers gathered so far.
    const auto stop = [&result](std::string_view message) {
        result.stop = std::string(message);
        return result;
    };

    if (e.batteryTimer) {
        std::string& timer = *e.batteryTimer;
        // An empty timer becomes "8" without a note.
        if (timer.empty()) timer = kBatteryReplacement;
        const auto v = roundedNumeric(timer);
        // "0" or "300" add the range message, "abc" the numeric one; in each case the box is set
        // to "8".
        if (!v || *v < 1 || *v > 255) {
            result.notes.emplace_back(!v ? kBatteryNotNumeric : kBatteryRange);
            timer = kBatteryReplacement;
        }
        // The dereference relies on the timer being either a text that passed or "8".
        result.batteryTimer = static_cast<long long>(*roundedNumeric(timer));
    }

    if (e.text1.empty()) e.text1 = kCountryEmpty;
    const auto country = roundedNumeric(e.text1);
    if (!country) return stop(kCountryNotNumeric);
    // The length is that of the text, not the value: "12345" stops the save while "0001" passes.
    if (e.text1.size() > kCountryMaxCharacters) return stop(kCountryTooLong);
    if (*country < 0) return stop(kCountryNegative);

    // Besides empty and "0", any text whose value rounds to 0, such as "00" or "0.4", becomes
    // "100" just below.
    if (e.text2.empty() || e.text2 == "0") e.text2 = kScaleEmpty;
    auto scale = roundedNumeric(e.text2);
    if (!scale) return stop(kScaleNotNumeric);
    if (*scale == 0) {
        e.text2 = kScaleEmpty;
        scale = roundedNumeric(e.text2);
    }
    if (*scale < 0) return stop(kScaleNegative);
    if (*scale > 65535) return stop(kScaleTooHigh);
    result.scale = static_cast<long long>(*scale);

    if (e.text3.empty()) e.text3 = kDecimalEmpty;
    const auto decimal = roundedNumeric(e.text3);
    if (!decimal) return stop(kDecimalNotNumeric);
    // Unlike the scale, a decimal of 0 stays 0; the upper bound is tested before the sign.
    if (*decimal > 255) return stop(kDecimalTooHigh);
    if (*decimal < 0) return stop(kDecimalNegative);
    result.decimal = static_cast<long long>(*decimal);

    // Every empty channel box becomes "0" before any of them is read.
    const auto fillEmpty = [](auto& boxes) {
        for (std::string& box : boxes)
            if (box.empty()) box.assign(1, '0');
    };
    fillEmpty(e.pulses);
    fillEmpty(e.vend);
    fillEmpty(e.mdb);
    if (const auto m = channelBoxes(e.pulses, result.pulses, kPulseMessages)) return stop(*m);
    if (const auto m = channelBoxes(e.vend, result.vend, kVendMessages)) return stop(*m);
    if (const auto m = channelBoxes(e.mdb, result.mdb, kMdbMessages)) return stop(*m);
    return result;
}

}  // namespace tarnel
