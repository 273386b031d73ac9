#pragma once

#include <optional>
#include <string>

#include "ToolState.h"
#include "protocol/PortError.h"
#include "ui/LinkCondition.h"

namespace tarnel {

// What the status bar shows about the line: the port, the device behind it, the speed the
// line is set to and the state of the link, with the condition that colours it.
struct ConnectionStatus {
    std::string port;    // "COM 1"
    std::string device;  // "/dev/ttyS0"
    std::string speed;   // "9600 baud"
    std::string state;   // "connected", "searching 19200", "port error: does not exist"
    LinkCondition condition = LinkCondition::Disconnected;

    friend bool operator==(const ConnectionStatus&, const ConnectionStatus&) = default;
};

// device: the path the chosen port maps to (or the device given by its path, whose port
// number then means nothing: fixedDevice). openError: why the port could not be opened, while
// that lasts.
[[nodiscard]] ConnectionStatus connectionStatus(const ToolState& state, const std::string& device,
                                                bool fixedDevice,
                                                const std::optional<PortOpenError>& openError);

}  // namespace tarnel
