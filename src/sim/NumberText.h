#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace tarnel::sim {

// A whole unsigned number in decimal, or in hexadecimal after "0x"; nothing else.
[[nodiscard]] inline std::optional<unsigned long> parseUnsigned(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace tarnel::sim
