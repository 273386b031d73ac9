/*
 * End-to-end tests of the identify command against the simulator. They check the JSON fields
 * reported for an identity set on the command line, speed discovery, port numbers mapped through
 * the simulator's home, a silent unit and usage errors. Each test starts its own simulator and
 * checks the exit code and output of tarnel-cli.
 */
#include <gtest/gtest.h>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

CliRun cli(const QStringList& args) {
    return CliRun::of(args);
}

TEST(Identify, FindsAnOribelValidatorAt9600) {
    SimProcess sim({"--family", "oribel", "--serial", "SN00000042", "--country", "EURO",
                    "--software", "ORB-STD-01", "--version", "0412"});
    ASSERT_TRUE(sim.ready());
    const auto run = cli({"identify", "--port", sim.linkPath(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\"family\": \"ORIBEL\"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\"serialNumber\": \"SN00000042\"")) << run.out.toStdString();
    // The country value comes back padded with spaces to ten characters: "EURO" plus six spaces.
    EXPECT_TRUE(run.out.contains("\"country\": \"EURO      \"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\"baud\": 9600")) << run.out.toStdString();
}

TEST(Identify, FindsADeviceThatListensAt38400AfterTwoSpeedChanges) {
    // The simulator listens only at 38400, so identify must find that speed before any answer.
    SimProcess sim({"--family", "saldon", "--listen", "38400"});
    ASSERT_TRUE(sim.ready());
    const auto run = cli({"identify", "--port", sim.linkPath(), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("\"family\": \"SALDON\"")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\"baud\": 38400")) << run.out.toStdString();
    // Two rounds of three silent ticks and two reopening pauses come first.
    EXPECT_GE(run.ms, 1800);
}

TEST(Identify, PortNumberIsMappedThroughPortsIni) {
    SimProcess sim({"--family", "oribel"});
    ASSERT_TRUE(sim.ready());
    // The number "1" is given without a JSON flag; it resolves through the simulator's home, and
    // the plain-text output is checked.
    const auto run = cli({"identify", "--port", "1", "--home", sim.home()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("HARDWARE FOUND")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("ORIBEL")) << run.out.toStdString();
}

TEST(Identify, SilentValidatorStaysDisconnected) {
    SimProcess sim({"--family", "oribel", "--silent"});
    ASSERT_TRUE(sim.ready());
    // With a 3 second timeout, the silent unit must end as DISCONNECTED on stderr with exit code
    // 1.
    const auto run = cli({"identify", "--port", sim.linkPath(), "--timeout", "3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("DISCONNECTED")) << run.err.toStdString();
}

TEST(Identify, UsageErrorsExitWithTwo) {
    // Usage errors, each expected to exit with 2: no port, the port number 9 without --home, and
    // an unknown command.
    EXPECT_EQ(cli({"identify"}).exitCode, 2);
    EXPECT_EQ(cli({"identify", "--port", "9"}).exitCode, 2);
    EXPECT_EQ(cli({"frobnicate"}).exitCode, 2);
}

}  // namespace
