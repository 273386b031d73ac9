#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace tarnel {

// Why a serial port could not be opened, in terms the technician can act on.
enum class PortFault {
    Missing,           // no such path, or the device behind it is gone
    Directory,         // the path names a directory
    NotTerminal,       // a regular file, /dev/null or another non-terminal device
    TarnelBusy,        // another Tarnel holds the port's lock
    Busy,              // another program holds the port exclusively
    PermissionDenied,  // the user may not open the device
    Other,             // anything else; the system's own words are kept
};

// A failed open: the device path as configured, the fault, and what goes with it.
struct PortOpenError {
    PortOpenError() = default;
    PortOpenError(PortFault f, std::string dev, std::optional<long> pid = std::nullopt,
                  std::string text = {})
        : fault(f), device(std::move(dev)), holderPid(pid), systemText(std::move(text)) {}

    PortFault fault = PortFault::Other;
    std::string device;
    std::optional<long> holderPid;  // TarnelBusy: the process holding the port, when known
    std::string systemText;         // Other: the system's description
    // The Com menu's port number when the device was found through it; none for a device
    // given by its path.
    std::optional<int> comPort;

    friend bool operator==(const PortOpenError&, const PortOpenError&) = default;
};

// The fault a system error number stands for when opening a device.
[[nodiscard]] PortFault portFaultOf(std::errc error);

// The reason alone ("does not exist"); never "No error".
[[nodiscard]] std::string portErrorReason(const PortOpenError& error);

// The device and the reason ("/dev/ttyUSB0: does not exist").
[[nodiscard]] std::string portErrorText(const PortOpenError& error);

// The first line of the port error message: "Communication Port error! " and the text.
[[nodiscard]] std::string portErrorMessage(const PortOpenError& error);

// The port as the window names it: "COM 2 (/dev/ttyUSB0)", or the device alone when it was
// not chosen by number.
[[nodiscard]] std::string portName(const PortOpenError& error);

// The window's first line: "Communication Port error! COM 2 (/dev/ttyUSB0): does not exist".
[[nodiscard]] std::string portErrorMessageNamingPort(const PortOpenError& error);

}  // namespace tarnel
