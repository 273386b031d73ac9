#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceConfiguration.h"
#include "DeviceIdentity.h"
#include "DeviceProtocol.h"
#include "FaultPlan.h"

namespace tarnel::sim {

// Everything the command line chooses.
struct SimOptions {
    DeviceIdentity identity;
    bool epromCorrupted = false;
    std::string imagePath;
    std::string linkPath;
    std::string dumpPath;
    bool verbose = false;
    bool logEpoch = false;  // log times as wall-clock seconds since 1970
    ProtocolSettings protocol;
    std::vector<FaultRule> faults;
    WrongChecksum wrongChecksum = WrongChecksum::Never;
    DeviceConfiguration configuration;  // --config-hex and --config, applied in order
};

// The options, or why there are none: --help, or a message for a bad command line.
struct ParsedOptions {
    std::optional<SimOptions> options;  // empty on --help or an error
    bool helpRequested = false;
    std::string error;
};

// The arguments after the program name.
[[nodiscard]] ParsedOptions parseOptions(std::span<const std::string_view> arguments);
[[nodiscard]] std::string helpText();

}  // namespace tarnel::sim
