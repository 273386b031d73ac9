/*
 * Checks the numeric-text helpers. parseNumeric reads a whole string as one finite decimal number
 * with '.', an optional sign, fraction and exponent, and surrounding spaces or tabs, or else gives
 * nullopt. roundHalfEven sends ties to the even neighbour. roundedNumeric parses and then rounds.
 * wholeNumberIn rounds first and then checks an inclusive range, so rounding can move a value into
 * or out of range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <optional>
#include <string>
#include <vector>

#include "config/NumericText.h"

namespace tarnel {
namespace {

struct NumericCase {
    std::string text;
    std::optional<double> value;
};

TEST(NumericText, ReadsTypedNumbersAndRefusesTheRest) {
    // 1e-400 underflows to 0 and is accepted, while its positive-exponent twin has no finite value
    // and is refused.
    const std::vector<NumericCase> cases{
        {"0", 0},
        {"255", 255},
        {" 12 ", 12},
        {"-3", -3},
        {"+4", 4},
        {"2.5", 2.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e2", 100},
        {"1E+2", 100},
        {"25e-1", 2.5},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"abc", std::nullopt},
        {"1,5", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e", std::nullopt},
        {".", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"\t7\t", 7},
        {"1e400", std::nullopt},  // no finite number
        {"-1e400", std::nullopt},
        {"1e-400", 0},
        {"١٢", std::nullopt},  // digits of another script
    };
    // The text is streamed in quotes so that blanks show in a failure message.
    for (const auto& c : cases) EXPECT_EQ(parseNumeric(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericText, WholeNumbersRoundHalvesToEvenAndStayInRange) {
    EXPECT_EQ(wholeNumberIn("2.5", 0, 255), 2);
    EXPECT_EQ(wholeNumberIn("3.5", 0, 255), 4);
    EXPECT_EQ(wholeNumberIn("-0.4", 0, 255), 0);
    EXPECT_EQ(wholeNumberIn("255.4", 0, 255), 255);
    // Rounding comes before the range check: 255.4 becomes 255 and is inside, 255.6 becomes 256
    // and is outside, and −0.4 becomes 0 and is inside.
    EXPECT_EQ(wholeNumberIn("255.6", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("256", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("-1", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("1e400", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("1e-400", 0, 255), 0);
    // Four hundred nines overflow a double, so the text is refused even though the range is wide.
    EXPECT_EQ(wholeNumberIn(std::string(400, '9'), 0, 65535), std::nullopt);
    EXPECT_EQ(wholeNumberIn("65535", 0, 65535), 65535);
}

TEST(NumericText, HalvesGoToTheEvenNeighbourBeforeAnyRangeIsChecked) {
    const std::vector<std::pair<double, double>> cases{
        {0.5, 0},   {1.5, 2}, {2.5, 2}, {3.5, 4},     {-0.5, 0},    {-1.5, -2},
        {-2.5, -2}, {2.4, 2}, {2.6, 3}, {255.5, 256}, {254.5, 254}, {1e15 + 0.5, 1e15}};
    for (const auto& [value, rounded] : cases) EXPECT_EQ(roundHalfEven(value), rounded) << value;
    EXPECT_EQ(roundedNumeric("255.5"), 256.0);
    EXPECT_EQ(roundedNumeric("-0.2"), 0.0);
    // EXPECT_EQ treats −0.0 as equal to 0.0, so the sign bit is checked separately to rule out a
    // negative zero.
    EXPECT_FALSE(std::signbit(*roundedNumeric("-0.2")));
}

// A decimal comma in the program's locale changes nothing: "." is the decimal point.
struct CommaDecimals : std::numpunct<char> {
    // The locale built from this facet takes ownership of it.
    char do_decimal_point() const override { return ','; }
};
TEST(NumericText, TheDecimalPointIsADotWhateverTheLocale) {
    // locale::global returns the previous global locale. It is put back at the end, and because
    // the checks in between are non-fatal EXPECTs, the restore always runs.
    const std::locale before =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    EXPECT_EQ(parseNumeric("2.5"), 2.5);
    EXPECT_EQ(parseNumeric("2,5"), std::nullopt);
    std::locale::global(before);
}

}  // namespace
}  // namespace tarnel
