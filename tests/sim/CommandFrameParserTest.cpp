// The device's receiver: frames cut out of the byte stream, whatever the chunking, and
// resynchronisation after garbage and damaged frames.

#include <gtest/gtest.h>

#include "CommandFrameParser.h"

using namespace tarnel::sim;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each frame is start byte 0x27, a type, LEN as the whole frame length, 256 - LEN, the command
// with its parameters, and a check byte that XORs bytes 1 onward: for kIdentify, 03 ^ 06 ^ FA ^ 06
// = F9.
const Bytes kIdentify{0x27, 0x03, 0x06, 0xFA, 0x06, 0xF9};
const Bytes kErase{0x27, 0x03, 0x09, 0xF7, 0x14, 0x11, 0xC0, 0x00, 0x38};

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<Bytes> frameBytes(const std::vector<CommandFrame>& frames) {
    std::vector<Bytes> out;
    for (const CommandFrame& frame : frames) out.push_back(frame.bytes);
    return out;
}

}  // namespace

TEST(CommandFrameParser, FindsTheSameFramesWhetherBytesComeAtOnceOrOneByOne) {
    const Bytes stream = join({kIdentify, kErase, kIdentify});
    const auto now = SimClock::now();

    CommandFrameParser atOnce;
    EXPECT_EQ(frameBytes(atOnce.feed(stream, now)),
              (std::vector<Bytes>{kIdentify, kErase, kIdentify}));

    CommandFrameParser oneByOne;
    std::vector<Bytes> found;
    for (const std::uint8_t byte : stream) {
        // Every single-byte feed is given the same time, so only the chunking differs between the
        // two parsers.
        for (Bytes& frame : frameBytes(oneByOne.feed(Bytes{byte}, now))) found.push_back(frame);
    }
    EXPECT_EQ(found, (std::vector<Bytes>{kIdentify, kErase, kIdentify}));
}

TEST(CommandFrameParser, ResynchronisesOnTheNextStartByteAfterABadFrame) {
    struct Case {
        const char* what;
        Bytes bad;
    };
    // Each bad prefix is followed by kErase. The truncated case's LEN of 9 swallows kErase's first
    // three bytes, so its check fails and the parser must restart at the next 0x27 instead of
    // skipping the whole span. The echoed acknowledge has a correct check and is refused only for
    // its type.
    const Case cases[] = {
        {"garbage", {0x00, 0x13, 0xFF}},
        {"wrong XOR", {0x27, 0x03, 0x06, 0xFA, 0x06, 0xF8}},
        {"LEN and 256 - LEN do not add up", {0x27, 0x03, 0x06, 0xFB, 0x06, 0xF8}},
        {"unknown frame type", {0x27, 0x05, 0x06, 0xFA, 0x06, 0xFF}},
        {"LEN below six", {0x27, 0x03, 0x05, 0xFB, 0x06}},
        {"truncated frame", {0x27, 0x03, 0x09, 0xF7, 0x14, 0x00}},
        {"a reply echoed back", {0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandFrameParser parser;
        const auto frames = parser.feed(join({c.bad, kErase}), SimClock::now());
        EXPECT_EQ(frameBytes(frames), std::vector<Bytes>{kErase});
    }
}

TEST(CommandFrameParser, DatesAFrameFromItsFirstByte) {
    CommandFrameParser parser;
    const auto first = SimClock::now();
    // Four bytes make no frame yet; the frame completed three milliseconds later still carries the
    // time passed with its start byte.
    EXPECT_TRUE(parser.feed(Bytes(kErase.begin(), kErase.begin() + 4), first).empty());
    const auto frames =
        parser.feed(Bytes(kErase.begin() + 4, kErase.end()), first + std::chrono::milliseconds(3));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].firstByteAt, first);
    // The three parameters are the bytes between kErase's command and its check byte.
    EXPECT_EQ(frames[0].parameters().size(), 3u);
}
