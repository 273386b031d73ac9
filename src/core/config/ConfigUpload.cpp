#include "config/ConfigUpload.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "config/ConfigCodec.h"
#include "device/Poller.h"
#include "protocol/Frame.h"

namespace tarnel {

namespace {

constexpr const char* kProgramTitle = "Tarnel";
constexpr const char* kProcessing = "   PROCESSING ...";
constexpr const char* kDone = "   DONE";
constexpr const char* kNotConfirmed = "   NOT CONFIRMED";
constexpr int kPdtReadConfig = 32;
constexpr int kProgressSent = 50;
constexpr int kProgressSilent = 75;
constexpr int kProgressDone = 100;
constexpr std::size_t kParamsAt = 5;  // the write frame's parameters follow its 5-byte header

constexpr const char* kNotConfirmedMessage =
    "The validator did not confirm the new configuration. Press Refresh to read what it holds "
    "and send the configuration again if it differs.";
constexpr const char* kReadFailedMessage =
    "The validator's configuration could not be read before sending, so nothing was sent. "
    "Check the connection and press Send again.";

// What each ending shows and restores. A status of nullptr leaves the display as it was.
struct EndingRow {
    ConfigUpload::Outcome outcome;
    const char* status;
    int progress;
    bool enablesApply;
    const char* message;
};
constexpr EndingRow kEndings[] = {
    {ConfigUpload::Outcome::Confirmed, kDone, kProgressDone, true, nullptr},
    {ConfigUpload::Outcome::NotConfirmed, kNotConfirmed, 0, false, kNotConfirmedMessage},
    {ConfigUpload::Outcome::GivenUp, kNotConfirmed, 0, false, kNotConfirmedMessage},
    {ConfigUpload::Outcome::Refused, nullptr, 0, false, nullptr},
    {ConfigUpload::Outcome::PortFailed, "", 0, false, nullptr},  // the link told why
    {ConfigUpload::Outcome::ReadFailed, "", 0, false, kReadFailedMessage},
};

const EndingRow& endingOf(ConfigUpload::Outcome outcome) {
    return *std::find_if(std::begin(kEndings), std::end(kEndings),
                         [outcome](const EndingRow& row) { return row.outcome == outcome; });
}

}  // namespace

void ConfigUpload::send() {
    if (m_phase != Phase::Idle || m_updater.running()) return;
    m_lastOutcome.reset();
    if (!checksPass()) {
        finish(Outcome::Refused);
        return;
    }
    // Reserved bytes and option bits no control edits go back as the device reported them,
    // so they must come from this device, not from zeros or from another device.
    if (!m_state.deviceConfigRead) {
        startRead();
        return;
    }
    sendFrame();
}

bool ConfigUpload::checksPass() {
    if (!m_panel) {
        m_mdbDecimal = m_state.configRecord.mdbDecimal;
        return true;
    }
    const UploadCheckOutcome checks = m_panel->checkForUpload();
    if (checks.message) {
        m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle, *checks.message});
        return false;
    }
    // A box the checks do not cover (a hidden channel group) must still be readable: the apply
    // step would refuse it after the port was taken.
    ConfigRecord probe = m_state.configRecord;
    if (const auto refusal = m_panel->readPanel(probe)) {
        m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle, *refusal});
        return false;
    }
    m_mdbDecimal = checks.mdbDecimal;
    return true;
}

void ConfigUpload::takeButtons() {
    for (Ctl c : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdConfig, Ctl::cmdFlashRqt,
                  Ctl::cmdCalibrate, Ctl::mnuComSet})
        m_model.setEnabled(c, false);
    m_model.setBusyCursor(true);
    m_buttonsTaken = true;
}

void ConfigUpload::startRead() {
    takeButtons();
    m_phase = Phase::Reading;
    m_readTicks = 0;
    m_state.requestPending = true;
    m_link.openPort9600();
    if (!m_link.port().isOpen()) {
        finish(Outcome::PortFailed);
        return;
    }
    m_tmrPoll.stop();
    m_link.pdtCommand(kPdtReadConfig);
    m_tmrPoll.start(Poller::kPollInterval);
}

void ConfigUpload::configReply(std::span<const std::uint8_t> frame) {
    if (m_phase != Phase::Reading) return;
    constexpr std::size_t kLenAt = 2;
    const std::size_t length =
        frame.size() > kLenAt ? std::min<std::size_t>(frame.size(), frame[kLenAt]) : frame.size();
    const auto reply = frame.first(length);
    m_state.configReplyBytes.assign(reply.begin(), reply.end());
    m_state.requestPending = false;
    // The serial number and the modified flags stay; every other field is the device's until
    // the apply step reads the panel over it.
    if (DecodeConfigReply(reply, m_state.configRecord) == ConfigReplyStatus::Incomplete) {
        finish(Outcome::ReadFailed);
        return;
    }
    m_state.deviceConfigRead = true;
    m_phase = Phase::Idle;
    // The technician may have typed while the read went on: the checks run again.
    if (!checksPass()) {
        finish(Outcome::Refused);
        return;
    }
    sendFrame();
}

void ConfigUpload::sendFrame() {
    // The apply step: the panel into the record and the write frame built; the checks have set
    // the decimal places, which the panel reader does not read.
    m_state.configRecord.mdbDecimal = m_mdbDecimal;
    if (m_transfer.apply()) {
        finish(Outcome::Refused);
        return;
    }
    takeButtons();
    m_link.openPort9600();
    if (!m_link.port().isOpen()) {
        finish(Outcome::PortFailed);
        return;
    }
    m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
    m_model.setText(Ctl::lblUploadStatus, kProcessing);
    m_model.setValue(Ctl::ProgressBar2, kProgressSent);
    m_phase = Phase::Waiting;
    m_waitTicks = 0;

    // No reply after this may be taken for a firmware checksum or a pending request's answer.
    if (!m_updater.running()) m_state.updatePhase = UpdatePhase::Idle;
    m_rx.clear();
    m_rx.setReplyCode(0);
    m_state.requestPending = false;

    const ConfigFrameBody body = BuildConfigFrame(m_state.configRecord);
    m_link.send(frame::kWriteConfig, std::span(body).subspan(kParamsAt));
    m_lastFrame =
        buildCommand(frame::kTypeCommand, frame::kWriteConfig, std::span(body).subspan(kParamsAt));
    m_frameSpeed = m_state.linkSpeed;
    m_pollAfterFrame = false;
    m_speedChanged = false;
}

void ConfigUpload::pollTicked() {
    if (m_phase != Phase::Reading) return;
    ++m_readTicks;
    if (!m_state.linkFound || m_readTicks >= kReadExpiryTicks) finish(Outcome::ReadFailed);
}

void ConfigUpload::portOpenFailed(LinkSpeed speed) {
    if (speed != LinkSpeed::B9600) return;
    // Only the upload's own reopening: later ones belong to the poll's speed search.
    if (m_phase == Phase::Reading || (m_phase == Phase::Waiting && !m_pollAfterFrame))
        finish(Outcome::PortFailed);
}

bool ConfigUpload::deviceMissingTick() {
    // Another device may be attached when this one answers again.
    m_state.deviceConfigRead = false;
    if (m_phase != Phase::Waiting) return false;
    m_model.setValue(Ctl::ProgressBar2, kProgressSilent);
    if (++m_waitTicks < kGiveUpTicks) return false;
    finish(Outcome::GivenUp);
    return true;
}

void ConfigUpload::identifySent() {
    if (m_phase != Phase::Waiting) return;
    if (m_state.linkSpeed != m_frameSpeed) m_speedChanged = true;
    m_pollAfterFrame = true;
}

void ConfigUpload::identified() {
    // A reply to a poll sent before the frame says nothing about it.
    if (m_phase != Phase::Waiting || !m_pollAfterFrame) return;
    const bool sameLine = !m_speedChanged && m_state.linkSpeed == m_frameSpeed;
    finish(sameLine ? Outcome::Confirmed : Outcome::NotConfirmed);
}

void ConfigUpload::finish(Outcome outcome) {
    const EndingRow& row = endingOf(outcome);
    m_phase = Phase::Idle;
    m_lastOutcome = outcome;
    m_waitTicks = 0;
    m_readTicks = 0;
    if (m_buttonsTaken) {
        m_buttonsTaken = false;
        m_model.setEnabled(Ctl::cmdConfig, true);
        m_model.setEnabled(Ctl::mnuComSet, true);
        // The device buttons follow the link, as the poll sets them.
        for (Ctl c : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdCalibrate})
            m_model.setEnabled(c, m_state.linkFound);
        m_model.setBusyCursor(false);
    }
    if (row.status) {
        m_model.setText(Ctl::lblUploadStatus, row.status);
        m_model.setValue(Ctl::ProgressBar2, row.progress);
    }
    if (row.enablesApply) m_model.setEnabled(Ctl::cmdApply, true);
    if (row.message)
        m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle, row.message});
}

}  // namespace tarnel
