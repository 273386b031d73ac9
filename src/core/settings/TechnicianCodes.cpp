/*
 * Holds the three technician codes as salted PBKDF2-HMAC-SHA256 hashes and checks typed text
 * against them. An object starts from the built-in hash texts. read finds Codes.ini, decides
 * whether the file can be used at all and hands its text to parse, which overrides codes entry by
 * entry and collects problem texts. Stored hashes travel as "scheme:iterations:salt:hash" text
 * through parseCodeHash and formatCodeHash. match lower-cases the typed text just as
 * hashTechnicianCode does, so a stored code matches text typed in any letter case.
 */
#include "settings/TechnicianCodes.h"

#include <charconv>
#include <map>
#include <utility>

#include "crypto/Pbkdf2.h"
#include "settings/AtomicFile.h"

namespace tarnel {

namespace {

// Compared with the lower-cased first field, so "PBKDF2-SHA256" is accepted too.
constexpr std::string_view kScheme = "pbkdf2-sha256";

// The built-in codes: hashes only, one salt for the three so that one derivation checks a
// typed text against all of them.
constexpr std::array<std::string_view, kTechCodeCount> kBuiltIn{
    "pbkdf2-sha256:100000:28a88a7cff0e397857b22665b3f0e454:"
    "8d1e0a3b1c90fa4f4d4fb56c62bf69b2d299dbd0f85e717e8b4fbce73007a08e",
    "pbkdf2-sha256:100000:28a88a7cff0e397857b22665b3f0e454:"
    "503d7280b6ef74791da02cb35fd78300de391d0557e1a19895e4d80518c66457",
    "pbkdf2-sha256:100000:28a88a7cff0e397857b22665b3f0e454:"
    "c0c5cf08f81ce7da0dcb0944ca7ce00c930a61b1f8229eed4d32fbd902e027b4",
};

// The order used for lookups by key and for matching. A typed text that fits two codes gives the
// earlier one.
constexpr std::array<TechCode, kTechCodeCount> kInOrder{TechCode::Advanced, TechCode::Channel,
                                                        TechCode::Factory};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> fromHex(std::string_view text) {
    // An odd length fails. An empty text gives no bytes, which the size checks in parseCodeHash
    // then refuse.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = hexValue(text[i]);
        const int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    // Writes lower-case digits; fromHex reads either case.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // '\r' is dropped only at the end, which lets parse split at LF and still read CR LF files.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::span<const std::uint8_t> bytesOf(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

std::optional<CodeHash> parseCodeHash(std::string_view text) {
    // Exactly four fields: scheme, iterations, salt, hash.
    std::array<std::string_view, 4> fields{};
    std::string_view rest = text;
    // Example: "a:b:c" reaches the third field with no colon left, and "a:b:c:d:e" still finds a
    // colon in the fourth field. Both are refused.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t colon = rest.find(':');
        fields[i] = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (colon == std::string_view::npos && i + 1 < fields.size()) return std::nullopt;
        if (colon != std::string_view::npos && i + 1 == fields.size()) return std::nullopt;
    }
    if (lowerAscii(fields[0]) != kScheme) return std::nullopt;
    CodeHash code;
    const std::string_view count = fields[1];
    // from_chars takes no blanks and no plus sign. "100000" parses, "1e5" stops short of the end,
    // and a count beyond uint32 reports an error.
    const auto [end, error] =
        std::from_chars(count.data(), count.data() + count.size(), code.iterations);
    // A count of 0, or one above kMaxCodeIterations, is refused. This bounds the work each stored
    // code can demand.
    if (count.empty() || error != std::errc{} || end != count.data() + count.size() ||
        code.iterations < 1 || code.iterations > kMaxCodeIterations)
        return std::nullopt;
    auto salt = fromHex(fields[2]);
    // The salt must be 8 to 64 bytes, which is 16 to 128 hex digits. The hash must be exactly 32
    // bytes, 64 digits.
    if (!salt || salt->size() < kMinCodeSaltBytes || salt->size() > kMaxCodeSaltBytes)
        return std::nullopt;
    auto hash = fromHex(fields[3]);
    if (!hash || hash->size() != kCodeHashBytes) return std::nullopt;
    code.salt = std::move(*salt);
    code.hash = std::move(*hash);
    return code;
}

std::string formatCodeHash(const CodeHash& code) {
    // With iterations, salt and hash inside the bounds, this text parses back to the same
    // CodeHash.
    return std::string(kScheme) + ":" + std::to_string(code.iterations) + ":" + toHex(code.salt) +
           ":" + toHex(code.hash);
}

CodeHash hashTechnicianCode(std::string_view code, std::span<const std::uint8_t> salt,
                            std::uint32_t iterations) {
    // Lower-casing here is what lets match compare text typed in any letter case.
    const std::string lowered = lowerAscii(code);
    CodeHash stored;
    stored.iterations = iterations;
    stored.salt.assign(salt.begin(), salt.end());
    stored.hash = pbkdf2HmacSha256(bytesOf(lowered), salt, iterations, kCodeHashBytes);
    return stored;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string_view techCodeKey(TechCode code) {
    switch (code) {
        case TechCode::Advanced:
            return "Advanced";
        case TechCode::Channel:
            return "Channel";
        case TechCode::Factory:
            return "Factory";
    }
    // Reached only for a value outside the three named ones.
    return {};
}

TechnicianCodes::TechnicianCodes() {
    // Each slot takes what parseCodeHash makes of its built-in text, in enum order.
    for (std::size_t i = 0; i < kTechCodeCount; ++i) m_codes[i] = parseCodeHash(kBuiltIn[i]);
}

TechnicianCodes TechnicianCodes::read(const std::filesystem::path& settingsDir) {
    const std::filesystem::path path = findNoCase(settingsDir, kTechnicianCodesFile);
    std::error_code ec;
    // symlink_status does not follow a link. So a link whose target is gone still counts as
    // present and ends with every code turned off below, while a missing name keeps the built-in
    // codes.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status)) return TechnicianCodes{};

    const auto fileSize = std::filesystem::file_size(path, ec);
    std::optional<std::string> text;
    // file_size and is_regular_file follow links. A directory, a device or a file over
    // kMaxCodesFileBytes (65536 bytes) leaves text empty without being read.
    if (!ec && std::filesystem::is_regular_file(path, ec) && fileSize <= kMaxCodesFileBytes)
        text = readWholeFile(path);
    if (!text) {
        // A file meant to replace the codes that cannot be read must not leave the
        // built-in ones open.
        TechnicianCodes none;
        for (TechCode c : kInOrder) none.set(c, std::nullopt);
        none.m_problems.push_back(std::string(kTechnicianCodesFile) +
                                  " cannot be read; every technician code is turned off.");
        return none;
    }
    return parse(*text);
}

TechnicianCodes TechnicianCodes::parse(std::string_view text) {
    // Starts from the built-in codes; only the keys that appear in the text change.
    TechnicianCodes codes;
    int lineNumber = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t eol = rest.find('\n');
        const std::string_view raw = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
        // Counted before the skip, so blank and comment lines count toward the line numbers in
        // problem texts.
        ++lineNumber;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        const std::string where =
            std::string(kTechnicianCodesFile) + " line " + std::to_string(lineNumber) + ": ";
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            codes.m_problems.push_back(where + "not a \"Name=hash\" line; ignored.");
            continue;
        }
        // Keys are compared lower-cased, so "FACTORY = ..." sets the factory code.
        const std::string key = lowerAscii(trim(line.substr(0, equals)));
        const std::string_view value = trim(line.substr(equals + 1));
        std::optional<TechCode> which;
        for (TechCode c : kInOrder)
            if (lowerAscii(techCodeKey(c)) == key) which = c;
        if (!which) {
            codes.m_problems.push_back(where + "no technician code is called \"" +
                                       std::string(trim(line.substr(0, equals))) + "\"; ignored.");
            continue;
        }
        if (value.empty()) {
            // "Channel=" turns the channel code off without a problem text.
            codes.set(*which, std::nullopt);
            continue;
        }
        auto hash = parseCodeHash(value);
        if (!hash)
            codes.m_problems.push_back(where + "not a pbkdf2-sha256 code hash; the " +
                                       lowerAscii(techCodeKey(*which)) + " code is turned off.");
        // A failed parse stores the empty optional, so the code is off rather than falling back to
        // the built-in one. A later line for the same key replaces whatever an earlier line set.
        codes.set(*which, std::move(hash));
    }
    return codes;
}

std::optional<TechCode> TechnicianCodes::match(std::string_view typed) const {
    const std::string lowered = lowerAscii(typed);
    // Codes under the same salt and count share one derivation.
    std::map<std::pair<std::uint32_t, std::vector<std::uint8_t>>, std::vector<std::uint8_t>>
        derived;
    for (TechCode c : kInOrder) {
        const auto& stored = code(c);
        // A code turned off is skipped. With all codes off, nothing is derived and nothing
        // matches.
        if (!stored) continue;
        auto key = std::make_pair(stored->iterations, stored->salt);
        auto it = derived.find(key);
        // With the built-in codes unchanged, the first code derives once and the other two reuse
        // that result.
        if (it == derived.end())
            it = derived
                     .emplace(std::move(key), pbkdf2HmacSha256(bytesOf(lowered), stored->salt,
                                                               stored->iterations, kCodeHashBytes))
                     .first;
        if (constantTimeEqual(it->second, stored->hash)) return c;
    }
    return std::nullopt;
}

}  // namespace tarnel
