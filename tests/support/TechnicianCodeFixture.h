#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace tarnel::testing {

// A technician code the built-in defaults accept ("advanced", "channel" or "factory"), read
// from the tests' fixture: the tool's sources hold only the codes' hashes. Empty when the
// fixture has no such line.
inline std::string fixtureTechnicianCode(std::string_view name) {
    std::ifstream in(TARNEL_SOURCE_DIR "/tests/fixtures/technician-codes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals != std::string::npos && std::string_view(line).substr(0, equals) == name)
            return line.substr(equals + 1);
    }
    return {};
}

}  // namespace tarnel::testing
