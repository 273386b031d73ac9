#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarnel {

inline constexpr std::size_t kSegmentBytes = 0x10000;
using SegmentBytes = std::span<const std::uint8_t, kSegmentBytes>;

// The combined file's text, every line ended by CR LF:
//   per segment: the blank line at 0x0000, then the full 16-byte lines 0x0010..0xFFF0 of the
//   segment's bytes (4096 lines in all, each a type 00 record with its checksum);
//   between segments: the extended segment address record of the next one (0x1000, 0x2000,
//   0x3000: ":020000021000EC", ":020000022000DC", ":020000023000CC");
//   last: the end record ":00000001FF".
// One to four segments.
[[nodiscard]] std::string combinedHexText(std::span<const SegmentBytes> segments);

}  // namespace tarnel
