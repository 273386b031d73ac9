/*
 * Tests how technician codes are hashed and matched, and how a Codes.ini file overrides them.
 * Typed text is lowered over A to Z only and hashed with hashTechnicianCode using a salt and a
 * round count. TechnicianCodes::match compares the result with the Advanced, Channel and Factory
 * hashes in that order and returns the first hit. formatCodeHash and parseCodeHash turn a hash
 * into and out of the "pbkdf2-sha256:rounds:salt:hash" text that read() accepts from Codes.ini,
 * and read() records a problem for each bad line. Most tests put two-round hashes in place of the
 * built-in ones so they run quickly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TechnicianCodeFixture.h"
#include "TempDir.h"
#include "settings/TechnicianCodes.h"

namespace tarnel {
namespace {

using testing::fixtureTechnicianCode;
using testing::TempDir;

// Eight bytes, the salt length parseCodeHash accepts in the cases below, where a seven-byte salt
// is refused; written as hex it becomes "0102030405060708".
const std::vector<std::uint8_t> kSalt{1, 2, 3, 4, 5, 6, 7, 8};

// A quickly checked code for tests of the file and the comparison.
CodeHash quickHash(const std::string& code) {
    // Two rounds keep each derivation cheap, and parseCodeHash accepts any count from 1 to
    // 1000000, so such a hash could also be written into Codes.ini.
    return hashTechnicianCode(code, kSalt, 2);
}

// Guards the later tests: with an empty fixture code, their matches and the search of the sources
// would prove nothing.
TEST(TechnicianCodesTest, TheFixtureHoldsTheThreeDefaultCodes) {
    for (const char* name : {"advanced", "channel", "factory"})
        EXPECT_FALSE(fixtureTechnicianCode(name).empty()) << name;
}

// One derivation of the built-in hashes per code: the slow part of these tests.
TEST(TechnicianCodesTest, BuiltInCodesAcceptTheDefaultCodes) {
    // Default-constructed, so it holds the built-in hashes and reads nothing from disk.
    const TechnicianCodes codes;
    EXPECT_EQ(codes.match(fixtureTechnicianCode("advanced")), TechCode::Advanced);
    EXPECT_EQ(codes.match(fixtureTechnicianCode("channel")), TechCode::Channel);
    EXPECT_EQ(codes.match(fixtureTechnicianCode("factory")), TechCode::Factory);
}

// Lower-cased, otherwise exact: capitals and mixed case pass, blanks do not. (The same rule
// under quickly checked hashes of the default codes.)
TEST(TechnicianCodesTest, CaseDoesNotMatterButBlanksDo) {
    TechnicianCodes codes;
    // With all three cleared, only the quick Advanced hash set next can match anything.
    for (TechCode c : {TechCode::Advanced, TechCode::Channel, TechCode::Factory})
        codes.set(c, std::nullopt);
    const std::string advanced = fixtureTechnicianCode("advanced");
    codes.set(TechCode::Advanced, quickHash(advanced));
    std::string upper = advanced;
    // Every letter is upper-cased; it still matches because match lowers its input before hashing.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string mixed = advanced;
    // Upper-cases every second character (indices 0, 2, 4, …), which gives mixed case.
    for (std::size_t i = 0; i < mixed.size(); i += 2)
        mixed[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[i])));
    EXPECT_EQ(codes.match(advanced), TechCode::Advanced);
    EXPECT_EQ(codes.match(upper), TechCode::Advanced);
    EXPECT_EQ(codes.match(mixed), TechCode::Advanced);
    // Blanks are not trimmed, so a leading or trailing space changes the hashed text and nothing
    // matches.
    EXPECT_EQ(codes.match(" " + advanced), std::nullopt);
    EXPECT_EQ(codes.match(advanced + " "), std::nullopt);
    // A shorter string does not match, so there is no prefix or partial match.
    EXPECT_EQ(codes.match(advanced.substr(1)), std::nullopt);
    EXPECT_EQ(codes.match(""), std::nullopt);
}

// Only A to Z are lowered: the Kelvin sign is no "k" and a capital umlaut no small one.
TEST(TechnicianCodesTest, OnlyAsciiLettersAreLowered) {
    TechnicianCodes codes;
    // Stored hashes are of lower-case text, so a typed "K" is lowered to "k" and matches.
    codes.set(TechCode::Advanced, quickHash("k"));
    codes.set(TechCode::Channel, quickHash("\xC3\xA4"));  // a with umlaut
    codes.set(TechCode::Factory, std::nullopt);
    EXPECT_EQ(codes.match("K"), TechCode::Advanced);
    // lowerAscii leaves multi-byte sequences alone, so this sign never becomes "k".
    EXPECT_EQ(codes.match("\xE2\x84\xAA"), std::nullopt);  // KELVIN SIGN
    EXPECT_EQ(codes.match("\xC3\xA4"), TechCode::Channel);
    // The capital umlaut is neither lowered nor equal to the small one's bytes, so Channel does
    // not match.
    EXPECT_EQ(codes.match("\xC3\x84"), std::nullopt);  // A with umlaut
    // '@', '[', '`' and '{' sit just outside 'A'..'Z' and 'a'..'z', so this checks the range
    // bounds on both sides.
    EXPECT_EQ(lowerAscii("AbZ@[`{\xC3\x84"), "abz@[`{\xC3\x84");
}

TEST(TechnicianCodesTest, TheFirstCodeInOrderDecides) {
    TechnicianCodes codes;
    for (TechCode c : {TechCode::Advanced, TechCode::Channel, TechCode::Factory})
        codes.set(c, quickHash("same"));
    // All three hashes are equal, so the first code in order, Advanced, wins.
    EXPECT_EQ(codes.match("same"), TechCode::Advanced);
    codes.set(TechCode::Advanced, std::nullopt);
    // With Advanced turned off, the next in order, Channel, decides.
    EXPECT_EQ(codes.match("same"), TechCode::Channel);
}

// Neither the sources nor the program hold the words of the default codes.
TEST(TechnicianCodesTest, NoDefaultCodeIsWrittenInTheSourcesOrTheProgram) {
    // Reads the whole file as bytes and lowers A to Z the same way lowerAscii does, so a code
    // written in any case is still found.
    const auto readLowered = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::string text(std::filesystem::file_size(p), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    // The running test program, through /proc/self/exe, and the README under the source tree root
    // given by TARNEL_SOURCE_DIR.
    std::vector<std::filesystem::path> files{
        std::filesystem::read_symlink("/proc/self/exe"),
        std::filesystem::path(TARNEL_SOURCE_DIR) / "README.md"};
    for (const char* dir : {"src", "assets", "scripts"}) {
        const auto root = std::filesystem::path(TARNEL_SOURCE_DIR) / dir;
        // A missing directory is skipped rather than failing the test.
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Makes sure the directories were actually found, so that an empty search cannot pass by
    // accident.
    ASSERT_GT(files.size(), 10u);
    for (const auto& file : files) {
        const std::string text = readLowered(file);
        for (const char* name : {"advanced", "channel", "factory"}) {
            // The fixture word is lowered like the file text, so the search ignores case.
            const std::string word = lowerAscii(fixtureTechnicianCode(name));
            ASSERT_FALSE(word.empty());
            EXPECT_EQ(text.find(word), std::string::npos) << name << " code in " << file;
        }
    }
}

TEST(TechnicianCodesTest, StoredFormReadsBackAndHasItsBounds) {
    // "Code" is mixed case, and below its hash equals that of "code".
    const CodeHash stored = hashTechnicianCode("Code", kSalt, 1000);
    const std::string text = formatCodeHash(stored);
    // 36 characters: "pbkdf2-sha256:" (14), "1000:" (5), then the 16 hex salt digits and a colon
    // (17).
    EXPECT_EQ(text.substr(0, 36), "pbkdf2-sha256:1000:0102030405060708:");
    const auto back = parseCodeHash(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->iterations, 1000u);
    EXPECT_EQ(back->salt, kSalt);
    EXPECT_EQ(back->hash, stored.hash);
    EXPECT_EQ(stored.hash, hashTechnicianCode("code", kSalt, 1000).hash);  // stored lower-cased

    // Valid parts reused below so that each case breaks a single rule.
    const std::string salt = "0102030405060708";
    const std::string hash(64, 'a');
    struct Case {
        std::string text;
        bool valid;
    };
    // The round count must be a plain decimal from 1 to 1000000, the salt a run of hex digits of
    // accepted length, the hash exactly 64 hex digits, and there must be exactly four fields; the
    // scheme name and the hex digits may be in either case.
    const std::vector<Case> cases{
        {"pbkdf2-sha256:1:" + salt + ":" + hash, true},
        {"PBKDF2-SHA256:1000000:" + salt + ":" + std::string(64, 'F'), true},
        {"pbkdf2-sha256:0:" + salt + ":" + hash, false},        // no rounds
        {"pbkdf2-sha256:1000001:" + salt + ":" + hash, false},  // too slow for a click
        {"pbkdf2-sha256:-5:" + salt + ":" + hash, false},
        {"pbkdf2-sha256:1e3:" + salt + ":" + hash, false},
        {"pbkdf2-sha256::" + salt + ":" + hash, false},
        {"pbkdf2-sha256:1:01020304050607:" + hash, false},  // 7-byte salt
        {"pbkdf2-sha256:1:" + std::string(130, '1') + ":" + hash, false},
        {"pbkdf2-sha256:1:" + salt + ":" + std::string(62, 'a'), false},
        {"pbkdf2-sha256:1:" + salt + ":" + std::string(63, 'a'), false},
        {"pbkdf2-sha256:1:" + salt + ":" + std::string(63, 'a') + "g", false},
        {"pbkdf2-sha256:1:" + salt + ":" + hash + ":", false},
        {"pbkdf2-sha256:1:" + salt, false},
        {"pbkdf2-sha1:1:" + salt + ":" + hash, false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCodeHash(c.text).has_value(), c.valid) << c.text;
}

TEST(TechnicianCodesTest, WithoutCodesIniTheBuiltInCodesHold) {
    const TempDir dir;
    // An empty directory has no Codes.ini, so read keeps the built-in hashes and reports nothing.
    const TechnicianCodes codes = TechnicianCodes::read(dir.path());
    EXPECT_TRUE(codes.problems().empty());
    EXPECT_EQ(codes.match(fixtureTechnicianCode("factory")), TechCode::Factory);
}

TEST(TechnicianCodesTest, CodesIniReplacesTurnsOffAndReportsEntries) {
    const TempDir dir;
    // The lower-case file name is still found, while the problems call it "Codes.ini". CRLF
    // endings, ';' and '#' comments, blank lines, names in any case and spaces around the name and
    // '=' are all accepted.
    dir.write("codes.INI",
              "; changed codes\r\n"
              "# comments of both kinds\r\n"
              "\r\n"
              "  advanced = " +
                  formatCodeHash(quickHash("newcode")) +
                  "\r\n"
                  "Channel=\r\n"
                  "Factory=pbkdf2-sha256:1:00:00\r\n"
                  "Counter=" +
                  formatCodeHash(quickHash("x")) +
                  "\r\n"
                  "just words\r\n");
    const TechnicianCodes codes = TechnicianCodes::read(dir.path());
    // "NewCode" is lowered to "newcode", whose quick hash replaced the Advanced entry.
    EXPECT_EQ(codes.match("NewCode"), TechCode::Advanced);
    EXPECT_EQ(codes.match(fixtureTechnicianCode("advanced")), std::nullopt);
    // An empty entry turns its code off; one that cannot be read does too, never falling
    // back to the built-in code.
    EXPECT_EQ(codes.match(fixtureTechnicianCode("channel")), std::nullopt);
    EXPECT_EQ(codes.match(fixtureTechnicianCode("factory")), std::nullopt);
    EXPECT_FALSE(codes.code(TechCode::Channel));
    EXPECT_FALSE(codes.code(TechCode::Factory));
    ASSERT_EQ(codes.problems().size(), 3u);
    EXPECT_EQ(codes.problems()[0],
              "Codes.ini line 6: not a pbkdf2-sha256 code hash; the factory code is turned off.");
    EXPECT_EQ(codes.problems()[1],
              "Codes.ini line 7: no technician code is called \"Counter\"; "
              "ignored.");
    EXPECT_EQ(codes.problems()[2], "Codes.ini line 8: not a \"Name=hash\" line; ignored.");
}

TEST(TechnicianCodesTest, ACodesIniThatCannotBeReadTurnsEveryCodeOff) {
    const TempDir dir;
    // A directory named Codes.ini exists but cannot be read as a file; read then turns every code
    // off and reports a single problem.
    std::filesystem::create_directory(dir.path() / "Codes.ini");
    const TechnicianCodes codes = TechnicianCodes::read(dir.path());
    EXPECT_EQ(codes.match(fixtureTechnicianCode("advanced")), std::nullopt);
    ASSERT_EQ(codes.problems().size(), 1u);

    const TempDir big;
    // One byte over kMaxCodesFileBytes is refused as well, so even the Channel code is off.
    big.write("Codes.ini", std::string(kMaxCodesFileBytes + 1, '#'));
    EXPECT_EQ(TechnicianCodes::read(big.path()).match(fixtureTechnicianCode("channel")),
              std::nullopt);
}

}  // namespace
}  // namespace tarnel
