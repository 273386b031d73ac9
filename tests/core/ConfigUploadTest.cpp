/*
 * Drives ConfigUpload inside a whole Tool that has the real ConfigPanel. The device's
 * configuration is read into the panel, the technician's edits are checked and applied, and the
 * port is reopened at 9600 for one 99-byte write frame. The upload then waits for the poll to
 * confirm it. deviceConfig gives every test a known device with option bits and reserved bytes the
 * panel does not edit, so the tests can show that these go back unchanged. Test groups cover the
 * frame's contents, refused checks and their in-place corrections, hidden values, confirmation or
 * giving up through the poll, and the reset of pending receive state. A last group covers a panel
 * that must first read the device.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
using Outcome = ConfigUpload::Outcome;

// kWriteHead is the fixed start of every write frame. kWrite at offset 4 lets writesWithCode tell
// write frames from poll and read frames.
const Bytes kReadConfig{0x27, 0x03, 0x06, 0xFA, 0x20, 0xDF};
const Bytes kWriteHead{0x27, 0x03, 0x63, 0x9D, 0x21, 0x62};
constexpr std::uint8_t kIdentify = 0x06;
constexpr std::uint8_t kWrite = 0x21;

// The configuration the device reports (frame offsets 0..97, data from 5): Pulse interface,
// country 0840, scale 100, two decimals, option bits the panel does not show (A bit 7), and
// reserved bytes that must go back as they came.
void deviceConfig(Bytes& f) {
    f[6] = 0;
    f[12] = 0xFF;  // channels 1-8 accepted
    f[14] = 0x08;
    f[15] = 0x40;
    f[17] = 100;
    f[18] = 2;
    f[19] = 0x85;  // fast pulses, 2-way acceptance, bit 7
    f[20] = 0x12;  // MED pull-back, vent active high
    // Channels 1 to 20 get the value n at offset 20+n and again at 40+n. Channel 1's pulse
    // assignment therefore sits at offset 21, the byte an edited "42" later replaces.
    for (int n = 1; n <= 20; ++n) {
        f[std::size_t(20 + n)] = std::uint8_t(n);
        f[std::size_t(40 + n)] = std::uint8_t(n);
    }
    f[79] = 3;
    // The eight reserved bytes 0xA0 to 0xA7 at offsets 80 to 87 must reappear unchanged in the
    // write frame.
    for (int i = 0; i < 8; ++i) f[std::size_t(80 + i)] = std::uint8_t(0xA0 + i);
}

// Frame offsets 5..97 of a configuration reply.
Bytes configData(const std::function<void(Bytes&)>& change = {}) {
    Bytes frame(98, 0);
    // The device defaults go in first, so a change only overrides the offsets it touches.
    deviceConfig(frame);
    if (change) change(frame);
    return Bytes(frame.begin() + 5, frame.end());
}

struct ConfigUploadTest : ::testing::Test {
    TempDir dir;
    FakePort port;
    FakeTimer tmrPoll, tmrGuard;
    FakeView view;
    MainModel model;
    std::unique_ptr<Tool> tool;
    ConfigPanel* panel = nullptr;

    void SetUp() override {
        model.setView(&view);
        tool = std::make_unique<Tool>(port, tmrPoll, tmrGuard, model, dir.path());
        // The panel reference is taken before start and stays valid for the life of this tool.
        panel = &tool->configPanel();
        tool->start();
        answeredTick();
    }
    // Opening the panel while the device answers reads its configuration into it.
    void openFromDevice(const std::function<void(Bytes&)>& change = {}) {
        // Clicking the configuration button sends the read request; the reply then builds the
        // panel. Clearing the port log and the boxes afterwards leaves only the upload's own
        // traffic to check.
        panel->cmdConfigClick();
        ASSERT_EQ(port.lastWrite(), kReadConfig);
        tool->bytesReceived(reply(0x20, configData(change)));
        ASSERT_EQ(tool->state().panelBuilt, 2);
        port.clearCalls();
        view.boxes.clear();
    }
    void identify(const std::string& serial = "SN00000001") {
        Bytes d(39, ' ');
        d[0] = 2;  // SALDON
        d[1] = 0;
        // The serial fills the body from byte 2, and the upload writes it back at frame offsets 88
        // to 97.
        std::copy(serial.begin(), serial.end(), d.begin() + 2);
        tool->bytesReceived(reply(kIdentify, d));
    }
    void answeredTick() {
        tool->pollTimerFired();
        identify();
    }
    void silentTicks(int n) {
        for (int i = 0; i < n; ++i) tool->pollTimerFired();
    }
    ConfigUpload& upload() { return tool->configUpload(); }
    const ToolState& state() const { return tool->state(); }
    // Only frames of at least five bytes whose offset 4 matches are kept, so the poll frames sent
    // while an upload waits are left out.
    [[nodiscard]] std::vector<Bytes> writesWithCode(std::uint8_t code) const {
        std::vector<Bytes> out;
        for (const auto& w : port.writes())
            if (w.size() > 4 && w[4] == code) out.push_back(w);
        return out;
    }
};

// ---- the frame ----

TEST_F(ConfigUploadTest, SendReopensAt9600ShowsProcessingAndWritesTheWholeFrame) {
    openFromDevice();
    panel->textEdited(at(Pc::TextPulse_0, 0), "42");
    upload().send();

    ASSERT_GE(port.calls.size(), 4u);
    EXPECT_EQ(port.calls[0].kind, FakePort::Call::Close);
    EXPECT_EQ(port.calls[1].kind, FakePort::Call::Pause);
    EXPECT_EQ(port.calls[1].value, 500);
    // The reopen speed is checked on the Open call itself, because port.baud may change again
    // during later polling.
    const auto opened = std::find_if(port.calls.begin(), port.calls.end(),
                                     [](const auto& c) { return c.kind == FakePort::Call::Open; });
    ASSERT_NE(opened, port.calls.end());
    EXPECT_EQ(opened->value, 9600);
    const auto writes = writesWithCode(kWrite);
    ASSERT_EQ(writes.size(), 1u);
    const Bytes& f = writes[0];
    ASSERT_EQ(f.size(), 99u);
    EXPECT_EQ(Bytes(f.begin(), f.begin() + 6), kWriteHead);
    EXPECT_EQ(f[21], 42);  // the edited pulse assignment of channel 1
    EXPECT_EQ(f[22], 2);
    EXPECT_EQ(f[19], 0x85);  // untouched option bits go back as reported
    EXPECT_EQ(f[20], 0x12);
    EXPECT_EQ(Bytes(f.begin() + 80, f.begin() + 88),
              (Bytes{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    // With no typed serial, the serial the device reported goes into offsets 88 to 97.
    EXPECT_EQ(std::string(f.begin() + 88, f.begin() + 98), "SN00000001");
    // The last byte is the XOR of offsets 1 to 97; offset 0 is not included.
    std::uint8_t x = 0;
    for (std::size_t i = 1; i < 98; ++i) x ^= f[i];
    EXPECT_EQ(f[98], x);
    EXPECT_EQ(upload().lastFrame(), f);

    // While the upload waits, the status reads PROCESSING and the progress bar stands at 50.
    EXPECT_EQ(model.text(Ctl::lblUploadStatus), "   PROCESSING ...");
    EXPECT_EQ(model.value(Ctl::ProgressBar2), 50);
    EXPECT_EQ(model.state(Ctl::lblDisplay).foreColor, kColorBlack);
    for (Ctl c : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdConfig, Ctl::cmdFlashRqt,
                  Ctl::cmdCalibrate, Ctl::mnuComSet})
        EXPECT_FALSE(model.enabled(c)) << controlName(c);
    EXPECT_TRUE(view.busy);
    EXPECT_EQ(upload().phase(), ConfigUpload::Phase::Waiting);
    EXPECT_EQ(state().configRecord.channelPulses[0], 42);  // the apply step read the panel
}

// ---- the checks: a failure sends nothing and changes nothing but its corrections ----

struct Refused {
    // A case name for the trace, the panel edits that should fail a check, and the exact message
    // expected.
    const char* what;
    std::function<void(ConfigUploadTest&)> setUp;
    std::string message;
};

TEST_F(ConfigUploadTest, AFailedCheckShowsItsMessageAndNothingGoesOut) {
    const std::vector<Refused> cases{
        {"serial of 7 in factory mode",
         [](ConfigUploadTest& t) {
             t.model.setVisible(Ctl::txtSerial, true);
             t.tool->serialEdited("1234567");
         },
         "Serial numbers can't exceed 10 digit and less than 8 digit"},
        {"battery timer 0",
         [](ConfigUploadTest& t) {
             t.panel->checkClick(Pc::chkBattery, true);
             t.panel->textEdited(Pc::txtPower, "0");
         },
         "Battery OFF timer can't be less than 1 second or higher than 255 seconds."},
        {"pulse 255.5 is 256",
         [](ConfigUploadTest& t) {
             t.panel->openAdvancedMode();
             t.panel->listChoose(Pc::lstInterface, "Pulse");
             // 255.5 rounds to 256, which is above 255.
             t.panel->textEdited(at(Pc::TextPulse_0, 4), "255.5");
         },
         "Pulse assignment value can't be higher than 255."},
        {"channel value 256",
         [](ConfigUploadTest& t) {
             t.panel->openAdvancedMode();
             t.panel->listChoose(Pc::lstInterface, "Parallel");
             t.panel->textEdited(at(Pc::txtVend_0, 9), "256");
         },
         "Channel value can't be higher than 255."},
        {"country code on a Pulse interface",
         [](ConfigUploadTest& t) { t.panel->textEdited(Pc::Text1, "84"); },
         "MDB Country code can't be less than 3 digits."},
        {"scale 65536", [](ConfigUploadTest& t) { t.panel->textEdited(Pc::Text2, "65536"); },
         "MDB Scale Value can't be more than 65535."},
        {"decimal 256", [](ConfigUploadTest& t) { t.panel->textEdited(Pc::Text3, "256"); },
         "MDB Decimal Value can't be more than 255."},
        {"a hidden box the apply step cannot read",
         [](ConfigUploadTest& t) { t.panel->textEdited(at(Pc::txtVend_0, 3), "abc"); },
         "Output Channel Assignment of channel 4 (txtVend(3)) must be a number from 0 to 255; "
         "it reads \"abc\"."},
    };
    for (const auto& c : cases) {
        // SetUp builds a fresh tool for each case, so one case's edits cannot leak into the next.
        SetUp();
        openFromDevice();
        c.setUp(*this);
        const ConfigRecord before = state().configRecord;
        // Apply is disabled beforehand so that a refusal can be seen not to enable it again.
        model.setEnabled(Ctl::cmdApply, false);
        port.clearCalls();

        upload().send();
        // A refused send makes no port call at all, not even the close before the reopen.
        EXPECT_TRUE(port.calls.empty()) << c.what;  // no reopening, no frame
        ASSERT_EQ(view.boxes.size(), 1u) << c.what;
        EXPECT_EQ(view.boxes[0].text, c.message) << c.what;
        EXPECT_EQ(view.boxes[0].buttons, MsgButtons::Ok) << c.what;
        EXPECT_EQ(upload().lastOutcome(), Outcome::Refused) << c.what;
        EXPECT_FALSE(upload().running()) << c.what;
        for (Ctl ctl : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::mnuComSet})
            EXPECT_TRUE(model.enabled(ctl)) << c.what << " " << controlName(ctl);
        EXPECT_FALSE(model.enabled(Ctl::cmdApply)) << c.what;
        EXPECT_EQ(state().configRecord.channelPulses, before.channelPulses) << c.what;
        EXPECT_EQ(state().configRecord.mdbCountryCode, before.mdbCountryCode) << c.what;
        EXPECT_EQ(model.text(Ctl::lblUploadStatus), "") << c.what;
    }
}

TEST_F(ConfigUploadTest, CorrectionsMadeBeforeAFailingCheckStay) {
    openFromDevice();
    // The checks run in order and correct values as they go. The empty battery timer becomes 8 and
    // "840" is padded to "0840". The scale check then fails on "x", and the corrections already
    // made stay in the panel though nothing is sent.
    panel->checkClick(Pc::chkBattery, true);
    panel->textEdited(Pc::txtPower, "");
    panel->textEdited(Pc::Text1, "840");
    panel->textEdited(Pc::Text2, "x");
    upload().send();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_EQ(panel->text(Pc::txtPower), "8");
    EXPECT_EQ(panel->text(Pc::Text1), "0840");
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "MDB Scale must be numeric.");
}

TEST_F(ConfigUploadTest, ChecksSetTheDecimalPlacesAndCorrectInPlaceWhenTheyPass) {
    openFromDevice();
    // When every check passes, the corrections also reach the frame. A scale of 0 is replaced by
    // 100, and the country is padded to four digits.
    panel->textEdited(Pc::Text1, "840");
    panel->textEdited(Pc::Text2, "0");
    panel->textEdited(Pc::Text3, "3.5");
    upload().send();
    const auto writes = writesWithCode(kWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(panel->text(Pc::Text1), "0840");
    EXPECT_EQ(panel->text(Pc::Text2), "100");
    // Offset 17 carries the scale and offset 18 the decimal places.
    EXPECT_EQ(writes[0][17], 100);
    EXPECT_EQ(writes[0][18], 4);  // 3.5 rounds to the even 4
    EXPECT_EQ(state().configRecord.mdbDecimal, 4);
}

// ---- hidden values the technician cannot reach go back as read ----

TEST_F(ConfigUploadTest, HiddenUnchangedDeviceValuesGoBackAsReadInsteadOfBlocking) {
    // The country code and the battery timer are both invalid and both unreachable in the panel.
    // Since the technician did not edit them, their checks are skipped and the bytes go out as the
    // device sent them.
    openFromDevice([](Bytes& f) {
        f[14] = 0x0A;  // not BCD: decodes to "A40"
        f[15] = 0x40;
        f[19] = 0x85 | 0x20;  // battery option, mode 1
        f[77] = 0x2C;         // 300 s x 38 = 11400
        f[78] = 0x88;
    });
    ASSERT_EQ(panel->text(Pc::Text1), "A40");
    ASSERT_EQ(panel->text(Pc::txtPower), "300");
    ASSERT_FALSE(panel->reachable(Pc::Text1));
    ASSERT_FALSE(panel->reachable(Pc::txtPower));
    upload().send();
    EXPECT_TRUE(view.boxes.empty());
    const auto writes = writesWithCode(kWrite);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][14], 0x0A);
    EXPECT_EQ(writes[0][15], 0x40);
    EXPECT_EQ(writes[0][77], 0x2C);
    EXPECT_EQ(writes[0][78], 0x88);
}

TEST_F(ConfigUploadTest, AReachableOrChangedBadValueIsStillRefused) {
    // The same country code where the technician sees it: the MDB page in advanced mode.
    panel->openAdvancedMode();
    openFromDevice([](Bytes& f) {
        f[6] = 4;
        f[14] = 0x0A;
    });
    ASSERT_TRUE(panel->reachable(Pc::Text1));
    upload().send();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "MDB Country code must be numeric.");
    EXPECT_TRUE(writesWithCode(kWrite).empty());

    // Hidden, but typed over: it is the technician's value now.
    SetUp();
    openFromDevice([](Bytes& f) { f[14] = 0x0A; });
    // setText over a hidden box counts as an edit, so the value is checked and refused.
    panel->setText(Pc::Text1, "A4");
    upload().send();
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].text, "MDB Country code must be numeric.");
}

// ---- completion by the poll ----

TEST_F(ConfigUploadTest, TheNextIdentificationReplyAfterAPollCompletesTheUpload) {
    openFromDevice();
    model.setEnabled(Ctl::cmdApply, false);
    upload().send();
    // A reply to a poll sent before the frame says nothing about it.
    identify();
    EXPECT_EQ(upload().phase(), ConfigUpload::Phase::Waiting);

    // Only a reply that follows a poll sent after the frame confirms the upload.
    answeredTick();
    EXPECT_EQ(upload().lastOutcome(), Outcome::Confirmed);
    EXPECT_FALSE(upload().running());
    EXPECT_EQ(model.text(Ctl::lblUploadStatus), "   DONE");
    EXPECT_EQ(model.value(Ctl::ProgressBar2), 100);
    // Apply was disabled before the send; a confirmation enables it again, along with the COM menu
    // and Send.
    EXPECT_TRUE(model.enabled(Ctl::cmdApply));
    EXPECT_TRUE(model.enabled(Ctl::mnuComSet));
    EXPECT_TRUE(model.enabled(Ctl::cmdSend));
    EXPECT_FALSE(view.busy);
    EXPECT_TRUE(view.boxes.empty());
}

TEST_F(ConfigUploadTest, AReplyAfterASpeedChangeIsNotTakenForAConfirmation) {
    openFromDevice();
    upload().send();
    // After three silent ticks the poll tries 19200, and any reply now comes at a speed other than
    // the one the frame was written at.
    silentTicks(3);  // the third silent tick: 75 %, and the poll moves to 19200
    EXPECT_EQ(model.value(Ctl::ProgressBar2), 75);
    EXPECT_EQ(port.baud, 19200);
    identify();
    // Such a reply ends the upload as NotConfirmed: the progress bar drops to 0 and the box says
    // the device did not confirm.
    EXPECT_EQ(upload().lastOutcome(), Outcome::NotConfirmed);
    EXPECT_EQ(model.text(Ctl::lblUploadStatus), "   NOT CONFIRMED");
    EXPECT_EQ(model.value(Ctl::ProgressBar2), 0);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_NE(view.boxes[0].text.find("did not confirm"), std::string::npos);
    EXPECT_FALSE(view.busy);
    EXPECT_TRUE(model.enabled(Ctl::mnuComSet));
}

TEST_F(ConfigUploadTest, ASilentDeviceIsGivenUpOnTheFifthDisconnectionTick) {
    openFromDevice();
    model.setEnabled(Ctl::cmdApply, false);
    upload().send();
    // Disconnection ticks are every third silent tick: the fifth is tick 15.
    silentTicks(14);
    // After fourteen silent ticks, four disconnection ticks have passed (3, 6, 9 and 12), and the
    // upload still waits at 75.
    EXPECT_TRUE(upload().running());
    EXPECT_EQ(model.value(Ctl::ProgressBar2), 75);
    port.clearCalls();
    tool->pollTimerFired();
    EXPECT_EQ(upload().lastOutcome(), Outcome::GivenUp);
    // The giving-up tick ends there: no speed change and no poll frame.
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(model.text(Ctl::lblUploadStatus), "   NOT CONFIRMED");
    EXPECT_EQ(model.value(Ctl::ProgressBar2), 0);
    // Unlike a confirmation, giving up leaves Apply disabled.
    EXPECT_FALSE(model.enabled(Ctl::cmdApply));
    EXPECT_FALSE(view.busy);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_NE(view.boxes[0].text.find("did not confirm"), std::string::npos);
    // The poll goes on looking for the device.
    tool->pollTimerFired();
    // The following tick writes a poll frame again.
    EXPECT_FALSE(port.writes().empty());
}

TEST_F(ConfigUploadTest, ASendWhosePortCannotBeReopenedEndsThere) {
    openFromDevice();
    port.failOpen = true;
    // The reopen fails, so the upload ends as PortFailed with an empty status and the COM menu
    // enabled again.
    upload().send();
    EXPECT_TRUE(port.writes().empty());
    EXPECT_EQ(upload().lastOutcome(), Outcome::PortFailed);
    EXPECT_EQ(model.text(Ctl::lblUploadStatus), "");
    EXPECT_FALSE(view.busy);
    EXPECT_TRUE(model.enabled(Ctl::mnuComSet));
}

TEST_F(ConfigUploadTest, TheUploadResetsTheReceivePathAndAPendingRequest) {
    openFromDevice();
    tool->configTransfer().calibrate();
    ASSERT_TRUE(state().requestPending);
    // The start of a configuration reply that never ends: without the reset, the next
    // identification reply would be taken as its continuation.
    const Bytes stale = reply(0x20, configData());
    tool->bytesReceived(Bytes(stale.begin(), stale.begin() + 20));
    upload().send();
    // Sending also clears the calibrate's pending request.
    EXPECT_FALSE(state().requestPending);
    answeredTick();
    EXPECT_EQ(upload().lastOutcome(), Outcome::Confirmed);
}

TEST_F(ConfigUploadTest, TheComMenuIsRefusedWhileAnUploadWaits) {
    openFromDevice();
    upload().send();
    EXPECT_FALSE(model.enabled(Ctl::mnuComSet));
    port.clearCalls();
    // While the upload waits, choosing COM 3 is ignored: the port stays 1 and no port call is
    // made.
    tool->selectComPort(3);
    EXPECT_EQ(state().comPort, 1);
    EXPECT_TRUE(port.calls.empty());
}

// After a finished update later frames only show as a device checksum; an upload ends that, so
// no later reply is taken for one.
TEST(ConfigUploadAlone, AnUploadLeavesTheEndedUpdatesVerificationBehind) {
    FakePort port;
    FakeTimer tmrPoll, tmrGuard;
    MainModel model;
    ToolState state;
    ReceivePath rx([](std::span<const std::uint8_t>) {});
    SerialLink link(port, tmrPoll, state, model);
    Updater updater(link, rx, tmrPoll, tmrGuard, state, model);
    ConfigTransfer transfer(link, tmrPoll, state, model);
    // The pieces are built directly, without a Tool, so the updater's phase can be set to
    // Verified.
    ConfigUpload upload(link, rx, updater, transfer, tmrPoll, state, model);
    state.updatePhase = UpdatePhase::Verified;
    // The configuration counts as read and a four-digit country code is set, so the send goes
    // straight to Waiting without a read first.
    state.deviceConfigRead = true;
    state.configRecord.mdbCountryCode = "0001";
    model.setText(Ctl::lblDeviceChk, "1234");

    upload.send();
    ASSERT_EQ(upload.phase(), ConfigUpload::Phase::Waiting);
    // Sending sets the update phase back to Idle.
    EXPECT_EQ(state.updatePhase, UpdatePhase::Idle);
    rx.setReplyCode(0x20);
    updater.advanceUpdate(reply(0x20, Bytes(93, 0xAB)));
    // A later configuration reply passed to the updater leaves the device checksum label at
    // "1234".
    EXPECT_EQ(model.text(Ctl::lblDeviceChk), "1234");
}

// ---- a panel that never held this device's configuration ----

TEST_F(ConfigUploadTest, WithoutTheDevicesConfigurationSendReadsItFirst) {
    openFromDevice();
    panel->textEdited(at(Pc::TextPulse_0, 0), "42");
    // The device is lost and found again (it may be another one now).
    silentTicks(3);
    answeredTick();
    ASSERT_FALSE(state().deviceConfigRead);
    port.clearCalls();

    upload().send();
    // With no configuration from this device, the send first writes only the read request and
    // moves to Reading.
    EXPECT_EQ(port.writes(), std::vector<Bytes>{kReadConfig});
    EXPECT_EQ(upload().phase(), ConfigUpload::Phase::Reading);
    tool->bytesReceived(reply(0x20, configData([](Bytes& f) {
                                  f[21] = 99;
                                  f[87] = 0x5A;
                              })));
    const auto writes = writesWithCode(kWrite);
    ASSERT_EQ(writes.size(), 1u);
    // The frame merges the two sources: the panel's edited pulse value wins over the device's 99,
    // while reserved bytes come from the newly read reply.
    EXPECT_EQ(writes[0][21], 42);                          // the panel's value, not the device's
    EXPECT_EQ(writes[0][87], 0x5A);                        // this device's reserved bytes
    EXPECT_EQ(panel->text(at(Pc::TextPulse_0, 0)), "42");  // the panel was not refilled
    EXPECT_EQ(upload().phase(), ConfigUpload::Phase::Waiting);
}

TEST_F(ConfigUploadTest, AReadThatGetsNoReplySendsNothing) {
    panel->cmdConfigClick();  // the Refresh of the opening gets no reply
    // The read started by opening the panel expires after kExpiryTicks answered ticks, so the
    // panel never holds the device's configuration.
    for (int i = 0; i < ConfigTransfer::kExpiryTicks; ++i) answeredTick();
    ASSERT_FALSE(state().deviceConfigRead);
    panel->cmdConfigClick();
    port.clearCalls();
    upload().send();
    // The upload's own read is given kReadExpiryTicks answered ticks. It ends as ReadFailed with
    // no write frame, a box saying nothing was sent, and Send enabled again.
    for (int i = 0; i < ConfigUpload::kReadExpiryTicks; ++i) answeredTick();
    EXPECT_EQ(upload().lastOutcome(), Outcome::ReadFailed);
    EXPECT_TRUE(writesWithCode(kWrite).empty());
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_NE(view.boxes[0].text.find("nothing was sent"), std::string::npos);
    EXPECT_FALSE(view.busy);
    EXPECT_TRUE(model.enabled(Ctl::cmdSend));
}

// ---- the serial number typed in factory mode ----

TEST_F(ConfigUploadTest, ATypedSerialIsPrintableAsciiAndOutlivesTheDevice) {
    openFromDevice();
    model.setVisible(Ctl::txtSerial, true);
    // The control byte and the two bytes of the accented letter are dropped. The remaining
    // "ABCDFGH12345" is cut to ten characters.
    tool->serialEdited(
        "AB\x01"
        "CD\xC3\xA9"
        "FGH12345");
    EXPECT_EQ(model.text(Ctl::txtSerial), "ABCDFGH123");
    silentTicks(3);
    // A typed serial survives both losing and finding the device again.
    EXPECT_EQ(model.text(Ctl::txtSerial), "ABCDFGH123");
    answeredTick();
    EXPECT_EQ(model.text(Ctl::txtSerial), "ABCDFGH123");
    state();
    upload().send();  // reads the configuration first: the device was lost
    tool->bytesReceived(reply(0x20, configData()));
    const auto writes = writesWithCode(kWrite);
    ASSERT_EQ(writes.size(), 1u);
    // After the read that the lost device forces, the typed serial fills offsets 88 to 97.
    EXPECT_EQ(std::string(writes[0].begin() + 88, writes[0].begin() + 98), "ABCDFGH123");

    // A serial the device filled in is still emptied by a disconnection.
    tool->serialEdited("");
    answeredTick();
    silentTicks(3);
    EXPECT_EQ(model.text(Ctl::txtSerial), "");
}

}  // namespace
}  // namespace tarnel
