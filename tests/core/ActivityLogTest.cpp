/*
 * Tests ActivityLog, which turns tool events into timestamped entries. The covered events are
 * activity-line text, message boxes, port and unit changes, and traced frames. Every test gives
 * times through at() and reads the result back through entries(), logLine() or text(). logLine
 * puts the time, a kind column and the text on one line. The tests check which repeated events are
 * dropped, how unit identity and health are worded, when frames are kept, and that the log keeps
 * only its newest kMaxEntries lines. traceLine's formatting, including hiding the entry code, is
 * tested here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/TraceFile.h"
#include "ui/ActivityLog.h"

namespace tarnel {
namespace {

// Always hour 9, minute 5, so every expected line starts with "09:05:SS.mmm".
LogTime at(int second, int ms = 0) {
    return {9, 5, second, ms};
}

ControlState display(std::string text) {
    ControlState s;
    s.text = std::move(text);
    return s;
}

// The country is space-padded to ten characters, and the expected unit lines show it trimmed to
// "EURO".
ToolState foundUnit(std::string serial, std::string version = "0412") {
    ToolState s;
    s.comPort = 1;
    s.linkFound = true;
    s.deviceFamily = Family::Oribel;
    s.deviceIdentity = {std::move(serial), "EURO      ", "ORB-STD-01", std::move(version)};
    return s;
}

std::vector<std::string> lines(const ActivityLog& log) {
    std::vector<std::string> out;
    for (const auto& e : log.entries()) out.push_back(logLine(e));
    return out;
}

// Consecutive repeats and empty texts are not logged. A text repeated after an empty one is logged
// again, which is why "Programming Block 1 of 2" appears twice. The listener hears exactly the
// logged entries.
TEST(ActivityLogTest, ActivityLineTextsAreLoggedInOrderOnceEach) {
    ActivityLog log;
    std::vector<std::string> told;
    log.setListener([&](const LogEntry& e) { told.push_back(e.text); });
    for (const char* text :
         {"Entering programming mode", "Entering programming mode", "", "Programming Block 0 of 2",
          "Programming Block 1 of 2", "", "Programming Block 1 of 2"})
        log.controlChanged(at(1), Ctl::lblDisplay, display(text));
    // Other controls' texts are not the activity line.
    log.controlChanged(at(2), Ctl::Label7_0, display("HARDWARE FOUND"));
    const std::vector<std::string> expected{"Entering programming mode", "Programming Block 0 of 2",
                                            "Programming Block 1 of 2", "Programming Block 1 of 2"};
    EXPECT_EQ(told, expected);
    ASSERT_EQ(log.entries().size(), 4u);
    EXPECT_EQ(logLine(log.entries()[0]), "09:05:01.000  activity  Entering programming mode");
}

// The CRLF splits the message. The second line is indented to the column where the text starts
// after the time and kind.
TEST(ActivityLogTest, MessageBoxIsLoggedWithItsKindTitleAndEveryLine) {
    ActivityLog log;
    log.messageShown(at(3, 7), {MsgIcon::Critical, MsgButtons::Ok, "Critical Error",
                                "Communication Port error! No such file\r\nThe serial port "
                                "may be in used by other application(s)."});
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(log.text(),
              "09:05:03.007  message   [critical] Critical Error: Communication Port error! No "
              "such file\n"
              "                        The serial port may be in used by other application(s).\n");
}

// Repeating the same port or changing only the link speed logs nothing. A new COM number is logged
// together with its device path.
TEST(ActivityLogTest, PortIsLoggedWhenItOrItsDeviceChanges) {
    ActivityLog log;
    ToolState s;
    s.comPort = 1;
    log.stateSeen(at(0), s, "/dev/ttyS0");
    log.stateSeen(at(1), s, "/dev/ttyS0");
    s.linkSpeed = LinkSpeed::B19200;  // the search's speeds are not a change of port
    log.stateSeen(at(2), s, "/dev/ttyS0");
    s.comPort = 3;
    log.stateSeen(at(3), s, "/dev/ttyUSB0");
    const std::vector<std::string> expected{"09:05:00.000  port      COM 1 (/dev/ttyS0)",
                                            "09:05:03.000  port      COM 3 (/dev/ttyUSB0)"};
    EXPECT_EQ(lines(log), expected);
}

// Identical polls log once. A new version or serial logs a fresh line. Two polls without a unit
// give a single "no longer answers", and the same unit found again is logged anew.
TEST(ActivityLogTest, UnitIsLoggedWhenIdentifiedChangedLostAndFoundAgain) {
    ActivityLog log;
    ToolState none;
    log.stateSeen(at(0), none, "p");
    ToolState unit = foundUnit("SN00000042");
    log.stateSeen(at(1), unit, "p");
    log.stateSeen(at(2), unit, "p");  // every poll answers the same
    // A new version after an update, then another unit on the same line.
    log.stateSeen(at(3), foundUnit("SN00000042", "0413"), "p");
    log.stateSeen(at(4), foundUnit("SN00000099", "0413"), "p");
    log.stateSeen(at(5), none, "p");
    log.stateSeen(at(6), none, "p");
    log.stateSeen(at(7), foundUnit("SN00000099", "0413"), "p");
    std::vector<std::string> texts;
    for (const auto& e : log.entries())
        if (e.kind == LogKind::Unit) texts.push_back(e.text);
    const std::vector<std::string> expected{
        "Validator identified: ORIBEL, serial SN00000042, country EURO, software ORB-STD-01, "
        "version 0412",
        "Validator identified: ORIBEL, serial SN00000042, country EURO, software ORB-STD-01, "
        "version 0413",
        "Validator identified: ORIBEL, serial SN00000099, country EURO, software ORB-STD-01, "
        "version 0413",
        "Validator no longer answers",
        "Validator identified: ORIBEL, serial SN00000099, country EURO, software ORB-STD-01, "
        "version 0413"};
    EXPECT_EQ(texts, expected);
}

// The 0xDC byte of the single-byte country text is expected as "Ü". Restricted adds the
// restriction code from deviceIdCode, while EPROM corrupted drops the identity texts. The unit
// line is the second of the two entries.
TEST(ActivityLogTest, UnitHealthIsPartOfItsLine) {
    struct Case {
        DeviceHealth health;
        std::optional<Family> family;
        std::string expected;
    };
    const Case cases[] = {
        {DeviceHealth::Restricted, Family::Saldon,
         "Validator identified: SALDON, serial S1, country ÜK, software SW, version 0001, "
         "RESTRICTED UNIT (restriction code 5)"},
        {DeviceHealth::EpromCorrupted, Family::Unknown,
         "Validator identified: UNKNOWN, EPROM CORRUPTED"},
    };
    for (const Case& c : cases) {
        ActivityLog log;
        ToolState s;
        s.linkFound = true;
        s.deviceFamily = c.family;
        s.deviceHealth = c.health;
        s.deviceIdCode = 5;
        // Identity texts arrive as the device's single-byte text.
        s.deviceIdentity = {"S1", "\xDCK        ", "SW", "0001"};
        log.stateSeen(at(0), s, "p");
        ASSERT_EQ(log.entries().size(), 2u);
        EXPECT_EQ(log.entries()[1].text, c.expected);
    }
}

TEST(ActivityLogTest, FramesAreLoggedOnlyWhileShownInTheTraceForm) {
    ActivityLog log;
    const std::uint8_t identify[] = {0x27, 0x03, 0x06, 0xFA, 0x06, 0x26};
    // The time is given in milliseconds and shown as seconds: 12045 becomes "12.045".
    const std::string line = traceLine(12045, "TX", 9600, identify);
    EXPECT_EQ(line, "12.045 TX 9600 27 03 06 FA 06 26");
    log.frameTraced(at(0), line);
    log.setFramesShown(true);
    log.frameTraced(at(1), line);
    log.setFramesShown(false);
    log.frameTraced(at(2), line);
    // Only the frame traced while frames were shown is kept, at 09:05:01.
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(logLine(log.entries()[0]),
              "09:05:01.000  frame     12.045 TX 9600 27 03 06 FA 06 26");
}

TEST(ActivityLogTest, TraceLineHidesTheEntryCodeAndStartsAtZero) {
    // 0x11 carries the entry code in bytes 5..8; the check byte would give it away.
    const std::uint8_t init[] = {0x27, 0x03, 0x0A, 0xF6, 0x11, 0x12, 0x34, 0x56, 0x78, 0x3F};
    EXPECT_EQ(traceLine(7, "TX", 19200, init), "0.007 TX 19200 27 03 0A F6 11 ** ** ** ** **");
    // A negative time shows as 0.000, and no bytes leave just the trailing space after the speed.
    EXPECT_EQ(traceLine(-5, "RX", 38400, {}), "0.000 RX 38400 ");
}

// Adding kMaxEntries + 3 entries drops the oldest three, so the first entry left is "3".
TEST(ActivityLogTest, KeepsOnlyTheNewestLines) {
    ActivityLog log;
    log.setFramesShown(true);
    for (std::size_t i = 0; i < ActivityLog::kMaxEntries + 3; ++i)
        log.frameTraced(at(0), std::to_string(i));
    ASSERT_EQ(log.entries().size(), ActivityLog::kMaxEntries);
    EXPECT_EQ(log.entries().front().text, "3");
    EXPECT_EQ(log.entries().back().text, std::to_string(ActivityLog::kMaxEntries + 2));
}

}  // namespace
}  // namespace tarnel
