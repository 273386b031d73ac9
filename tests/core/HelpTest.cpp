/*
 * Tests three help features with injected lookups instead of the real system. compiledHelpLaunch
 * looks for tarnel3.chm in a directory and opens it with the first listed viewer that the find
 * function reports. systemInfoProgram reads two registry values in turn and checks that the
 * program exists. searchHelp ranks pages holding every query word and builds an excerpt around the
 * first match.
 */
#include <gtest/gtest.h>

#include <map>

#include "TempDir.h"
#include "help/CompiledHelp.h"
#include "help/HelpSearch.h"
#include "help/SystemInfo.h"

namespace tarnel {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Finds only the programs it was given.
FindProgram findAmong(std::map<std::string, fs::path> programs) {
    // The map is moved into the lambda, so the returned function owns it. Only names in the map
    // resolve to a path.
    return [programs = std::move(programs)](std::string_view name) -> std::optional<fs::path> {
        const auto it = programs.find(std::string(name));
        if (it == programs.end()) return std::nullopt;
        return it->second;
    };
}

// The list order sets preference: with both viewers found, xchm ("/x") wins.
constexpr std::array<std::string_view, 2> kViewers = {"xchm", "kchmviewer"};

// The launch program is the path that the find function returned. The only argument is the help
// file's full path.
TEST(CompiledHelp, OpensTheHelpFileInTheFirstViewerFound) {
    TempDir dir;
    dir.write("tarnel3.chm", "ITSF");
    const auto launch = compiledHelpLaunch(dir.path(), kViewers,
                                           findAmong({{"kchmviewer", "/usr/bin/kchmviewer"}}));
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->program, "/usr/bin/kchmviewer");
    EXPECT_EQ(launch->arguments, std::vector<std::string>{(dir.path() / "tarnel3.chm").string()});

    const auto both =
        compiledHelpLaunch(dir.path(), kViewers, findAmong({{"kchmviewer", "/k"}, {"xchm", "/x"}}));
    ASSERT_TRUE(both);
    EXPECT_EQ(both->program, "/x");
}

// A path with blanks and shell characters stays one argument.
TEST(CompiledHelp, TheFileNameIsFoundWhateverItsCaseAndPassedAsOneArgument) {
    // The file on disk is upper case, yet it is found, and the argument carries the on-disk name
    // TARNEL3.CHM.
    TempDir dir;
    fs::create_directories(dir.path() / "a b;$(x)");
    std::ofstream(dir.path() / "a b;$(x)" / "TARNEL3.CHM") << "ITSF";
    const auto launch =
        compiledHelpLaunch(dir.path() / "a b;$(x)", kViewers, findAmong({{"xchm", "/x"}}));
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->arguments,
              std::vector<std::string>{(dir.path() / "a b;$(x)" / "TARNEL3.CHM").string()});
}

// Each of these gives no launch: a missing file, a file with no viewer found, and a directory
// bearing the file's name.
TEST(CompiledHelp, AMissingFileOrViewerFallsBackToTheBuiltInHelp) {
    TempDir dir;
    EXPECT_FALSE(compiledHelpLaunch(dir.path(), kViewers, findAmong({{"xchm", "/x"}})));
    dir.write("tarnel3.chm", "ITSF");
    EXPECT_FALSE(compiledHelpLaunch(dir.path(), kViewers, findAmong({})));
    // A folder of that name is no help file.
    TempDir other;
    fs::create_directory(other.path() / "tarnel3.chm");
    EXPECT_FALSE(compiledHelpLaunch(other.path(), kViewers, findAmong({{"xchm", "/x"}})));
}

// A registry of the given values; every read is recorded.
struct FakeRegistry {
    // Values keyed by (registry key, value name).
    std::map<std::pair<std::string, std::string>, std::string> values;
    // Each read is recorded as "key|value" in call order.
    std::vector<std::string> reads;
    RegistryReader reader() {
        // The lambda captures `this`, so the FakeRegistry must outlive every reader taken from it.
        return [this](std::string_view key, std::string_view value) -> std::optional<std::string> {
            reads.push_back(std::string(key) + "|" + std::string(value));
            const auto it = values.find({std::string(key), std::string(value)});
            if (it == values.end()) return std::nullopt;
            return it->second;
        };
    }
};

const std::string kMsinfoKey = R"(SOFTWARE\Microsoft\Shared Tools\MSINFO)";
const std::string kLocationKey = R"(SOFTWARE\Microsoft\Shared Tools Location)";

// With nothing stored, both values are read in this order, PATH first, and no program is returned.
TEST(SystemInfo, WithoutARegistryTheInformationIsUnavailable) {
    FakeRegistry registry;
    EXPECT_FALSE(systemInfoProgram(registry.reader(), [](const fs::path&) { return true; }));
    EXPECT_EQ(registry.reads,
              (std::vector<std::string>{kMsinfoKey + "|PATH", kLocationKey + "|MSINFO"}));
    const auto box = systemInfoUnavailable();
    EXPECT_EQ(box.text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(box.buttons, MsgButtons::Ok);
}

TEST(SystemInfo, ThePathValueIsStartedFirst) {
    FakeRegistry registry;
    // The stored value is 26 bytes, with a NUL after the 21-byte path. The result stops at the
    // NUL, and one read shows the location key is never consulted.
    registry.values[{kMsinfoKey, "PATH"}] = std::string("C:\\Tools\\msinfo32.exe\0junk", 26);
    registry.values[{kLocationKey, "MSINFO"}] = "C:\\Other";
    const auto program = systemInfoProgram(registry.reader(), [](const fs::path&) { return true; });
    ASSERT_TRUE(program);
    EXPECT_EQ(program->string(), "C:\\Tools\\msinfo32.exe");
    EXPECT_EQ(registry.reads.size(), 1u);
}

// The location value is joined with MSINFO32.EXE. That exact path goes to the existence check, and
// a false answer yields no program.
TEST(SystemInfo, TheLocationValueCountsOnlyWhenItsProgramExists) {
    FakeRegistry registry;
    registry.values[{kLocationKey, "MSINFO"}] = "C:\\Shared\\MSInfo";
    const fs::path expected = fs::path("C:\\Shared\\MSInfo") / "MSINFO32.EXE";
    fs::path asked;
    const auto program = systemInfoProgram(registry.reader(), [&](const fs::path& p) {
        asked = p;
        return true;
    });
    ASSERT_TRUE(program);
    EXPECT_EQ(*program, expected);
    EXPECT_EQ(asked, expected);
    EXPECT_FALSE(systemInfoProgram(registry.reader(), [](const fs::path&) { return false; }));
}

// A value holding only a NUL cuts down to an empty string and counts as absent.
TEST(SystemInfo, AnEmptyValueIsNoValue) {
    FakeRegistry registry;
    registry.values[{kMsinfoKey, "PATH"}] = std::string("\0", 1);
    EXPECT_FALSE(systemInfoProgram(registry.reader(), [](const fs::path&) { return false; }));
}

const std::vector<HelpPage> kPages = {
    {"Connecting a validator",
     "Choose the port in the Communication menu. A USB adapter is "
     "mapped in ports.ini."},
    {"Flashing",
     "Load the HEX file, then press UPDATE FIRMWARE. Error: Chip Erase Error (Block n) "
     "means the validator did not erase a block; the port is checked again."},
    {"Ports", "ports.ini maps COM1 to /dev/ttyUSB0. ports.ini is read at start. Port port PORT."},
};

// Matching ignores case and counts substrings. Page 2 has six matches ("Ports", two "ports.ini",
// "Port", "port" and "PORT"), page 0 has two and page 1 has one. For "usb ports.ini", page 1 lacks
// both words. Page 2 scores 3, with USB found inside ttyUSB0, and page 0 scores 2.
TEST(HelpSearch, FindsEveryPageHoldingAllWordsMostMatchesFirst) {
    const auto hits = searchHelp(kPages, "PORT");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].page, 2u);  // six matches with its title
    EXPECT_EQ(hits[1].page, 0u);  // "port" and "ports.ini"
    EXPECT_EQ(hits[2].page, 1u);

    const auto both = searchHelp(kPages, "  usb\tports.ini ");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].page, 2u);
    EXPECT_EQ(both[1].page, 0u);
}

// One unknown word drops every page, because all words must appear.
TEST(HelpSearch, AnEmptyQueryOrAnUnknownWordFindsNothing) {
    EXPECT_TRUE(searchHelp(kPages, "").empty());
    EXPECT_TRUE(searchHelp(kPages, "   ").empty());
    EXPECT_TRUE(searchHelp(kPages, "erase zeppelin").empty());
}

// The excerpt starts with "... " when it begins inside the text, and it stays within 100 bytes.
TEST(HelpSearch, TheExcerptShowsTheTextAroundTheFirstMatch) {
    const auto hits = searchHelp(kPages, "erase");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].excerpt.find("Chip Erase Error (Block n)"), std::string::npos);
    EXPECT_EQ(hits[0].excerpt.rfind("... ", 0), 0u);
    EXPECT_LE(hits[0].excerpt.size(), 100u);
}

// Each face takes 4 bytes: 80 bytes come before "target" and 240 after. The body must begin and
// end on a whole face, and its length less the 6 bytes of "target" must be a multiple of 4.
TEST(HelpSearch, AnExcerptNeverCutsAMultiByteCharacter) {
    const std::string face = "\xF0\x9F\x98\x80";  // four bytes in UTF-8
    std::string text;
    for (int i = 0; i < 20; ++i) text += face;
    text += "target";
    for (int i = 0; i < 60; ++i) text += face;
    const auto hits = searchHelp({{"t", text}}, "target");
    ASSERT_EQ(hits.size(), 1u);
    const std::string& e = hits[0].excerpt;
    ASSERT_EQ(e.rfind("... ", 0), 0u);
    ASSERT_EQ(e.substr(e.size() - 4), " ...");
    const std::string body = e.substr(4, e.size() - 8);
    EXPECT_EQ(body.substr(0, 4), face);
    EXPECT_EQ(body.substr(body.size() - 4), face);
    EXPECT_EQ((body.size() - 6) % 4, 0u);
    EXPECT_NE(body.find("target"), std::string::npos);
}

}  // namespace
}  // namespace tarnel
