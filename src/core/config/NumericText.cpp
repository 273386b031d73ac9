/*
 * Reads a typed number and rounds it for storage. parseNumeric trims blanks, checks the form by
 * hand and only then hands the unsigned part to std::from_chars; the sign is applied afterwards.
 * roundedNumeric rounds half to even and drops a negative zero, and wholeNumberIn adds a range
 * check on that rounded value, so a range check and the stored number never disagree.
 */
#include "config/NumericText.h"

#include <charconv>
#include <cmath>

namespace tarnel {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::optional<double> parseNumeric(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);

    // Check the form by hand: from_chars accepts "inf" and "nan", which are no typed numbers.
    std::size_t i = 0;
    bool negative = false;
    // The sign is consumed here and left out of the text given to from_chars, so it must be
    // applied by hand when the value is returned.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    // Integer and fraction digits are counted together: ".5" and "5." pass, while "", "-" and "."
    // fail before any exponent is looked at.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    // from_chars reads "." and the exponent the same in every locale.
    const std::string_view number = text.substr(numberStart);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (end != number.data() + number.size()) return std::nullopt;
    // from_chars reports both underflow and overflow as out of range; a '-' right after the
    // exponent letter tells them apart, so "1e-400" becomes 0 and "1e400" is refused.
    if (error == std::errc::result_out_of_range) {
        // A tiny value is 0; a huge one is no finite number.
        const auto e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        if (!tiny) return std::nullopt;
        value = 0.0;
    } else if (error != std::errc{} || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

double roundHalfEven(double value) {
    const double nearest = std::round(value);  // halves away from zero
    // Only an exact half takes the even branch: 2.5 gives 2 * round(1.25) = 2, 3.5 gives 2 *
    // round(1.75) = 4, and -2.5 gives 2 * round(-1.25) = -2.
    if (std::fabs(value - std::trunc(value)) != 0.5) return nearest;
    return 2.0 * std::round(value / 2.0);
}

std::optional<double> roundedNumeric(std::string_view text) {
    const auto value = parseNumeric(text);
    if (!value) return std::nullopt;
    const double rounded = roundHalfEven(*value);
    // For example, "-0.4" rounds to -0.0, which compares equal to 0.0 and is replaced by +0.0.
    return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

std::optional<std::int64_t> wholeNumberIn(std::string_view text, std::int64_t min,
                                          std::int64_t max) {
    const auto rounded = roundedNumeric(text);
    // The bounds are compared as doubles on the rounded value, so "255.4" passes a [0, 255] range
    // as 255 while "255.5" rounds to 256 and fails.
    if (!rounded || *rounded < static_cast<double>(min) || *rounded > static_cast<double>(max))
        return std::nullopt;
    return static_cast<std::int64_t>(*rounded);
}

}  // namespace tarnel
