/*
 * Checks the values typed for an upload in a fixed order and stops at the first failure, returning
 * its message together with the entries corrected so far. Number boxes are driven by NumberCheck
 * rows through checkNumber, which may rewrite an empty or zero box in place before its range is
 * checked. The country code has its own ordered checks and is stored padded to four digits.
 * mdbDecimal is filled only when every check passes.
 */
#include "config/UploadChecks.h"

#include <algorithm>
#include <variant>

#include "config/NumericText.h"

namespace tarnel {

namespace {

constexpr std::string_view kSerialLength =
    "Serial numbers can't exceed 10 digit and less than 8 digit";
constexpr std::string_view kSerialCharacters =
    "Serial numbers can only hold letters, digits, blanks and printable signs.";
constexpr std::size_t kSerialMin = 8;
constexpr std::size_t kSerialMax = 10;

constexpr std::string_view kCountryNotNumeric = "MDB Country code must be numeric.";
constexpr std::string_view kCountryTooLong = "MDB Country code can't be more than 4 digits.";
constexpr std::string_view kCountryNegative = "MDB IDD value can't be less than 0.";
constexpr std::string_view kCountryTooShort = "MDB Country code can't be less than 3 digits.";

// One box's number check: what an empty box becomes ("" = an empty text is not numeric), the
// message for a text that is not a number, the range of the rounded value with its messages,
// and what a value of 0 becomes ("" = 0 stays).
struct NumberCheck {
    std::string_view emptyBecomes;
    std::string_view notNumeric;
    double min;
    std::string_view belowMin;
    double max;
    std::string_view aboveMax;
    std::string_view zeroBecomes;
};

constexpr std::string_view kBatteryRange =
    "Battery OFF timer can't be less than 1 second or higher than 255 seconds.";
// An empty battery box is stored as "8" before it is checked.
constexpr NumberCheck kBatteryTimer{
    "8", "Battery OFF timer must be numeric.", 1, kBatteryRange, 255, kBatteryRange, ""};
constexpr NumberCheck kPulseBox{"0", "Pulse assignment value must be numeric only.",
                                0,   "Pulse assignment value can't be less than 0.",
                                255, "Pulse assignment value can't be higher than 255.",
                                ""};
constexpr NumberCheck kVendBox{
    "0", "Channel value must be numeric only.",     0, "Channel value can't be less than 0.",
    255, "Channel value can't be higher than 255.", ""};
constexpr NumberCheck kMdbBaseBox{
    "0", "MDB Base value must be numeric only.",     0, "MDB Base value can't be less than 0.",
    255, "MDB Base value can't be higher than 255.", ""};
// The scale has no empty default, so an empty box is refused as not numeric, while a value that
// rounds to 0 is replaced by "100".
constexpr NumberCheck kScale{"",    "MDB Scale must be numeric.",
                             0,     "MDB Scale Value can't be less than 0.",
                             65535, "MDB Scale Value can't be more than 65535.",
                             "100"};
constexpr NumberCheck kDecimal{"",  "Decimal must be numeric.",
                               0,   "MDB Decimal Value can't be less than 0.",
                               255, "MDB Decimal Value can't be more than 255.",
                               ""};

// The pulse check also serves every group other than Vend and MdbBase.
const NumberCheck& channelCheck(ChannelGroup group) {
    switch (group) {
        case ChannelGroup::Vend:
            return kVendBox;
        case ChannelGroup::MdbBase:
            return kMdbBaseBox;
        default:
            return kPulseBox;
    }
}

// Corrects `text` in place; the rounded value, or the message of the failed check.
std::variant<double, std::string_view> checkNumber(std::string& text, const NumberCheck& check) {
    // With an emptyBecomes of "", an empty text stays empty and fails below as not numeric.
    if (text.empty() && !check.emptyBecomes.empty()) text = check.emptyBecomes;
    auto value = roundedNumeric(text);
    if (!value) return check.notNumeric;
    // Only the empty and zero cases rewrite the text; for example a scale of "0.4" rounds to 0,
    // the box becomes "100", and 100 is what the range check sees. A text such as "12.6" is left
    // as typed even though 13 is the value checked.
    if (*value == 0.0 && !check.zeroBecomes.empty()) {
        text = check.zeroBecomes;
        value = roundedNumeric(text);
    }
    if (*value < check.min) return check.belowMin;
    if (*value > check.max) return check.aboveMax;
    return *value;
}

bool allDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The country code's checks in their order; a 3-digit code gets its leading "0" in place.
std::optional<std::string_view> checkCountry(std::string& text) {
    // The order decides the message: "-12" parses and is short enough, so it is refused as
    // negative; "1e3" is refused as not numeric; "12" passes the digit check and is refused as too
    // short.
    const std::string_view code = trimBlanks(text);
    const auto value = parseNumeric(code);
    if (!value) return kCountryNotNumeric;
    if (code.size() > 4) return kCountryTooLong;
    if (*value < 0) return kCountryNegative;
    // A number that is not plain digits ("1e3", "8.40", "+12") has no BCD form.
    if (!allDigits(code)) return kCountryNotNumeric;
    if (code.size() < 3) return kCountryTooShort;
    // The checks above have already ensured three or four plain digits, so countryCodeDigits
    // returns a value here; the box receives the trimmed code, e.g. " 840" becomes "0840".
    text = *countryCodeDigits(code);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> countryCodeDigits(std::string_view text) {
    const std::string_view code = trimBlanks(text);
    // Pads on the left to four digits: "840" gives "0840", "1234" stays, and "12345" or "84a" give
    // nothing.
    if (code.size() < 3 || code.size() > 4 || !allDigits(code)) return std::nullopt;
    return std::string(4 - code.size(), '0') + std::string(code);
}

bool isPrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // Only bytes from space to tilde pass; an empty text passes.
        return b >= 0x20 && b <= 0x7E;
    });
}

UploadCheckResult checkUpload(UploadEntries entries) {
    UploadCheckResult result;
    UploadEntries& e = result.corrected;
    e = std::move(entries);
    // The returned result keeps every correction made before the failure, together with the
    // message.
    const auto fail = [&result](std::string_view message) {
        result.message = std::string(message);
        return result;
    };

    // Length is counted in bytes; an absent serial skips both checks.
    if (e.serial) {
        if (e.serial->size() < kSerialMin || e.serial->size() > kSerialMax)
            return fail(kSerialLength);
        if (!isPrintableAscii(*e.serial)) return fail(kSerialCharacters);
    }
    if (e.batteryTimer) {
        const auto v = checkNumber(*e.batteryTimer, kBatteryTimer);
        if (const auto* message = std::get_if<std::string_view>(&v)) return fail(*message);
    }
    // Boxes before a failing one keep the "0" they were given.
    if (e.channelGroup != ChannelGroup::None) {
        // Each box is corrected in place, and the first failing box ends the checks.
        for (std::string& box : e.channelBoxes) {
            const auto v = checkNumber(box, channelCheck(e.channelGroup));
            if (const auto* message = std::get_if<std::string_view>(&v)) return fail(*message);
        }
    }
    // The MDB values are checked whatever the interface, even while their boxes are hidden.
    if (e.countryCode) {
        if (const auto message = checkCountry(*e.countryCode)) return fail(*message);
    }
    // Scale and decimal are not optional and are always checked.
    if (const auto v = checkNumber(e.scale, kScale); std::holds_alternative<std::string_view>(v))
        return fail(std::get<std::string_view>(v));
    const auto decimal = checkNumber(e.decimal, kDecimal);
    if (const auto* message = std::get_if<std::string_view>(&decimal)) return fail(*message);
    // The decimal passed a 0..255 range as a whole number, so it fits the byte.
    result.mdbDecimal = static_cast<std::uint8_t>(std::get<double>(decimal));
    return result;
}

}  // namespace tarnel
