/*
 * Drives the line through PortIo. reopen closes the port, pauses 500 ms and opens it at the asked
 * speed, recording that speed in the tool state. send and pdtCommand build frames with
 * buildCommand and write them, while portOpenFailed and rearmFailureReport keep the error box for
 * failures at 9600 to one showing.
 */
#include "protocol/SerialLink.h"

#include "protocol/Frame.h"
#include "ui/LinkCondition.h"

namespace tarnel {

namespace {
constexpr std::chrono::milliseconds kReopenPause{500};
}

void SerialLink::reopen(LinkSpeed speed) {
    // Only an open port is closed and paused, so a first open goes straight ahead; the threshold
    // goes back to 1 either way.
    if (m_port.isOpen()) {
        m_port.close();
        m_port.pause(kReopenPause);
    }
    m_port.setReceiveThreshold(1);
    m_state.linkSpeed = speed;
    m_port.open(m_state.comPort, speed);
}

void SerialLink::openPort9600() {
    reopen(LinkSpeed::B9600);
    // The poll timer is started only when it is not running, so a reopen does not restart its
    // interval.
    if (!m_tmrPoll.isActive()) m_tmrPoll.start(kPollInterval);
}

void SerialLink::portOpenFailed(LinkSpeed speed, const PortOpenError& error) {
    // Failures at 19200 or 38400 change nothing here.
    if (speed != LinkSpeed::B9600) return;
    m_state.portFailed = true;
    showLinkCondition(m_state, m_model);
    m_model.setEnabled(Ctl::cmdSend, false);
    m_model.setEnabled(Ctl::cmdRefresh, false);
    m_model.setEnabled(Ctl::cmdCalibrate, false);
    // The controls are disabled on every failure, but the box is shown once until
    // rearmFailureReport.
    if (m_failureReported) return;
    m_failureReported = true;
    m_model.messageBox({MsgIcon::Critical, MsgButtons::Ok, "Critical Error",
                        portErrorMessageNamingPort(error) +
                            "\nThe serial port may be in used by other application(s) or a "
                            "hardware conflict exists."});
}

void SerialLink::rearmFailureReport() {
    m_failureReported = false;
    m_state.portFailed = false;
    showLinkCondition(m_state, m_model);
}

void SerialLink::send(std::uint8_t code, std::span<const std::uint8_t> params,
                      std::optional<int> threshold) {
    if (threshold) m_port.setReceiveThreshold(*threshold);
    const auto f = buildCommand(frame::kTypeCommand, code, params);
    // Parameters over 249 bytes give an empty frame and nothing is written, though a threshold set
    // above still holds.
    if (!f.empty()) m_port.write(f);
}

void SerialLink::pdtCommand(int index) {
    if (index == 2) {
        m_port.write(buildCommand(frame::kTypeCalibrate, frame::kCalibrate));
    } else if (index == 32) {
        m_port.write(buildCommand(frame::kTypeCommand, frame::kReadConfig));
    }
}

}  // namespace tarnel
