/*
 * Checks the hex text helpers digit for digit: byte and checksum formatting, and whole record
 * lines as HexFileBuilder and hexRecordLine write them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "image/HexFileBuilder.h"
#include "image/HexText.h"

namespace tarnel {
namespace {

TEST(HexText, ByteToHexWritesTwoUpperCaseDigits) {
    EXPECT_EQ(byteToHex(0x0A), "0A");
    EXPECT_EQ(byteToHex(0xFF), "FF");
    EXPECT_EQ(byteToHex(0x00), "00");
}

TEST(HexText, ChecksumShowsFourDigitsWithLeadingZeros) {
    EXPECT_EQ(checksumText(255), "00FF");
    EXPECT_EQ(checksumText(0), "0000");
    EXPECT_EQ(checksumText(0xFF01), "FF01");
}

// Lines as the combining of part files writes them, checked digit for digit.
TEST(HexText, RecordLinesCarryTheirChecksum) {
    // Checksum worked out: 02 + 00 + 00 + 02 + 10 + 00 = 0x14, and 0x100 - 0x14 = 0xEC.
    EXPECT_EQ(HexFileBuilder().segment(0x1000).text(), ":020000021000EC\r\n");
    EXPECT_EQ(HexFileBuilder().segment(0x2000).text(), ":020000022000DC\r\n");
    EXPECT_EQ(HexFileBuilder().segment(0x3000).text(), ":020000023000CC\r\n");
    EXPECT_EQ(HexFileBuilder().end().text(), ":00000001FF\r\n");
    EXPECT_EQ(HexFileBuilder().blank(0x0000).text(),
              ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n");
    // 0x10 + 0x00 + 0x10 + 0x00 + 16 × 0xFF = 0x1010; its low byte 0x10 gives 0x100 - 0x10 = 0xF0.
    EXPECT_EQ(HexFileBuilder().blank(0x0010).text(),
              ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0\r\n");
    EXPECT_EQ(HexFileBuilder("\n").data(0x4000, {0x01, 0x45}).text(), ":02400000014578\n");
}

TEST(HexText, LongDataIsCutAtTheOneByteCount) {
    const std::vector<std::uint8_t> bytes(300, 0x11);
    const auto line = hexRecordLine(0x00, 0x0000, bytes);
    // Colon, count, address, type, 255 data bytes as 510 digits, checksum: the 300 bytes are cut
    // to 255.
    EXPECT_EQ(line.size(), 1u + 2 + 4 + 2 + 2 * 255 + 2);
    EXPECT_EQ(line.substr(1, 2), "FF");
}

}  // namespace
}  // namespace tarnel
