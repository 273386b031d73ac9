#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"

// srec_cat (from the srecord package) reads the same files independently; its binary output
// of the image gives the checksum by a plain byte sum. It applies the type 02 segments, the
// checksum rule ignores addresses: both agree while no two records define the same byte.

namespace tarnel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool haveSrecCat() {
    return std::system("srec_cat -VERSion >/dev/null 2>&1") == 0;
}

// Runs srec_cat on the file and returns the binary image it writes, or nothing on failure.
std::optional<Bytes> srecBinary(const fs::path& hexFile, const std::string& options) {
    const std::string command =
        "srec_cat '" + hexFile.string() + "' -intel " + options + " -o - -binary 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    Bytes out;
    std::uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const int status = pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

std::int32_t sum16(const Bytes& bytes) {
    std::uint32_t sum = 0;
    for (auto b : bytes) sum += b;
    return static_cast<std::int32_t>(sum & 0xFFFF);
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tarnel-oracle-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!m_path.empty()) fs::remove_all(m_path, ec);
    }
    [[nodiscard]] const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A random ORIBEL file whose bytes lie in 0..0x1FFFF without overlapping: the identity at
// 0x4000, runs of 1..32-byte records with gaps and blank lines through 0xC000 and 0xF600,
// a second segment (0x1000) and sometimes the first 16 KiB via segment 0 again at the end.
std::string randomOribel(unsigned seed) {
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    HexFileBuilder file;
    file.data(0x4000, {0x01, 'E', 'U', 'R', 'O', ' ', ' ', ' ', ' ', ' ', ' ', 'S', 'O', 'F', 'T'});

    const auto fillRange = [&](std::uint32_t from, std::uint32_t to) {
        std::uint32_t at = from;
        while (at < to) {
            const int choice = pick(0, 19);
            if (choice == 0) {  // a gap
                at += static_cast<std::uint32_t>(pick(1, 600));
                continue;
            }
            if (choice <= 2 && (at & 0xF) == 0 && at + 16 <= to) {  // an erased line
                file.blank(static_cast<std::uint16_t>(at & 0xFFFF));
                at += 16;
                continue;
            }
            const std::uint32_t room = std::min<std::uint32_t>(to - at, 0x10000 - (at & 0xFFFF));
            const auto length =
                static_cast<std::uint32_t>(std::min<int>(pick(1, 32), static_cast<int>(room)));
            Bytes bytes(length);
            int sum = 0;
            for (auto& b : bytes) {
                b = static_cast<std::uint8_t>(pick(0, 3) == 0 ? 0xFF : pick(0, 255));
                sum += b;
            }
            // Any record whose bytes add up to 4080 counts as an erased line of 16 bytes.
            if (sum == 4080) bytes[0] ^= 1;
            file.data(static_cast<std::uint16_t>(at & 0xFFFF), bytes);
            at += length;
        }
    };
    fillRange(0x400F, 0x10000);
    file.segment(0x1000);
    fillRange(0x10000, 0x20000);
    if (seed % 2 == 1) {
        file.segment(0x0000);
        fillRange(0x0000, 0x4000);
    }
    file.end();
    return file.text();
}

TEST(ImageChecksumOracle, OribelChecksumMatchesTheErasedFilledImageOfSrecCat) {
    if (!haveSrecCat()) GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const std::string text = randomOribel(seed);
        const fs::path path = dir.path() / ("oribel-" + std::to_string(seed) + ".hex");
        writeFile(path, text);
        const auto binary = srecBinary(path, "-fill 0xFF 0 0x20000");
        ASSERT_TRUE(binary.has_value()) << "srec_cat failed on seed " << seed;
        ASSERT_EQ(binary->size(), 0x20000u);

        FirmwareImage image;
        const auto outcome = analyseHexImage(text, image);
        ASSERT_TRUE(outcome.identified()) << outcome.message;
        EXPECT_EQ(image.family, Family::Oribel);
        EXPECT_EQ(image.imageChecksum, sum16(*binary)) << "seed " << seed;
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped demonstration files load as their family with restriction code 0, and their
// checksums agree with srec_cat: ORIBEL filled to 128 KiB with 0xFF, SALDON a plain byte sum.
TEST(ImageChecksumOracle, ShippedSamplesLoadAndAgreeWithSrecCat) {
    struct Sample {
        const char* file;
        Family family;
        const char* srecOptions;
    };
    const bool srec = haveSrecCat();
    for (const auto& s : {Sample{"oribel-demo.hex", Family::Oribel, "-fill 0xFF 0 0x20000"},
                          Sample{"saldon-demo.hex", Family::Saldon, ""}}) {
        const fs::path path = fs::path(TARNEL_SOURCE_DIR) / "assets" / "samples" / s.file;
        const std::string text = readFile(path);
        ASSERT_FALSE(text.empty()) << path;
        FirmwareImage image;
        const auto outcome = analyseHexImage(text, image);
        ASSERT_TRUE(outcome.identified()) << s.file << ": " << outcome.message;
        EXPECT_EQ(image.family, s.family) << s.file;
        EXPECT_EQ(image.imageIdCode, 0) << s.file;
        EXPECT_EQ(image.country.size(), 10u);
        EXPECT_NE(image.country.find_first_not_of(' '), std::string::npos) << s.file;
        if (!srec) continue;
        const auto binary = srecBinary(path, s.srecOptions);
        ASSERT_TRUE(binary.has_value()) << s.file;
        EXPECT_EQ(image.imageChecksum, sum16(*binary)) << s.file;
    }
    if (!srec)
        GTEST_SKIP() << "srec_cat (package srecord) is not installed; checksums not compared";
}

}  // namespace
}  // namespace tarnel
