// The command line: values taken, and bad values refused with a message.

#include <gtest/gtest.h>

#include "SimOptions.h"

using namespace tarnel::sim;

namespace {

// Takes the vector by value so the tests can pass brace lists of string_view.
ParsedOptions parse(std::vector<std::string_view> arguments) {
    return parseOptions(arguments);
}

}  // namespace

// Gives each option a valid value, in both the separate and the "=" forms, and checks where each
// value lands.
TEST(SimOptions, TakesTheDocumentedValues) {
    const ParsedOptions parsed = parse({"--family",
                                        "saldon",
                                        "--restriction=12",
                                        "--serial",
                                        "AB",
                                        "--listen",
                                        "38400",
                                        "--entry-code",
                                        "01020304",
                                        "--drop-reply",
                                        "0x12:3:2",
                                        "--nak",
                                        "20:1",
                                        "--silent-after",
                                        "0x13:2",
                                        "--wrong-checksum",
                                        "once",
                                        "--ack-immediately",
                                        "--delay-reply",
                                        "2000:0x14:3",
                                        "--delay-ms",
                                        "15"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const SimOptions& options = *parsed.options;
    EXPECT_EQ(options.identity.family, kFamilySaldon);
    EXPECT_EQ(options.identity.restriction, 12);
    // The serial is padded with spaces to ten characters, and an eleven-character serial is
    // refused below.
    EXPECT_EQ(options.identity.serial, "AB        ");
    EXPECT_EQ(options.protocol.listenBaud, 38400);
    // Eight hex digits become the four entry-code bytes.
    EXPECT_EQ(options.protocol.entryCode, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    // --ack-immediately clears ackAfterSwitch.
    EXPECT_FALSE(options.protocol.ackAfterSwitch);
    EXPECT_EQ(options.protocol.replyDelay, std::chrono::milliseconds(15));
    EXPECT_EQ(options.wrongChecksum, WrongChecksum::Once);
    // The four fault options give four rules in command-line order: drop, nak, silent-after and
    // delay-reply. Codes may be written in hex with 0x or in decimal.
    ASSERT_EQ(options.faults.size(), 4u);
    // "0x12:3:2" reads as code 0x12, first occurrence 3, count 2.
    EXPECT_EQ(options.faults[0].code, 0x12);
    EXPECT_EQ(options.faults[0].first, 3u);
    EXPECT_EQ(options.faults[0].count, 2u);
    EXPECT_EQ(options.faults[1].kind, FaultKind::NotAcknowledge);
    EXPECT_EQ(options.faults[1].code, 20);
    EXPECT_EQ(options.faults[2].kind, FaultKind::SilentFrom);
    EXPECT_EQ(options.faults[3].kind, FaultKind::DelayReply);
    // "2000:0x14:3" reads as a delay of 2000 ms, code 0x14 and first occurrence 3; the count is
    // set to 1.
    EXPECT_EQ(options.faults[3].code, 0x14);
    EXPECT_EQ(options.faults[3].first, 3u);
    EXPECT_EQ(options.faults[3].count, 1u);
    EXPECT_EQ(options.faults[3].delay, std::chrono::milliseconds(2000));
}

TEST(SimOptions, RefusesBadValues) {
    // Each case must fail. The bad values include a listening speed of 4800, entry codes too short
    // or with a non-hex digit, family 300, an option with no value, an eleven-character serial,
    // and fault values with missing fields, a zero, a code above 0xFF or an extra field. Delays of
    // 0 and 70000 ms, a value attached to a flag, and an unknown option are refused too.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--listen", "4800"},
        {"--entry-code", "5AA5"},
        {"--entry-code", "5AA53CCG"},
        {"--family", "300"},
        {"--family"},
        {"--serial", "12345678901"},
        {"--version", "12345"},
        {"--drop-reply", "0x12"},
        {"--drop-reply", "0x12:0"},
        {"--nak", "0x100:1"},
        {"--silent-after", "6:1:2"},
        {"--wrong-checksum", "twice"},
        {"--delay-ms", "-1"},
        {"--delay-reply", "0x12:3"},
        {"--delay-reply", "0:0x12:3"},
        {"--delay-reply", "70000:0x12:3"},
        {"--silent=yes"},
        {"--bogus"},
    };
    for (const auto& arguments : bad) {
        // The trace shows only the first argument, so cases that share an option, such as the two
        // --entry-code ones, are told apart only by their order.
        SCOPED_TRACE(std::string(arguments[0]));
        const ParsedOptions parsed = parse(arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_FALSE(parsed.error.empty());
    }
    // --help is reported through helpRequested rather than through options or error.
    EXPECT_TRUE(parse({"--help"}).helpRequested);
}
