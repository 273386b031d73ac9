/*
 * Turns a failed port open into text the technician reads. A system error number is first sorted
 * into a PortFault; the fault is then worded together with the rest of the PortOpenError: device,
 * holder process, system text and Com menu number. portErrorReason gives the reason alone, and the
 * other functions put a prefix before it: portErrorText and portErrorMessage use the device path,
 * while portErrorMessageNamingPort uses portName's "COM n (device)" form.
 */
#include "protocol/PortError.h"

namespace tarnel {

// Several errors collapse into one fault: a missing path, a vanished device and a path through a
// non-directory all read as Missing. Anything not listed becomes Other, whose wording then comes
// from systemText.
PortFault portFaultOf(std::errc error) {
    switch (error) {
        case std::errc::no_such_file_or_directory:
        case std::errc::no_such_device:
        case std::errc::no_such_device_or_address:
        case std::errc::not_a_directory:
            return PortFault::Missing;
        case std::errc::is_a_directory:
            return PortFault::Directory;
        case std::errc::inappropriate_io_control_operation:
            return PortFault::NotTerminal;
        case std::errc::device_or_resource_busy:
            return PortFault::Busy;
        case std::errc::permission_denied:
        case std::errc::operation_not_permitted:
            return PortFault::PermissionDenied;
        default:
            return PortFault::Other;
    }
}

std::string portErrorReason(const PortOpenError& error) {
    switch (error.fault) {
        case PortFault::Missing:
            return "does not exist";
        case PortFault::Directory:
            return "is a directory, not a terminal device";
        case PortFault::NotTerminal:
            return "is not a terminal device";
        // portFaultOf never yields TarnelBusy; when a holder is known it is named, e.g. holderPid
        // 4711 gives "port busy: used by another Tarnel (process 4711)".
        case PortFault::TarnelBusy:
            return error.holderPid ? "port busy: used by another Tarnel (process " +
                                         std::to_string(*error.holderPid) + ")"
                                   : std::string("port busy: used by another Tarnel");
        case PortFault::Busy:
            return "port busy: used by another program";
        case PortFault::PermissionDenied:
            return "permission denied: add your user to the dialout group, then log in again";
        // Other leaves the switch so that the system's own text is used below.
        case PortFault::Other:
            break;
    }
    // Some drivers report a failure without a cause; saying "No error" would mislead.
    const std::string& text = error.systemText;
    // Empty, "No error" and "Unknown error" all become "cannot be opened".
    if (text.empty() || text == "No error" || text == "Unknown error") return "cannot be opened";
    return text;
}

std::string portErrorText(const PortOpenError& error) {
    const std::string reason = portErrorReason(error);
    // An empty device drops the "device: " prefix and leaves the reason alone.
    return error.device.empty() ? reason : error.device + ": " + reason;
}

std::string portErrorMessage(const PortOpenError& error) {
    return "Communication Port error! " + portErrorText(error);
}

std::string portName(const PortOpenError& error) {
    // Without a Com number the name is the device path alone, which may itself be empty.
    if (!error.comPort) return error.device;
    const std::string number = "COM " + std::to_string(*error.comPort);
    return error.device.empty() ? number : number + " (" + error.device + ")";
}

std::string portErrorMessageNamingPort(const PortOpenError& error) {
    const std::string name = portName(error);
    const std::string reason = portErrorReason(error);
    // An empty name drops the prefix, e.g. no Com number and no device gives "Communication Port
    // error! does not exist".
    return "Communication Port error! " + (name.empty() ? reason : name + ": " + reason);
}

}  // namespace tarnel
