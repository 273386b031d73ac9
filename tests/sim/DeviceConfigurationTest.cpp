// The device's stored configuration: read (0x20), write (0x21) with its checks, calibrate
// requests, and the command-line settings that preset it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DeviceProtocol.h"
#include "SerialEnd.h"
#include "SimChild.h"
#include "SimOptions.h"
#include "ToolFrames.h"

using namespace tarnel::sim;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr LineSample at9600{9600, true, 1};
const Bytes kReadConfig{0x27, 0x03, 0x06, 0xFA, 0x20, 0xDF};
const Bytes kCalibrate{0x27, 0x01, 0x06, 0xFA, 0x02, 0xFF};
// The acknowledge has type 0x08, the same frame the parser refuses when it arrives as a command.
const Bytes kAck{0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D};

// A configuration write as the tool sends it: 27 03 63 9D 21 62, offsets 6..97, XOR of 1..97.
Bytes configWrite(const std::function<void(Bytes&)>& set = {}) {
    // The frame is 99 bytes, so LEN is 0x63 and 0x63 + 0x9D = 0x100. Byte 5 is the format byte the
    // store checks for 0x62, and bytes 6..97 get i * 7 truncated to a byte.
    Bytes f(99, 0);
    const Bytes head{0x27, 0x03, 0x63, 0x9D, 0x21, 0x62};
    std::copy(head.begin(), head.end(), f.begin());
    for (std::size_t i = 6; i < 98; ++i) f[i] = static_cast<std::uint8_t>(i * 7);
    // The setter runs before the check byte is computed, so a changed frame still has a correct
    // XOR and fails only on what was changed.
    if (set) set(f);
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < 98; ++i) x ^= f[i];
    f[98] = x;
    return f;
}

// Drives the protocol directly, with no serial line, and collects every log line it emits.
struct Device {
    DeviceModel model{DeviceIdentity{}, false};
    std::vector<std::string> log;
    DeviceProtocol protocol{model, ProtocolSettings{}, FaultPlan{},
                            [this](const std::string& line) { log.push_back(line); }};

    std::vector<OutgoingReply> send(const Bytes& frame) {
        return protocol.onBytes(frame, at9600, SimClock::now());
    }
    Bytes readConfiguration() {
        const auto replies = send(kReadConfig);
        // Anything but exactly one reply yields an empty array, which the callers' size checks
        // then catch.
        return replies.size() == 1 ? replies[0].bytes : Bytes{};
    }
    bool logged(const std::string& text) const {
        for (const auto& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST(DeviceConfiguration, AReadIsAnsweredWithTheStoredBytesIn99ByteFrame) {
    Device device;
    const Bytes reply = device.readConfiguration();
    ASSERT_EQ(reply.size(), 99u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 5), (Bytes{0x27, 0x08, 0x63, 0x9D, 0x20}));
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < 98; ++i) x ^= reply[i];
    EXPECT_EQ(reply[98], x);
    const auto& stored = device.model.configuration().stored();
    // The reply carries the 93 stored bytes at frame offsets 5..97, so frame offset o is stored
    // index o - 5.
    EXPECT_EQ(Bytes(reply.begin() + 5, reply.end() - 1), Bytes(stored.begin(), stored.end()));
    // The factory configuration: Pulse, bills 1-8, country 0001, scale 100.
    EXPECT_EQ(reply[6], 0x00);
    EXPECT_EQ(Bytes(reply.begin() + 10, reply.begin() + 13), (Bytes{0x00, 0x00, 0xFF}));
    EXPECT_EQ(Bytes(reply.begin() + 14, reply.begin() + 18), (Bytes{0x00, 0x01, 0x00, 0x64}));
}

TEST(DeviceConfiguration, AValidWriteIsStoredAnsweredWithNothingAndReportedNextTime) {
    Device device;
    const Bytes write = configWrite();
    // A valid write gets no reply at all; the stored record then comes back byte for byte, the
    // format byte at offset 5 included.
    EXPECT_TRUE(device.send(write).empty());
    const Bytes reply = device.readConfiguration();
    ASSERT_EQ(reply.size(), 99u);
    EXPECT_EQ(Bytes(reply.begin() + 5, reply.begin() + 98),
              Bytes(write.begin() + 5, write.end() - 1));
    EXPECT_TRUE(device.logged("configuration stored"));
}

TEST(DeviceConfiguration, AMalformedWriteChangesNothing) {
    struct Case {
        const char* name;
        Bytes frame;
    };
    Bytes badCheck = configWrite();
    badCheck[98] ^= 0x01;
    Bytes shortFrame = simtest::commandFrame(0x21, Bytes(92, 0x62));  // LEN 98
    Bytes calibrateType = configWrite();
    // Changing the type from 0x03 to 0x01 and folding 0x01 ^ 0x03 into the check keeps the XOR
    // correct, so only the type is wrong.
    calibrateType[1] = 0x01;
    calibrateType[98] ^= 0x01 ^ 0x03;
    const Case cases[] = {
        {"format byte not 0x62", configWrite([](Bytes& f) { f[5] = 0x61; })},
        {"check byte wrong", badCheck},
        {"LEN 98", shortFrame},
        {"frame type 0x01", calibrateType},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device device;
        const auto before = device.model.configuration().stored();
        EXPECT_TRUE(device.send(c.frame).empty());
        EXPECT_EQ(device.model.configuration().stored(), before);
        EXPECT_FALSE(device.logged("configuration stored"));
        // The device still answers.
        EXPECT_EQ(device.readConfiguration().size(), 99u);
    }
}

TEST(DeviceConfiguration, TheStoreChecksEveryConstantByteAndTheXorItself) {
    for (std::size_t offset = 0; offset < 6; ++offset) {
        SCOPED_TRACE(offset);
        DeviceConfiguration configuration;
        const auto before = configuration.stored();
        // Offset 0 lies outside the XOR, and offsets 1..5 are inside it but corrected by
        // configWrite, so the write is refused only if each head byte is compared on its own.
        const Bytes bad = configWrite([offset](Bytes& f) { f[offset] ^= 0x40; });
        // write returns a value only when it refuses; nothing is stored then.
        EXPECT_TRUE(configuration.write(bad).has_value());
        EXPECT_EQ(configuration.stored(), before);
    }
    DeviceConfiguration configuration;
    Bytes badCheck = configWrite();
    badCheck[98] ^= 0xFF;
    EXPECT_TRUE(configuration.write(badCheck).has_value());
    Bytes tooLong = configWrite();
    tooLong.push_back(0);
    // A trailing extra byte is refused even though the XOR over bytes 1..97 is unchanged.
    EXPECT_TRUE(configuration.write(tooLong).has_value());
    EXPECT_FALSE(configuration.write(configWrite()).has_value());
}

TEST(DeviceConfiguration, CalibrateRequestsAreAcknowledgedCountedAndLogged) {
    Device device;
    for (int i = 0; i < 2; ++i) {
        const auto replies = device.send(kCalibrate);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].bytes, kAck);
    }
    // Both acknowledged requests are counted, and the log line carries the running count.
    EXPECT_EQ(device.model.configuration().calibrations(), 2u);
    EXPECT_TRUE(device.logged("calibrate request 2"));
    // A calibrate with the ordinary command type is not one.
    EXPECT_TRUE(device.send(simtest::commandFrame(0x02)).empty());
    EXPECT_EQ(device.model.configuration().calibrations(), 2u);
}

TEST(DeviceConfiguration, NamedSettingsLandAtTheirOffsets) {
    struct Case {
        const char* setting;
        std::size_t offset;  // frame offset
        Bytes bytes;
    };
    // Bill masks are three bytes, most significant first, with bill n setting bit n - 1:
    // security=8,17 gives 0x000080 | 0x010000 = 01 00 80. The country is four decimal digits
    // packed two per byte, so 0840 becomes 08 40. timer=8 lands as 0x0130, while timer-units
    // stores 305 as given. serial is padded with spaces to ten characters.
    const Case cases[] = {
        {"interface=4", 6, {0x04}},
        {"security=8,17", 7, {0x01, 0x00, 0x80}},
        {"enable=1-8,20", 10, {0x08, 0x00, 0xFF}},
        {"enable=none", 10, {0x00, 0x00, 0x00}},
        {"pulse-setting=10", 13, {0x0A}},
        {"country=0840", 14, {0x08, 0x40}},
        {"scale=65535", 16, {0xFF, 0xFF}},
        {"decimal=3", 18, {0x03}},
        {"options-a=0x23", 19, {0x23}},
        {"options-b=106", 20, {0x6A}},
        {"pulses=9,8", 21, {9, 8, 0, 0}},
        {"values=1,2,3", 41, {1, 2, 3, 0}},
        {"mdb-base=7", 61, {7, 0}},
        {"timer=8", 77, {0x01, 0x30}},
        {"timer-units=305", 77, {0x01, 0x31}},
        {"uv=9", 79, {0x09}},
        {"device-bytes=0102030405060708", 80, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"serial=SN42", 88, {'S', 'N', '4', '2', ' ', ' ', ' ', ' ', ' ', ' '}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        DeviceConfiguration configuration;
        ASSERT_FALSE(configuration.setNamed(c.setting).has_value());
        const auto& s = configuration.stored();
        // The cases give frame offsets, hence the shift by five into the stored record.
        EXPECT_EQ(Bytes(s.begin() + static_cast<std::ptrdiff_t>(c.offset - 5),
                        s.begin() + static_cast<std::ptrdiff_t>(c.offset - 5 + c.bytes.size())),
                  c.bytes);
    }
}

TEST(DeviceConfiguration, BadSettingsAreRefusedAndChangeNothing) {
    // 21 pulses and 17 mdb-base entries are each one more than their fields hold (offsets 21..40
    // and 61..76); country needs exactly four decimal digits, and enable takes bills 1..20 in
    // rising ranges.
    for (const char* setting : {"interface=256", "interface", "country=840", "country=08A0",
                                "scale=65536", "timer=1725", "enable=0", "enable=21", "enable=5-3",
                                "pulses=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21",
                                "mdb-base=1,2,3,4,5,6,7,8,9,"
                                "10,11,12,13,14,15,16,17",
                                "device-bytes=0102", "serial=12345678901", "colour=red"}) {
        SCOPED_TRACE(setting);
        DeviceConfiguration configuration;
        const auto before = configuration.stored();
        EXPECT_TRUE(configuration.setNamed(setting).has_value());
        EXPECT_EQ(configuration.stored(), before);
    }
}

TEST(DeviceConfiguration, TheCommandLineSetsTheWholeRecordThenSettingsInOrder) {
    std::string hex;
    // The string holds 93 bytes alternating 0x0C and 0xAB, in mixed case, with both ':' and ' ' as
    // separators and a trailing one.
    for (int i = 0; i < 93; ++i) hex += (i % 2 ? "AB " : "0c:");
    const ParsedOptions parsed = parseOptions(std::vector<std::string_view>{
        "--config-hex", hex, "--config", "interface=8", "--config=country=0978"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const auto& s = parsed.options->configuration.stored();
    EXPECT_EQ(s[0], 0x0C);
    EXPECT_EQ(s[1], 8);
    EXPECT_EQ(s[9], 0x09);
    EXPECT_EQ(s[10], 0x78);
    EXPECT_EQ(s[92], 0x0C);

    for (const std::vector<std::string_view>& bad :
         {std::vector<std::string_view>{"--config-hex", "00"},
          std::vector<std::string_view>{"--config-hex", std::string_view(hex).substr(0, 200)},
          std::vector<std::string_view>{"--config", "interface=x"},
          std::vector<std::string_view>{"--config"}}) {
        const ParsedOptions refused = parseOptions(bad);
        EXPECT_FALSE(refused.options);
        EXPECT_FALSE(refused.error.empty());
    }
}

// The real binary keeps what it was given and what was written, for the whole run.
TEST(DeviceConfiguration, OverThePtyAWriteIsReportedByTheNextRead) {
    // Starts the real binary with two presets and opens its device path at 9600 baud.
    simtest::SimChild sim({"--config", "interface=4", "--config", "country=0840"});
    simtest::SerialEnd line(sim.devicePath(), B9600);
    line.send(kReadConfig);
    auto reply = line.readFrame();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), 99u);
    EXPECT_EQ((*reply)[6], 4);
    EXPECT_EQ((*reply)[14], 0x08);
    EXPECT_EQ((*reply)[15], 0x40);

    const Bytes write = configWrite([](Bytes& f) { f[6] = 8; });
    line.send(write);
    // The write gets no reply, so the next frame read answers this read.
    line.send(kReadConfig);
    reply = line.readFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(Bytes(reply->begin() + 5, reply->begin() + 98),
              Bytes(write.begin() + 5, write.end() - 1));
}

}  // namespace
