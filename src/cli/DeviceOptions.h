#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "CommandLine.h"

namespace tarnel::cli {

// What identify and flash were told: the port, the program directory, the wait, the files.
struct DeviceOptions {
    int portNumber = 1;
    std::string device;  // empty: the device the port number is mapped to
    std::string home;    // empty: the settings directory the window uses
    std::chrono::milliseconds timeout{10'000};
    bool json = false;
    std::string file;
    std::string trace;  // empty: no trace
    std::string save;   // config read --save: empty, no file
};

// The options, or the usage error in words.
struct DeviceOptionsResult {
    std::optional<DeviceOptions> options;
    std::string error;
};

// Checks every value: --port is required and is a device path or a number 1..6, --timeout is
// a positive number of seconds.
[[nodiscard]] DeviceOptionsResult deviceOptionsFrom(const Arguments& arguments);

}  // namespace tarnel::cli
