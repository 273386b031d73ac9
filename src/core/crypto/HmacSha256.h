#pragma once

#include <span>
#include <string_view>

#include "crypto/Sha256.h"

namespace tarnel {

// HMAC-SHA-256 (RFC 2104) with one key for many messages: the key's two padded blocks are
// hashed once, and each message starts from those states.
class HmacSha256 {
public:
    explicit HmacSha256(std::span<const std::uint8_t> key);

    void update(std::span<const std::uint8_t> bytes) { m_inner.update(bytes); }
    // The code of everything fed since the last finish; ready for the next message afterwards.
    [[nodiscard]] Sha256::Digest finish();

    [[nodiscard]] static Sha256::Digest of(std::span<const std::uint8_t> key,
                                           std::span<const std::uint8_t> message);

private:
    Sha256 m_innerKeyed;
    Sha256 m_outerKeyed;
    Sha256 m_inner;
};

}  // namespace tarnel
