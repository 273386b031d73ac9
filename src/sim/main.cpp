// tarnel-sim: a virtual ORIBEL or SALDON validator on a pseudo-terminal.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceModel.h"
#include "DeviceProtocol.h"
#include "FactoryBootCode.h"
#include "IntelHexReader.h"
#include "PtyTransport.h"
#include "SimOptions.h"
#include "SimulatorLoop.h"

namespace {

// Exit status: 1 when the device cannot be opened or the dump cannot be written, 2 for a bad
// command line, 3 for an unreadable or invalid image file.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadInput = 3;

// Returns an empty sink when not verbose, which callers test with `if (log)`. Otherwise each line
// goes to stderr with a time in seconds and six decimals. That time is either since 1970, or since
// this call padded to 11 characters, for example "[   1.250000]".
tarnel::sim::LogSink makeLog(bool verbose, bool epoch) {
    if (!verbose) return {};
    if (epoch) {
        return [](const std::string& text) {
            const std::chrono::duration<double> since1970 =
                std::chrono::system_clock::now().time_since_epoch();
            std::fprintf(stderr, "[%.6f] %s\n", since1970.count(), text.c_str());
        };
    }
    const auto start = tarnel::sim::SimClock::now();
    return [start](const std::string& text) {
        const std::chrono::duration<double> elapsed = tarnel::sim::SimClock::now() - start;
        std::fprintf(stderr, "[%11.6f] %s\n", elapsed.count(), text.c_str());
    };
}

// Writes only the first dumpBytes() of flash. A file that cannot be opened or written leaves the
// stream failed, and the function returns false.
bool writeDump(const std::string& path, const tarnel::sim::DeviceModel& model) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const auto flash = model.flash().first(model.dumpBytes());
    file.write(reinterpret_cast<const char*>(flash.data()),
               static_cast<std::streamsize>(flash.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarnel::sim;

    // Skips argv[0], since parseOptions expects only the options.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parseOptions(arguments);
    if (parsed.helpRequested) {
        std::cout << helpText();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "tarnel-sim: " << parsed.error << "\nTry 'tarnel-sim --help'.\n";
        return kExitUsage;
    }
    const SimOptions& options = *parsed.options;

    DeviceModel model(options.identity, options.epromCorrupted);
    model.configuration() = options.configuration;
    // Without --image the factory boot code is preloaded. With one, the whole file is read into
    // memory and parsed as Intel HEX, and any read or parse error ends the program before a device
    // exists.
    if (options.imagePath.empty()) {
        model.preload(factoryBootCode());
    } else {
        std::ifstream file(options.imagePath, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file) {
            std::cerr << "tarnel-sim: cannot read " << options.imagePath << "\n";
            return kExitBadInput;
        }
        const IntelHexContent content = readIntelHex(text.str());
        if (!content.ok()) {
            std::cerr << "tarnel-sim: " << options.imagePath << ": " << content.error << "\n";
            return kExitBadInput;
        }
        model.preload(content.runs);
    }

    FaultPlan faults;
    for (const FaultRule& rule : options.faults) faults.addRule(rule);
    faults.setWrongChecksum(options.wrongChecksum);

    // Signals are set up before the line is opened, so a stop that comes after the device path is
    // printed is never missed.
    SimulatorLoop::installSignalHandlers();
    PtyTransport transport;
    if (const std::string error = transport.open(options.protocol.listenBaud, options.linkPath);
        !error.empty()) {
        std::cerr << "tarnel-sim: " << error << "\n";
        return kExitFailure;
    }
    // std::endl flushes, so a program reading stdout gets the device path as soon as it exists.
    std::cout << transport.slavePath() << std::endl;

    const LogSink log = makeLog(options.verbose, options.logEpoch);
    DeviceProtocol protocol(model, options.protocol, std::move(faults), log);
    if (log) log("configuration: " + model.configuration().summary());
    SimulatorLoop loop(transport, protocol, log);
    loop.run();

    // Counts are reported after the loop ends, at most once per run.
    if (log)
        log("stopping; " + std::to_string(protocol.rejectedFrames()) + " bad frame(s) seen, " +
            std::to_string(model.configuration().calibrations()) + " calibrate request(s)");
    // The dump is written only after a normal stop, from the flash as the run left it.
    if (!options.dumpPath.empty() && !writeDump(options.dumpPath, model)) {
        std::cerr << "tarnel-sim: cannot write " << options.dumpPath << "\n";
        return kExitFailure;
    }
    return 0;
}
