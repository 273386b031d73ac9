/*
 * Checks the project's SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256 against fixed vectors, and
 * checks constantTimeEqual on small byte vectors. Results are compared as lowercase hex text built
 * by hex(), and string inputs are passed as byte spans through bytesOf. The streaming tests show
 * two things. First, update accepts pieces of any size before finish. Second, one HMAC object
 * yields the same mac round after round, so finish must return it to its keyed starting state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/HmacSha256.h"
#include "crypto/Pbkdf2.h"
#include "crypto/Sha256.h"

namespace tarnel {
namespace {

// Each byte becomes two lowercase digits, high nibble first, so 0xab gives "ab" and the output is
// twice the input length.
std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Views the string's own bytes without copying, so the string must outlive the span. Embedded NUL
// bytes are included because size() is used, not a terminator.
std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// FIPS 180-2 examples and the NIST long-message examples.
TEST(Sha256Test, StandardVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // The empty message gives a digest of padding alone. The million 'a's run through 15625 full
    // 64-byte blocks before the padding block.
    const std::vector<Case> cases{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopq"
         "rlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(Sha256::of(c.message)), c.digest);
}

// Padding lands differently for every length around a block; pieces of any size give the
// same digest as the whole.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
    std::string message;
    // 200 letters cycling a to z, so prefixes of different lengths are different texts.
    for (int i = 0; i < 200; ++i) message += static_cast<char>('a' + i % 26);
    // SHA-256 padding needs a 0x80 byte and an 8-byte length. A 55-byte tail therefore still fits
    // in one 64-byte block (55+1+8=64), while 56 spills into a second block. The lengths probe
    // these edges around one block and around two blocks (119/120), plus whole blocks.
    for (std::size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 200u}) {
        const std::string_view whole = std::string_view(message).substr(0, length);
        // Pieces of 1, 3 and 63 never line up with block edges, while 64 and 65 feed a whole block
        // and just over one. substr clamps the last piece, so it may be shorter.
        for (std::size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Sha256 sha;
            for (std::size_t at = 0; at < whole.size(); at += piece)
                sha.update(whole.substr(at, piece));
            // Streaming must pad exactly as the one-shot of() does. The failure message names the
            // length and piece size.
            EXPECT_EQ(sha.finish(), Sha256::of(whole)) << length << " in " << piece;
        }
    }
}

// RFC 4231 test cases 1, 2, 3, 6 and 7.
TEST(HmacSha256Test, Rfc4231Vectors) {
    struct Case {
        std::string key;
        std::string data;
        const char* mac;
    };
    // The 131-byte keys are longer than the 64-byte block, so they take the path where the key is
    // reduced before use. The 4-byte and 20-byte keys are padded instead.
    const std::vector<Case> cases{
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex(HmacSha256::of(bytesOf(c.key), bytesOf(c.data))), c.mac);
}

// Two updates make one message per round. If finish did not return the object to the keyed start,
// rounds two and three would hash onto the earlier message and give a different mac.
TEST(HmacSha256Test, OneKeyServesMessageAfterMessage) {
    HmacSha256 mac(bytesOf("Jefe"));
    for (int round = 0; round < 3; ++round) {
        mac.update(bytesOf("what do ya want "));
        mac.update(bytesOf("for nothing?"));
        EXPECT_EQ(hex(mac.finish()),
                  "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    }
}

// RFC 7914 section 11 and the widely published PBKDF2-HMAC-SHA256 examples.
TEST(Pbkdf2Test, PublishedVectors) {
    struct Case {
        std::string password;
        std::string salt;
        std::uint32_t iterations;
        std::size_t length;
        const char* key;
    };
    // Iterations 1, 2 and 4096 pin the loop count. Lengths 40 and 64 exceed one 32-byte HMAC
    // output, so they need a second output block, and 40 takes only part of it. The string(ptr, n)
    // form keeps the embedded NUL bytes that a plain literal would cut off.
    const std::vector<Case> cases{
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b3"
         "9d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b"
         "51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 1, 32,
         "120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"},
        {"password", "salt", 2, 32,
         "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43"},
        {"password", "salt", 4096, 32,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
         "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, 16,
         "89b69d0516f829893c696226650a8687"},
    };
    // On failure the password and iteration count are printed. The password goes out raw,
    // including any NUL.
    for (const Case& c : cases)
        EXPECT_EQ(
            hex(pbkdf2HmacSha256(bytesOf(c.password), bytesOf(c.salt), c.iterations, c.length)),
            c.key)
            << c.password << " " << c.iterations;
}

// Unequal lengths compare as different rather than comparing a shared prefix, and two empty inputs
// compare equal.
TEST(Pbkdf2Test, ConstantTimeEqualComparesWholeContents) {
    const std::vector<std::uint8_t> a{1, 2, 3};
    EXPECT_TRUE(constantTimeEqual(a, std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(constantTimeEqual(a, std::vector<std::uint8_t>{1, 2, 4}));
    EXPECT_FALSE(constantTimeEqual(a, std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(constantTimeEqual(std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{}));
}

}  // namespace
}  // namespace tarnel
