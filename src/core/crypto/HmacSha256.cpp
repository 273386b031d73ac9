/*
 * Computes HMAC-SHA-256 with three hash states: the inner and outer keyed states, built once in
 * the constructor, and a working copy of the inner one that update feeds. finish closes the
 * working state, hashes its digest under a copy of the outer state, and restores the working copy,
 * so one object serves message after message.
 */
#include "crypto/HmacSha256.h"

#include <algorithm>
#include <array>

namespace tarnel {

HmacSha256::HmacSha256(std::span<const std::uint8_t> key) {
    // A key longer than a block is hashed first; a shorter one is padded with zeros.
    std::array<std::uint8_t, Sha256::kBlockBytes> block{};
    // Example: a 65-byte key becomes its 32-byte digest padded with zeros to 64; a key of exactly
    // 64 bytes is used as it is.
    if (key.size() > block.size()) {
        const Sha256::Digest hashed = Sha256::of(key);
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::array<std::uint8_t, Sha256::kBlockBytes> pad{};
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x36;
    m_innerKeyed.update(pad);
    for (std::size_t i = 0; i < pad.size(); ++i) pad[i] = block[i] ^ 0x5c;
    m_outerKeyed.update(pad);
    pad.fill(0);
    block.fill(0);
    m_inner = m_innerKeyed;
}

Sha256::Digest HmacSha256::finish() {
    const Sha256::Digest innerDigest = m_inner.finish();
    Sha256 outer = m_outerKeyed;
    outer.update(innerDigest);
    m_inner = m_innerKeyed;
    return outer.finish();
}

Sha256::Digest HmacSha256::of(std::span<const std::uint8_t> key,
                              std::span<const std::uint8_t> message) {
    HmacSha256 mac(key);
    mac.update(message);
    return mac.finish();
}

}  // namespace tarnel
