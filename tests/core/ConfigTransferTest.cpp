/*
 * Drives ConfigTransfer through a whole Tool wired to a fake port, fake timers and a fake view.
 * FakePanel stands in for the panel so each test can count calls and script what a panel read
 * returns. The fixture starts the tool, answers one poll with an identification reply and clears
 * the port log, so each test begins with a present device and no recorded traffic. The tests cover
 * a refresh, which closes, pauses, reopens at 9600 and writes the read request. They also cover a
 * configuration reply arriving whole, split or followed by other bytes, and every way a pending
 * request ends: answer, incomplete reply, expiry, lost device and port failure. Calibrate and
 * apply are covered last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Fakes.h"
#include "TempDir.h"
#include "Tool.h"

namespace tarnel {
namespace {

using testing::Bytes;
using testing::FakePort;
using testing::FakeTimer;
using testing::FakeView;
using testing::reply;
using testing::TempDir;

// The exact frames expected on the line for a configuration read and for a calibrate; they are
// compared byte for byte with the fake port's writes.
const Bytes kReadConfig{0x27, 0x03, 0x06, 0xFA, 0x20, 0xDF};
const Bytes kCalibrate{0x27, 0x01, 0x06, 0xFA, 0x02, 0xFF};

// The 93 data bytes of a configuration reply (frame offsets 5..97).
Bytes configData(const std::function<void(Bytes&)>& set = {}) {
    // Builds the full 98-byte frame so that setters can write at frame offsets (f[6] for the
    // interface type, f[14] and f[15] for the country code), then drops the first five bytes.
    // reply() wraps the rest again, and the 99-byte size check in a later test shows it adds one
    // more byte.
    Bytes frame(98, 0);
    if (set) set(frame);
    return Bytes(frame.begin() + 5, frame.end());
}

// The panel model as the transfer sees it: counts calls and reads a scripted panel.
struct FakePanel : ConfigPanelSink {
    void fillPanel() override { ++fills; }
    void closeForRefresh() override { ++closes; }
    // Applies the scripted read to the record and returns the scripted refusal; no refusal means
    // the panel's values were accepted.
    std::optional<std::string> readPanel(ConfigRecord& record) override {
        ++reads;
        if (read) read(record);
        return refusal;
    }
    void resetClickCounters() override { ++counterResets; }
    // Returns a default outcome every time.
    UploadCheckOutcome checkForUpload() override { return {}; }

    int fills = 0;
    int closes = 0;
    int reads = 0;
    int counterResets = 0;
    std::function<void(ConfigRecord&)> read;
    std::optional<std::string> refusal;
};

struct ConfigTransferFixture : ::testing::Test {
    TempDir dir;
    FakePort port;
    FakeTimer tmrPoll, tmrGuard;
    FakeView view;
    MainModel model;
    FakePanel panel;
    std::unique_ptr<Tool> tool;

    // The tool is started, polled once and answered before the port log is cleared, so port.calls
    // and writes() hold only what the test itself causes.
    void SetUp() override {
        model.setView(&view);
        tool = std::make_unique<Tool>(port, tmrPoll, tmrGuard, model, dir.path());
        tool->setConfigPanel(&panel);
        tool->start();
        tool->pollTimerFired();
        identify();
        port.clearCalls();
    }
    void identify() {
        // A 39-byte identification body padded with spaces, with only its first two bytes set.
        Bytes d(39, ' ');
        d[0] = 1;
        d[1] = 0;
        tool->bytesReceived(reply(0x06, d));
    }
    // A poll tick that the device answers.
    void answeredTick() {
        tool->pollTimerFired();
        identify();
    }
    ConfigTransfer& transfer() { return tool->configTransfer(); }
    const ToolState& state() const { return tool->state(); }
    void configReply(const std::function<void(Bytes&)>& set = {}) {
        tool->bytesReceived(reply(0x20, configData(set)));
    }
};

TEST_F(ConfigTransferFixture, RefreshClosesThePanelReopensAt9600AndAsksForTheConfiguration) {
    // A first reply builds the panel (panelBuilt 2), so the refresh has an open panel to close.
    configReply();
    ASSERT_EQ(state().panelBuilt, 2);
    transfer().refresh();

    EXPECT_EQ(panel.closes, 1);
    EXPECT_EQ(state().panelBuilt, 0);
    EXPECT_TRUE(state().requestPending);
    EXPECT_TRUE(view.busy);
    // The order matters: close first, then a 500 pause, then the reopen at 9600 and exactly one
    // read request.
    ASSERT_GE(port.calls.size(), 5u);
    EXPECT_EQ(port.calls[0].kind, FakePort::Call::Close);
    EXPECT_EQ(port.calls[1].kind, FakePort::Call::Pause);
    EXPECT_EQ(port.calls[1].value, 500);
    EXPECT_EQ(port.baud, 9600);
    EXPECT_EQ(port.writes(), std::vector<Bytes>{kReadConfig});
    // The read leaves the receive threshold at 1 and the poll running.
    EXPECT_EQ(port.threshold, 1);
    EXPECT_TRUE(tmrPoll.active);
    EXPECT_EQ(transfer().pending(), ConfigTransfer::Request::Refresh);
}

TEST_F(ConfigTransferFixture, TheReplyIsDecodedKeptAndBuildsThePanelOnce) {
    transfer().refresh();
    const Bytes frame = reply(0x20, configData([](Bytes& f) {
                                  f[6] = 4;
                                  f[14] = 0x08;
                                  f[15] = 0x40;
                              }));
    // Five header bytes, 93 data bytes and one trailing byte.
    ASSERT_EQ(frame.size(), 99u);
    // In three pieces, as a slow line delivers it.
    tool->bytesReceived(Bytes(frame.begin(), frame.begin() + 10));
    tool->bytesReceived(Bytes(frame.begin() + 10, frame.begin() + 60));
    // After 60 of 99 bytes nothing is decoded; the panel fills only when the last piece completes
    // the frame.
    EXPECT_EQ(panel.fills, 0);
    tool->bytesReceived(Bytes(frame.begin() + 60, frame.end()));

    EXPECT_EQ(state().configRecord.interfaceType, 4);
    EXPECT_EQ(state().configRecord.mdbCountryCode, "0840");
    EXPECT_EQ(state().configReplyBytes, frame);
    EXPECT_EQ(panel.fills, 1);
    EXPECT_EQ(state().panelBuilt, 2);
    EXPECT_FALSE(state().requestPending);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(model.text(Ctl::Text4), "32");
    EXPECT_EQ(transfer().pending(), ConfigTransfer::Request::None);
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::Answered);

    // Another reply refills the record but not the panel, which is built.
    tool->bytesReceived(reply(0x20, configData([](Bytes& f) { f[6] = 1; })));
    EXPECT_EQ(state().configRecord.interfaceType, 1);
    EXPECT_EQ(panel.fills, 1);
}

TEST_F(ConfigTransferFixture, BytesAfterTheReplyInTheSameReadAreNotPartOfIt) {
    // The configuration reply and an identification reply arrive in one read. Only the first 99
    // bytes are kept as the reply, and the record decodes from them.
    const Bytes frame = reply(0x20, configData([](Bytes& f) { f[6] = 6; }));
    Bytes both = frame;
    const Bytes ident = reply(0x06, Bytes(39, ' '));
    both.insert(both.end(), ident.begin(), ident.end());
    tool->bytesReceived(both);
    EXPECT_EQ(state().configReplyBytes, frame);
    EXPECT_EQ(state().configRecord.interfaceType, 6);
}

TEST_F(ConfigTransferFixture, AReplyWhileThePanelIsClosedBuildsItWithoutARequest) {
    // No request is pending and the panel is closed, yet the reply is still decoded and builds the
    // panel.
    ASSERT_EQ(state().panelBuilt, 0);
    tool->bytesReceived(reply(0x20, configData([](Bytes& f) { f[6] = 7; })));
    EXPECT_EQ(state().configRecord.interfaceType, 7);
    EXPECT_EQ(panel.fills, 1);
    EXPECT_EQ(state().panelBuilt, 2);
}

TEST_F(ConfigTransferFixture, AnIncompleteReplyIsNotDecodedAndTheTechnicianIsTold) {
    // A full reply first sets the interface to 3. The refresh then closes the panel, so the record
    // should stay at 3 if the cut reply is rejected.
    configReply([](Bytes& f) { f[6] = 3; });
    panel.fills = 0;
    transfer().refresh();
    Bytes data = configData([](Bytes& f) { f[6] = 4; });
    // Cutting the data to 60 bytes makes the reply short. It is reported in one message box and
    // ends the request with the button text restored.
    data.resize(60);
    tool->bytesReceived(reply(0x20, data));

    EXPECT_EQ(state().configRecord.interfaceType, 3);
    EXPECT_EQ(panel.fills, 0);
    EXPECT_EQ(state().panelBuilt, 0);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_NE(view.boxes[0].text.find("incomplete"), std::string::npos) << view.boxes[0].text;
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(state().requestPending);
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Configuration");
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::Incomplete);
}

TEST_F(ConfigTransferFixture, ARefreshWithoutReplyExpiresAfterThreeSecondsOfPolling) {
    model.setText(Ctl::cmdConfig, "&Close Config");
    transfer().refresh();
    // Using answered ticks keeps the poll from declaring the device missing. The request survives
    // kExpiryTicks minus one ticks and ends on the next one.
    for (int tick = 1; tick < ConfigTransfer::kExpiryTicks; ++tick) answeredTick();
    EXPECT_TRUE(state().requestPending);
    EXPECT_TRUE(view.busy);

    answeredTick();
    EXPECT_FALSE(state().requestPending);
    EXPECT_FALSE(view.busy);
    // Expiry of a refresh puts the button text back from "&Close Config" to "&Configuration".
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Configuration");
    EXPECT_EQ(transfer().pending(), ConfigTransfer::Request::None);
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::NoReply);
    EXPECT_EQ(panel.fills, 0);
    // Ties the tick count to the three seconds in the test name, taking a 300 ms poll period.
    EXPECT_EQ(ConfigTransfer::kExpiryTicks * 300, 3000);
}

TEST_F(ConfigTransferFixture, ARefreshEndsWhenThePollDeclaresTheDeviceMissing) {
    transfer().refresh();
    // These ticks get no identification reply.
    tool->pollTimerFired();
    tool->pollTimerFired();
    EXPECT_TRUE(state().requestPending);
    // The lost device ends the request before the expiry count is reached.
    tool->pollTimerFired();  // the third silent tick
    EXPECT_FALSE(state().requestPending);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::DeviceMissing);
}

TEST_F(ConfigTransferFixture, ARefreshWhosePortCannotBeReopenedWritesNothing) {
    // The reopen fails at once, so the refresh ends before any write.
    port.failOpen = true;
    transfer().refresh();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_FALSE(state().requestPending);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Configuration");
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::PortFailed);
}

TEST_F(ConfigTransferFixture, AnOpenFailureReportedLaterEndsTheRefresh) {
    transfer().refresh();
    ASSERT_TRUE(state().requestPending);
    // A failure at 19200 leaves the request pending. Only a failure at 9600, the speed the refresh
    // reopens at, ends it.
    tool->portOpenFailed(LinkSpeed::B19200, PortOpenError{PortFault::Missing, "/dev/ttyS0"});
    EXPECT_TRUE(state().requestPending);
    tool->portOpenFailed(LinkSpeed::B9600, PortOpenError{PortFault::Missing, "/dev/ttyS0"});
    EXPECT_FALSE(state().requestPending);
    EXPECT_FALSE(view.busy);
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::PortFailed);
}

TEST_F(ConfigTransferFixture, CalibrateSendsItsFrameAndAnyAnswerEndsIt) {
    transfer().calibrate();
    EXPECT_EQ(port.writes(), std::vector<Bytes>{kCalibrate});
    EXPECT_TRUE(state().requestPending);
    // An identification reply is not the answer.
    answeredTick();
    EXPECT_TRUE(state().requestPending);
    tool->bytesReceived(reply(0x99));
    EXPECT_FALSE(state().requestPending);
    EXPECT_EQ(transfer().pending(), ConfigTransfer::Request::None);
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::Answered);
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(ConfigTransferFixture, AnUnansweredCalibrateExpiresWithoutTouchingThePanelButton) {
    model.setText(Ctl::cmdConfig, "&Close Config");
    transfer().calibrate();
    // Ticks from 0 to kExpiryTicks minus one make kExpiryTicks answered ticks, and the calibrate
    // expires on the last of them.
    for (int tick = 0; tick < ConfigTransfer::kExpiryTicks; ++tick) answeredTick();
    EXPECT_FALSE(state().requestPending);
    EXPECT_EQ(transfer().lastOutcome(), ConfigTransfer::Outcome::NoReply);
    // Unlike an expired refresh, an expired calibrate leaves the configuration button text alone.
    EXPECT_EQ(model.text(Ctl::cmdConfig), "&Close Config");
}

TEST_F(ConfigTransferFixture, ApplyReadsThePanelBuildsTheFrameAndSendsNothing) {
    model.setEnabled(Ctl::cmdSend, false);
    model.setEnabled(Ctl::cmdRefresh, false);
    panel.read = [](ConfigRecord& r) {
        r.interfaceType = 8;
        r.mdbCountryCode = "0840";
        r.serialNumber = "1234567890";
    };
    // Apply returns no value when the panel accepts its values; it builds the frame and keeps it
    // without writing it.
    EXPECT_FALSE(transfer().apply().has_value());

    EXPECT_EQ(state().configRecord.interfaceType, 8);
    ASSERT_TRUE(transfer().lastBuiltFrame().has_value());
    const auto& body = *transfer().lastBuiltFrame();
    // Offset 4 holds the write code. Offset 6 holds the interface and offsets 14 and 15 hold the
    // country "0840". Offset 97 is the last character of the serial "1234567890".
    EXPECT_EQ(body[4], 0x21);
    EXPECT_EQ(body[6], 0x08);
    EXPECT_EQ(body[14], 0x08);
    EXPECT_EQ(body[15], 0x40);
    EXPECT_EQ(body[97], '0');
    // Send and Refresh were disabled beforehand, so these checks show that a successful apply
    // enables them.
    EXPECT_TRUE(model.enabled(Ctl::cmdSend));
    EXPECT_TRUE(model.enabled(Ctl::cmdRefresh));
    EXPECT_EQ(panel.counterResets, 1);

    // Twice in a row: still nothing on the line, the send button stays enabled.
    EXPECT_FALSE(transfer().apply().has_value());
    EXPECT_TRUE(port.writes().empty());
    EXPECT_TRUE(model.enabled(Ctl::cmdSend));
}

TEST_F(ConfigTransferFixture, ARefusedApplyLeavesTheRecordAsItWas) {
    model.setEnabled(Ctl::cmdSend, false);
    configReply([](Bytes& f) { f[21] = 7; });
    panel.read = [](ConfigRecord& r) { r.channelPulses[0] = 99; };
    panel.refusal = "Pulse assignment value can't be higher than 255.";

    const auto refusal = transfer().apply();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(*refusal, "Pulse assignment value can't be higher than 255.");
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, *refusal);
    EXPECT_EQ(view.boxes[0].buttons, MsgButtons::Ok);
    // The scripted read set 99, but the record keeps the 7 from the device reply, so a refusal
    // leaves the stored record untouched.
    EXPECT_EQ(state().configRecord.channelPulses[0], 7);
    EXPECT_FALSE(model.enabled(Ctl::cmdSend));
    // Click counters are reset only by an apply that succeeds.
    EXPECT_EQ(panel.counterResets, 0);
}

}  // namespace
}  // namespace tarnel
