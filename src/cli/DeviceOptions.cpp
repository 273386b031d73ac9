/*
 * Turns parsed command-line arguments into DeviceOptions, checking each value in turn and stopping
 * at the first usage error, which comes back as words with no options. deviceOptionsFrom requires
 * --port and hands it to takePort, which sets either the port number or the device path.
 * takeTimeout turns decimal seconds into whole milliseconds, rounded up. --home, --trace and
 * --save are optional but must not be empty when given; --json is a plain flag, and the first
 * positional becomes the file.
 */
#include "DeviceOptions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tarnel::cli {

namespace {

constexpr int kFirstPort = 1;
constexpr int kLastPort = 6;
constexpr double kLongestTimeoutSeconds = 86'400.0;

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// A number is a port number (and must be 1..6); any other text is a device path.
std::optional<std::string> takePort(const std::string& text, DeviceOptions& out) {
    // A single leading sign is stripped so that "+3" and "-3" are judged as numbers and not as
    // paths; "-3" is then refused below instead of being taken as a device.
    const std::string_view digits = !text.empty() && (text[0] == '+' || text[0] == '-')
                                        ? std::string_view(text).substr(1)
                                        : std::string_view(text);
    if (allDigits(digits)) {
        // More than two digits gives 0, which is outside 1..6, so "007" is refused while "07" is
        // read as 7.
        const int number = digits.size() <= 2 ? std::atoi(std::string(digits).c_str()) : 0;
        if (text[0] != '-' && number >= kFirstPort && number <= kLastPort) {
            out.portNumber = number;
            return std::nullopt;
        }
    } else if (!text.empty()) {
        // Any text that is not all digits after the sign, such as a device path, is kept as
        // written; an empty --port falls through to the error.
        out.device = text;
        return std::nullopt;
    }
    return "--port must be a device path or a port number 1..6, not '" + text + "'";
}

// Plain decimal seconds, such as 10 or 2.5.
std::optional<std::string> takeTimeout(const std::string& text, DeviceOptions& out) {
    // Accepts at most one dot and at least one digit, so "2.5", ".5" and "3." pass, while ".",
    // "1e3" and "-1" are refused.
    const bool decimal =
        !text.empty() && std::count(text.begin(), text.end(), '.') <= 1 &&
        std::all_of(text.begin(), text.end(),
                    [](unsigned char c) { return std::isdigit(c) || c == '.'; }) &&
        std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    const double seconds = decimal ? std::strtod(text.c_str(), nullptr) : 0.0;
    // Rounded up so that a tiny positive value still gives a wait: 0.0001 s becomes 1 ms, while
    // "0" or "0.000" stays 0 and is refused.
    const auto ms = static_cast<long long>(std::ceil(seconds * 1000.0));
    if (!decimal || ms <= 0 || seconds > kLongestTimeoutSeconds)
        return "--timeout must be a positive number of seconds (at most 86400), not '" + text + "'";
    out.timeout = std::chrono::milliseconds(ms);
    return std::nullopt;
}

}  // namespace

DeviceOptionsResult deviceOptionsFrom(const Arguments& arguments) {
    DeviceOptions out;
    const auto port = arguments.value("port");
    if (!port) return {std::nullopt, "--port PORT is required: a device path or a number 1..6"};
    if (auto error = takePort(*port, out)) return {std::nullopt, *error};
    if (const auto timeout = arguments.value("timeout")) {
        if (auto error = takeTimeout(*timeout, out)) return {std::nullopt, *error};
    }
    if (const auto home = arguments.value("home")) {
        if (home->empty()) return {std::nullopt, "--home needs a directory"};
        out.home = *home;
    }
    if (const auto trace = arguments.value("trace")) {
        if (trace->empty()) return {std::nullopt, "--trace needs a file name"};
        out.trace = *trace;
    }
    if (const auto save = arguments.value("save")) {
        if (save->empty()) return {std::nullopt, "--save needs a file name"};
        out.save = *save;
    }
    out.json = arguments.has("json");
    // Only the first positional is kept; any others are not looked at here.
    if (!arguments.positionals.empty()) out.file = arguments.positionals.front();
    return {std::move(out), {}};
}

}  // namespace tarnel::cli
