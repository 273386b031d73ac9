#include "protocol/Frame.h"

#include <algorithm>

#include "image/HexText.h"

namespace tarnel {

std::uint8_t xorOf(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (auto b : bytes) x ^= b;
    return x;
}

std::vector<std::uint8_t> buildCommand(std::uint8_t type, std::uint8_t code,
                                       std::span<const std::uint8_t> params) {
    const std::size_t len = params.size() + frame::kMinLength;
    if (len > frame::kMaxLength) return {};
    std::vector<std::uint8_t> f;
    f.reserve(len);
    f.push_back(frame::kStart);
    f.push_back(type);
    f.push_back(static_cast<std::uint8_t>(len));
    f.push_back(static_cast<std::uint8_t>(256 - len));
    f.push_back(code);
    f.insert(f.end(), params.begin(), params.end());
    f.push_back(xorOf(std::span(f).subspan(1)));
    return f;
}

std::string traceText(std::span<const std::uint8_t> bytes) {
    // 0 start | 1 type | 2 LEN | 3 256-LEN | 4 code 0x11 | 5..8 entry code | 9 check.
    // The check byte is the XOR of the type, length, code and entry-code bytes, so it would
    // give the key away as well: everything from byte 5 to the frame's end is hidden.
    constexpr std::size_t kCodeAt = 4;
    constexpr std::size_t kEntryCodeAt = 5;
    constexpr std::size_t kLengthAt = 2;
    constexpr std::size_t kProgramInitLength = 10;
    const bool carriesKey = bytes.size() > kEntryCodeAt && bytes[0] == frame::kStart &&
                            bytes[kCodeAt] == frame::kProgramInit;
    // A damaged LEN must not uncover the code or its check byte.
    const std::size_t hiddenEnd =
        carriesKey ? std::max<std::size_t>(bytes[kLengthAt], kProgramInitLength) : 0;
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        if (carriesKey && i >= kEntryCodeAt && i < hiddenEnd) {
            out += "**";
        } else {
            out += byteToHex(bytes[i]);
        }
    }
    return out;
}

}  // namespace tarnel
