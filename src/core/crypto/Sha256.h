#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarnel {

// SHA-256 (FIPS 180-4), fed in pieces: the hash under the technician codes' key derivation.
class Sha256 {
public:
    static constexpr std::size_t kDigestBytes = 32;
    static constexpr std::size_t kBlockBytes = 64;
    using Digest = std::array<std::uint8_t, kDigestBytes>;

    Sha256() { reset(); }

    void reset();
    void update(std::span<const std::uint8_t> bytes);
    void update(std::string_view text);
    // The digest of everything fed since the last reset; the object is reset afterwards.
    [[nodiscard]] Digest finish();

    [[nodiscard]] static Digest of(std::span<const std::uint8_t> bytes);
    [[nodiscard]] static Digest of(std::string_view text);

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_h{};
    std::array<std::uint8_t, kBlockBytes> m_block{};
    std::size_t m_blockUsed = 0;
    std::uint64_t m_totalBytes = 0;
};

}  // namespace tarnel
