/*
 * Runs tarnel-cli end to end. A table of command lines checks each one's exit code and the texts
 * its stdout and stderr must hold or lack. Within this table, 0 is help, version or success, 2 is
 * a usage error and 3 is a file that cannot be found. "@DIR@" is replaced by a fresh temporary
 * folder, so paths under it do not exist. The identify --json tests run against a SimProcess
 * validator simulator, reached through its link path, once answering and once silent.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

// TARNEL_SOURCE_DIR must expand to a string literal so it joins the path at compile time.
const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");

// One command line, the exit code it must give, and texts its stdout and stderr must hold
// (and one stderr must not hold).
struct UsageCase {
    const char* name;
    QStringList args;
    int exitCode;
    const char* out;
    const char* err;
    // Empty means no text is forbidden; only the first character is tested, so any non-empty text
    // turns the check on.
    const char* errNot = "";
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, GivesItsExitCodeAndSaysWhy) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    QStringList args = c.args;
    args.replaceInStrings(QStringLiteral("@DIR@"), dir.path());
    const auto run = CliRun::of(args, 10000);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    // QString::contains with an empty string is true, so an empty out or err in a case sets no
    // requirement on that stream.
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.out))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
    if (*c.errNot != '\0') {
        EXPECT_FALSE(run.err.contains(QString::fromUtf8(c.errNot))) << run.err.toStdString();
    }
}

// TARNEL_PROJECT_VERSION must also be a string literal so the three parts join into one.
const char* const kVersion = "tarnel-cli " TARNEL_PROJECT_VERSION "\n";

// "--help" or "-h" exits 0 even when required arguments are missing. PortZeroIsOutOfRange also
// forbids "is required", so the range message must be given instead of a missing-port one. The two
// double-dash cases exit 3 because the name after "--" is taken as a file that does not exist.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Usage,
    ::testing::Values(
        UsageCase{"Version", {"--version"}, 0, kVersion, ""},
        UsageCase{"UsageListsEveryOption", {"--help"}, 0, "--timeout S", ""},
        UsageCase{"UsageListsHome", {"--help"}, 0, "--home DIR", ""},
        UsageCase{"NoCommandIsAUsageError", {}, 2, "", "usage:"},
        UsageCase{"FlashHelp", {"flash", "--help"}, 0, "usage: tarnel-cli flash FILE", ""},
        UsageCase{"FlashHelpWinsOverMissingArguments", {"flash", "-h"}, 0, "--trace TRACEFILE", ""},
        UsageCase{"IdentifyHelp", {"identify", "--help"}, 0, "--timeout S", ""},
        UsageCase{"HexInfoHelp", {"hex-info", "--help"}, 0, "--blocks", ""},
        UsageCase{"ConfigReadHelp",
                  {"config", "read", "--help"},
                  0,
                  "usage: tarnel-cli config read --port PORT",
                  ""},
        UsageCase{"ConfigNeedsASubcommand", {"config"}, 2, "", "a subcommand is required"},
        UsageCase{"PortIsRequired", {"identify"}, 2, "", "--port PORT is required"},
        UsageCase{"PortZeroIsOutOfRange",
                  {"identify", "--port", "0"},
                  2,
                  "",
                  "--port must be a device path or a port number 1..6, not '0'",
                  "is required"},
        UsageCase{"PortSevenIsOutOfRange",
                  {"identify", "--port", "7"},
                  2,
                  "",
                  "a port number 1..6, not '7'"},
        UsageCase{"PortNeedsAValue", {"identify", "--port"}, 2, "", "--port needs a value"},
        UsageCase{"TimeoutZero",
                  {"identify", "--port", "@DIR@/none", "--timeout", "0"},
                  2,
                  "",
                  "--timeout must be a positive number of seconds"},
        UsageCase{"TimeoutNotANumber",
                  {"identify", "--port", "@DIR@/none", "--timeout", "abc"},
                  2,
                  "",
                  "not 'abc'"},
        UsageCase{"TimeoutNegative",
                  {"identify", "--port", "@DIR@/none", "--timeout=-3"},
                  2,
                  "",
                  "--timeout must be a positive number of seconds"},
        UsageCase{"IdentifyTakesNoFile",
                  {"identify", "--port", "@DIR@/none", "extra"},
                  2,
                  "",
                  "unexpected argument 'extra'"},
        UsageCase{"FlashTakesOneFile",
                  {"flash", kOribel, kOribel, "--port", "@DIR@/none"},
                  2,
                  "",
                  "unexpected argument"},
        UsageCase{"HexInfoTakesOneFile", {"hex-info", kOribel, "extra"}, 2, "", "unexpected"},
        UsageCase{"UnknownOption", {"hex-info", kOribel, "--frob"}, 2, "", "unknown option --frob"},
        UsageCase{"OptionOfAnotherCommand",
                  {"hex-info", kOribel, "--port", "1"},
                  2,
                  "",
                  "--port does not apply to hex-info"},
        UsageCase{"OptionGivenTwice",
                  {"identify", "--port", "1", "--port", "2"},
                  2,
                  "",
                  "--port is given twice"},
        UsageCase{"DoubleDashEndsTheOptions",
                  {"hex-info", "--json", "--", kOribel},
                  0,
                  "\"family\":\"ORIBEL\"",
                  ""},
        // After "--" a name that looks like an option is a FILE: not found, so exit 3.
        UsageCase{
            "DoubleDashMakesAFileOfADashName", {"hex-info", "--", "--blocks"}, 3, "", "--blocks"},
        UsageCase{"FlashAfterDoubleDash",
                  {"flash", "--port", "@DIR@/none", "--home", "@DIR@", "--", "@DIR@/--trace"},
                  3,
                  "",
                  "--trace"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IdentifyJson, AFailurePrintsJsonWithTheReason) {
    // "--silent" makes the simulator never answer, so identify with "--timeout 1" must give up,
    // exit 1 and still print JSON.
    SimProcess sim({"--family", "oribel", "--silent"});
    ASSERT_TRUE(sim.ready());
    const auto run = CliRun::of({"identify", "--port", sim.linkPath(), "--json", "--timeout", "1"});
    EXPECT_EQ(run.exitCode, 1);
    const QString out = run.out.trimmed();
    // The JSON must be one object on a single line, with no line breaks inside it.
    EXPECT_TRUE(out.startsWith('{') && out.endsWith('}') && !out.contains('\n'))
        << out.toStdString();
    EXPECT_TRUE(out.contains("\"status\": \"DISCONNECTED\"")) << out.toStdString();
    // The reason names the exact port path and the one-second wait that was given.
    EXPECT_TRUE(
        out.contains(QStringLiteral("\"reason\": \"no validator answered on %1 within 1 s\"")
                         .arg(sim.linkPath())))
        << out.toStdString();
    // A short wait is a short wait.
    EXPECT_LT(run.ms, 5000);
}

TEST(IdentifyJson, SuccessCarriesTheStatusToo) {
    SimProcess sim({"--family", "oribel"});
    ASSERT_TRUE(sim.ready());
    const auto run = CliRun::of({"identify", "--port", sim.linkPath(), "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A prefix match pins the key order: status first, then family.
    EXPECT_TRUE(run.out.startsWith("{\"status\": \"HARDWARE FOUND\", \"family\": \"ORIBEL\""))
        << run.out.toStdString();
}

}  // namespace
