/*
 * Tests the two halves of serial port diagnosis. resolvePortPath turns a path into the canonical
 * device path, or into a PortOpenError that names the fault and echoes the path as given.
 * diagnoseOpenFailure sorts a failed open into a fault from the given name, the resolved path, a
 * flag and the open's error message. A pseudo-terminal supplies a real terminal device without
 * hardware.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PortProbe.h"
#include "TempDir.h"

namespace tarnel::link {
namespace {

using tarnel::testing::TempDir;

// A pseudo-terminal pair; the slave side stands for a serial port.
class Pty {
public:
    // The slave name is taken only once grant and unlock both succeed; otherwise it stays empty,
    // which each test checks before use.
    Pty() : m_master(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slave = ::ptsname(m_master);
    }
    ~Pty() {
        if (m_master >= 0) ::close(m_master);
    }
    // Copying is deleted so the master descriptor is closed by one object only.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    [[nodiscard]] const std::string& slave() const { return m_slave; }

private:
    int m_master;
    std::string m_slave;
};

PortFault faultOf(const std::variant<std::string, PortOpenError>& v) {
    return std::get<PortOpenError>(v).fault;
}

TEST(ResolvePortPath, RefusesWhatCannotBeASerialPort) {
    TempDir dir;
    dir.write("file.txt", "not a port");
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink(dir.path() / "gone", dir.path() / "dangling");
    const std::string base = dir.path().string();

    // A path below a missing directory, a path below a regular file, a dangling link and the empty
    // string all count as Missing; only the existing regular file is NotTerminal.
    const std::pair<std::string, PortFault> table[] = {
        {base + "/nope", PortFault::Missing},         {base + "/nope/ttyUSB0", PortFault::Missing},
        {base + "/dangling", PortFault::Missing},     {"", PortFault::Missing},
        {base + "/file.txt", PortFault::NotTerminal}, {base + "/file.txt/x", PortFault::Missing},
        {base + "/sub", PortFault::Directory},
    };
    for (const auto& [path, fault] : table) {
        SCOPED_TRACE(path);
        const auto target = resolvePortPath(path);
        ASSERT_TRUE(std::holds_alternative<PortOpenError>(target));
        EXPECT_EQ(faultOf(target), fault);
        // The error keeps the path exactly as it was passed, not its resolved form.
        EXPECT_EQ(std::get<PortOpenError>(target).device, path);
    }
}

TEST(ResolvePortPath, GivesTheCanonicalDeviceBehindALink) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    TempDir dir;
    std::filesystem::create_symlink(pty.slave(), dir.path() / "validator");
    const auto target = resolvePortPath((dir.path() / "validator").string());
    ASSERT_TRUE(std::holds_alternative<std::string>(target));
    EXPECT_EQ(std::get<std::string>(target), pty.slave());
    // /dev/null is a character device: it passes here and is refused when it is opened.
    EXPECT_EQ(std::get<std::string>(resolvePortPath("/dev/null")), "/dev/null");
}

TEST(DiagnoseOpenFailure, FindsTheRealReason) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    EXPECT_EQ(diagnoseOpenFailure("/dev/null", "/dev/null", false, "Inappropriate ioctl").fault,
              PortFault::NotTerminal);
    EXPECT_EQ(diagnoseOpenFailure("COM1", "/nonexistent/tty", false, "").fault, PortFault::Missing);
    // A terminal that opens when asked directly was refused for another program's lock.
    EXPECT_EQ(diagnoseOpenFailure("COM1", pty.slave(), true, "Permission error").fault,
              PortFault::Busy);
    // With the flag false the same terminal is not Busy; the unrecognised message falls through to
    // Other, and the text is the given name, a colon and the message.
    const auto other = diagnoseOpenFailure("COM1", pty.slave(), false, "Unsupported operation");
    EXPECT_EQ(other.fault, PortFault::Other);
    EXPECT_EQ(portErrorText(other), "COM1: Unsupported operation");
}

}  // namespace
}  // namespace tarnel::link
