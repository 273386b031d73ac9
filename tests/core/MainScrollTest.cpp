/*
 * Checks planScroll, which takes the client width and height, the content width and height, and
 * the horizontal and vertical bar values, and returns for each axis whether a bar shows, its
 * range, the clamped value and the content offset in twips. The cases pin three rules. A bar
 * appears only when the client is smaller than the content on that axis. Its maximum is the
 * overflow divided by 600, plus 2. The offset is (value − 1) × 600. The corner button shows only
 * when both bars do.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/MainScroll.h"

namespace tarnel {
namespace {

// Design content size in twips that every case is measured against.
constexpr int kWide = 15000;
constexpr int kHigh = 10800;

TEST(MainScroll, AWindowNineThousandSixHundredTwipsHighScrollsFourUnits) {
    const auto plan = planScroll(kWide, 9600, kWide, kHigh, 1, 1);
    EXPECT_TRUE(plan.vertical.shown);
    EXPECT_EQ(plan.vertical.min, 1);
    EXPECT_EQ(plan.vertical.max, 4);  // 1200 div 600 + 2
    EXPECT_FALSE(plan.horizontal.shown);
    EXPECT_FALSE(plan.cornerShown);
}

// A square client area of the given size against the 15000 x 10800 design.
struct AxisCase {
    int client;
    // 2 after 600 div 600 + 2 = 3: bars stay minimal even for a small overflow.
    int verticalMax;    // 0: no vertical bar
    int horizontalMax;  // 0: no horizontal bar
};

class MainScrollAxis : public ::testing::TestWithParam<AxisCase> {};

TEST_P(MainScrollAxis, ABarStandsOnlyBelowTheDesignSize) {
    const auto& c = GetParam();
    const auto plan = planScroll(c.client, c.client, kWide, kHigh, 1, 1);
    EXPECT_EQ(plan.vertical.shown, c.verticalMax > 0);
    EXPECT_EQ(plan.horizontal.shown, c.horizontalMax > 0);
    // A hidden bar still reports a range, with a maximum of 1, so the expected maximum is raised
    // to 1 when the case says 0.
    EXPECT_EQ(plan.vertical.max, std::max(c.verticalMax, 1));
    EXPECT_EQ(plan.horizontal.max, std::max(c.horizontalMax, 1));
    EXPECT_EQ(plan.cornerShown, c.verticalMax > 0 && c.horizontalMax > 0);
}

// Worked case: a 6000 client overflows vertically by 4800, giving 4800/600 + 2 = 10, and
// horizontally by 9000, giving 17. At 10799 an overflow of 1 still gives 2, and at 10800 the
// vertical bar disappears.
INSTANTIATE_TEST_SUITE_P(Sizes, MainScrollAxis,
                         ::testing::Values(AxisCase{6000, 10, 17}, AxisCase{10200, 3, 10},
                                           AxisCase{10799, 2, 9}, AxisCase{10800, 0, 9},
                                           AxisCase{14999, 0, 2}, AxisCase{15000, 0, 0},
                                           AxisCase{20000, 0, 0}));

// The content's place is the bar's value times the step, whatever values came before.
TEST(MainScroll, TheOffsetFollowsTheValueAlone) {
    for (int value : {1, 3, 2, 4, 1, 4}) {
        const auto plan = planScroll(9000, 6000, kWide, kHigh, value, value);
        // Value 4 gives (4 − 1) × 600 = 1800 twips. The visiting order 1, 3, 2, 4, 1, 4 shows that
        // no earlier call leaves state behind.
        EXPECT_EQ(plan.vertical.offsetTwips, (value - 1) * 600);
        EXPECT_EQ(plan.horizontal.offsetTwips, (value - 1) * 600);
    }
}

TEST(MainScroll, ValuesOutsideTheRangeAreBroughtInside) {
    const auto plan = planScroll(kWide, 9600, kWide, kHigh, 7, 99);
    // The horizontal bar is hidden at full width, so 7 clamps to its single value 1. The vertical
    // 99 clamps to the maximum 4, giving (4 − 1) × 600 = 1800.
    EXPECT_EQ(plan.vertical.value, 4);
    EXPECT_EQ(plan.vertical.offsetTwips, 1800);
    EXPECT_EQ(plan.horizontal.value, 1);
    EXPECT_EQ(plan.horizontal.offsetTwips, 0);
    EXPECT_EQ(planScroll(kWide, 9600, kWide, kHigh, 1, 0).vertical.value, 1);
}

// Enlarging the window past the design size hides the bar and puts the content back.
TEST(MainScroll, EnlargingPastTheDesignSizeReturnsTheContentToItsPlace) {
    const auto small = planScroll(9000, 6000, kWide, kHigh, 3, 5);
    // The fifth argument is the horizontal value and the last the vertical one: vertical 5 gives
    // 2400, while horizontal 3 would give 1200.
    EXPECT_EQ(small.vertical.offsetTwips, 2400);
    const auto large =
        planScroll(16000, 12000, kWide, kHigh, small.horizontal.value, small.vertical.value);
    EXPECT_FALSE(large.vertical.shown);
    EXPECT_FALSE(large.horizontal.shown);
    EXPECT_EQ(large.vertical.value, 1);
    EXPECT_EQ(large.vertical.offsetTwips, 0);
    EXPECT_EQ(large.horizontal.offsetTwips, 0);
}

TEST(MainScroll, BothBarsShowTheCornerButtonAndItsMaximaReachTheFarCorner) {
    const auto first = planScroll(9000, 6000, kWide, kHigh, 1, 1);
    ASSERT_TRUE(first.cornerShown);
    const auto corner =
        planScroll(9000, 6000, kWide, kHigh, first.horizontal.max, first.vertical.max);
    // With maxima 10 and 17 the offsets are 5400 and 9600. These reach the 4800 and 6000
    // overflows, so the far corner is visible.
    EXPECT_GE(corner.vertical.offsetTwips, kHigh - 6000);
    EXPECT_GE(corner.horizontal.offsetTwips, kWide - 9000);
}

TEST(MainScroll, AContentLargerThanTheDesignSizeScrollsAsFarAsItReaches) {
    const auto plan = planScroll(16000, 12000, 18000, 12000, 1, 1);
    EXPECT_TRUE(plan.horizontal.shown);
    // The content, not the design size, sets the range: an overflow of 2000 gives 3 + 2 = 5, and
    // equal heights show no vertical bar.
    EXPECT_EQ(plan.horizontal.max, 2000 / 600 + 2);
    EXPECT_FALSE(plan.vertical.shown);
}

}  // namespace
}  // namespace tarnel
