#pragma once

#include <cstdint>
#include <vector>

namespace simtest {

using Bytes = std::vector<std::uint8_t>;

// A command frame as the tool sends it: 0x27 type LEN 256-LEN code params XOR(1..LEN-2).
Bytes commandFrame(std::uint8_t code, const Bytes& parameters = {}, std::uint8_t type = 0x03);

}  // namespace simtest
