#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "Ports.h"
#include "ToolState.h"
#include "device/UploadWatch.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"

namespace tarnel {

// The 300 ms identification poll: finds the device at one of three speeds, shows who it
// is, and gates the device buttons and the update button.
class Poller {
public:
    static constexpr std::chrono::milliseconds kPollInterval = SerialLink::kPollInterval;
    static constexpr int kIdentReplyLength = 45;

    Poller(SerialLink& link, ToolState& state, MainModel& model)
        : m_link(link), m_state(state), m_model(model) {}

    // tmrPoll_Timer.
    void tick();
    // SendIdentify.
    void sendIdentify();
    // An identification reply (code 0x06) from the receive path; false when it was too
    // short to be read. While an update runs it shows the device but enables no button.
    bool identificationReply(std::span<const std::uint8_t> frame);

    // The configuration upload, which the poll completes or gives up.
    void setUploadWatch(UploadWatch* watch) { m_upload = watch; }

private:
    SerialLink& m_link;
    ToolState& m_state;
    MainModel& m_model;
    UploadWatch* m_upload = nullptr;
};

}  // namespace tarnel
