/*
 * Checks connectionStatus, which turns the tool's port number, link speed, link-found and
 * port-failed flags, plus an optional port-open error, into the row the window shows: port label,
 * device, speed text, state text and a link condition. The parameterised suite builds one
 * ToolState per case and always passes the device "/dev/ttyUSB0" with the by-path flag false, so
 * only the state fields and the error vary. Separate tests cover a device given by path and the
 * two wordings of a port error.
 */
#include <gtest/gtest.h>

#include "ToolState.h"
#include "ui/ConnectionStatus.h"

namespace tarnel {
namespace {

// One row of the table: the ToolState fields to set, the error passed alongside them, and the
// whole status expected. The name becomes the test's suffix.
struct StatusCase {
    const char* name;
    int comPort;
    LinkSpeed speed;
    bool found;
    bool portFailed;
    // nullopt stands for no known open error. ReasonGone shows that a failed port still reads
    // "cannot be opened" without one.
    std::optional<PortOpenError> error;
    ConnectionStatus expected;
};

class ConnectionStatusOf : public ::testing::TestWithParam<StatusCase> {};

// Only the four fields copied from the case are set, and the rest of ToolState keeps its defaults.
// A case that depends on another field must set it here.
TEST_P(ConnectionStatusOf, ShowsPortDeviceSpeedAndLinkState) {
    const StatusCase& c = GetParam();
    ToolState s;
    s.comPort = c.comPort;
    s.linkSpeed = c.speed;
    s.linkFound = c.found;
    s.portFailed = c.portFailed;
    // false marks a numbered port. The by-path test below passes true and gets a different port
    // label.
    EXPECT_EQ(connectionStatus(s, "/dev/ttyUSB0", false, c.error), c.expected);
}

// The lambda turns each case's name into the test name, so names must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    States, ConnectionStatusOf,
    ::testing::Values(
        StatusCase{"Connected",
                   1,
                   LinkSpeed::B9600,
                   true,
                   false,
                   std::nullopt,
                   {"COM 1", "/dev/ttyUSB0", "9600 baud", "connected", LinkCondition::Found}},
        // The poll tries the speeds in turn while nothing answers.
        StatusCase{"Searching",
                   3,
                   LinkSpeed::B19200,
                   false,
                   false,
                   std::nullopt,
                   {"COM 3", "/dev/ttyUSB0", "19200 baud", "searching 19200",
                    LinkCondition::Disconnected}},
        // A port that cannot be opened has no speed to show; the reason is the real one.
        StatusCase{
            "PortMissing",
            2,
            LinkSpeed::B9600,
            false,
            true,
            PortOpenError{PortFault::Missing, "/dev/ttyUSB0"},
            {"COM 2", "/dev/ttyUSB0", "", "port error: does not exist", LinkCondition::PortError}},
        StatusCase{"PortBusy",
                   2,
                   LinkSpeed::B9600,
                   true,
                   true,
                   PortOpenError{PortFault::TarnelBusy, "/dev/ttyUSB0", 77},
                   {"COM 2", "/dev/ttyUSB0", "",
                    "port error: port busy: used by another Tarnel (process 77)",
                    LinkCondition::PortError}},
        // Never "No error", even when the system gave no reason, or none is known.
        StatusCase{"NoReason",
                   1,
                   LinkSpeed::B9600,
                   false,
                   true,
                   PortOpenError{PortFault::Other, "/dev/ttyUSB0", std::nullopt, "No error"},
                   {"COM 1", "/dev/ttyUSB0", "", "port error: cannot be opened",
                    LinkCondition::PortError}},
        StatusCase{"ReasonGone",
                   1,
                   LinkSpeed::B9600,
                   false,
                   true,
                   std::nullopt,
                   {"COM 1", "/dev/ttyUSB0", "", "port error: cannot be opened",
                    LinkCondition::PortError}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the by-path flag set, the label is the bare word "Port" rather than "COM n", even though
// comPort keeps its default.
TEST(ConnectionStatusOfDevice, ADeviceGivenByPathHasNoPortNumber) {
    ToolState s;
    s.linkFound = true;
    EXPECT_EQ(connectionStatus(s, "/dev/pts/4", true, std::nullopt).port, "Port");
}

// The window's wording adds "COM n" and puts the device in parentheses only once comPort is set.
// Without comPort it reads the same as portErrorMessage.
TEST(PortErrorNamingPort, TheWindowNamesThePortAndItsDevice) {
    PortOpenError missing{PortFault::Missing, "/dev/ttyUSB0"};
    EXPECT_EQ(portErrorMessageNamingPort(missing),
              "Communication Port error! /dev/ttyUSB0: does not exist");
    missing.comPort = 2;
    EXPECT_EQ(portErrorMessageNamingPort(missing),
              "Communication Port error! COM 2 (/dev/ttyUSB0): does not exist");
    // The command line's line stays as it was.
    EXPECT_EQ(portErrorMessage(missing), "Communication Port error! /dev/ttyUSB0: does not exist");
}

}  // namespace
}  // namespace tarnel
