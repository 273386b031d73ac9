#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "Ports.h"
#include "ToolState.h"
#include "protocol/PortError.h"
#include "ui/MainModel.h"

namespace tarnel {

// Opens the line at the three speeds and sends command frames with their check byte.
class SerialLink {
public:
    // tmrPoll's interval, from OpenPort9600 on.
    static constexpr std::chrono::milliseconds kPollInterval{300};

    SerialLink(PortIo& port, Timer& tmrPoll, ToolState& state, MainModel& model)
        : m_port(port), m_tmrPoll(tmrPoll), m_state(state), m_model(model) {}

    // OpenPort9600: (re)opens the chosen port at 9600 and enables polling.
    void openPort9600();
    // OpenPort19200 / OpenPort38400: keep the port and leave the poll timer alone.
    void openPort19200() { reopen(LinkSpeed::B19200); }
    void openPort38400() { reopen(LinkSpeed::B38400); }

    // The port could not be opened; only a failure at 9600 is reported, and while the poll
    // keeps retrying a port that is gone, only once.
    void portOpenFailed(LinkSpeed speed, const PortOpenError& error);
    // The technician chose a port, or the device answered: a new failure is news again.
    void rearmFailureReport();

    // Sends one command frame; a threshold, when given, is set before sending.
    void send(std::uint8_t code, std::span<const std::uint8_t> params = {},
              std::optional<int> threshold = std::nullopt);

    // PDTCommand: 2 sends the calibrate request, 32 reads the configuration.
    void pdtCommand(int index);

    [[nodiscard]] PortIo& port() { return m_port; }

private:
    void reopen(LinkSpeed speed);

    PortIo& m_port;
    Timer& m_tmrPoll;
    ToolState& m_state;
    MainModel& m_model;
    bool m_failureReported = false;
};

}  // namespace tarnel
