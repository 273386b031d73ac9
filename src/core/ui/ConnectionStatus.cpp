/*
 * Fills the status bar's texts from the shared state, the port's device path and the last open
 * error. A failed port outranks a found link, which outranks searching.
 */
#include "ui/ConnectionStatus.h"

namespace tarnel {

ConnectionStatus connectionStatus(const ToolState& state, const std::string& device,
                                  bool fixedDevice, const std::optional<PortOpenError>& openError) {
    ConnectionStatus s;
    s.port = fixedDevice ? "Port" : "COM " + std::to_string(state.comPort);
    s.device = device;
    const int baud = baudOf(state.linkSpeed);
    s.speed = std::to_string(baud) + " baud";
    s.condition = linkCondition(state);
    if (state.portFailed) {
        // The reason of the failed open; the device is named beside it already.
        PortOpenError error = openError.value_or(PortOpenError{});
        s.state = "port error: " + portErrorReason(error);
        // No speed is shown while the port cannot be opened.
        s.speed.clear();
    } else if (state.linkFound) {
        s.state = "connected";
    } else {
        // While searching, the state repeats the speed the line is set to, as in "searching
        // 19200".
        s.state = "searching " + std::to_string(baud);
    }
    return s;
}

}  // namespace tarnel
