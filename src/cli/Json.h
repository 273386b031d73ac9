/*
 * Escapes a Latin-1 byte string into a quoted JSON string, re-encoding bytes 0x80..0xFF as
 * two-byte UTF-8.
 */
#pragma once

#include <string>
#include <string_view>

// A JSON string literal for bytes in the single-byte character set (Latin-1).
[[nodiscard]] inline std::string jsonString(std::string_view latin1) {
    std::string out = "\"";
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c >= 0x80) {
            // For example, 0xE9 becomes 0xC3 0xA9: 0xE9 >> 6 is 3, and 0xE9 & 0x3F is 0x29.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
