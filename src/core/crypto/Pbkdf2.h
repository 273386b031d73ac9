#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarnel {

// PBKDF2 (RFC 8018) with HMAC-SHA-256 as its pseudo-random function: `length` bytes derived
// from the password and salt in `iterations` rounds (at least 1).
[[nodiscard]] std::vector<std::uint8_t> pbkdf2HmacSha256(std::span<const std::uint8_t> password,
                                                         std::span<const std::uint8_t> salt,
                                                         std::uint32_t iterations,
                                                         std::size_t length);

// Equal contents, compared in a time that depends only on the lengths.
[[nodiscard]] bool constantTimeEqual(std::span<const std::uint8_t> a,
                                     std::span<const std::uint8_t> b);

}  // namespace tarnel
