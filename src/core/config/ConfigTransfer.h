#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Ports.h"
#include "ToolState.h"
#include "config/ConfigCodec.h"
#include "config/ConfigPanelSink.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"

namespace tarnel {

// Refresh, Apply and Calibrate: what each sends, what a configuration reply does, and how a
// request that gets no reply ends instead of waiting for ever.
class ConfigTransfer {
public:
    // A Refresh or Calibrate gives up after this many poll ticks without its reply (3 s).
    static constexpr int kExpiryTicks = 10;

    enum class Request { None, Refresh, Calibrate };
    enum class Outcome {
        Answered,       // the reply came (a Refresh's reply decoded and shown)
        Incomplete,     // a configuration reply shorter than 98 bytes: not decoded
        NoReply,        // nothing within kExpiryTicks poll ticks
        DeviceMissing,  // the poll declared the device missing meanwhile
        PortFailed,     // a Refresh's port could not be reopened: nothing was sent
    };

    ConfigTransfer(SerialLink& link, Timer& tmrPoll, ToolState& state, MainModel& model)
        : m_link(link), m_tmrPoll(tmrPoll), m_state(state), m_model(model) {}

    // The panel model; without one (the command line) replies only fill the record.
    void setPanel(ConfigPanelSink* panel) { m_panel = panel; }

    // cmdRefresh_Click: closes the panel, reopens the port at 9600 and asks for the
    // configuration; the reply builds the panel again.
    void refresh();
    // cmdApply_Click: reads the panel into the record and builds the write frame; nothing is
    // sent. Returns the refusal shown to the technician when a box cannot be stored.
    std::optional<std::string> apply();
    // cmdCalibrate_Click.
    void calibrate();

    // Every complete frame but identification replies, after AdvanceUpdate has seen it.
    void frameReceived(std::span<const std::uint8_t> frame, std::uint8_t replyCode);
    // After each poll tick: counts towards the expiry, and notices a device declared missing.
    void pollTicked();
    // The port could not be opened at that speed.
    void portOpenFailed(LinkSpeed speed);

    [[nodiscard]] Request pending() const { return m_request; }
    [[nodiscard]] std::optional<Outcome> lastOutcome() const { return m_lastOutcome; }
    // The write frame the last Apply built (offsets 0..97).
    [[nodiscard]] const std::optional<ConfigFrameBody>& lastBuiltFrame() const {
        return m_lastBuiltFrame;
    }

private:
    void start(Request request);
    void configReply(std::span<const std::uint8_t> frame);
    // Every ending of a request: what a Refresh or Calibrate restores, in one place.
    void finish(Outcome outcome);

    SerialLink& m_link;
    Timer& m_tmrPoll;
    ToolState& m_state;
    MainModel& m_model;
    ConfigPanelSink* m_panel = nullptr;

    Request m_request = Request::None;
    int m_ticksWaited = 0;
    std::optional<Outcome> m_lastOutcome;
    std::optional<ConfigFrameBody> m_lastBuiltFrame;
};

}  // namespace tarnel
