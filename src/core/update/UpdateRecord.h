#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarnel {

// What the update in hand, or the last one, leaves for the window to show beside its
// activity line: how much of the image crosses the wire, the checksum the device reported,
// and the unit's version before the update and as the confirming identification reports it.
struct UpdateRecord {
    // The activity line speaks of this update (cleared when another unit answers).
    bool shown = false;
    // Command and reply bytes of the image's blocks: all of them, and those sent so far.
    std::size_t bytesTotal = 0;
    std::size_t bytesSent = 0;
    std::optional<std::int32_t> deviceChecksum;
    // Empty when the unit did not say (no answer, or an EPROM-corrupted unit).
    std::string versionBefore;
    std::string versionAfter;
};

}  // namespace tarnel
