/*
 * Builds command frames for the simulator tests: start byte 0x27, type, LEN = 6 + parameter count,
 * 256 - LEN, code, parameters, then an XOR check byte.
 */
#include "ToolFrames.h"

namespace simtest {

Bytes commandFrame(std::uint8_t code, const Bytes& parameters, std::uint8_t type) {
    const auto length = static_cast<std::uint8_t>(6 + parameters.size());
    Bytes frame;
    for (const std::uint8_t byte :
         {std::uint8_t{0x27}, type, length, static_cast<std::uint8_t>(256 - length), code})
        frame.push_back(byte);
    for (const std::uint8_t byte : parameters) frame.push_back(byte);
    std::uint8_t check = 0;
    // The XOR starts at byte 1, so the 0x27 is left out: identify gives 03^06^FA^06 = F9.
    for (std::size_t i = 1; i < frame.size(); ++i) check ^= frame[i];
    frame.push_back(check);
    return frame;
}

}  // namespace simtest
