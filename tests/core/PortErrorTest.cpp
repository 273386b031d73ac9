/*
 * Checks the three pieces that turn a failed port open into words. portErrorText renders a
 * PortOpenError as its device, a colon and a reason chosen by its PortFault. portErrorMessage puts
 * a fixed heading in front of that text, and portFaultOf sorts a std::errc into one of the faults.
 * Each text row pins the exact wording, so any change to a reason's words must be matched here.
 */
#include <gtest/gtest.h>

#include "protocol/PortError.h"

namespace tarnel {
namespace {

// One row: an error aggregate-initialised as fault, device, an optional process number and an
// optional cause text, and the whole line it must render to.
struct TextCase {
    PortOpenError error;
    std::string expected;
};

class PortErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(PortErrorText, NamesTheDeviceAndTheReason) {
    EXPECT_EQ(portErrorText(GetParam().error), GetParam().expected);
}

// The TarnelBusy rows show that the process number is added in parentheses only when one is given.
// The Other rows show that the cause text becomes the reason unless it is absent, "No error" or
// "Unknown error"; in each of those cases the reason is "cannot be opened".
INSTANTIATE_TEST_SUITE_P(
    Reasons, PortErrorText,
    ::testing::Values(
        TextCase{{PortFault::Missing, "/dev/ttyUSB0"}, "/dev/ttyUSB0: does not exist"},
        TextCase{{PortFault::Directory, "/tmp"}, "/tmp: is a directory, not a terminal device"},
        TextCase{{PortFault::NotTerminal, "/dev/null"}, "/dev/null: is not a terminal device"},
        TextCase{{PortFault::TarnelBusy, "/dev/ttyS0", 4242},
                 "/dev/ttyS0: port busy: used by another Tarnel (process 4242)"},
        TextCase{{PortFault::TarnelBusy, "/dev/ttyS0"},
                 "/dev/ttyS0: port busy: used by another Tarnel"},
        TextCase{{PortFault::Busy, "/dev/ttyS0"}, "/dev/ttyS0: port busy: used by another program"},
        TextCase{{PortFault::PermissionDenied, "/dev/ttyACM0"},
                 "/dev/ttyACM0: permission denied: add your user to the dialout group, then log in "
                 "again"},
        TextCase{{PortFault::Other, "COM3", std::nullopt, "Input/output error"},
                 "COM3: Input/output error"},
        // A failure without a cause is never shown as "No error".
        TextCase{{PortFault::Other, "/dev/ttyS1", std::nullopt, "No error"},
                 "/dev/ttyS1: cannot be opened"},
        TextCase{{PortFault::Other, "/dev/ttyS1", std::nullopt, "Unknown error"},
                 "/dev/ttyS1: cannot be opened"},
        TextCase{{PortFault::Other, "/dev/ttyS1"}, "/dev/ttyS1: cannot be opened"}));

// The full message is the fixed "Communication Port error! " prefix followed by exactly what
// portErrorText gives.
TEST(PortErrorMessage, IsTheLineTheWindowAndTheCommandLineShow) {
    EXPECT_EQ(portErrorMessage({PortFault::Missing, "/dev/ttyUSB0"}),
              "Communication Port error! /dev/ttyUSB0: does not exist");
}

TEST(PortFaultOf, SystemErrorsMapToWhatTheTechnicianCanDo) {
    // Several system errors collapse into one fault: four different errors all mean Missing, and
    // both permission errors mean PermissionDenied; io_error is a sample row that falls to Other.
    const std::pair<std::errc, PortFault> table[] = {
        {std::errc::no_such_file_or_directory, PortFault::Missing},
        {std::errc::no_such_device, PortFault::Missing},
        {std::errc::no_such_device_or_address, PortFault::Missing},
        {std::errc::not_a_directory, PortFault::Missing},
        {std::errc::is_a_directory, PortFault::Directory},
        {std::errc::inappropriate_io_control_operation, PortFault::NotTerminal},
        {std::errc::device_or_resource_busy, PortFault::Busy},
        {std::errc::permission_denied, PortFault::PermissionDenied},
        {std::errc::operation_not_permitted, PortFault::PermissionDenied},
        {std::errc::io_error, PortFault::Other},
    };
    for (const auto& [errc, fault] : table) {
        // Labels any failure in this pass with the errc's own message, since the loop otherwise
        // gives no way to tell the rows apart.
        SCOPED_TRACE(std::make_error_code(errc).message());
        EXPECT_EQ(portFaultOf(errc), fault);
    }
}

}  // namespace
}  // namespace tarnel
