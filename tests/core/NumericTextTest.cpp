#include <gtest/gtest.h>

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
    };
    for (const auto& c : cases) EXPECT_EQ(parseNumeric(c.text), c.value) << '"' << c.text << '"';
}

TEST(NumericText, WholeNumbersRoundHalvesToEvenAndStayInRange) {
    EXPECT_EQ(wholeNumberIn("2.5", 0, 255), 2);
    EXPECT_EQ(wholeNumberIn("3.5", 0, 255), 4);
    EXPECT_EQ(wholeNumberIn("-0.4", 0, 255), 0);
    EXPECT_EQ(wholeNumberIn("255.4", 0, 255), 255);
    EXPECT_EQ(wholeNumberIn("255.6", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("256", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("-1", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("1e400", 0, 255), std::nullopt);
    EXPECT_EQ(wholeNumberIn("1e-400", 0, 255), 0);
    EXPECT_EQ(wholeNumberIn(std::string(400, '9'), 0, 65535), std::nullopt);
    EXPECT_EQ(wholeNumberIn("65535", 0, 65535), 65535);
}

}  // namespace
}  // namespace tarnel
