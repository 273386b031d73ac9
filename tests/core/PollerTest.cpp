/*
 * Tests Tool's polling of the serial device. On start it writes FLASH.ini, opens COM port 1 at
 * 9600 and arms a 300 ms poll timer; each tick writes the poll frame, and an identification reply
 * fills the identity labels and enables the device buttons. PollFixture builds a Tool over
 * FakePort, two FakeTimers, FakeView and a real MainModel in a fresh directory. Tests fire the
 * timer by hand and feed replies through bytesReceived, so the order of ticks and replies is
 * fixed. Further tests cover speed cycling after silence, gating the update button on the image's
 * and device's family and restriction code, text conversion, port open errors and the link
 * condition badge.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Fakes.h"
#include "TempDir.h"
#include "Tool.h"
#include "image/HexFileBuilder.h"
#include "ui/LinkCondition.h"

namespace tarnel {
namespace {

using testing::Bytes;
using testing::FakePort;
using testing::FakeTimer;
using testing::FakeView;
using testing::reply;
using testing::TempDir;

// The exact frame each poll tick writes; tests compare port writes with it.
const Bytes kPoll{0x27, 0x03, 0x06, 0xFA, 0x06, 0xF9};

// The 39 data bytes of an identification reply (bytes 5..43).
Bytes identData(std::uint8_t family, std::uint8_t code, const std::string& serial = "SN00012345") {
    // Field positions are reply byte numbers, so a field at byte n lands at d[n - 5]: family at
    // d[0], restriction code at d[1], serial at d[2..11], country at d[15..24], software at
    // d[25..34] and the last field at d[35..38].
    Bytes d(39, 0);
    d[0] = family;
    d[1] = code;
    auto put = [&d](std::size_t at, const std::string& s) {
        // For example put(40, "0412") writes d[35] to d[38], the last slot of the 39 bytes.
        for (std::size_t i = 0; i < s.size(); ++i) d[at - 5 + i] = static_cast<std::uint8_t>(s[i]);
    };
    put(7, serial);
    put(20, "EURO      ");
    put(30, "SW-ORB-01 ");
    put(40, "0412");
    return d;
}

// The tool with a fake port, fake timers and a fake window, started in a fresh directory.
struct PollFixture : ::testing::Test {
    TempDir dir;
    FakePort port;
    FakeTimer tmrPoll, tmrGuard;
    FakeView view;
    MainModel model;
    std::unique_ptr<Tool> tool;

    void SetUp() override {
        model.setView(&view);
        // tool is declared last, so it is destroyed before the port, timers and model it was
        // given.
        tool = std::make_unique<Tool>(port, tmrPoll, tmrGuard, model, dir.path());
        tool->start();
    }
    void answer(const Bytes& frame) { tool->bytesReceived(frame); }
    void ident(std::uint8_t family, std::uint8_t code, const std::string& serial = "SN00012345") {
        answer(reply(0x06, identData(family, code, serial)));
    }
    // Loads a small image whose family code (at 0x4000) and restriction code are given.
    HexLoadOutcome loadImage(std::uint8_t family, std::uint8_t code) {
        // head[0] lands at 0x4000 as the family code, and idLine[9] at 0x4019, byte 25 of the
        // block, as the restriction code.
        Bytes head(16, 0), idLine(16, 0);
        head[0] = family;
        idLine[9] = code;  // byte 25 of the first block
        HexFileBuilder file;
        file.data(0x4000, head).data(0x4010, idLine);
        // The rest of the first 128-byte page, which a SALDON update writes whole.
        for (std::uint16_t at = 0x4020; at < 0x4080; at += 16) file.data(at, Bytes(16, 0));
        dir.write("image.hex", file.end().text());
        return tool->loadHexImage(dir.path() / "image.hex");
    }
    [[nodiscard]] const std::string& text(Ctl c) const { return model.text(c); }
};

TEST_F(PollFixture, StartUpCreatesSettingsOpensPortOneAt9600AndPolls) {
    // A fresh directory gets a FLASH.ini holding only the COM setting, with no line break.
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=1");
    EXPECT_EQ(port.lastComPort, 1);
    EXPECT_EQ(port.baud, 9600);
    EXPECT_TRUE(tmrPoll.active);
    EXPECT_EQ(tmrPoll.interval.count(), 300);
    // Bit 1 of the status flags is set at start; it is clear once an image is loaded and a device
    // has answered.
    EXPECT_EQ(tool->state().statusFlags & 1, 1);
    EXPECT_EQ(text(Ctl::Label7_0), "DISCONNECTED");

    tool->pollTimerFired();
    EXPECT_EQ(port.lastWrite(), kPoll);
    // After the poll the read threshold is 45 bytes, waiting for a whole reply.
    EXPECT_EQ(port.threshold, 45);
}

TEST_F(PollFixture, ReplyShowsIdentityAndEnablesDeviceButtons) {
    tool->pollTimerFired();
    ident(1, 0, "SN42      ");
    EXPECT_EQ(text(Ctl::Label7_0), "HARDWARE FOUND");
    EXPECT_EQ(text(Ctl::Label6_4), "ORIBEL");
    EXPECT_EQ(text(Ctl::Label6_5), "EURO      ");
    EXPECT_EQ(text(Ctl::Label6_6), "SW-ORB-01 ");
    EXPECT_EQ(text(Ctl::Label6_7), "0412");
    // The serial label and field drop the padding spaces that the other identity labels keep.
    EXPECT_EQ(text(Ctl::Label6_8), "SN42");
    EXPECT_EQ(text(Ctl::txtSerial), "SN42");
    EXPECT_EQ(text(Ctl::Label10), "");
    EXPECT_EQ(text(Ctl::Text4), "1");
    for (Ctl c : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdConfig, Ctl::cmdCalibrate})
        EXPECT_TRUE(model.enabled(c));
    // Bit 2 is clear once a device has answered and set again after it goes silent.
    EXPECT_EQ(tool->state().statusFlags & 2, 0);
}

TEST_F(PollFixture, ThreeSilentTicksDisconnectAndCycleTheSpeeds) {
    tool->pollTimerFired();
    ident(2, 0);
    port.clearCalls();
    // Each three silent ticks disconnect and move to the next speed in the cycle 9600, 19200,
    // 38400; starting at 9600 the first switch gives 19200.
    const int expected[] = {19200, 38400, 9600, 19200};
    for (int baud : expected) {
        for (int i = 0; i < 3; ++i) tool->pollTimerFired();
        EXPECT_EQ(text(Ctl::Label7_0), "DISCONNECTED");
        EXPECT_EQ(port.baud, baud);
    }
    EXPECT_EQ(text(Ctl::Label6_4), "");
    EXPECT_EQ(text(Ctl::txtSerial), "");
    EXPECT_FALSE(model.enabled(Ctl::cmdSend));
    EXPECT_FALSE(model.enabled(Ctl::cmdFlashRqt));
    EXPECT_EQ(tool->state().statusFlags & 2, 2);

    // Reopening closes, pauses half a second, then opens at 1 byte threshold; the poll follows.
    using K = FakePort::Call;
    // The first Close after clearCalls belongs to the first reopen, so the next three calls must
    // be the 500 ms pause, a threshold of 1 and the open at 19200.
    auto close = std::find_if(port.calls.begin(), port.calls.end(),
                              [](const K& c) { return c.kind == K::Close; });
    ASSERT_LE(std::distance(close, port.calls.end()), long(port.calls.size()));
    ASSERT_GE(std::distance(close, port.calls.end()), 5);
    EXPECT_EQ(close[1].kind, K::Pause);
    EXPECT_EQ(close[1].value, 500);
    EXPECT_EQ(close[2].kind, K::Threshold);
    EXPECT_EQ(close[2].value, 1);
    EXPECT_EQ(close[3].kind, K::Open);
    EXPECT_EQ(close[3].value, 19200);
    EXPECT_EQ(port.writes().back(), kPoll);
}

TEST_F(PollFixture, AnsweringDeviceIsNeverDisconnected) {
    // A reply after every tick resets the silent count, so the link never drops and the speed
    // stays 9600.
    for (int i = 0; i < 10; ++i) {
        tool->pollTimerFired();
        ident(1, 0);
    }
    EXPECT_EQ(text(Ctl::Label7_0), "HARDWARE FOUND");
    EXPECT_EQ(port.baud, 9600);
}

TEST_F(PollFixture, EpromCorruptedKeepsOtherFieldsAndAcceptsAnyImageFamily) {
    tool->pollTimerFired();
    ident(1, 0);
    // Family 0x99 is unknown: the family label reads UNKNOWN and the device code becomes 0, while
    // the serial from the earlier reply stays shown.
    ident(0x99, 5, "XXXXXXXXXX");
    EXPECT_EQ(text(Ctl::Label6_4), "UNKNOWN");
    EXPECT_EQ(text(Ctl::Label10), "EPROM CORRUPTED");
    EXPECT_EQ(text(Ctl::Label6_8), "SN00012345");
    EXPECT_EQ(tool->state().deviceIdCode, 0);

    // With a corrupted EPROM a SALDON image is still accepted, and all status flags clear.
    ASSERT_TRUE(loadImage(2, 0).identified());
    tool->pollTimerFired();
    EXPECT_EQ(tool->state().statusFlags, 0);
    EXPECT_TRUE(model.enabled(Ctl::cmdFlashRqt));
}

TEST_F(PollFixture, UpdateButtonFollowsFamilyAndRestrictionCode) {
    struct Case {
        std::uint8_t imageFamily;
        std::uint8_t imageCode;
        std::uint8_t deviceFamily;
        std::uint8_t deviceCode;
        bool usable;
    } cases[] = {
        {1, 0, 1, 0, true},  {2, 0, 1, 0, false}, {1, 3, 1, 3, true},
        {1, 0, 1, 3, false}, {1, 7, 1, 0, true},  {2, 0, 2, 0, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(loadImage(c.imageFamily, c.imageCode).identified());
        ident(c.deviceFamily, c.deviceCode);
        // The button state is read after a tick, once both the image and the identity are known.
        tool->pollTimerFired();
        EXPECT_EQ(model.enabled(Ctl::cmdFlashRqt), c.usable)
            << int(c.imageFamily) << " " << int(c.imageCode) << " vs " << int(c.deviceFamily) << " "
            << int(c.deviceCode);
        EXPECT_EQ(tool->updateRefusal().has_value(), !c.usable);
        EXPECT_EQ(text(Ctl::Label10), c.deviceCode ? "RESTRICTED UNIT" : "");
    }
}

TEST_F(PollFixture, RefusalNamesTheReasonInWords) {
    // The refusals follow a fixed order: no image, then no device after three silent ticks, then a
    // family mismatch, then restriction codes.
    EXPECT_EQ(tool->updateRefusal(), "No image loaded");
    ASSERT_TRUE(loadImage(2, 0).identified());
    for (int i = 0; i < 3; ++i) tool->pollTimerFired();
    EXPECT_EQ(tool->updateRefusal(), "No validator connected");
    ident(1, 0);
    tool->pollTimerFired();
    EXPECT_EQ(tool->updateRefusal(), "Image is SALDON, validator is ORIBEL");
    ASSERT_TRUE(loadImage(1, 4).identified());
    ident(1, 5);
    tool->pollTimerFired();
    EXPECT_EQ(tool->updateRefusal(), "Restricted unit: image restriction code 4, unit 5");
}

TEST_F(PollFixture, UnknownLoadKeepsThePreviousImageButDisablesTheUpdate) {
    ASSERT_TRUE(loadImage(1, 0).identified());
    ident(1, 0);
    tool->pollTimerFired();
    ASSERT_TRUE(model.enabled(Ctl::cmdFlashRqt));

    // Family 7 is unknown: the label shows UNKNOWN but the state keeps the previous ORIBEL image,
    // and the update stays disabled.
    EXPECT_EQ(loadImage(7, 0).status, HexLoadOutcome::Status::UnknownFamily);
    tool->pollTimerFired();
    EXPECT_EQ(text(Ctl::Label6_0), "UNKNOWN");
    EXPECT_EQ(tool->state().image.family, Family::Oribel);
    EXPECT_FALSE(model.enabled(Ctl::cmdFlashRqt));
}

TEST_F(PollFixture, NoImageKeepsUpdateDisabled) {
    ident(1, 0);
    tool->pollTimerFired();
    EXPECT_FALSE(model.enabled(Ctl::cmdFlashRqt));
}

TEST_F(PollFixture, TypedSerialNumberIsNeverOverwritten) {
    // A typed serial is kept while the serial label still takes the device's value.
    model.setText(Ctl::txtSerial, "MINE");
    ident(1, 0, "SN99999999");
    EXPECT_EQ(text(Ctl::txtSerial), "MINE");
    EXPECT_EQ(text(Ctl::Label6_8), "SN99999999");
}

TEST_F(PollFixture, SingleByteDeviceTextIsShownAsUtf8) {
    Bytes d = identData(1, 0,
                        "SN\xC4\xD6"
                        "123456");
    // d[15] is the first byte of the country field.
    d[20 - 5] = 0xE9;  // country "\xE9URO" in the device's single-byte set
    answer(reply(0x06, d));
    // Each byte above 0x7F becomes a two-byte UTF-8 sequence, e.g. 0xE9 becomes C3 A9.
    EXPECT_EQ(text(Ctl::Label6_8),
              "SN\xC3\x84\xC3\x96"
              "123456");
    EXPECT_EQ(text(Ctl::txtSerial),
              "SN\xC3\x84\xC3\x96"
              "123456");
    EXPECT_EQ(text(Ctl::Label6_5), "\xC3\xA9URO      ");
    // The state keeps the bytes as the device sent them.
    EXPECT_EQ(tool->state().deviceIdentity.serialNumber,
              "SN\xC4\xD6"
              "123456");
}

TEST_F(PollFixture, ShortIdentificationFrameIsIgnored) {
    // A reply with 10 data bytes instead of 39 changes nothing.
    answer(reply(0x06, Bytes(10, 1)));
    EXPECT_EQ(text(Ctl::Label7_0), "DISCONNECTED");
}

TEST_F(PollFixture, PortThatCannotOpenIsReportedAndToolStaysUsable) {
    port.failOpen = true;
    const PortOpenError missing{PortFault::Missing, "/dev/ttyUSB0"};
    // The first failure opens a Critical Error box naming the path and the fault, and disables the
    // device buttons.
    tool->portOpenFailed(LinkSpeed::B9600, missing);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].title, "Critical Error");
    EXPECT_EQ(view.boxes[0].text,
              "Communication Port error! /dev/ttyUSB0: does not exist\nThe serial port may be in "
              "used by other application(s) or a hardware conflict exists.");
    EXPECT_FALSE(model.enabled(Ctl::cmdSend));
    // Further failures at any speed add no box until selectComPort is called again.
    tool->portOpenFailed(LinkSpeed::B19200, missing);
    EXPECT_EQ(view.boxes.size(), 1u);
    // The poll keeps trying the missing port: no stack of message boxes.
    tool->portOpenFailed(LinkSpeed::B9600, missing);
    EXPECT_EQ(view.boxes.size(), 1u);
    // Choosing a port again makes a failure worth telling.
    tool->selectComPort(2);
    // A busy fault names the process number given, here 77.
    tool->portOpenFailed(LinkSpeed::B9600, PortOpenError{PortFault::TarnelBusy, "/dev/ttyS1", 77});
    ASSERT_EQ(view.boxes.size(), 2u);
    EXPECT_EQ(view.boxes[1].text,
              "Communication Port error! /dev/ttyS1: port busy: used by another Tarnel (process "
              "77)\nThe serial port may be in used by other application(s) or a hardware conflict "
              "exists.");
}

// The badge's condition, published as Label7_0's value, whatever its caption says.
TEST_F(PollFixture, StatusBadgeFollowsTheWorstConditionAsItChanges) {
    // The condition is the value of Label7_0; its caption stays "HARDWARE FOUND" for the
    // restricted and corrupted conditions.
    auto condition = [this] { return static_cast<LinkCondition>(model.value(Ctl::Label7_0)); };
    EXPECT_EQ(condition(), LinkCondition::Disconnected);
    ident(1, 0);
    EXPECT_EQ(condition(), LinkCondition::Found);
    ident(1, 3);
    EXPECT_EQ(condition(), LinkCondition::Restricted);
    EXPECT_EQ(text(Ctl::Label7_0), "HARDWARE FOUND");
    ident(0x99, 0);
    EXPECT_EQ(condition(), LinkCondition::EpromCorrupted);
    EXPECT_EQ(text(Ctl::Label7_0), "HARDWARE FOUND");
    for (int i = 0; i < 3; ++i) tool->pollTimerFired();
    EXPECT_EQ(condition(), LinkCondition::Disconnected);

    // The badge is red before the port error box opens, and stays so until a port is chosen.
    struct BoxView : FakeView {
        MainModel* model = nullptr;
        std::vector<int> conditionAtBox;
        MsgResult messageBox(const MessageBoxSpec& box) override {
            conditionAtBox.push_back(model->value(Ctl::Label7_0));
            return FakeView::messageBox(box);
        }
    } boxView;
    boxView.model = &model;
    model.setView(&boxView);
    tool->portOpenFailed(LinkSpeed::B9600, PortOpenError{PortFault::Missing, "/dev/ttyS0"});
    EXPECT_EQ(boxView.conditionAtBox, std::vector<int>{static_cast<int>(LinkCondition::PortError)});
    EXPECT_EQ(condition(), LinkCondition::PortError);
    // A poll tick does not clear the port error; only choosing a port or a device answer does.
    tool->pollTimerFired();
    EXPECT_EQ(condition(), LinkCondition::PortError);
    tool->selectComPort(2);
    EXPECT_EQ(condition(), LinkCondition::Disconnected);
    tool->portOpenFailed(LinkSpeed::B9600, PortOpenError{PortFault::Missing, "/dev/ttyS0"});
    EXPECT_EQ(condition(), LinkCondition::PortError);
    // A device answering means the port works.
    ident(1, 0);
    EXPECT_EQ(condition(), LinkCondition::Found);
    // The fixture's view is restored so the model does not keep a pointer to the local boxView
    // after it is destroyed.
    model.setView(&view);
}

TEST_F(PollFixture, IdentificationDuringAnUpdateLeavesTheButtonsLocked) {
    dir.write("Tarnel.ini", "EntryCode=5AA53CC3\r\n");
    tool->start();
    ident(1, 0);
    ASSERT_TRUE(loadImage(1, 0).identified());
    tool->pollTimerFired();
    ASSERT_TRUE(model.enabled(Ctl::cmdFlashRqt));

    tool->flashRequest();
    ASSERT_TRUE(tool->updating());
    // A late reply to the last poll.
    ident(1, 0);
    EXPECT_EQ(text(Ctl::Label7_0), "HARDWARE FOUND");
    for (Ctl c : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdConfig, Ctl::cmdCalibrate,
                  Ctl::cmdFlashRqt, Ctl::mnuComSet, Ctl::cmdOpenHex})
        EXPECT_FALSE(model.enabled(c)) << controlName(c);
    EXPECT_TRUE(tool->updating());
}

TEST_F(PollFixture, ComMenuSwitchesPortAndRewritesLineOne) {
    dir.write("FLASH.ini", "ComSetting=1\r\nC:\\A.HEX\r\n");
    // Only line one is rewritten, keeping the other lines and the CRLF endings, and the port
    // reopens at 9600.
    tool->selectComPort(4);
    EXPECT_EQ(dir.read("FLASH.ini"), "ComSetting=4\r\nC:\\A.HEX\r\n");
    EXPECT_EQ(port.lastComPort, 4);
    EXPECT_EQ(port.baud, 9600);
}

}  // namespace
}  // namespace tarnel
