/*
 * Checks TraceFile against a real temporary directory. Opening creates a new file or empties an
 * existing one. Opening refuses links, directories, other non-regular files and any name of the
 * firmware image, gives its reason as text and leaves the path as it was. A failed write is kept
 * as writeError and stops later writes. The fixture gives each test a fresh TempDir, and at()
 * builds paths inside it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "protocol/TraceFile.h"

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class TraceFileTest : public ::testing::Test {
protected:
    TempDir m_dir;
    fs::path at(const std::string& name) const { return m_dir.path() / name; }
};

TEST_F(TraceFileTest, NewFileIsCreatedAndAnOldOneStartsEmpty) {
    m_dir.write("old.txt", "what an earlier run wrote\n");
    for (const char* name : {"new.txt", "old.txt"}) {
        TraceFile trace;
        // open gives no value on success and a reason text on refusal; the second argument names
        // the firmware image.
        ASSERT_EQ(trace.open(at(name), at("image.hex")), std::nullopt) << name;
        trace.write("0.001 TX 9600 27 03 06 FA 06 F9\n");
        EXPECT_EQ(trace.writeError(), std::nullopt);
    }
    EXPECT_EQ(m_dir.read("new.txt"), "0.001 TX 9600 27 03 06 FA 06 F9\n");
    EXPECT_EQ(m_dir.read("old.txt"), "0.001 TX 9600 27 03 06 FA 06 F9\n");
}

TEST_F(TraceFileTest, RefusedPathsAreLeftAsTheyWere) {
    m_dir.write("image.hex", ":00000001FF\n");
    m_dir.write("target.txt", "keep me");
    // Each kind of path open must refuse is built here: a link to a file, a link to nowhere, a
    // second name of the image, a directory and a named pipe.
    fs::create_symlink(at("target.txt"), at("link.txt"));
    fs::create_symlink(at("nowhere.txt"), at("dangling.txt"));
    fs::create_hard_link(at("image.hex"), at("hard.hex"));
    fs::create_directory(at("dir"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);

    struct Case {
        fs::path path;
        const char* reason;
    };
    const Case cases[] = {
        {at("link.txt"), "it is a symbolic link"},
        {at("dangling.txt"), "it is a symbolic link"},
        {at("dir"), "it is a directory"},
        {at("fifo"), "it is not a regular file"},  // no reader: must not hang either
        {"/dev/null", "it is not a regular file"},
        {"/dev/full", "it is not a regular file"},
        {at("image.hex"), "it is the firmware image"},
        {at("hard.hex"), "it is the firmware image"},
        {m_dir.path() / "dir" / ".." / "image.hex", "it is the firmware image"},
    };
    for (const auto& c : cases) {
        TraceFile trace;
        EXPECT_EQ(trace.open(c.path, at("image.hex")), c.reason) << c.path;
        // A refusal must also leave the object closed.
        EXPECT_FALSE(trace.isOpen()) << c.path;
    }
    // After every refusal, the image and the link target keep their bytes and the dangling link's
    // target still does not exist, so open refuses before it creates or empties anything.
    EXPECT_EQ(m_dir.read("image.hex"), ":00000001FF\n");
    EXPECT_EQ(m_dir.read("target.txt"), "keep me");
    EXPECT_FALSE(fs::exists(at("nowhere.txt")));
}

TEST_F(TraceFileTest, AFailedWriteIsKeptAndLaterWritesStop) {
    // A child process with a small file size limit: the write past it fails with EFBIG.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports each broken expectation as its own exit status, 10 to 12, because the
    // parent sees only that status. SIGXFSZ is ignored so that the oversized write fails with an
    // error instead of ending the child.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 64 bytes: the 40 'a' bytes fit, and the 40 'b' bytes would reach
        // byte 80, so only 24 of them are written.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        TraceFile trace;
        if (trace.open(at("trace.txt"), {})) ::_exit(10);
        trace.write(std::string(40, 'a'));
        if (trace.writeError()) ::_exit(11);
        trace.write(std::string(40, 'b'));
        if (!trace.writeError()) ::_exit(12);
        // A write after the failure must add nothing, so the file still ends at byte 64.
        trace.write("c");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit status 0 means every step in the child behaved; 10, 11 or 12 names the step that did
    // not.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The part that fitted was written; nothing after the failure.
    EXPECT_EQ(m_dir.read("trace.txt"), std::string(40, 'a') + std::string(24, 'b'));
}

}  // namespace
}  // namespace tarnel
