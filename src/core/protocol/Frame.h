#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace tarnel {

// Command and reply frames:
//   0 start 0x27 | 1 type | 2 LEN (whole frame) | 3 256-LEN | 4 code | 5.. params | LEN-1 check
// The check byte is the XOR of bytes 1 .. LEN-2. Replies carry type 0x08 and are not checked.
namespace frame {
inline constexpr std::uint8_t kStart = 0x27;
inline constexpr std::uint8_t kTypeCalibrate = 0x01;
inline constexpr std::uint8_t kTypeCommand = 0x03;
inline constexpr std::uint8_t kTypeReply = 0x08;
inline constexpr int kMinLength = 6;
inline constexpr int kMaxLength = 255;

inline constexpr std::uint8_t kAck = 0x99;
inline constexpr std::uint8_t kIdentify = 0x06;
inline constexpr std::uint8_t kCalibrate = 0x02;
inline constexpr std::uint8_t kProgramInit = 0x11;
inline constexpr std::uint8_t kProgramBlock = 0x12;
inline constexpr std::uint8_t kChecksum = 0x13;
inline constexpr std::uint8_t kEraseBlock = 0x14;
inline constexpr std::uint8_t kBootstrap = 0x15;
inline constexpr std::uint8_t kPageEnd = 0x16;
inline constexpr std::uint8_t kFinish = 0x1F;
inline constexpr std::uint8_t kReadConfig = 0x20;
inline constexpr std::uint8_t kWriteConfig = 0x21;
}  // namespace frame

// XOR of every byte given.
[[nodiscard]] std::uint8_t xorOf(std::span<const std::uint8_t> bytes);

// A whole command frame with LEN, 256-LEN and the check byte filled in.
// Returns an empty frame when the parameters would not fit in LEN.
[[nodiscard]] std::vector<std::uint8_t> buildCommand(std::uint8_t type, std::uint8_t code,
                                                     std::span<const std::uint8_t> params = {});

// The bytes as upper-case hex pairs for a trace; the entry code that command 0x11 carries
// in bytes 5..8, and the check byte after it (which is XORed from it), are written as "**"
// so that no log holds the key.
[[nodiscard]] std::string traceText(std::span<const std::uint8_t> bytes);

}  // namespace tarnel
