#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// The technician codes, in the order the code window compares them.
enum class TechCode { Advanced, Channel, Factory };
inline constexpr std::size_t kTechCodeCount = 3;

// The file beside FLASH.ini that replaces the built-in codes, one "Name=hash" a line.
inline constexpr const char* kTechnicianCodesFile = "Codes.ini";

// A stored code: PBKDF2-HMAC-SHA256 of the code (lower-cased in ASCII) under a salt. Written as
// "pbkdf2-sha256:" iterations ":" salt in hex ":" 32-byte hash in hex.
struct CodeHash {
    std::uint32_t iterations = 0;
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
};

// Bounds of a stored code: a click on OK derives at most a few of these.
inline constexpr std::uint32_t kMaxCodeIterations = 1'000'000;
inline constexpr std::size_t kMinCodeSaltBytes = 8;
inline constexpr std::size_t kMaxCodeSaltBytes = 64;
inline constexpr std::size_t kCodeHashBytes = 32;
inline constexpr std::size_t kMaxCodesFileBytes = 64 * 1024;

[[nodiscard]] std::optional<CodeHash> parseCodeHash(std::string_view text);
[[nodiscard]] std::string formatCodeHash(const CodeHash& code);
// The stored form of a code typed as `code`.
[[nodiscard]] CodeHash hashTechnicianCode(std::string_view code, std::span<const std::uint8_t> salt,
                                          std::uint32_t iterations);
// A-Z become a-z; every other byte, including the bytes of non-ASCII letters, stays.
[[nodiscard]] std::string lowerAscii(std::string_view text);
// "Advanced", "Channel", "Factory": the key of a code in Codes.ini.
[[nodiscard]] std::string_view techCodeKey(TechCode code);

// The three codes the code window accepts: built in as hashes, each replaced by an entry of
// Codes.ini. An empty entry turns its code off; an entry that cannot be read turns it off too
// (it never falls back to the built-in code), and is listed in problems().
class TechnicianCodes {
public:
    // The built-in codes.
    TechnicianCodes();

    // The built-in codes with the entries of Codes.ini in settingsDir in their place. A file that
    // is there but cannot be read whole turns every code off.
    [[nodiscard]] static TechnicianCodes read(const std::filesystem::path& settingsDir);
    // The same from the file's text.
    [[nodiscard]] static TechnicianCodes parse(std::string_view text);

    // The code the typed text is: lower-cased in ASCII, then compared exactly (blanks count)
    // with the advanced, the channel and the factory code; the first that matches.
    [[nodiscard]] std::optional<TechCode> match(std::string_view typed) const;

    [[nodiscard]] const std::optional<CodeHash>& code(TechCode c) const {
        return m_codes[static_cast<std::size_t>(c)];
    }
    void set(TechCode c, std::optional<CodeHash> hash) {
        m_codes[static_cast<std::size_t>(c)] = std::move(hash);
    }
    // Why entries of the file were not taken ("Codes.ini line 3: ...").
    [[nodiscard]] const std::vector<std::string>& problems() const { return m_problems; }

private:
    std::array<std::optional<CodeHash>, kTechCodeCount> m_codes;
    std::vector<std::string> m_problems;
};

}  // namespace tarnel
