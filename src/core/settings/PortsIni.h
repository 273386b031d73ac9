#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tarnel {

// The port mapping file "ports.ini": one "COMn=DEVICE" line per port n of 1..6 that is not
// at its default device. Letter case of "COM" and blanks around the parts do not matter;
// a later line for the same port wins; any other line, and an empty device, are ignored.
[[nodiscard]] std::map<int, std::string> parsePortsIni(std::string_view text);

}  // namespace tarnel
