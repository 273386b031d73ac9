// The simulator's default resident content against the project's own firmware builds.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "FactoryBootCode.h"
#include "IntelHexReader.h"

namespace tarnel::sim {
namespace {

// Every byte a sample defines, by linear address.
std::map<std::uint32_t, std::uint8_t> bytesOf(const std::string& sample) {
    std::ifstream file(std::string(TARNEL_SOURCE_DIR "/assets/samples/") + sample,
                       std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const IntelHexContent content = readIntelHex(text.str());
    EXPECT_TRUE(content.ok()) << sample << ": " << content.error;
    std::map<std::uint32_t, std::uint8_t> bytes;
    for (const FlashBytes& run : content.runs) {
        for (std::size_t i = 0; i < run.bytes.size(); ++i)
            bytes[run.address + static_cast<std::uint32_t>(i)] = run.bytes[i];
    }
    return bytes;
}

struct Sample {
    const char* file;
    std::uint32_t residentEvery;  // 0x0000..0x3FFF of every span this long is resident
};

class ShippedSample : public ::testing::TestWithParam<Sample> {};

// A flash of the sample verifies only when the device's resident content is the sample's: the
// boot code from 0xF600 in the first bank, all of it, and nothing in the resident area below
// 0x4000 (ORIBEL: of the first bank; SALDON: of every bank).
TEST_P(ShippedSample, HoldsTheFactoryBootCodeAndNoOtherResidentBytes) {
    const auto bytes = bytesOf(GetParam().file);
    ASSERT_FALSE(bytes.empty());
    for (std::uint32_t a = kBootCodeStart; a < kBootCodeEnd; ++a) {
        const auto it = bytes.find(a);
        ASSERT_NE(it, bytes.end()) << std::hex << "0x" << a << " is not defined";
        ASSERT_EQ(it->second, factoryBootByte(a)) << std::hex << "at 0x" << a;
    }
    for (const auto& [address, value] : bytes)
        ASSERT_GE(address % GetParam().residentEvery, 0x4000u)
            << std::hex << "resident byte at 0x" << address;
}

INSTANTIATE_TEST_SUITE_P(Samples, ShippedSample,
                         ::testing::Values(Sample{"oribel-demo.hex", 0x40000},
                                           Sample{"saldon-demo.hex", 0x10000}),
                         [](const auto& info) {
                             return std::string(info.param.file).substr(0, 6);
                         });

TEST(FactoryBootCode, OneRunOverTheTopOfTheFirstBankWithItsErasedStretch) {
    const auto runs = factoryBootCode();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].address, 0xF600u);
    ASSERT_EQ(runs[0].bytes.size(), 0xA00u);
    // ((0xF600 * 37 + 0xF6 * 11) mod 256) XOR 0xA5, worked by hand: 0x92 XOR 0xA5.
    EXPECT_EQ(runs[0].bytes.front(), 0x37);
    EXPECT_EQ(runs[0].bytes[0xFE00 - 0xF600], 0xFF);
    EXPECT_EQ(runs[0].bytes[0xFEFF - 0xF600], 0xFF);
    EXPECT_NE(runs[0].bytes[0xFF00 - 0xF600], 0xFF);
}

}  // namespace
}  // namespace tarnel::sim
