#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/ConfigRecord.h"

namespace tarnel {

// The configuration frame: the device's reply to a configuration read and the write frame share
// one layout, offsets counted from the start byte 0x27.
namespace config_frame {
// The write frame is 99 bytes with its check byte; the builder returns offsets 0..97.
inline constexpr std::size_t kWriteFrameBytes = 99;
inline constexpr std::size_t kBodyBytes = 98;
// A reply must reach offset 97 to be decoded; longer replies are read up to there.
inline constexpr std::size_t kMinReplyBytes = 98;
// Each unit of the battery timer's frame value is 1/38 s.
inline constexpr int kTimerUnitsPerSecond = 38;
}  // namespace config_frame

// Offsets 0..97 of the configuration write frame; the sender appends the XOR check byte.
using ConfigFrameBody = std::array<std::uint8_t, config_frame::kBodyBytes>;

enum class ConfigReplyStatus {
    Decoded,
    Incomplete,  // shorter than 98 bytes: the record is left as it was
};

// DecodeConfigReply: fills the record from a complete configuration reply (every field but
// serialNumber and fieldModified; optionsA, optionsB and deviceReserved included).
[[nodiscard]] ConfigReplyStatus DecodeConfigReply(std::span<const std::uint8_t> reply,
                                                  ConfigRecord& record);

// BuildConfigFrame: the write frame's offsets 0..97 from the record. The options bytes start
// from the stored optionsA / optionsB; the bits of a group whose fieldModified flag is clear
// go back as they were, and both assembled bytes are stored back into the record.
[[nodiscard]] ConfigFrameBody BuildConfigFrame(ConfigRecord& record);

}  // namespace tarnel
