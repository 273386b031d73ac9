#include "config/ConfigTransfer.h"

#include <algorithm>

#include "device/Poller.h"
#include "protocol/Frame.h"

namespace tarnel {

namespace {

constexpr const char* kProgramTitle = "Tarnel";
constexpr const char* kClosedCaption = "&Configuration";
constexpr int kPdtCalibrate = 2;
constexpr int kPdtReadConfig = 32;

// What a request restores when it ends, one row per request.
struct RequestRow {
    ConfigTransfer::Request request;
    bool busyPointer;  // shows the hourglass until it ends
    bool closesPanel;  // the panel stays closed if it ends without a reply
};
constexpr RequestRow kRows[] = {
    {ConfigTransfer::Request::Refresh, true, true},
    {ConfigTransfer::Request::Calibrate, false, false},
};

const RequestRow* rowOf(ConfigTransfer::Request request) {
    for (const RequestRow& row : kRows)
        if (row.request == request) return &row;
    return nullptr;
}

}  // namespace

void ConfigTransfer::start(Request request) {
    m_request = request;
    m_ticksWaited = 0;
    m_lastOutcome.reset();
    m_state.requestPending = true;
}

void ConfigTransfer::refresh() {
    m_model.setBusyCursor(true);
    if (m_panel) m_panel->closeForRefresh();
    m_state.panelBuilt = 0;
    start(Request::Refresh);

    m_link.openPort9600();
    if (!m_link.port().isOpen()) {
        finish(Outcome::PortFailed);
        return;
    }
    // The poll is held while the read goes out and goes on while the reply arrives.
    m_tmrPoll.stop();
    m_link.pdtCommand(kPdtReadConfig);
    m_tmrPoll.start(Poller::kPollInterval);
}

std::optional<std::string> ConfigTransfer::apply() {
    if (m_panel) {
        ConfigRecord read = m_state.configRecord;
        if (auto refusal = m_panel->readPanel(read)) {
            m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle, *refusal});
            return refusal;
        }
        m_state.configRecord = std::move(read);
    }
    m_lastBuiltFrame = BuildConfigFrame(m_state.configRecord);
    m_model.setEnabled(Ctl::cmdSend, true);
    m_model.setEnabled(Ctl::cmdRefresh, true);
    if (m_panel) m_panel->resetClickCounters();
    return std::nullopt;
}

void ConfigTransfer::calibrate() {
    start(Request::Calibrate);
    m_link.pdtCommand(kPdtCalibrate);
}

void ConfigTransfer::frameReceived(std::span<const std::uint8_t> frame, std::uint8_t replyCode) {
    if (replyCode == frame::kReadConfig) {
        configReply(frame);
        return;
    }
    // Whatever answers a calibrate request ends it (AdvanceUpdate cleared requestPending).
    if (m_request == Request::Calibrate && !m_state.requestPending) finish(Outcome::Answered);
}

void ConfigTransfer::configReply(std::span<const std::uint8_t> frame) {
    // The frame is LEN bytes; what the same read brought after them is the next reply's.
    constexpr std::size_t kLenAt = 2;
    constexpr std::size_t kCodeAt = 4;
    const std::size_t length =
        frame.size() > kLenAt ? std::min<std::size_t>(frame.size(), frame[kLenAt]) : frame.size();
    const auto reply = frame.first(length);
    m_state.configReplyBytes.assign(reply.begin(), reply.end());
    if (DecodeConfigReply(reply, m_state.configRecord) == ConfigReplyStatus::Incomplete) {
        m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, kProgramTitle,
                            "The configuration reply from the validator was incomplete (" +
                                std::to_string(reply.size()) + " of " +
                                std::to_string(config_frame::kMinReplyBytes) +
                                " bytes). Press Refresh to read it again."});
        if (m_request != Request::None) finish(Outcome::Incomplete);
        return;
    }
    m_state.deviceConfigRead = true;
    if (m_state.panelBuilt < 1) {
        if (m_panel) m_panel->fillPanel();
        m_state.panelBuilt = 2;
    }
    m_model.setText(Ctl::Text4, std::to_string(reply[kCodeAt]));
    if (m_request != Request::None) finish(Outcome::Answered);
}

void ConfigTransfer::pollTicked() {
    if (m_request == Request::None) return;
    ++m_ticksWaited;
    if (!m_state.linkFound) {
        finish(Outcome::DeviceMissing);
    } else if (m_ticksWaited >= kExpiryTicks) {
        finish(Outcome::NoReply);
    }
}

void ConfigTransfer::portOpenFailed(LinkSpeed speed) {
    if (m_request == Request::Refresh && speed == LinkSpeed::B9600) finish(Outcome::PortFailed);
}

void ConfigTransfer::finish(Outcome outcome) {
    const RequestRow* row = rowOf(m_request);
    m_request = Request::None;
    m_lastOutcome = outcome;
    m_state.requestPending = false;
    if (!row) return;
    // The interface rules set the pointer back when they run; a reply they do not run for
    // (an interface code without text) or no reply at all must not leave the hourglass.
    if (row->busyPointer) m_model.setBusyCursor(false);
    if (row->closesPanel && m_state.panelBuilt < 1) m_model.setText(Ctl::cmdConfig, kClosedCaption);
}

}  // namespace tarnel
