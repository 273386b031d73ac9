#pragma once

#include <string>
#include <string_view>

namespace tarnel {

// The device and the HEX files carry single-byte (Latin-1) text; the model's captions are
// UTF-8 like the paths and system messages shown beside them.
[[nodiscard]] inline std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

}  // namespace tarnel
