// Reading the --image file: placement through address records, and bad files as errors.

#include <gtest/gtest.h>

#include "IntelHexReader.h"

using namespace tarnel::sim;

TEST(IntelHexReader, PlacesDataThroughSegmentAndLinearAddressRecords) {
    const IntelHexContent content = readIntelHex(
        ":024000000102BB\r\n"
        ":020000021000EC\r\n"  // segment 0x1000: linear 0x10000
        ":02001000AABB89\r\n"
        ":020000040002F8\n"  // linear 0x0002xxxx
        ":01FFFF00CC35\n"
        ":00000001FF\n");
    ASSERT_TRUE(content.ok()) << content.error;
    ASSERT_EQ(content.runs.size(), 3u);
    EXPECT_EQ(content.runs[0].address, 0x4000u);
    EXPECT_EQ(content.runs[0].bytes, (std::vector<std::uint8_t>{0x01, 0x02}));
    EXPECT_EQ(content.runs[1].address, 0x10010u);
    EXPECT_EQ(content.runs[1].bytes, (std::vector<std::uint8_t>{0xAA, 0xBB}));
    EXPECT_EQ(content.runs[2].address, 0x2FFFFu);
}

TEST(IntelHexReader, RejectsBadFilesWithTheLineAtFault) {
    const char* bad[] = {
        "024000000102BB\n",                  // no colon
        ":02400000010G1B\n",                 // not a hex digit
        ":024000000102BC\n",                 // wrong record checksum
        ":034000000102F9\n",                 // count does not fit
        ":02000004000AF0\n:01000000FF00\n",  // beyond 256 KiB
        ":0300000200100BE0\n",               // segment record of three bytes
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        const IntelHexContent content = readIntelHex(text);
        EXPECT_FALSE(content.ok());
        EXPECT_TRUE(content.runs.empty());
        EXPECT_EQ(content.error.rfind("line ", 0), 0u);
    }
}
