/*
 * Exercises the per-device lock file kept in a given directory. acquire returns an empty result
 * when it takes the port and a refusal carrying the holder's process id when it cannot; held tells
 * whether the lock is kept. The tests cover refusal, release by call, by switching port and by
 * destruction, takeover of a file no lock holds, links at the lock path, and the escaping of
 * device paths into file names.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "PortLock.h"
#include "TempDir.h"

namespace tarnel::link {
namespace {

using tarnel::testing::TempDir;

// Two locks in one process stand for two Tarnels: each holds its own open file.
struct PortLockTest : ::testing::Test {
    TempDir dir;
    // Both locks share one directory, so they contend for the same file for each device.
    PortLock first{dir.path()};
    PortLock second{dir.path()};

    [[nodiscard]] std::filesystem::path fileOf(const std::string& device) const {
        return dir.path() / PortLock::fileNameFor(device);
    }
};

TEST_F(PortLockTest, SecondTarnelOnOnePortIsRefusedWithTheHoldersProcessId) {
    // An empty result means the port was taken; only a refusal has a value.
    EXPECT_FALSE(first.acquire("/dev/ttyUSB0"));
    EXPECT_TRUE(first.held());
    const auto refused = second.acquire("/dev/ttyUSB0");
    ASSERT_TRUE(refused);
    // Both locks live in this process, so the holder's id is this test's own.
    EXPECT_EQ(refused->pid, static_cast<long>(::getpid()));
    EXPECT_FALSE(second.held());
    EXPECT_EQ(dir.read(PortLock::fileNameFor("/dev/ttyUSB0")), std::to_string(::getpid()) + "\n");
}

TEST_F(PortLockTest, AnotherPortIsFree) {
    ASSERT_FALSE(first.acquire("/dev/ttyUSB0"));
    EXPECT_FALSE(second.acquire("/dev/ttyUSB1"));
    EXPECT_TRUE(second.held());
}

TEST_F(PortLockTest, TakingItAgainForTheSamePortKeepsIt) {
    ASSERT_FALSE(first.acquire("/dev/ttyUSB0"));
    // Acquiring the port it already holds is not refused, and the hold survives: the other lock is
    // still turned away.
    EXPECT_FALSE(first.acquire("/dev/ttyUSB0"));
    EXPECT_TRUE(second.acquire("/dev/ttyUSB0"));
}

TEST_F(PortLockTest, ReleasingRemovesTheFileAndFreesThePort) {
    ASSERT_FALSE(first.acquire("/dev/ttyUSB0"));
    first.release();
    EXPECT_FALSE(std::filesystem::exists(fileOf("/dev/ttyUSB0")));
    EXPECT_FALSE(second.acquire("/dev/ttyUSB0"));
    EXPECT_TRUE(second.held());
}

TEST_F(PortLockTest, SwitchingPortLetsGoOfTheOldOne) {
    ASSERT_FALSE(first.acquire("/dev/ttyUSB0"));
    ASSERT_FALSE(first.acquire("/dev/ttyUSB1"));
    EXPECT_FALSE(second.acquire("/dev/ttyUSB0"));
    EXPECT_TRUE(second.acquire("/dev/ttyUSB1"));
}

TEST_F(PortLockTest, EndOfTheHolderFreesThePort) {
    {
        PortLock gone{dir.path()};
        ASSERT_FALSE(gone.acquire("/dev/ttyUSB0"));
    }
    EXPECT_FALSE(first.acquire("/dev/ttyUSB0"));
    EXPECT_TRUE(first.held());
}

TEST_F(PortLockTest, FileLeftByAKilledProcessIsTakenOver) {
    // An id with no lock behind it, as a killed process leaves, does not block: acquire succeeds
    // and rewrites the file with this process's id.
    dir.write(PortLock::fileNameFor("/dev/ttyUSB0"), "999999999\n");
    EXPECT_FALSE(first.acquire("/dev/ttyUSB0"));
    EXPECT_TRUE(first.held());
    EXPECT_EQ(dir.read(PortLock::fileNameFor("/dev/ttyUSB0")), std::to_string(::getpid()) + "\n");
}

TEST_F(PortLockTest, HolderWithoutAReadableIdIsStillRefused) {
    ASSERT_FALSE(first.acquire("/dev/ttyUSB0"));
    // The file is overwritten in place while first still holds it, so the refusal stands but the
    // id cannot be parsed and comes back empty.
    std::ofstream(fileOf("/dev/ttyUSB0"), std::ios::trunc) << "garbage";
    const auto refused = second.acquire("/dev/ttyUSB0");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->pid);
}

TEST_F(PortLockTest, SymbolicLinkAtTheLockPathIsNeverFollowed) {
    const auto target = dir.path() / "precious.txt";
    dir.write("precious.txt", "keep me");
    std::filesystem::create_symlink(target, fileOf("/dev/ttyUSB0"));
    // An empty result here does not mean success: nothing is held, and the link's target keeps its
    // content.
    EXPECT_FALSE(first.acquire("/dev/ttyUSB0"));
    EXPECT_FALSE(first.held());
    EXPECT_EQ(dir.read("precious.txt"), "keep me");
}

TEST(PortLockName, EscapesSoDistinctPathsNeverShareAFile) {
    EXPECT_EQ(PortLock::fileNameFor("/dev/ttyUSB0"), "tarnel-%2Fdev%2FttyUSB0.lock");
    EXPECT_EQ(PortLock::fileNameFor("/dev/pts/3"), "tarnel-%2Fdev%2Fpts%2F3.lock");
    // '%' must be escaped as well, or a path already holding %2F would collide with one holding a
    // slash; '-' likewise stays distinct from '/'.
    EXPECT_NE(PortLock::fileNameFor("/dev/a/b"), PortLock::fileNameFor("/dev/a%2Fb"));
    EXPECT_NE(PortLock::fileNameFor("/dev/a-b"), PortLock::fileNameFor("/dev/a/b"));
}

TEST(PortLockDirectory, IsAWritableDirectory) {
    const auto dir = PortLock::defaultDirectory();
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    // The running user must be able to create files in the directory (write) and reach them
    // (search).
    EXPECT_EQ(::access(dir.c_str(), W_OK | X_OK), 0) << dir;
}

}  // namespace
}  // namespace tarnel::link
