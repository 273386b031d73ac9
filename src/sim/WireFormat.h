#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The validator's side of the serial protocol: frame constants and reply framing.
//
// Command frame (tool to device):
//   0: 0x27  1: type (0x03, calibrate 0x01)  2: LEN  3: 256 - LEN  4: code  5..LEN-2: parameters
//   LEN-1: XOR of bytes 1 .. LEN-2
// Reply frame (device to tool): the same layout with type 0x08.
namespace tarnel::sim::wire {

inline constexpr std::uint8_t kStartByte = 0x27;
inline constexpr std::uint8_t kTypeCommand = 0x03;
inline constexpr std::uint8_t kTypeCalibrate = 0x01;
inline constexpr std::uint8_t kTypeReply = 0x08;

inline constexpr std::size_t kHeaderBytes = 5;  // start, type, LEN, 256 - LEN, code
inline constexpr std::size_t kMinFrameBytes = 6;
inline constexpr std::size_t kMaxFrameBytes = 255;

inline constexpr std::uint8_t kAcknowledge = 0x99;
inline constexpr std::uint8_t kNotAcknowledge = 0x98;

inline constexpr std::uint8_t kCalibrate = 0x02;
inline constexpr std::uint8_t kIdentify = 0x06;
inline constexpr std::uint8_t kProgrammingMode = 0x11;
inline constexpr std::uint8_t kWriteBlock = 0x12;
inline constexpr std::uint8_t kChecksum = 0x13;
inline constexpr std::uint8_t kEraseBlock = 0x14;
inline constexpr std::uint8_t kBootstrapUpdate = 0x15;
inline constexpr std::uint8_t kPageEnd = 0x16;
inline constexpr std::uint8_t kFinish = 0x1F;
inline constexpr std::uint8_t kReadConfig = 0x20;
inline constexpr std::uint8_t kWriteConfig = 0x21;

inline constexpr std::size_t kEntryCodeBytes = 4;

// XOR of bytes 1 .. size-2: the last byte of every frame in both directions.
[[nodiscard]] std::uint8_t frameCheck(std::span<const std::uint8_t> frame);

// 0x27 0x08 LEN 256-LEN code data... check.
[[nodiscard]] std::vector<std::uint8_t> buildReply(std::uint8_t code,
                                                   std::span<const std::uint8_t> data = {});

// Upper-case hex with spaces; the parameters of a programming-mode command are masked so that
// the entry code never reaches a log.
[[nodiscard]] std::string formatFrame(std::span<const std::uint8_t> frame);

}  // namespace tarnel::sim::wire
