#include "protocol/Frame.h"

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

}  // namespace tarnel
