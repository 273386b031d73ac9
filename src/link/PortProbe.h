#pragma once

#include <string>
#include <variant>

#include "protocol/PortError.h"

namespace tarnel::link {

// The canonical path of a configured port when it names a character device, else why not.
[[nodiscard]] std::variant<std::string, PortOpenError> resolvePortPath(const std::string& device);

// Why a character device that the serial port could not open refused: asks the system
// directly. lockRefused tells that the serial port gave up on another program's lock.
[[nodiscard]] PortOpenError diagnoseOpenFailure(const std::string& device,
                                                const std::string& canonical, bool lockRefused,
                                                const std::string& systemText);

}  // namespace tarnel::link
