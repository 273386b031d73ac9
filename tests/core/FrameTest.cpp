#include <gtest/gtest.h>

#include "protocol/Frame.h"

namespace tarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Frame, PollFrameCarriesItsXorCheck) {
    EXPECT_EQ(buildCommand(0x03, 0x06), (Bytes{0x27, 0x03, 0x06, 0xFA, 0x06, 0xF9}));
}

TEST(Frame, ChecksumRequestEndsWithEC) {
    EXPECT_EQ(buildCommand(0x03, 0x13), (Bytes{0x27, 0x03, 0x06, 0xFA, 0x13, 0xEC}));
}

TEST(Frame, CalibrateAndReadConfigFrames) {
    EXPECT_EQ(buildCommand(0x01, 0x02), (Bytes{0x27, 0x01, 0x06, 0xFA, 0x02, 0xFF}));
    EXPECT_EQ(buildCommand(0x03, 0x20), (Bytes{0x27, 0x03, 0x06, 0xFA, 0x20, 0xDF}));
}

TEST(Frame, LargestWriteFrameFitsAndLargerIsRefused) {
    const Bytes params(249, 0xAB);
    const auto f = buildCommand(0x03, 0x12, params);
    ASSERT_EQ(f.size(), 255u);
    EXPECT_EQ(f[2], 255);
    EXPECT_EQ(f[3], 1);
    EXPECT_TRUE(buildCommand(0x03, 0x12, Bytes(250, 0)).empty());
}

}  // namespace
}  // namespace tarnel
