/*
 * Derives key bytes block by block with one HmacSha256 keyed by the password; finish leaves it
 * ready for the next HMAC, so each U value costs one update and one finish. constantTimeEqual
 * compares two byte runs without stopping at the first difference.
 */
#include "crypto/Pbkdf2.h"

#include <algorithm>
#include <array>

#include "crypto/HmacSha256.h"

namespace tarnel {

std::vector<std::uint8_t> pbkdf2HmacSha256(std::span<const std::uint8_t> password,
                                           std::span<const std::uint8_t> salt,
                                           std::uint32_t iterations, std::size_t length) {
    std::vector<std::uint8_t> out;
    out.reserve(length);
    HmacSha256 mac(password);
    // An iteration count of 0 is treated as 1, so each block is just U1.
    const std::uint32_t rounds = std::max<std::uint32_t>(iterations, 1);
    // Block i is U1 ^ U2 ^ ... with U1 = HMAC(salt || i as 4 bytes big-endian) and
    // Uj = HMAC(Uj-1).
    for (std::uint32_t block = 1; out.size() < length; ++block) {
        const std::array<std::uint8_t, 4> index{
            static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
            static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
        mac.update(salt);
        mac.update(index);
        Sha256::Digest u = mac.finish();
        Sha256::Digest t = u;
        for (std::uint32_t j = 1; j < rounds; ++j) {
            mac.update(u);
            u = mac.finish();
            for (std::size_t k = 0; k < t.size(); ++k) t[k] ^= u[k];
        }
        // Example: a length of 40 takes all 32 bytes of block 1 and the first 8 of block 2; a
        // length of 0 runs no block and returns an empty vector.
        const std::size_t take = std::min(t.size(), length - out.size());
        out.insert(out.end(), t.begin(), t.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return out;
}

bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.size() != b.size()) return false;
    std::uint8_t difference = 0;
    // Differences are ORed together with no early exit, so the loop always runs the full length.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace tarnel
