// Reply framing and the frame log.

#include <gtest/gtest.h>

#include "WireFormat.h"

using namespace tarnel::sim;

// One-byte reply: type 0x08, LEN 6, complement FA and check 08^06^FA^99 = 6D, the same frame as
// the simulator tests' acknowledge.
TEST(WireFormat, RepliesCarryLengthComplementAndXorCheck) {
    EXPECT_EQ(wire::buildReply(0x99),
              (std::vector<std::uint8_t>{0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D}));
    const std::uint8_t checksum[] = {0xAB, 0xCD};
    // 08 ^ 08 ^ F8 ^ 13 ^ AB ^ CD = 0x8D
    EXPECT_EQ(wire::buildReply(0x13, checksum),
              (std::vector<std::uint8_t>{0x27, 0x08, 0x08, 0xF8, 0x13, 0xAB, 0xCD, 0x8D}));
}

// A frame with code 0x11 is masked from its parameters through the check byte, whatever its type
// byte; other frames, such as identify, are shown in full.
TEST(WireFormat, TheLogNeverShowsTheEntryCode) {
    const std::vector<std::uint8_t> programmingMode{0x27, 0x03, 0x0A, 0xF6, 0x11,
                                                    0x5A, 0xA5, 0x3C, 0xC3, 0xEE};
    EXPECT_EQ(wire::formatFrame(programmingMode), "27 03 0A F6 11 ** ** ** ** **");
    std::vector<std::uint8_t> wrongType = programmingMode;
    wrongType[1] = 0x01;
    EXPECT_EQ(wire::formatFrame(wrongType), "27 01 0A F6 11 ** ** ** ** **");
    EXPECT_EQ(wire::formatFrame(std::vector<std::uint8_t>{0x27, 0x03, 0x06, 0xFA, 0x06, 0xF9}),
              "27 03 06 FA 06 F9");
}
