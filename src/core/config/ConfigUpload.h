#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Ports.h"
#include "ToolState.h"
#include "config/ConfigPanelSink.h"
#include "config/ConfigTransfer.h"
#include "device/UploadWatch.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"
#include "update/Updater.h"

namespace tarnel {

// cmdSend: the checks on the typed values, the apply step, and the 99-byte configuration write,
// completed by the device's next identification reply or given up by the poll.
class ConfigUpload : public UploadWatch {
public:
    // Disconnection ticks (each the third silent poll in a row) before the upload is given up.
    static constexpr int kGiveUpTicks = 5;
    // Poll ticks (3 s) a configuration read before the upload waits for its reply.
    static constexpr int kReadExpiryTicks = 10;

    enum class Phase {
        Idle,
        Reading,  // the device's configuration is read first (none was read since it was found)
        Waiting,  // the frame went out; the next identification reply completes it
    };
    enum class Outcome {
        Confirmed,     // an identification reply at the frame's speed, after a poll sent after it
        NotConfirmed,  // a reply came, but after a speed change
        GivenUp,       // the device stayed silent for kGiveUpTicks disconnection ticks
        Refused,       // a check or the apply step refused a value: nothing was sent
        PortFailed,    // the port could not be reopened: nothing was sent
        ReadFailed,    // the device's configuration could not be read first: nothing was sent
    };

    ConfigUpload(SerialLink& link, ReceivePath& rx, Updater& updater, ConfigTransfer& transfer,
                 Timer& tmrPoll, ToolState& state, MainModel& model)
        : m_link(link),
          m_rx(rx),
          m_updater(updater),
          m_transfer(transfer),
          m_tmrPoll(tmrPoll),
          m_state(state),
          m_model(model) {}

    void setPanel(ConfigPanelSink* panel) { m_panel = panel; }

    // cmdSend_Click.
    void send();

    // A configuration reply while the device's configuration is read before sending: it is
    // decoded into the record, and the panel is left as the technician set it.
    [[nodiscard]] bool takesConfigReply() const { return m_phase == Phase::Reading; }
    void configReply(std::span<const std::uint8_t> frame);
    // After each poll tick: the read before sending expires like a Refresh.
    void pollTicked();
    void portOpenFailed(LinkSpeed speed);

    // UploadWatch
    bool deviceMissingTick() override;
    void identifySent() override;
    void identified() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] bool running() const { return m_phase != Phase::Idle; }
    [[nodiscard]] std::optional<Outcome> lastOutcome() const { return m_lastOutcome; }
    // The 99 bytes of the last configuration write sent.
    [[nodiscard]] const std::vector<std::uint8_t>& lastFrame() const { return m_lastFrame; }

private:
    // The checks and the apply probe; false when a value was refused (already told).
    bool checksPass();
    void startRead();
    void sendFrame();
    void takeButtons();
    // Every ending, with what it restores and shows.
    void finish(Outcome outcome);

    SerialLink& m_link;
    ReceivePath& m_rx;
    Updater& m_updater;
    ConfigTransfer& m_transfer;
    Timer& m_tmrPoll;
    ToolState& m_state;
    MainModel& m_model;
    ConfigPanelSink* m_panel = nullptr;

    Phase m_phase = Phase::Idle;
    std::optional<Outcome> m_lastOutcome;
    std::uint8_t m_mdbDecimal = 0;
    bool m_buttonsTaken = false;
    int m_readTicks = 0;
    int m_waitTicks = 0;
    LinkSpeed m_frameSpeed = LinkSpeed::B9600;
    bool m_pollAfterFrame = false;
    bool m_speedChanged = false;
    std::vector<std::uint8_t> m_lastFrame;
};

}  // namespace tarnel
