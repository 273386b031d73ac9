/*
 * Checks readInputFile, which returns either a file's text or a reason for refusing it, against
 * regular files, symbolic links, a FIFO, a device, a directory, a missing path and a sparse file
 * past the HEX bound. It also checks that kMaxHexFileBytes follows from the longest possible HEX
 * line. A last test passes an oversized file to loadFirmwareFile and expects the refusal to state
 * that bound.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "TempDir.h"
#include "image/HexFileCheck.h"
#include "settings/InputFile.h"
#include "update/FirmwareLoad.h"

namespace tarnel {
namespace {

using testing::TempDir;

// A file of `size` bytes that takes no room on disk.
bool makeSparse(const std::filesystem::path& path, off_t size) {
    // ftruncate extends the empty file to the given size without writing data, so a file larger
    // than the bound costs no disk space.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}

// Each line of 260 bytes takes 520 digits; the colon and CR LF bring it to 523 characters, and
// 50001 such lines make 26150523.
TEST(InputFile, TheHexBoundIs50001LongestRecordLines) {
    // ':' + count, address, type, 255 data bytes and checksum as digits + CR LF.
    EXPECT_EQ(kMaxHexFileBytes, 50001 * (1 + 2 * 260 + 2));
    EXPECT_EQ(kMaxHexFileBytes, 26150523);
}

TEST(InputFile, ReadsRegularFilesUpToTheBoundAndRefusesEverythingElseAtOnce) {
    TempDir dir;
    dir.write("ten.txt", "0123456789");
    dir.write("eleven.txt", "0123456789A");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir.path() / "ten.txt", dir.path() / "link-to-file");
    // Links are followed to their targets: the link to a file reads that file, and the link to a
    // FIFO is refused as a FIFO.
    std::filesystem::create_symlink(dir.path() / "fifo", dir.path() / "link-to-fifo");
    // 2.2 billion bytes is more than the largest signed 32-bit value, 2147483647.
    ASSERT_TRUE(makeSparse(dir.path() / "sparse", 2'200'000'000));

    struct Case {
        std::filesystem::path path;
        std::int64_t bound;
        const char* text;   // the contents read, or nullptr
        const char* error;  // the reason, when refused
    };
    const std::vector<Case> cases{
        {dir.path() / "ten.txt", 10, "0123456789", ""},
        {dir.path() / "link-to-file", 10, "0123456789", ""},
        {dir.path() / "eleven.txt", 10, nullptr, "the file is larger than 10 bytes, as a test"},
        {dir.path() / "sparse", kMaxHexFileBytes, nullptr,
         "the file is larger than 26150523 bytes, as a test"},
        {dir.path() / "fifo", 10, nullptr, "not a regular file but a FIFO"},
        {dir.path() / "link-to-fifo", 10, nullptr, "not a regular file but a FIFO"},
        {"/dev/zero", 10, nullptr, "not a regular file but a character device"},
        {dir.path(), 10, nullptr, "not a regular file but a directory"},
        {dir.path() / "missing", 10, nullptr, "cannot open the file: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The third argument ends the size message, as in "larger than 10 bytes, as a test".
        const InputFile file = readInputFile(c.path, c.bound, "as a test");
        if (c.text != nullptr) {
            ASSERT_TRUE(file.text.has_value()) << file.error;
            EXPECT_EQ(*file.text, c.text);
        } else {
            EXPECT_FALSE(file.text.has_value());
            EXPECT_EQ(file.error, c.error);
        }
    }
}

TEST(InputFile, AFirmwareFileOfTheWrongKindIsRefusedWithTheBound) {
    TempDir dir;
    ASSERT_TRUE(makeSparse(dir.path() / "huge.hex", 2'200'000'000));
    FirmwareImage image;
    const auto outcome = loadFirmwareFile(dir.path() / "huge.hex", image);
    EXPECT_EQ(outcome.status, HexLoadOutcome::Status::Failed);
    EXPECT_EQ(outcome.message,
              "the file is larger than 26150523 bytes, the most 50001 records of 255 data bytes "
              "with their line ends can take");
}

}  // namespace
}  // namespace tarnel
