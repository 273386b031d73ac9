/*
 * Exercises ReceivePath, which gathers bytes arriving in chunks into frames and hands each
 * complete frame to a callback; Collector keeps those frames in order. The table compares only
 * each frame's first LEN bytes, LEN being its third byte, so bytes past the frame are not checked.
 * Other tests cover the header count and reply code, the settle delay that depends on whether the
 * last frame was an acknowledge, and reading through FakePort with a receive threshold. A
 * pseudo-random stream checks that the buffer stays bounded and that no frame is shorter than its
 * LEN.
 */
#include <gtest/gtest.h>

#include "Fakes.h"
#include "protocol/ReceivePath.h"

namespace tarnel {
namespace {

using testing::Bytes;
using testing::reply;

struct Collector {
    std::vector<Bytes> frames;
    ReceivePath rx{
        [this](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); }};
};

// Built once: a reply with code 0x06 and 39 data bytes, the first set to 1 and the rest blanks,
// long enough that a 20-byte chunk leaves the frame unfinished.
const Bytes& identReply() {
    static const Bytes frame = [] {
        Bytes data(39, ' ');
        data[0] = 1;
        return reply(0x06, data);
    }();
    return frame;
}

Bytes join(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Each case: the chunks as the port delivers them, whether an update allows a header
// rebuild, and the frames that must come out (their first LEN bytes).
struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    bool resyncAllowed;
    std::vector<Bytes> expected;
};

class ReceivePathCases : public ::testing::TestWithParam<Case> {};

TEST_P(ReceivePathCases, DeliversExactlyTheExpectedFrames) {
    const Case& c = GetParam();
    Collector col;
    // Allowed before any bytes arrive, so at most one header rebuild is available for the whole
    // case.
    if (c.resyncAllowed) col.rx.allowResyncOnce();
    for (const auto& chunk : c.chunks) col.rx.receive(chunk);
    ASSERT_EQ(col.frames.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        const Bytes& want = c.expected[i];
        // A delivered frame may be longer than expected, so only its leading want.size() bytes are
        // compared.
        ASSERT_GE(col.frames[i].size(), want.size());
        EXPECT_EQ(Bytes(col.frames[i].begin(), col.frames[i].begin() + long(want.size())), want);
    }
}

const Bytes kAck{0x27, 0x08, 0x06, 0xFA, 0x99, 0x42};

// One stray byte before a header is tolerated, but two lose the frame. A lost header is rebuilt
// only when allowed, and only once. A length below six, a zero length or a mismatched fourth byte
// makes the six bytes noise.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReceivePathCases,
    ::testing::Values(
        Case{"AckInOnePiece", {kAck}, false, {kAck}},
        Case{"StrayByteBeforeHeader", {join({0x00}, kAck)}, false, {kAck}},
        Case{"TwoStrayBytesAreDiscarded", {join({0x00, 0x00}, kAck)}, false, {}},
        Case{"IdentReplyInTwoChunks",
             {Bytes(identReply().begin(), identReply().begin() + 20),
              Bytes(identReply().begin() + 20, identReply().end())},
             false,
             {identReply()}},
        Case{"LostHeaderRebuiltOnceDuringUpdate",
             {{0x06, 0xFA, 0x99, 0x00, 0x00, 0x00}},
             true,
             {{0x27, 0x08, 0x06, 0xFA, 0x99, 0x00}}},
        Case{"LostHeaderDiscardedOutsideUpdate", {{0x06, 0xFA, 0x99, 0x00, 0x00, 0x00}}, false, {}},
        Case{"SecondLostHeaderDiscarded",
             {{0x06, 0xFA, 0x99, 0x00, 0x00, 0x00}, {0x06, 0xFA, 0x99, 0x00, 0x00, 0x00}},
             true,
             {{0x27, 0x08, 0x06, 0xFA, 0x99, 0x00}}},
        Case{"FewerThanSixBytesWaitForMore", {{0x27, 0x08, 0x06}}, false, {}},
        // Read as it trickles in, an acknowledge split 3 + 3 is lost: each short read is
        // replaced by the next. The receive threshold exists to prevent this.
        Case{"AckSplitThreeAndThreeReadSeparatelyIsLost",
             {Bytes(kAck.begin(), kAck.begin() + 3), Bytes(kAck.begin() + 3, kAck.end())},
             false,
             {}},
        Case{"LengthBelowSixIsNoise", {{0x27, 0x08, 0x05, 0xFB, 0x99, 0x00}}, false, {}},
        Case{"LengthZeroIsNoise", {{0x27, 0x08, 0x00, 0x00, 0x99, 0x00}}, false, {}},
        Case{"WrongComplementIsNoise", {{0x27, 0x08, 0x06, 0xFB, 0x99, 0x00}}, false, {}},
        Case{"ChecksumReplyEightBytes",
             {{0x27, 0x08, 0x08, 0xF8, 0x13, 0x12, 0x34, 0x00}},
             false,
             {{0x27, 0x08, 0x08, 0xF8, 0x13, 0x12, 0x34}}},
        Case{"FrameAfterCompletedFrameStartsClean", {kAck, kAck}, false, {kAck, kAck}}),
    [](const auto& info) { return std::string(info.param.name); });

// The table case that reads each half separately loses the ack; here FakePort at threshold 6
// withholds the first three bytes until the other three arrive.
TEST(ReceivePath, AckSplitThreeAndThreeIsReadWholeAtThresholdSix) {
    Collector col;
    testing::FakePort port;
    port.receiver = [&col](std::span<const std::uint8_t> bytes) { col.rx.receive(bytes); };
    port.setReceiveThreshold(6);
    port.arrive(Bytes(kAck.begin(), kAck.begin() + 3));
    EXPECT_TRUE(col.frames.empty());
    port.arrive(Bytes(kAck.begin() + 3, kAck.end()));
    ASSERT_EQ(col.frames.size(), 1u);
    EXPECT_EQ(col.frames[0], kAck);
}

TEST(ReceivePath, ReplyCodeFollowsTheHeaderAndEveryHeaderIsCounted) {
    Collector col;
    EXPECT_EQ(col.rx.headersSeen(), 0u);
    col.rx.receive(kAck);
    EXPECT_EQ(col.rx.replyCode(), 0x99);
    // Once the ack is complete, no frame is in progress.
    EXPECT_FALSE(col.rx.frameStarted());
    EXPECT_EQ(col.rx.headersSeen(), 1u);

    // A header whose frame has not completed counts too: the device is talking.
    col.rx.receive(Bytes(identReply().begin(), identReply().begin() + 20));
    EXPECT_TRUE(col.rx.frameStarted());
    EXPECT_EQ(col.rx.replyCode(), 0x06);
    EXPECT_EQ(col.rx.headersSeen(), 2u);
    EXPECT_EQ(col.frames.size(), 1u);

    // Noise is not a header.
    col.rx.clear();
    col.rx.receive(Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06});
    EXPECT_EQ(col.rx.headersSeen(), 2u);
}

TEST(ReceivePath, SettlesBeforeReadingExceptRightAfterAnAck) {
    Collector col;
    // 20 ms before any frame and after a non-acknowledge frame; 0 right after an acknowledge.
    EXPECT_EQ(col.rx.settleDelay().count(), 20);
    col.rx.receive(kAck);
    EXPECT_EQ(col.rx.settleDelay().count(), 0);
    col.rx.receive(identReply());
    EXPECT_EQ(col.rx.settleDelay().count(), 20);
}

TEST(ReceivePath, NoByteStreamCrashesOrHangs) {
    // Deterministic pseudo-random streams in random chunk sizes, header-like bytes favoured.
    std::uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed, so every run sees the same stream; the
    // top bits are returned because the low bits of such a generator repeat quickly.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    Collector col;
    for (int round = 0; round < 2000; ++round) {
        Bytes chunk(next() % 300);
        for (auto& b : chunk) {
            const auto r = next() % 8;
            b = r == 0 ? 0x27 : r == 1 ? 0x08 : static_cast<std::uint8_t>(next());
        }
        if (next() % 4 == 0) col.rx.allowResyncOnce();
        col.rx.receive(chunk);
        // The buffer never holds more than one longest frame (LEN fits one byte, so 255) plus the
        // newest chunk, which is under 300 bytes.
        ASSERT_LE(col.rx.buffer().size(), 255u + 300u);
    }
    for (const auto& f : col.frames) {
        ASSERT_GE(f.size(), 6u);
        // Each delivered frame holds at least the LEN its third byte claims.
        EXPECT_GE(f.size(), std::size_t{f[2]});
    }
}

}  // namespace
}  // namespace tarnel
