// The protocol front end driven directly, with line samples and a clock set by hand: speeds,
// the programming-mode acknowledge, leaving programming mode, faults and wire time.

#include <gtest/gtest.h>

#include "DeviceProtocol.h"
#include "ToolFrames.h"

using namespace tarnel::sim;
using namespace std::chrono_literals;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a tool frame through the shared helper. The type defaults to 0x03; the calibrate frames
// below pass 0x01 instead, because a frame of the wrong type for its command is ignored (see the
// Frames test).
Bytes command(std::uint8_t code, const Bytes& parameters = {}, std::uint8_t type = 0x03) {
    return simtest::commandFrame(code, parameters, type);
}

// The parameter bytes that command 0x11 must carry to enter programming mode; NeedsTheEntryCode
// changes only the last byte and gets no entry.
const Bytes kEntryCode{0x5A, 0xA5, 0x3C, 0xC3};
// Compared whole against reply bytes; kNak differs from it only in its last two bytes.
const Bytes kAck{0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D};
const Bytes kNak{0x27, 0x08, 0x06, 0xFA, 0x98, 0x6C};

// As the ProgrammingAcknowledge tests use them, the second field tells whether the tool's port is
// open and the third goes from 1 to 2 when the tool reopens it.
constexpr LineSample at9600{9600, true, 1};
constexpr LineSample at19200{19200, true, 1};
constexpr LineSample at38400{38400, true, 1};

// The defaults give an uncorrupted Oribel-family device with default settings, no fault rules and
// right checksums.
struct DeviceSetup {
    std::uint8_t family = kFamilyOribel;
    bool corrupted = false;
    ProtocolSettings settings{};
    std::vector<FaultRule> faults{};
    WrongChecksum wrongChecksum = WrongChecksum::Never;
};

// Times passed to send and tick are offsets from m_start, so each test reads as a timeline on one
// time base.
class Device {
public:
    // m_model is declared before m_protocol and so is built first; the protocol takes the model by
    // reference, so swapping the two field declarations would hand it an unconstructed model.
    explicit Device(const DeviceSetup& setup = {})
        : m_model(identity(setup.family), setup.corrupted),
          m_protocol(m_model, setup.settings, plan(setup), {}) {}

    std::vector<OutgoingReply> send(const Bytes& frame, const LineSample& line,
                                    SimClock::duration at = 0s) {
        return m_protocol.onBytes(frame, line, m_start + at);
    }
    // Asks the protocol for output with no incoming bytes; the delayed programming acknowledge
    // only comes out through such polls.
    std::vector<OutgoingReply> tick(const LineSample& line, SimClock::duration at = 0s) {
        return m_protocol.onTick(line, m_start + at);
    }
    // The single reply's bytes, or an empty vector for no reply.
    Bytes reply(const Bytes& frame, const LineSample& line, SimClock::duration at = 0s) {
        const auto replies = send(frame, line, at);
        return replies.empty() ? Bytes{} : replies.front().bytes;
    }

    DeviceModel& model() { return m_model; }
    DeviceProtocol& protocol() { return m_protocol; }
    SimClock::time_point start() const { return m_start; }

private:
    // Only the family is set; every other identity field keeps its default.
    static DeviceIdentity identity(std::uint8_t family) {
        DeviceIdentity id;
        id.family = family;
        return id;
    }
    // Rules are added in the order the setup lists them, then the wrong-checksum mode is set.
    static FaultPlan plan(const DeviceSetup& setup) {
        FaultPlan faults;
        for (const FaultRule& rule : setup.faults) faults.addRule(rule);
        faults.setWrongChecksum(setup.wrongChecksum);
        return faults;
    }

    DeviceModel m_model;
    DeviceProtocol m_protocol;
    SimClock::time_point m_start = SimClock::now();
};

}  // namespace

// The entry at 9600 gets no immediate reply. The acknowledge then waits through the close, the
// reopen still at 9600, and a first sample at 19200. It goes out on the second sample at 19200 on
// the reopened port, and the last tick shows it is sent once only.
TEST(ProgrammingAcknowledge, WaitsUntilTheToolHasReopenedAtTheProgrammingSpeed) {
    Device device;
    EXPECT_TRUE(device.send(command(0x11, kEntryCode), at9600).empty());
    // Having a wakeup means the protocol wants to be ticked while the acknowledge is pending.
    EXPECT_TRUE(device.protocol().nextWakeup(device.start()).has_value());
    EXPECT_TRUE(device.tick({9600, false, 1}).empty());  // the tool closed its port
    EXPECT_TRUE(device.tick({9600, true, 2}).empty());   // reopened, speed not set yet
    EXPECT_TRUE(device.tick({19200, true, 2}).empty());  // first sight of the new speed
    const auto replies = device.tick({19200, true, 2});
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, kAck);
    EXPECT_EQ(replies[0].baud, 19200);
    EXPECT_TRUE(device.tick({19200, true, 2}).empty());
}

// Here the listening speed equals the line speed, so there is no speed change to wait for. Ticks
// at generation 1 do nothing; only two samples after the reopen (generation 2) release the
// acknowledge.
TEST(ProgrammingAcknowledge, AtAnUnchangedSpeedWaitsForAReopen) {
    DeviceSetup setup;
    setup.family = kFamilySaldon;
    setup.settings.listenBaud = 38400;
    Device device(setup);
    EXPECT_TRUE(device.send(command(0x11, kEntryCode), at38400).empty());
    EXPECT_TRUE(device.tick(at38400).empty());
    EXPECT_TRUE(device.tick({38400, true, 2}).empty());
    EXPECT_EQ(device.tick({38400, true, 2}).size(), 1u);
}

// With ackAfterSwitch off, the acknowledge goes out at once at the entry speed, 9600. A repeated
// entry sent at 19200 is acknowledged as well.
TEST(ProgrammingAcknowledge, ImmediatelyGoesOutAtTheOldSpeedAndARepeatIsAcknowledgedAtTheNew) {
    DeviceSetup setup;
    setup.settings.ackAfterSwitch = false;
    Device device(setup);
    const auto replies = device.send(command(0x11, kEntryCode), at9600);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].baud, 9600);
    EXPECT_EQ(device.reply(command(0x11, kEntryCode), at19200), kAck);
}

// With one byte of the entry code wrong, the ticks at the new speed give no acknowledge, the 0x14
// frame gets no reply, and programming never starts.
TEST(ProgrammingMode, NeedsTheEntryCode) {
    Device device;
    EXPECT_TRUE(device.send(command(0x11, {0x5A, 0xA5, 0x3C, 0xC4}), at9600).empty());
    EXPECT_TRUE(device.tick(at19200).empty());
    EXPECT_TRUE(device.tick(at19200).empty());
    EXPECT_TRUE(device.send(command(0x14, {0x00, 0x40, 0x00}), at19200).empty());
    EXPECT_FALSE(device.protocol().programming());
}

// A corrupted device's layout follows the speed of the first 0x14 frame: 38400 gives Saldon. After
// that, a 0x13 frame at 19200 goes unanswered.
TEST(ProgrammingMode, OfADeviceOfUnknownFamilyTakesTheLayoutOfTheSpeedItRunsAt) {
    DeviceSetup setup;
    setup.corrupted = true;
    setup.settings.ackAfterSwitch = false;
    Device device(setup);
    ASSERT_EQ(device.reply(command(0x11, kEntryCode), at9600), kAck);
    EXPECT_EQ(device.reply(command(0x14, {0x00, 0x40, 0x00}), at38400), kAck);
    EXPECT_EQ(device.model().layout(), FlashLayout::Saldon);
    EXPECT_TRUE(device.send(command(0x13), at19200).empty());
}

// While programming, identify (0x06) at the programming speed is ignored. At the listening speed,
// 9600, it ends programming and gets a 45-byte reply. Compare byte 5 with the untouched device in
// EndsAfterTenSecondsWithoutAProgrammingCommand, where it is 0x01.
TEST(ProgrammingMode, EndsUnfinishedWithAnIdentifyAtTheListeningSpeed) {
    Device device;
    device.send(command(0x11, kEntryCode), at9600);
    ASSERT_EQ(device.reply(command(0x14, {0x00, 0x40, 0x00}), at19200), kAck);
    EXPECT_TRUE(device.send(command(0x06), at19200).empty());  // not answered while programming
    const Bytes identify = device.reply(command(0x06), at9600);
    ASSERT_EQ(identify.size(), 45u);
    EXPECT_EQ(identify[5], 0x99);  // the erased device is left corrupted
    EXPECT_FALSE(device.protocol().programming());
}

// A unit left in programming mode by an interrupted update can be programmed again: the entry
// at the listening speed starts over, with the device now of unknown family.
TEST(ProgrammingMode, StartsAfreshWithAnEntryAtTheListeningSpeed) {
    DeviceSetup setup;
    setup.settings.ackAfterSwitch = false;
    Device device(setup);
    ASSERT_EQ(device.reply(command(0x11, kEntryCode), at9600), kAck);
    ASSERT_EQ(device.reply(command(0x14, {0x00, 0x40, 0x00}), at19200), kAck);
    // This entry comes while programming is still on. It is acknowledged at once at 9600, and
    // programming stays on.
    const auto replies = device.send(command(0x11, kEntryCode), at9600);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].bytes, kAck);
    EXPECT_EQ(replies[0].baud, 9600);
    EXPECT_TRUE(device.protocol().programming());
    EXPECT_EQ(device.reply(command(0x14, {0x00, 0x40, 0x00}), at19200), kAck);
    // The speed picks the layout again: 19200 gives Oribel here, where 38400 gave Saldon for the
    // corrupted device above.
    EXPECT_EQ(device.model().layout(), FlashLayout::Oribel);
}

TEST(ProgrammingMode, EndsAfterTenSecondsWithoutAProgrammingCommand) {
    Device device;
    device.send(command(0x11, kEntryCode), at9600);
    device.tick({19200, true, 2}, 1s);
    device.tick({19200, true, 2}, 1s);
    EXPECT_TRUE(device.protocol().programming());
    // The last programming-side tick was at 1 s, so 12 s is 11 s later, past the ten-second limit,
    // and the tick ends programming.
    device.tick(at9600, 12s);
    EXPECT_FALSE(device.protocol().programming());
    EXPECT_EQ(device.reply(command(0x06), at9600, 12s).at(5), 0x01);  // nothing was changed
}

TEST(Faults, HitTheCountedCommandsOnly) {
    DeviceSetup setup;
    // Rules read as kind, command code, first occurrence (counting from 1), and count. The drop
    // hits the 2nd and 3rd identify; the corruption hits only the 2nd calibrate.
    setup.faults = {{FaultKind::DropReply, 0x06, 2, 2}, {FaultKind::CorruptReply, 0x02, 2, 1}};
    Device device(setup);
    // The expected reply sizes for identifies 1 to 4: replies 2 and 3 are dropped.
    const std::size_t replyBytes[] = {45, 0, 0, 45};
    for (const std::size_t expected : replyBytes)
        EXPECT_EQ(device.reply(command(0x06), at9600).size(), expected);
    const Bytes calibrate = command(0x02, {}, 0x01);
    EXPECT_EQ(device.reply(calibrate, at9600), kAck);
    // Only byte 4 differs from kAck, and the final byte is unchanged.
    EXPECT_EQ(device.reply(calibrate, at9600), (Bytes{0x27, 0x08, 0x06, 0xFA, 0x66, 0x6D}));
    EXPECT_EQ(device.reply(calibrate, at9600), kAck);
}

TEST(Faults, ARefusedCommandIsNotExecuted) {
    DeviceSetup setup;
    setup.settings.ackAfterSwitch = false;
    setup.faults = {{FaultKind::NotAcknowledge, 0x12, 1, 1}};
    Device device(setup);
    device.send(command(0x11, kEntryCode), at9600);
    const Bytes write = command(0x12, {0x00, 0x40, 0x00, 0x12, 0x34});
    // The checksum is taken after entry and before any write, so the refused write can be shown to
    // leave flash unchanged.
    const std::uint16_t erased = device.model().checksum();
    EXPECT_EQ(device.reply(write, at19200), kNak);
    EXPECT_EQ(device.model().checksum(), erased);
    EXPECT_EQ(device.reply(write, at19200), kAck);
    EXPECT_NE(device.model().checksum(), erased);
}

// Once the 2nd identify triggers the rule, the device stays silent for every command, including a
// calibrate, even though the rule's count is 1.
TEST(Faults, SilenceFromTheNthCommandOn) {
    DeviceSetup setup;
    setup.faults = {{FaultKind::SilentFrom, 0x06, 2, 1}};
    Device device(setup);
    EXPECT_EQ(device.reply(command(0x06), at9600).size(), 45u);
    EXPECT_TRUE(device.send(command(0x06), at9600).empty());
    EXPECT_TRUE(device.send(command(0x02, {}, 0x01), at9600).empty());
}

// The 0x13 reply is 8 bytes long and carries the checksum high byte first in bytes 5 and 6. Once
// means only the first reply is off by one, masked to 16 bits, so a right value of 0xFFFF would
// read as 0x0000.
TEST(Faults, WrongChecksumOnceIsRightTheSecondTime) {
    DeviceSetup setup;
    setup.settings.ackAfterSwitch = false;
    setup.wrongChecksum = WrongChecksum::Once;
    Device device(setup);
    device.send(command(0x11, kEntryCode), at9600);
    const auto right = device.model().checksum();
    const Bytes first = device.reply(command(0x13), at19200);
    const Bytes second = device.reply(command(0x13), at19200);
    ASSERT_EQ(first.size(), 8u);
    ASSERT_EQ(second.size(), 8u);
    EXPECT_EQ(first[5] << 8 | first[6], (right + 1) & 0xFFFF);
    EXPECT_EQ(second[5] << 8 | second[6], right);
}

TEST(WireTime, AReplyArrivesAfterTheCommandAndTheReplyHaveCrossedTheLine) {
    DeviceSetup setup;
    setup.settings.wireTime = true;
    setup.settings.replyDelay = 5ms;
    Device device(setup);
    const auto replies = device.send(command(0x06), at9600);
    ASSERT_EQ(replies.size(), 1u);
    // (6 + 45) bytes x 10 bits at 9600 baud = 53.125 ms, plus the delay.
    EXPECT_EQ(replies[0].due - device.start(), 53'125us + 5ms);
}

// Three frames are refused: an identify of type 0x01, a calibrate of type 0x03, and an identify
// with one parameter byte too many. Each adds one to rejectedFrames, and none gets a reply.
TEST(Frames, OfTheWrongTypeOrLengthForTheirCommandAreIgnored) {
    Device device;
    EXPECT_TRUE(device.send(command(0x06, {}, 0x01), at9600).empty());
    EXPECT_TRUE(device.send(command(0x02, {}, 0x03), at9600).empty());
    EXPECT_TRUE(device.send(command(0x06, {0x00}), at9600).empty());
    EXPECT_EQ(device.protocol().rejectedFrames(), 3u);
}
