#pragma once

#include <array>
#include <cstdint>

namespace tarnel {

// The 4-byte code that command 0x11 carries; the device accepts erase and write commands
// only after it.
using EntryCode = std::array<std::uint8_t, 4>;

}  // namespace tarnel
