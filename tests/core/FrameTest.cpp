/*
 * Tests the byte layout of command frames from buildCommand and the masked hex dump from
 * traceText. A frame is 0x27, type, LEN, 256-LEN, code, parameters and a check byte, where LEN
 * counts the whole frame. For Poll the check byte is 0x03^0x06^0xFA^0x06 = 0xF9, the XOR of every
 * byte after 0x27.
 */
#include <gtest/gtest.h>

#include "protocol/Frame.h"

namespace tarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each case: frame type, command code, and the whole frame with its XOR check byte.
struct CommandCase {
    const char* name;
    std::uint8_t type;
    std::uint8_t code;
    Bytes expected;
};

class FrameCommands : public ::testing::TestWithParam<CommandCase> {};

// Each case compares the whole frame byte for byte, so a wrong LEN, complement or check byte fails
// it.
TEST_P(FrameCommands, CarryLengthComplementAndXorCheck) {
    const CommandCase& c = GetParam();
    EXPECT_EQ(buildCommand(c.type, c.code), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    WithoutParameters, FrameCommands,
    ::testing::Values(CommandCase{"Poll", 0x03, 0x06, {0x27, 0x03, 0x06, 0xFA, 0x06, 0xF9}},
                      CommandCase{
                          "ChecksumRequest", 0x03, 0x13, {0x27, 0x03, 0x06, 0xFA, 0x13, 0xEC}},
                      CommandCase{"Calibrate", 0x01, 0x02, {0x27, 0x01, 0x06, 0xFA, 0x02, 0xFF}},
                      CommandCase{"ReadConfig", 0x03, 0x20, {0x27, 0x03, 0x06, 0xFA, 0x20, 0xDF}}),
    [](const auto& info) { return std::string(info.param.name); });

// 249 parameter bytes plus 6 frame bytes give LEN 255 and complement 1. With 250 the length would
// be 256, which does not fit in the LEN byte, so buildCommand returns an empty frame.
TEST(Frame, LargestWriteFrameFitsAndLargerIsRefused) {
    const Bytes params(249, 0xAB);
    const auto f = buildCommand(0x03, 0x12, params);
    ASSERT_EQ(f.size(), 255u);
    EXPECT_EQ(f[2], 255);
    EXPECT_EQ(f[3], 1);
    EXPECT_TRUE(buildCommand(0x03, 0x12, Bytes(250, 0)).empty());
}

// The check byte of command 0x11 is the XOR of the type, LEN, 256-LEN, code and entry-code
// bytes: with the header known, it would give the XOR of the code's four bytes away.
struct TraceCase {
    const char* name;
    Bytes bytes;
    // The expected dump: two-digit uppercase hex bytes separated by spaces, with "**" for each
    // masked byte.
    const char* text;
};

// After a 0x11 at the code position, the next five bytes are masked whatever LEN says, and only as
// many as are present. Bytes beyond those five, and frames with any other code, are shown in full.
TEST(Frame, TraceTextHidesTheEntryCodeAndTheCheckByteThatCarriesIt) {
    const TraceCase cases[] = {
        {"programming entry",
         {0x27, 0x03, 0x0A, 0xF6, 0x11, 0x5A, 0xA5, 0x3C, 0xC3, 0xEE},
         "27 03 0A F6 11 ** ** ** ** **"},
        {"another code, same mask",
         {0x27, 0x03, 0x0A, 0xF6, 0x11, 0x01, 0x02, 0x03, 0x04, 0xEA},
         "27 03 0A F6 11 ** ** ** ** **"},
        {"cut short", {0x27, 0x03, 0x0A, 0xF6, 0x11, 0x5A, 0xA5}, "27 03 0A F6 11 ** **"},
        {"damaged LEN still hides code and check",
         {0x27, 0x03, 0x06, 0xFA, 0x11, 0x5A, 0xA5, 0x3C, 0xC3, 0xEE},
         "27 03 06 FA 11 ** ** ** ** **"},
        {"a burst goes on after the frame",
         {0x27, 0x03, 0x0A, 0xF6, 0x11, 0x5A, 0xA5, 0x3C, 0xC3, 0xEE, 0x27, 0x08},
         "27 03 0A F6 11 ** ** ** ** ** 27 08"},
        {"erase frame shown whole",
         {0x27, 0x03, 0x09, 0xF7, 0x14, 0x00, 0x40, 0x00, 0xA9},
         "27 03 09 F7 14 00 40 00 A9"},
        {"acknowledge shown whole", {0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D}, "27 08 06 FA 99 6D"},
        {"0x11 not at the code position", {0x11, 0x5A}, "11 5A"},
        {"header only", {0x27, 0x03, 0x0A, 0xF6, 0x11}, "27 03 0A F6 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(traceText(c.bytes), c.text) << c.name;
}

}  // namespace
}  // namespace tarnel
