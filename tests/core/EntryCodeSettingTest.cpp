/*
 * Checks how the entry code is read. parseEntryCode takes a settings file's text and gives a
 * four-byte EntryCode only when the first EntryCode entry holds exactly eight hexadecimal digits;
 * anything else gives nullopt. readEntryCode looks for tarnel.ini in a directory, matching the
 * file name in any letter case, and gives nullopt when there is no such file or directory.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "settings/EntryCodeSetting.h"

namespace tarnel {
namespace {

using testing::TempDir;

// The value expected from the digits 5AA53CC3 in either letter case, read two digits per byte,
// left to right.
constexpr EntryCode kCode = {0x5A, 0xA5, 0x3C, 0xC3};

struct Case {
    const char* name;
    std::string text;
    std::optional<EntryCode> code;
};

TEST(EntryCodeSetting, ReadsEightDigitsOrGivesNoCode) {
    // The key must match exactly in case and as a whole word, so "EntryCodes" is passed over.
    // Blanks, all three line-end forms and a leading UTF-8 byte order mark are allowed. Only the
    // first EntryCode line counts, even when it is invalid.
    const Case cases[] = {
        {"upper case", "EntryCode=5AA53CC3\n", kCode},
        {"lower case", "EntryCode=5aa53cc3\n", kCode},
        {"CR LF line ends", "[Tarnel]\r\nEntryCode=5AA53CC3\r\nOther=1\r\n", kCode},
        {"CR line ends", "[Tarnel]\rEntryCode=5AA53CC3\rOther=1\r", kCode},
        {"no line end", "EntryCode=5AA53CC3", kCode},
        {"blanks around key and value", "  EntryCode \t=  5AA53CC3 \t\r\n", kCode},
        {"a byte order mark before the key",
         "\xEF\xBB\xBF"
         "EntryCode=5AA53CC3\r\n",
         kCode},
        {"among other settings", "Colour=blue\nEntryCodes=00000000\nEntryCode=5AA53CC3\n", kCode},
        {"the first entry decides", "EntryCode=5AA53CC3\nEntryCode=00000000\n", kCode},
        {"too short", "EntryCode=5AA53C\n", std::nullopt},
        {"too long", "EntryCode=5AA53CC3FF\n", std::nullopt},
        {"not hexadecimal", "EntryCode=5AA53CG3\n", std::nullopt},
        {"a blank inside the digits", "EntryCode=5AA5 3CC3\n", std::nullopt},
        {"a 0x prefix", "EntryCode=0x5AA53CC3\n", std::nullopt},
        {"empty value", "EntryCode=\n", std::nullopt},
        {"no entry", "Colour=blue\n", std::nullopt},
        {"key in another case", "entrycode=5AA53CC3\n", std::nullopt},
        {"an invalid first entry is not passed over", "EntryCode=5AA5\nEntryCode=5AA53CC3\n",
         std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // All cases run inside one test, so the trace labels any failure with its case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseEntryCode(c.text), c.code);
    }
}

TEST(EntryCodeSetting, ComesFromTarnelIniInTheProgramDirectory) {
    TempDir dir;
    // An empty directory gives nullopt rather than an error.
    EXPECT_EQ(readEntryCode(dir.path()), std::nullopt);  // no file at all
    dir.write("tarnel.INI", "EntryCode=5AA53CC3\r\n");   // names match in any case
    EXPECT_EQ(readEntryCode(dir.path()), kCode);
    // A directory that does not exist also gives nullopt.
    EXPECT_EQ(readEntryCode(dir.path() / "missing"), std::nullopt);
}

}  // namespace
}  // namespace tarnel
