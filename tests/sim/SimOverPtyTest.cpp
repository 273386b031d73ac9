// The real tarnel-sim over a pseudo-terminal, talked to the way the tool talks to it.
//
// "No reply" is shown without waiting where possible: a later request must get its own reply
// first, which it would not if the device had answered the earlier frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>

#include "FactoryBootCode.h"
#include "SerialEnd.h"
#include "SimChild.h"

using namespace simtest;
using tarnel::sim::factoryBootByte;

namespace {

// Identify is 27 03 06 FA 06 F9: LEN 6, its complement FA, and the check 03^06^FA^06 = F9.
const Bytes kIdentify = commandFrame(0x06);
// Type 0x01 instead of the default 0x03, so the valid frame is 27 01 06 FA 02 FF; the bad-frame
// test alters exactly its complement and check bytes.
const Bytes kCalibrate = commandFrame(0x02, {}, 0x01);
// Ten bytes, so LEN 0x0A with complement F6; in the programming test its acknowledge is read at
// 19200, not at the 9600 it was sent at.
const Bytes kEnterProgramming = commandFrame(0x11, {0x5A, 0xA5, 0x3C, 0xC3});
// Reply type 0x08, code 0x99, check 08^06^FA^99 = 6D; at six bytes it differs in size from the
// 8-byte checksum reply and the 45-byte identify reply.
const Bytes kAck{0x27, 0x08, 0x06, 0xFA, 0x99, 0x6D};
// Header 5, family and restriction 2, serial 10, three zero bytes, country and software 10 each,
// version 4, check 1: 5+2+10+3+10+10+4+1 = 45.
constexpr std::size_t kIdentifyReplyBytes = 45;

// Keeps padding spaces, so the tests compare each fixed-width field exactly.
std::string text(const Bytes& frame, std::size_t from, std::size_t length) {
    return std::string(frame.begin() + static_cast<std::ptrdiff_t>(from),
                       frame.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// Command 0x12: bank, address high, address low, data.
Bytes writeFrame(std::uint8_t bank, std::uint16_t address, const Bytes& data) {
    // The address goes high byte first after the bank: 0x4000 becomes 0x40 0x00, and the data
    // follow unchanged.
    Bytes parameters{bank, static_cast<std::uint8_t>(address >> 8),
                     static_cast<std::uint8_t>(address)};
    for (const std::uint8_t byte : data) parameters.push_back(byte);
    return commandFrame(0x12, parameters);
}

// The process id keeps the dump and link names of separate test runs apart in the shared temporary
// directory.
std::filesystem::path scratchPath(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("tarnel-sim-test-" + std::to_string(::getpid()) + "-" + name);
}

}  // namespace

TEST(SimOverPty, IdentifyReplyCarriesFamilyRestrictionAndTexts) {
    struct Case {
        std::vector<std::string> options;
        std::uint8_t family;
        std::uint8_t restriction;
    };
    // Appended after each case's own options by with(); the corrupted case shows that
    // --restriction 3 does not reach its reply.
    const std::vector<std::string> identity{"--restriction", "3",       "--serial",   "SN123",
                                            "--country",     "GERMANY", "--software", "EURO BILL",
                                            "--version",     "2.31"};
    auto with = [&](std::vector<std::string> extra) {
        extra.insert(extra.end(), identity.begin(), identity.end());
        return extra;
    };
    // --family takes a name or a number: oribel gives 0x01, saldon 0x02 and 7 gives 0x07; a
    // corrupted EPROM reports family 0x99 and restriction 0 despite --restriction 3.
    const Case cases[] = {
        {with({"--family", "oribel"}), 0x01, 3},
        {with({"--family", "saldon"}), 0x02, 3},
        {with({"--family", "7"}), 0x07, 3},
        {with({"--eprom-corrupted"}), 0x99, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0]);
        SimChild sim(c.options);
        SerialEnd line(sim.devicePath(), B9600);
        line.send(kIdentify);
        const auto reply = line.readFrame();
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->size(), kIdentifyReplyBytes);
        // LEN 45 and its complement 211 (256 - 45), then code 0x06 of the request answered.
        EXPECT_EQ(Bytes(reply->begin(), reply->begin() + 5), (Bytes{0x27, 0x08, 45, 211, 0x06}));
        EXPECT_EQ((*reply)[5], c.family);
        EXPECT_EQ((*reply)[6], c.restriction);
        // Texts are padded with spaces to their width: SN123 fills 5 of 10 bytes.
        EXPECT_EQ(text(*reply, 7, 10), "SN123     ");
        EXPECT_EQ(Bytes(reply->begin() + 17, reply->begin() + 20), (Bytes{0, 0, 0}));
        EXPECT_EQ(text(*reply, 20, 10), "GERMANY   ");
        EXPECT_EQ(text(*reply, 30, 10), "EURO BILL ");
        EXPECT_EQ(text(*reply, 40, 4), "2.31");
        std::uint8_t check = 0;
        // The check XORs bytes 1..43, leaving out the 0x27 start byte, as commandFrame does.
        for (std::size_t i = 1; i < 44; ++i) check ^= (*reply)[i];
        EXPECT_EQ((*reply)[44], check);
    }
}

TEST(SimOverPty, AnswersOnlyAtTheSpeedItListensAt) {
    {
        SimChild sim({});
        SerialEnd line(sim.devicePath(), B19200);
        line.send(kCalibrate);  // dropped: the device listens at 9600
        line.setSpeed(B9600);
        // The identify reply being the first frame read shows the calibrate sent at 19200 got
        // none.
        line.send(kIdentify);
        const auto reply = line.readFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), kIdentifyReplyBytes);
    }
    {
        SimChild sim({"--listen", "38400"});
        SerialEnd line(sim.devicePath(), B9600);
        // Sent at 9600 to a device listening at 38400: the next read returning the calibrate's
        // acknowledge, not an identify reply, shows it went unanswered.
        line.send(kIdentify);
        line.setSpeed(B38400);
        line.send(kCalibrate);
        EXPECT_EQ(line.readFrame(), kAck);
        line.send(kIdentify);
        const auto reply = line.readFrame();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->size(), kIdentifyReplyBytes);
    }
}

TEST(SimOverPty, BadFramesGetNoReply) {
    SimChild sim({});
    SerialEnd line(sim.devicePath(), B9600);
    line.send({0x00, 0x27, 0x55});                    // garbage
    line.send({0x27, 0x01, 0x06, 0xFA, 0x02, 0xFE});  // calibrate, wrong XOR
    line.send({0x27, 0x01, 0x06, 0xFB, 0x02, 0xFE});  // calibrate, 256 - LEN wrong
    // Had any earlier frame been answered, its reply would be read here instead.
    line.send(kIdentify);
    const auto reply = line.readFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), kIdentifyReplyBytes);
}

TEST(SimOverPty, ProgrammingSessionStoresTheBlocksAndReportsTheirChecksum) {
    const auto dump = scratchPath("dump.bin");
    const auto link = scratchPath("validator");
    SimChild sim({"--dump", dump.string(), "--link", link.string()});
    // --link makes the given path a symlink to the pseudo-terminal, and the tool side opens that
    // path.
    EXPECT_EQ(std::filesystem::read_symlink(link), sim.devicePath());
    {
        SerialEnd line(link.string(), B9600);
        line.send(kEnterProgramming);
        // The acknowledge comes at 19200, so the line must switch before reading it.
        line.setSpeed(B19200);
        ASSERT_EQ(line.readFrame(), kAck);

        // Identity block at 0x4000 and a block at 0x10010 through bank 0x11.
        Bytes identityBlock{0x01};
        // 26 bytes: family 0x01, country, software and version texts of 10, 10 and 4 characters,
        // then 0x05; after finishing, the identify reply reads these back as family, texts and
        // restriction.
        for (const char c : std::string("NEWLAND   NEWSOFT   3.00")) identityBlock.push_back(c);
        identityBlock.push_back(0x05);
        const Bytes secondBank{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
        // Erase parameters have writeFrame's bank, address high, address low layout; each erase
        // must be acknowledged before the writes.
        for (const Bytes& erase : {Bytes{0x00, 0x40, 0x00}, Bytes{0x11, 0xC0, 0x00}}) {
            line.send(commandFrame(0x14, erase));
            ASSERT_EQ(line.readFrame(), kAck);
        }
        line.send(writeFrame(0x00, 0x4000, identityBlock));
        ASSERT_EQ(line.readFrame(), kAck);
        line.send(writeFrame(0x11, 0x0010, secondBank));
        ASSERT_EQ(line.readFrame(), kAck);

        // Independently: 128 KiB of 0xFF with the factory boot code and those bytes in place.
        Bytes image(0x20000, 0xFF);
        // The flash model: 0x20000 erased bytes, except the factory boot code at 0xF600..0xFFFF
        // and the two written blocks.
        for (std::uint32_t a = 0xF600; a < 0x10000; ++a) image[a] = factoryBootByte(a);
        std::copy(identityBlock.begin(), identityBlock.end(), image.begin() + 0x4000);
        std::copy(secondBank.begin(), secondBank.end(), image.begin() + 0x10010);
        // accumulate sums in unsigned and the cast keeps the low 16 bits, so the sum wraps as a
        // 16-bit checksum.
        const auto expected =
            static_cast<std::uint16_t>(std::accumulate(image.begin(), image.end(), 0u));
        line.send(commandFrame(0x13));
        const auto checksum = line.readFrame();
        ASSERT_TRUE(checksum);
        ASSERT_EQ(checksum->size(), 8u);
        EXPECT_EQ(Bytes(checksum->begin(), checksum->begin() + 5),
                  (Bytes{0x27, 0x08, 0x08, 0xF8, 0x13}));
        // The checksum comes high byte first in bytes 5 and 6 of the 8-byte reply.
        EXPECT_EQ((*checksum)[5] << 8 | (*checksum)[6], expected);

        // After the acknowledge of 0x1F the device answers at 9600 again, from the new identity
        // block.
        line.send(commandFrame(0x1F));
        ASSERT_EQ(line.readFrame(), kAck);
        line.setSpeed(B9600);
        line.send(kIdentify);
        const auto identify = line.readFrame();
        ASSERT_TRUE(identify);
        ASSERT_EQ(identify->size(), kIdentifyReplyBytes);
        EXPECT_EQ((*identify)[5], 0x01);
        EXPECT_EQ((*identify)[6], 0x05);
        EXPECT_EQ(text(*identify, 20, 24), "NEWLAND   NEWSOFT   3.00");
    }
    // After a clean exit (status 0) the link must be gone and the dump must hold all 128 KiB of
    // flash.
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::ifstream file(dump, std::ios::binary);
    const Bytes flash((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(dump);
    ASSERT_EQ(flash.size(), 0x20000u);
    EXPECT_EQ(flash[0x4000], 0x01);
    EXPECT_EQ(flash[0x10010], 0x10);
    EXPECT_EQ(flash[0x10017], 0x80);
    EXPECT_EQ(flash[0xF600], factoryBootByte(0xF600));
    // 0x3FFF, just below the identity block, stays erased.
    EXPECT_EQ(flash[0x3FFF], 0xFF);
}

TEST(SimOverPty, WrongEntryCodeKeepsTheDeviceOutOfProgramming) {
    SimChild sim({});
    SerialEnd line(sim.devicePath(), B9600);
    // The last entry-code byte is C2 instead of C3.
    line.send(commandFrame(0x11, {0x5A, 0xA5, 0x3C, 0xC2}));
    line.setSpeed(B19200);
    // Sent at the programming speed; it would erase the identity block at 0x4000 if programming
    // had started.
    line.send(commandFrame(0x14, {0x00, 0x40, 0x00}));
    line.setSpeed(B9600);
    line.send(kIdentify);
    const auto reply = line.readFrame();  // neither an acknowledge nor a corrupted identity
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->size(), kIdentifyReplyBytes);
    EXPECT_EQ((*reply)[5], 0x01);
}

TEST(SimOverPty, DropReplyLosesTheChosenReplyOnly) {
    // The value is code:nth, so only the second reply to 0x06 is lost.
    SimChild sim({"--drop-reply", "0x06:2"});
    SerialEnd line(sim.devicePath(), B9600);
    line.send(kIdentify);
    EXPECT_EQ(line.readFrame()->size(), kIdentifyReplyBytes);
    line.send(kIdentify);
    // The acknowledge being read first shows the second identify went unanswered.
    line.send(kCalibrate);
    EXPECT_EQ(line.readFrame(), kAck);
    // The third identify is answered again, so only one reply is dropped.
    line.send(kIdentify);
    EXPECT_EQ(line.readFrame()->size(), kIdentifyReplyBytes);
}

TEST(SimOverPty, RepliesTheToolLeavesUnreadAreLostWhenItClosesItsPort) {
    // The acknowledge sent at once at 9600 goes with the tool's reopening; the repeated
    // command at the programming speed is acknowledged.
    SimChild sim({"--ack-immediately", "--family", "saldon"});
    SerialEnd line(sim.devicePath(), B9600);
    line.send(kEnterProgramming);
    // Confirms the acknowledge has arrived at 9600 before the reopen discards it.
    ASSERT_TRUE(line.waitReadable());
    // The next frame read is the 8-byte checksum, not the 6-byte acknowledge, which shows the
    // reopen dropped the unread bytes.
    line.reopen(B38400);
    line.send(commandFrame(0x13));
    const auto checksum = line.readFrame();
    ASSERT_TRUE(checksum);
    EXPECT_EQ(checksum->size(), 8u);
    line.send(kEnterProgramming);
    EXPECT_EQ(line.readFrame(), kAck);

    // The finish acknowledge, unread when the tool goes back to 9600, is not taken for the
    // reply to the next request.
    line.send(commandFrame(0x1F));
    ASSERT_TRUE(line.waitReadable());
    line.reopen(B9600);
    line.send(kIdentify);
    const auto identify = line.readFrame();
    ASSERT_TRUE(identify);
    // Size 45 rather than 6 shows the stale finish acknowledge was not read.
    EXPECT_EQ(identify->size(), kIdentifyReplyBytes);
}
