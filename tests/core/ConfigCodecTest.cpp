/*
 * Tests of the configuration codec: BuildConfigFrame turns a ConfigRecord into the 98-byte body of
 * a write frame, and DecodeConfigReply fills a record from a device reply. The helper configReply
 * builds a well-formed reply with its header and XOR checksum, so each case sets only the data
 * bytes it cares about. Tables of cases pin each field to its byte offset in both directions, and
 * round-trip cases check that a decoded record is built back into the same bytes. Decoding leaves
 * the record's serial number and modified flags alone, and those flags decide whether guarded
 * option bits follow the record or the bytes the device reported.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigCodec.h"

namespace tarnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A configuration reply as the device sends it: 0x27 0x08 LEN 256-LEN 0x20, data, XOR.
Bytes configReply(const std::function<void(Bytes&)>& set = {}, std::size_t length = 99) {
    // Data offsets 6 to 97 of the reply line up with the same offsets of BuildConfigFrame's body,
    // which is what lets the round-trip test compare the two directly.
    Bytes f(length, 0);
    f[0] = 0x27;
    f[1] = 0x08;
    f[2] = static_cast<std::uint8_t>(length);
    // For the default length of 99, the two length bytes are 0x63 and 0x9D, the same pair
    // BuildConfigFrame writes at offsets 2 and 3.
    f[3] = static_cast<std::uint8_t>(256 - length);
    f[4] = 0x20;
    // set runs before the checksum is computed, so every byte it changes is covered by the
    // checksum.
    if (set) set(f);
    std::uint8_t x = 0;
    // The XOR covers every byte from offset 1 up to the one before the last, leaving out the
    // leading 0x27 and the checksum slot itself. With a length of 99, the checksum lands at offset
    // 98.
    for (std::size_t i = 1; i + 1 < f.size(); ++i) x ^= f[i];
    f.back() = x;
    return f;
}

Bytes bytesAt(const ConfigFrameBody& body, std::size_t at, std::size_t count) {
    // The caller keeps at + count within the body.
    return Bytes(body.begin() + static_cast<std::ptrdiff_t>(at),
                 body.begin() + static_cast<std::ptrdiff_t>(at + count));
}

ConfigRecord decoded(const Bytes& reply) {
    ConfigRecord r;
    // EXPECT is used rather than ASSERT, so a failed decode is reported but the caller still gets
    // r and the checks that follow still run.
    EXPECT_EQ(DecodeConfigReply(reply, r), ConfigReplyStatus::Decoded);
    return r;
}

TEST(ConfigCodec, WriteFrameStartsWithItsConstantBytes) {
    ConfigRecord r;
    const auto body = BuildConfigFrame(r);
    // The body is 98 bytes long, offsets 0 to 97, and the serial number takes its last ten.
    EXPECT_EQ(body.size(), 98u);
    EXPECT_EQ(bytesAt(body, 0, 6), (Bytes{0x27, 0x03, 0x63, 0x9D, 0x21, 0x62}));
}

struct BuildCase {
    const char* name;
    std::function<void(ConfigRecord&)> set;
    std::size_t at;
    Bytes expected;
};

TEST(ConfigCodec, EachFieldLandsAtItsOffset) {
    // Each case changes one field of a default record and checks only the bytes at its offset.
    // Country text goes out as two BCD bytes, with "840" padded to "0840", and the scale is sent
    // high byte first, so 0x1234 gives 0x12 then 0x34.
    const BuildCase cases[] = {
        {"interface ICT002", [](ConfigRecord& r) { r.interfaceType = 8; }, 6, {0x08}},
        {"interface 7 kept", [](ConfigRecord& r) { r.interfaceType = 7; }, 6, {0x07}},
        {"security 17 and 8",
         [](ConfigRecord& r) {
             // In the channel bitmaps, channels 1 to 8 are the last element (bit 0 is channel 1),
             // channels 9 to 16 the middle one and channels 17 to 20 the low bits of element 0.
             // Here, bit 0 of element 0 is channel 17 and bit 7 of element 2 is channel 8.
             r.channelSecurity = {0x01, 0x00, 0x80};
         },
         7,
         {0x01, 0x00, 0x80}},
        {"channels 1-8 enabled, 9-20 disabled",
         [](ConfigRecord& r) {
             for (int ch = 1; ch <= 8; ++ch) setChannel(r.channelEnable, ch, true);
         },
         10,
         {0x00, 0x00, 0xFF}},
        {"channels 9 and 20 enabled",
         [](ConfigRecord& r) {
             // Channel 9 is bit 0 of element 1, at offset 11, and channel 20 is bit 3 of element
             // 0, at offset 10.
             setChannel(r.channelEnable, 9, true);
             setChannel(r.channelEnable, 20, true);
         },
         10,
         {0x08, 0x01, 0x00}},
        {"ten pulses", [](ConfigRecord& r) { r.pulseSetting = 10; }, 13, {0x0A}},
        {"country 0840", [](ConfigRecord& r) { r.mdbCountryCode = "0840"; }, 14, {0x08, 0x40}},
        {"country 0001", [](ConfigRecord& r) { r.mdbCountryCode = "0001"; }, 14, {0x00, 0x01}},
        {"country 9999", [](ConfigRecord& r) { r.mdbCountryCode = "9999"; }, 14, {0x99, 0x99}},
        {"country 840 with its leading 0",
         [](ConfigRecord& r) { r.mdbCountryCode = "840"; },
         14,
         {0x08, 0x40}},
        {"scale 100", [](ConfigRecord& r) { r.mdbScale = 100; }, 16, {0x00, 0x64}},
        {"scale 65535", [](ConfigRecord& r) { r.mdbScale = 65535; }, 16, {0xFF, 0xFF}},
        {"scale 0x1234", [](ConfigRecord& r) { r.mdbScale = 0x1234; }, 16, {0x12, 0x34}},
        {"decimal 2", [](ConfigRecord& r) { r.mdbDecimal = 2; }, 18, {0x02}},
        {"pulses channels 1 and 20",
         [](ConfigRecord& r) {
             // channelPulses has 20 one-byte entries at offsets 21 to 40, and index 19 is channel
             // 20.
             r.channelPulses[0] = 1;
             r.channelPulses[19] = 200;
         },
         21,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200}},
        {"values channels 1 and 20",
         [](ConfigRecord& r) {
             // channelValue follows at offsets 41 to 60.
             r.channelValue[0] = 3;
             r.channelValue[19] = 255;
         },
         41,
         {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
        {"MDB base channels 1 and 16",
         [](ConfigRecord& r) {
             // mdbBase has only 16 entries, at offsets 61 to 76.
             r.mdbBase[0] = 1;
             r.mdbBase[15] = 100;
         },
         61,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100}},
        {"timer 8 s is 304 units",
         [](ConfigRecord& r) {
             // The timer goes out at 38 units per second, high byte first: 8 s gives 304, which is
             // 0x01 0x30, and 255 s gives 9690, which is 0x25 0xDA.
             r.batteryOffTimer = 8;
             r.batteryMode = 32;
         },
         77,
         {0x01, 0x30}},
        {"timer 255 s is 9690 units",
         [](ConfigRecord& r) { r.batteryOffTimer = 255; },
         77,
         {0x25, 0xDA}},
        {"timer 0", [](ConfigRecord& r) { r.batteryOffTimer = 0; }, 77, {0x00, 0x00}},
        {"UV sensitivity", [](ConfigRecord& r) { r.uvSensitivity = 9; }, 79, {0x09}},
        {"reserved bytes go back unchanged",
         [](ConfigRecord& r) { r.deviceReserved = {1, 2, 3, 4, 5, 6, 7, 0xFF}; },
         80,
         {1, 2, 3, 4, 5, 6, 7, 0xFF}},
        {"serial of 8 characters",
         [](ConfigRecord& r) { r.serialNumber = "12345678"; },
         88,
         {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x20, 0x20}},
        {"serial of 9 characters sends 8 and two spaces",
         [](ConfigRecord& r) { r.serialNumber = "123456789"; },
         88,
         {0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x20, 0x20}},
        {"serial of 10 characters",
         [](ConfigRecord& r) { r.serialNumber = "AB34567890"; },
         88,
         {0x41, 0x42, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30}},
        {"a short serial is padded with spaces",
         [](ConfigRecord& r) { r.serialNumber = "SN42"; },
         88,
         {0x53, 0x4E, 0x34, 0x32, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}},
    };
    // Serial numbers fill offsets 88 to 97. Ten characters are sent whole and fewer are padded
    // with spaces, but a nine-character serial sends only its first eight and then two spaces.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRecord r;
        c.set(r);
        const auto body = BuildConfigFrame(r);
        EXPECT_EQ(bytesAt(body, c.at, c.expected.size()), c.expected);
    }
}

struct DecodeCase {
    const char* name;
    std::function<void(Bytes&)> set;
    std::function<void(const ConfigRecord&)> check;
};

TEST(ConfigCodec, EachOffsetDecodesIntoItsField) {
    // Each case writes bytes into an otherwise zero reply, and configReply then sets the checksum,
    // so decoding succeeds and only the named field is checked.
    const DecodeCase cases[] = {
        {"interface", [](Bytes& f) { f[6] = 4; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.interfaceType, 4); }},
        {"interface 7 keeps its code", [](Bytes& f) { f[6] = 7; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.interfaceType, 7); }},
        {"bitmaps",
         [](Bytes& f) {
             // Offsets 7 to 9 and 10 to 12 are copied to the two arrays in order, so element 0
             // holds channels 17 to 20 and element 2 holds channels 1 to 8.
             f[7] = 0x01;
             f[9] = 0x80;
             f[10] = 0x0F;
             f[12] = 0x01;
         },
         [](const ConfigRecord& r) {
             EXPECT_EQ(r.channelSecurity, (std::array<std::uint8_t, 3>{0x01, 0x00, 0x80}));
             EXPECT_TRUE(channelIsSet(r.channelSecurity, 17));
             EXPECT_TRUE(channelIsSet(r.channelSecurity, 8));
             EXPECT_FALSE(channelIsSet(r.channelSecurity, 1));
             EXPECT_EQ(r.channelEnable, (std::array<std::uint8_t, 3>{0x0F, 0x00, 0x01}));
             EXPECT_TRUE(channelIsSet(r.channelEnable, 20));
             EXPECT_TRUE(channelIsSet(r.channelEnable, 1));
         }},
        {"pulse setting", [](Bytes& f) { f[13] = 2; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.pulseSetting, 2); }},
        {"country 0840",
         [](Bytes& f) {
             // Each country byte becomes text: 0x08 0x40 gives "0840", while the cases below show
             // that 0x0A gives the single character A and 0x1A gives "1A".
             f[14] = 0x08;
             f[15] = 0x40;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbCountryCode, "0840"); }},
        {"country 0001", [](Bytes& f) { f[15] = 0x01; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbCountryCode, "0001"); }},
        {"a byte of 10 is the single character A",
         [](Bytes& f) {
             f[14] = 0x0A;
             f[15] = 0x40;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbCountryCode, "A40"); }},
        {"a byte of 0x1A is its hex text",
         [](Bytes& f) {
             f[14] = 0x1A;
             f[15] = 0x99;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbCountryCode, "1A99"); }},
        {"scale high byte first",
         [](Bytes& f) {
             // Scale is read high byte first, so 0x12 and 0x34 give 0x1234.
             f[16] = 0x12;
             f[17] = 0x34;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbScale, 0x1234); }},
        {"scale 65535",
         [](Bytes& f) {
             f[16] = 0xFF;
             f[17] = 0xFF;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbScale, 65535); }},
        {"decimal", [](Bytes& f) { f[18] = 3; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.mdbDecimal, 3); }},
        {"options A all set", [](Bytes& f) { f[19] = 0xFF; },
         [](const ConfigRecord& r) {
             // Option fields keep their bits in place rather than shifted down. With every bit
             // set, pulseRateFast is 1, alwaysEnabled 2, twoWayAcceptance 4, magSensor 8, uvSensor
             // 16 and batteryMode 96, its two bits 0x60.
             EXPECT_EQ(r.optionsA, 0xFF);
             EXPECT_EQ(r.pulseRateFast, 1);
             EXPECT_EQ(r.alwaysEnabled, 2);
             EXPECT_EQ(r.twoWayAcceptance, 4);
             EXPECT_EQ(r.magSensor, 8);
             EXPECT_EQ(r.uvSensor, 16);
             EXPECT_EQ(r.batteryMode, 96);
         }},
        {"options A battery mode 2 only", [](Bytes& f) { f[19] = 0x40; },
         [](const ConfigRecord& r) {
             // 0x40 alone is battery mode 64 and leaves the other option fields at zero.
             EXPECT_EQ(r.batteryMode, 64);
             EXPECT_EQ(r.pulseRateFast, 0);
         }},
        {"options B all set", [](Bytes& f) { f[20] = 0xFF; },
         [](const ConfigRecord& r) {
             EXPECT_EQ(r.optionsB, 0xFF);
             // pullbackSecurity takes bits 0x03 and bezelMode 0x0C, ventActiveHigh is a bool from
             // 0x10, and the last three keep 0x20, 0x40 and 0x80 as their values.
             EXPECT_EQ(r.pullbackSecurity, 3);
             EXPECT_EQ(r.bezelMode, 12);
             EXPECT_TRUE(r.ventActiveHigh);
             EXPECT_EQ(r.alarmActiveHigh, 32);
             EXPECT_EQ(r.enableActiveHigh, 64);
             EXPECT_EQ(r.stickyBill, 128);
         }},
        {"options B bezel stays on, pull-back low", [](Bytes& f) { f[20] = 0x09; },
         [](const ConfigRecord& r) {
             // 0x09 is 0x08 for bezel plus 0x01 for pull-back, with the vent bit clear.
             EXPECT_EQ(r.bezelMode, 8);
             EXPECT_EQ(r.pullbackSecurity, 1);
             EXPECT_FALSE(r.ventActiveHigh);
         }},
        {"per-channel values",
         [](Bytes& f) {
             // The first and last entry of each block are set: channelPulses ends at 40,
             // channelValue at 60 and the 16-entry mdbBase at 76.
             f[21] = 1;
             f[40] = 20;
             f[41] = 2;
             f[60] = 40;
             f[61] = 3;
             f[76] = 60;
         },
         [](const ConfigRecord& r) {
             EXPECT_EQ(r.channelPulses[0], 1);
             EXPECT_EQ(r.channelPulses[19], 20);
             EXPECT_EQ(r.channelValue[0], 2);
             EXPECT_EQ(r.channelValue[19], 40);
             EXPECT_EQ(r.mdbBase[0], 3);
             EXPECT_EQ(r.mdbBase[15], 60);
         }},
        {"timer 304 units is 8 s",
         [](Bytes& f) {
             // Units are divided by 38 with the remainder dropped, so 304 gives 8, 37 gives 0 and
             // 38 gives 1.
             f[77] = 0x01;
             f[78] = 0x30;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.batteryOffTimer, 8); }},
        {"timer 37 units is 0 s", [](Bytes& f) { f[78] = 0x25; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.batteryOffTimer, 0); }},
        {"timer 38 units is 1 s", [](Bytes& f) { f[78] = 0x26; },
         [](const ConfigRecord& r) { EXPECT_EQ(r.batteryOffTimer, 1); }},
        {"timer 0xFFFF is taken unsigned",
         [](Bytes& f) {
             // The two bytes are read as the unsigned value 65535, and 65535 / 38 gives 1724.
             f[77] = 0xFF;
             f[78] = 0xFF;
         },
         [](const ConfigRecord& r) { EXPECT_EQ(r.batteryOffTimer, 1724); }},
        {"UV and reserved",
         [](Bytes& f) {
             f[79] = 7;
             // The eight reserved bytes are copied as they are, so each one can be told apart.
             for (std::size_t i = 0; i < 8; ++i) f[80 + i] = static_cast<std::uint8_t>(0xA0 + i);
         },
         [](const ConfigRecord& r) {
             EXPECT_EQ(r.uvSensitivity, 7);
             EXPECT_EQ(r.deviceReserved, (std::array<std::uint8_t, 8>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4,
                                                                      0xA5, 0xA6, 0xA7}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(decoded(configReply(c.set)));
    }
}

TEST(ConfigCodec, DecodingKeepsTheSerialNumberAndModifiedFlags) {
    // Both values are set before decoding to show that the reply does not overwrite them. The
    // serial bytes at 88 to 97 are all 'X', yet the record keeps its own text, and index 23 is the
    // flag modified::kStickyBill.
    ConfigRecord r;
    r.serialNumber = "1234567890";
    r.fieldModified[modified::kStickyBill] = true;
    ASSERT_EQ(DecodeConfigReply(configReply([](Bytes& f) {
                                    for (std::size_t i = 88; i < 98; ++i) f[i] = 'X';
                                }),
                                r),
              ConfigReplyStatus::Decoded);
    EXPECT_EQ(r.serialNumber, "1234567890");
    EXPECT_TRUE(r.fieldModified[23]);
}

TEST(ConfigCodec, AReplyShorterThan98BytesIsNotDecoded) {
    // The record is filled first so that an Incomplete result can be seen to leave it unchanged.
    ConfigRecord r;
    r.interfaceType = 3;
    r.mdbCountryCode = "0840";
    // 97 bytes is one short of the 98 the decoder needs.
    const Bytes shortReply = configReply([](Bytes& f) { f[6] = 4; }, 97);
    EXPECT_EQ(DecodeConfigReply(shortReply, r), ConfigReplyStatus::Incomplete);
    EXPECT_EQ(r.interfaceType, 3);
    EXPECT_EQ(r.mdbCountryCode, "0840");

    EXPECT_EQ(DecodeConfigReply(configReply([](Bytes& f) { f[6] = 4; }, 98), r),
              ConfigReplyStatus::Decoded);
    EXPECT_EQ(r.interfaceType, 4);
    // A longer reply is read up to offset 97; what follows is not used.
    EXPECT_EQ(DecodeConfigReply(configReply([](Bytes& f) { f[6] = 5; }, 143), r),
              ConfigReplyStatus::Decoded);
    EXPECT_EQ(r.interfaceType, 5);
}

TEST(ConfigCodec, DecodingTheSameReplyTwiceGivesTheSameCountryText) {
    const Bytes reply = configReply([](Bytes& f) {
        f[14] = 0x08;
        f[15] = 0x40;
    });
    // Decoding twice into the same record must replace the country text, not build on the first
    // result.
    ConfigRecord r;
    ASSERT_EQ(DecodeConfigReply(reply, r), ConfigReplyStatus::Decoded);
    ASSERT_EQ(DecodeConfigReply(reply, r), ConfigReplyStatus::Decoded);
    EXPECT_EQ(r.mdbCountryCode, "0840");
}

// With no modified flag raised, a decoded reply goes back byte for byte over offsets 6..87,
// except the battery timer's remainder below one second.
TEST(ConfigCodec, ARepliedRecordRoundTripsThroughTheWriteFrame) {
    struct RoundTrip {
        const char* name;
        std::function<void(Bytes&)> set;
        Bytes timerBack;  // bytes 77-78 as sent back
    };
    // timerBack is what the build should send at offsets 77 and 78 once the timer has been cut to
    // whole seconds.
    const RoundTrip cases[] = {
        {"all zero", {}, {0x00, 0x00}},
        {"typical MDB device",
         [](Bytes& f) {
             f[6] = 4;
             f[9] = 0x0F;
             f[12] = 0xFF;
             f[11] = 0x03;
             f[13] = 1;
             f[14] = 0x08;
             f[15] = 0x40;
             f[16] = 0x00;
             f[17] = 0x64;
             f[18] = 2;
             f[19] = 0x23;  // fast, always enabled, battery mode 1
             f[20] = 0x6A;  // pull-back MED, bezel Stays ON, alarm and enable high
             // Every channel gets a distinct value, so a shifted or swapped entry shows up.
             for (int ch = 0; ch < 20; ++ch) {
                 f[21 + ch] = static_cast<std::uint8_t>(ch + 1);
                 f[41 + ch] = static_cast<std::uint8_t>(100 + ch);
             }
             for (int ch = 0; ch < 16; ++ch) f[61 + ch] = static_cast<std::uint8_t>(5 * ch);
             f[77] = 0x01;
             f[78] = 0x30;
             f[79] = 5;
             for (std::size_t i = 0; i < 8; ++i) f[80 + i] = static_cast<std::uint8_t>(i * 17);
         },
         {0x01, 0x30}},
        {"every option bit set and the odd bits of element 0",
         [](Bytes& f) {
             // This case uses interface code 7, the upper bits of security element 0 beyond
             // channel 20, every enable bit, both full option bytes and 9690 units, which is
             // exactly 255 s.
             f[6] = 7;
             f[7] = 0xF3;
             f[10] = 0xFF;
             f[19] = 0xFF;
             f[20] = 0xFF;
             f[77] = 0x25;
             f[78] = 0xDA;
         },
         {0x25, 0xDA}},
        {"timer remainder dropped",
         [](Bytes& f) {
             f[19] = 0x40;
             f[77] = 0x01;
             f[78] = 0x31;  // 305 units: 8 s and one unit
         },
         {0x01, 0x30}},
        {"a country byte of 10",
         [](Bytes& f) {
             // These country texts have no exact BCD form, but they are unchanged, so the bytes go
             // back as they were read.
             f[14] = 0x0A;
             f[15] = 0x40;
         },
         {0x00, 0x00}},
        {"country bytes with hex letters",
         [](Bytes& f) {
             f[14] = 0x1A;
             f[15] = 0xFF;
         },
         {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes reply = configReply(c.set);
        // The decoded record's modified flags are all clear, so the guarded option bits and the
        // country bytes go back as the device reported them.
        ConfigRecord r = decoded(reply);
        const auto body = BuildConfigFrame(r);
        // These are offsets 6 to 87 of the reply (82 bytes), leaving out the serial, which the
        // decoder does not take from the reply. The timer slot is then overwritten at indexes 71
        // and 72.
        Bytes expected(reply.begin() + 6, reply.begin() + 88);
        expected[77 - 6] = c.timerBack[0];
        expected[78 - 6] = c.timerBack[1];
        EXPECT_EQ(bytesAt(body, 6, 82), expected);
        // Building again with the same record and flags gives the same bytes.
        EXPECT_EQ(BuildConfigFrame(r), body);
    }
}

TEST(ConfigCodec, TheFrameCarriesBatteryMode0WhileTheTimerIs0) {
    // 0x20 is battery mode 32 with a zero timer. Every other option bit is zero, so the whole byte
    // must be 0x00.
    ConfigRecord r = decoded(configReply([](Bytes& f) { f[19] = 0x20; }));
    ASSERT_EQ(r.batteryMode, 32);
    ASSERT_EQ(r.batteryOffTimer, 0);
    EXPECT_EQ(BuildConfigFrame(r)[19], 0x00);

    // With a nonzero timer, the record's mode goes out: 64 is 0x40.
    r.batteryOffTimer = 10;
    r.batteryMode = 64;
    EXPECT_EQ(BuildConfigFrame(r)[19], 0x40);
}

// Offset 19 and 20 bits whose group flag is clear go back as the device reported them.
struct GuardCase {
    const char* name;
    std::size_t flag;
    std::size_t offset;
    std::uint8_t bits;
};

TEST(ConfigCodec, GuardedOptionBitsFollowTheRecordOnlyWhenTheirFlagIsRaised) {
    const GuardCase cases[] = {
        {"acceptance", 5, 19, 0x04}, {"vent", 5, 20, 0x10},         {"sensors", 21, 19, 0x18},
        {"bezel", 7, 20, 0x0C},      {"enable logic", 3, 20, 0x40}, {"sticky bill", 23, 20, 0x80},
    };
    // Sets every guarded field at once, to the opposite of what the device reported.
    auto withRecordFields = [](ConfigRecord& r, bool on) {
        r.twoWayAcceptance = on ? 4 : 0;
        r.magSensor = on ? 8 : 0;
        r.uvSensor = on ? 16 : 0;
        r.bezelMode = on ? 12 : 0;
        r.ventActiveHigh = on;
        r.enableActiveHigh = on ? 64 : 0;
        r.stickyBill = on ? 128 : 0;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool deviceBits : {false, true}) {
            // The device reported the bits one way, the record holds the other.
            ConfigRecord r = decoded(configReply([&](Bytes& f) {
                // 0x1C is every guarded bit of byte 19 and 0xDC every guarded bit of byte 20, so
                // each case's mask is either fully on or fully off.
                f[19] = deviceBits ? 0x1C : 0x00;
                f[20] = deviceBits ? 0xDC : 0x00;
            }));
            withRecordFields(r, !deviceBits);
            const std::uint8_t reported = deviceBits ? c.bits : 0;
            const std::uint8_t edited = deviceBits ? 0 : c.bits;

            // With the flag clear, the masked bits match the device; raising the flag switches
            // them to the record.
            EXPECT_EQ(BuildConfigFrame(r)[c.offset] & c.bits, reported);
            r.fieldModified[c.flag] = true;
            const auto body = BuildConfigFrame(r);
            EXPECT_EQ(body[c.offset] & c.bits, edited);
            // The assembled bytes are kept for the next build.
            EXPECT_EQ(r.optionsA, body[19]);
            EXPECT_EQ(r.optionsB, body[20]);
        }
    }
}

TEST(ConfigCodec, UnguardedOptionBitsAlwaysFollowTheRecordAndBit7OfANever) {
    // The device reports bit 7 of byte 19 and nothing else. With every flag raised, the guarded
    // fields, still zero after decoding, send zeros, while bit 7 stays set.
    ConfigRecord r = decoded(configReply([](Bytes& f) {
        f[19] = 0x80;
        f[20] = 0x00;
    }));
    r.pulseRateFast = 1;
    r.alwaysEnabled = 2;
    r.batteryOffTimer = 8;
    r.batteryMode = 64;
    r.pullbackSecurity = 3;
    r.alarmActiveHigh = 32;
    r.fieldModified.fill(true);
    const auto body = BuildConfigFrame(r);
    // This gives 0xC3: bit 7 as read, fast pulse rate, always enabled and battery mode 64, which
    // is sent because the timer is 8.
    EXPECT_EQ(body[19], 0x80 | 0x01 | 0x02 | 0x40);
    EXPECT_EQ(body[20], 0x03 | 0x20);

    ConfigRecord cleared = decoded(configReply([](Bytes& f) {
        f[19] = 0xFF;
        f[20] = 0xFF;
    }));
    // Every flag is clear here, so the guarded bits of both bytes stay as read. The unguarded
    // fields, set to 0, clear their bits, and battery mode goes out as 0 because the timer is 0.
    cleared.pulseRateFast = 0;
    cleared.alwaysEnabled = 0;
    cleared.batteryOffTimer = 0;
    cleared.pullbackSecurity = 0;
    cleared.alarmActiveHigh = 0;
    const auto back = BuildConfigFrame(cleared);
    // Only the guarded bits and bit 7 remain as read.
    EXPECT_EQ(back[19], 0x80 | 0x04 | 0x08 | 0x10);
    // 0xDC keeps bezel, vent, enable and sticky bits as read, while pull-back 0x03 and alarm 0x20
    // are cleared.
    EXPECT_EQ(back[20], 0x0C | 0x10 | 0x40 | 0x80);
}

}  // namespace
}  // namespace tarnel

namespace tarnel {
namespace {

// Country bytes that are not BCD decode to a text with no exact way back (0x0A, 0xBC gives
// "ABC", and so does 0xAB, 0x0C): while the text is unchanged the bytes go back as read.
TEST(ConfigCodec, AnUnchangedCountryCodeGoesBackAsTheBytesItWasReadFrom) {
    // Besides the two pairs that share a text, 0x0F 0x01 and 0xFF 0xFF are not BCD either, while
    // 0x08 0x40 and 0x00 0x01 are ordinary BCD that must round-trip the same way.
    const std::vector<Bytes> pairs{{0x0A, 0xBC}, {0xAB, 0x0C}, {0x0F, 0x01},
                                   {0xFF, 0xFF}, {0x08, 0x40}, {0x00, 0x01}};
    for (const Bytes& pair : pairs) {
        ConfigRecord r = decoded(configReply([&](Bytes& f) {
            f[14] = pair[0];
            f[15] = pair[1];
        }));
        // The decoded text is printed on failure to show which pair went wrong.
        EXPECT_EQ(bytesAt(BuildConfigFrame(r), 14, 2), pair) << r.mdbCountryCode;
        r.mdbCountryCode = "0840";  // changed: the typed digits go out as BCD
        // For the pair 0x08 0x40, the new text equals the decoded one, and both paths give the
        // same bytes.
        EXPECT_EQ(bytesAt(BuildConfigFrame(r), 14, 2), (Bytes{0x08, 0x40}));
    }
}

}  // namespace
}  // namespace tarnel
