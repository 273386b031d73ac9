#pragma once

#include <cstdint>
#include <vector>

#include "Ports.h"
#include "config/ConfigRecord.h"
#include "image/FirmwareImage.h"

namespace tarnel {

// Bits of statusFlags; the update button is usable only while the byte is 0.
namespace status {
inline constexpr std::uint8_t kNoImageLoaded = 0x01;
inline constexpr std::uint8_t kDeviceMissing = 0x02;
inline constexpr std::uint8_t kIdCodeMismatch = 0x04;
inline constexpr std::uint8_t kUpdateRunning = 0x08;
inline constexpr std::uint8_t kFamilyMismatch = 0x10;
}  // namespace status

// The state the main window's rules share, owned once and passed by reference.
struct ToolState {
    std::uint8_t statusFlags = 0;
    int comPort = 1;
    LinkSpeed linkSpeed = LinkSpeed::B9600;
    std::int16_t noReplyCount = 0;
    std::uint16_t deviceIdCode = 0;
    bool requestPending = false;
    // 0 normal, 1 advanced or factory, 2 channel mode.
    std::int16_t advancedMode = 0;
    FirmwareImage image;

    // Configuration: the record, the last configuration reply as received, and whether the
    // panel has been built from a reply since it was last closed (below 1: build it from the
    // next reply; 2: built).
    ConfigRecord configRecord;
    std::vector<std::uint8_t> configReplyBytes;
    std::int16_t panelBuilt = 0;
};

}  // namespace tarnel
