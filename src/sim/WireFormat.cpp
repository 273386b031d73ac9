#include "WireFormat.h"

#include <algorithm>
#include <cstdio>

namespace tarnel::sim::wire {

std::uint8_t frameCheck(std::span<const std::uint8_t> frame) {
    std::uint8_t check = 0;
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) check ^= frame[i];
    return check;
}

std::vector<std::uint8_t> buildReply(std::uint8_t code, std::span<const std::uint8_t> data) {
    const std::size_t length = kMinFrameBytes + data.size();
    std::vector<std::uint8_t> frame(length, 0);
    frame[0] = kStartByte;
    frame[1] = kTypeReply;
    frame[2] = static_cast<std::uint8_t>(length);
    frame[3] = static_cast<std::uint8_t>(256 - length);
    frame[4] = code;
    std::copy(data.begin(), data.end(), frame.begin() + kHeaderBytes);
    frame.back() = frameCheck(frame);
    return frame;
}

std::string formatFrame(std::span<const std::uint8_t> frame) {
    // Whatever its type: a damaged 0x11 frame may still carry the real code.
    const bool masked =
        frame.size() >= kHeaderBytes && frame[1] != kTypeReply && frame[4] == kProgrammingMode;
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (!text.empty()) text += ' ';
        // The check byte is masked too: it would give away the XOR of the code.
        const bool secret = masked && i >= kHeaderBytes;
        if (secret) {
            text += "**";
        } else {
            std::snprintf(digits, sizeof digits, "%02X", frame[i]);
            text += digits;
        }
    }
    return text;
}

}  // namespace tarnel::sim::wire
