/*
 * Checks parsePortsIni, which turns lines of COMn=device text into a map from port number to
 * device path. Each named case gives the text and the exact map expected. Together the cases fix
 * the line rules: CR or LF endings, blanks trimmed around key, number and value, key case ignored,
 * a later duplicate wins, empty values and numbers outside 1 to 6 are dropped, and other lines are
 * skipped.
 */
#include <gtest/gtest.h>

#include "settings/PortsIni.h"

namespace tarnel {
namespace {

using Map = std::map<int, std::string>;

struct Case {
    const char* name;
    std::string text;
    Map expected;
};

class PortsIniCases : public ::testing::TestWithParam<Case> {};

TEST_P(PortsIniCases, GivesTheDevicesItMaps) {
    EXPECT_EQ(parsePortsIni(GetParam().text), GetParam().expected);
}

// Only the first '=' splits a line, as the /dev/a=b case shows.
INSTANTIATE_TEST_SUITE_P(
    Lines, PortsIniCases,
    ::testing::Values(
        Case{"Empty", "", {}}, Case{"OneLine", "COM1=/dev/ttyUSB0\n", {{1, "/dev/ttyUSB0"}}},
        Case{"NoFinalLineEnd", "COM2=/dev/ttyUSB1", {{2, "/dev/ttyUSB1"}}},
        Case{"CrLfLineEnds",
             "COM1=/dev/ttyUSB0\r\nCOM6=/dev/ttyACM0\r\n",
             {{1, "/dev/ttyUSB0"}, {6, "/dev/ttyACM0"}}},
        Case{"BlanksAroundEveryPart", "  com 3 =  /dev/my port \t\r\n", {{3, "/dev/my port"}}},
        Case{"LetterCaseOfTheKeyIgnored", "Com4=/dev/ttyS9\n", {{4, "/dev/ttyS9"}}},
        Case{"LaterLineWins", "COM1=/dev/a\nCOM1=/dev/b\n", {{1, "/dev/b"}}},
        Case{"EmptyDeviceKeepsTheDefault", "COM1=\nCOM2=   \n", {}},
        Case{"PortsOutsideOneToSixIgnored", "COM0=/dev/a\nCOM7=/dev/b\nCOM12=/dev/c\n", {}},
        Case{"OtherLinesIgnored",
             "# my adapters\n[ports]\nCOM=/dev/x\nCOMX=/dev/y\nCOM5 /dev/z\nCOM5=/dev/ttyUSB4\n",
             {{5, "/dev/ttyUSB4"}}},
        Case{"EqualsSignInTheDeviceKept", "COM1=/dev/a=b\n", {{1, "/dev/a=b"}}},
        Case{"BlankLinesBetween", "\n\nCOM2=/dev/b\n\n", {{2, "/dev/b"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnel
