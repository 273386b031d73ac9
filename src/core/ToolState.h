#pragma once

#include <cstdint>

#include "Ports.h"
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
    // Below 1: the next configuration reply builds the panel; 2 once built.
    std::int16_t panelBuilt = 0;
    FirmwareImage image;
};

}  // namespace tarnel
