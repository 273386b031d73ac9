/*
 * Turns a configured device name into a canonical character-device path and, once opening it has
 * failed, works out why by asking the operating system. On Unix, resolvePortPath follows links
 * with realpath and checks the target's file type. diagnoseOpenFailure then reopens that canonical
 * path briefly to see whether it is a terminal. On other systems both functions pass the name, or
 * the serial port's own error, straight through.
 */
#include "PortProbe.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__unix__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnel::link {

namespace {

PortOpenError fromErrno(const std::string& device, int error) {
    // errno values are mapped to a port fault; the system's message is attached only when no
    // specific fault matched.
    PortOpenError out{portFaultOf(static_cast<std::errc>(error)), device};
    if (out.fault == PortFault::Other) out.systemText = std::strerror(error);
    return out;
}

}  // namespace

#if defined(__unix__)

std::variant<std::string, PortOpenError> resolvePortPath(const std::string& device) {
    if (device.empty()) return PortOpenError{PortFault::Missing, device};
    // realpath allocates its result with malloc, hence free as the deleter; a nonexistent path
    // fails here and its errno becomes the fault.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(device.c_str(), nullptr),
                                                           &std::free);
    if (!real) return fromErrno(device, errno);
    struct stat st {};
    if (::stat(real.get(), &st) != 0) return fromErrno(device, errno);
    if (S_ISDIR(st.st_mode)) return PortOpenError{PortFault::Directory, device};
    // Anything else that is not a character device, such as a regular file, is refused before any
    // open is tried.
    if (!S_ISCHR(st.st_mode)) return PortOpenError{PortFault::NotTerminal, device};
    return std::string(real.get());
}

PortOpenError diagnoseOpenFailure(const std::string& device, const std::string& canonical,
                                  bool lockRefused, const std::string& systemText) {
    // Opening without becoming the controlling terminal and without waiting for carrier
    // changes nothing on the line; the descriptor is closed again at once.
    const int fd = ::open(canonical.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fromErrno(device, errno);
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    // Not being a terminal is reported ahead of a lock refusal; only a terminal that was not
    // refused falls through to Other with the serial port's text.
    if (!terminal) return PortOpenError{PortFault::NotTerminal, device};
    if (lockRefused) return PortOpenError{PortFault::Busy, device};
    return PortOpenError{PortFault::Other, device, std::nullopt, systemText};
}

#else

std::variant<std::string, PortOpenError> resolvePortPath(const std::string& device) {
    // The name is passed on unchanged as its own canonical path.
    return device;
}

PortOpenError diagnoseOpenFailure(const std::string& device, const std::string&, bool lockRefused,
                                  const std::string& systemText) {
    if (lockRefused) return PortOpenError{PortFault::Busy, device};
    return PortOpenError{PortFault::Other, device, std::nullopt, systemText};
}

#endif

}  // namespace tarnel::link
