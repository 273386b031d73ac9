/*
 * Checks the JSON and text reports built from a FirmwareImage: how strings are escaped, the order
 * of the fields, the block list that appears only when asked for, and the defaults of an image
 * never loaded. The loaded case comes from a one-record SALDON file that HexFileBuilder writes and
 * analyseHexImage reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"
#include "image/HexLoader.h"
#include "image/ImageReport.h"

namespace tarnel {
namespace {

TEST(ImageReport, JsonStringsEscapeControlsAndCarryLatin1AsUtf8) {
    EXPECT_EQ(jsonString("EURO      "), "\"EURO      \"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString(std::string("\x00\x1F\x7F\n", 4)), "\"\\u0000\\u001F\\u007F\\u000A\"");
    // Each byte is read as Latin-1 and written as its two-byte UTF-8 form. For example, 0xE9
    // becomes C3 A9.
    EXPECT_EQ(jsonString("\xE9\xFF\x80"), "\"\xC3\xA9\xC3\xBF\xC2\x80\"");
}

// A SALDON file of one short record: block 0 holds five bytes, so the identity texts are
// mostly zero bytes, and block 1 is the page end.
FirmwareImage tinySaldon() {
    FirmwareImage image;
    EXPECT_TRUE(analyseHexImage(HexFileBuilder().data(0x4000, {0x02, 'A'}).end().text(), image)
                    .identified());
    return image;
}

TEST(ImageReport, JsonHoldsTheFieldsAndEveryBlockUpToTheLastWritten) {
    const std::string nul = "\\u0000";
    std::string nuls9, nuls10, nuls4;
    for (int i = 0; i < 10; ++i) {
        if (i < 9) nuls9 += nul;
        nuls10 += nul;
        if (i < 4) nuls4 += nul;
    }
    // The checksum 67 is 0x02 plus 'A' (0x41). Block 0 is address 40 00, record type 00, then the
    // two data bytes. Block 2 (00 00 01) holds the end record.
    const std::string expected =
        "{\"family\":\"SALDON\",\"country\":\"A" + nuls9 + "\",\"software\":\"" + nuls10 +
        "\",\"version\":\"" + nuls4 +
        "\",\"imageIdCode\":0,\"imageChecksum\":67,\"imageBlockCount\":2,"
        "\"oribelBlockC000\":0,\"oribelBlockAfterC000\":0,\"oribelBlockF600\":0,"
        "\"blocks\":[{\"index\":0,\"length\":5,\"pageEnd\":false,\"bytes\":\"4000000241\"},"
        "{\"index\":1,\"length\":0,\"pageEnd\":true,\"bytes\":\"\"},"
        "{\"index\":2,\"length\":3,\"pageEnd\":false,\"bytes\":\"000001\"}]}\n";
    EXPECT_EQ(imageReportJson(tinySaldon(), true), expected);
    EXPECT_EQ(imageReportJson(tinySaldon(), false).find("blocks"), std::string::npos);
}

TEST(ImageReport, AnImageNeverLoadedReportsUnknownWithNoBlocks) {
    const FirmwareImage none;
    EXPECT_EQ(imageReportJson(none, true),
              "{\"family\":\"UNKNOWN\",\"country\":\"\",\"software\":\"\",\"version\":\"\","
              "\"imageIdCode\":0,\"imageChecksum\":0,\"imageBlockCount\":0,"
              "\"oribelBlockC000\":0,\"oribelBlockAfterC000\":0,\"oribelBlockF600\":0,"
              "\"blocks\":[]}\n");
    // The text form names the family just as the JSON does.
    EXPECT_NE(imageReportText(none, true).find("MACHINE   UNKNOWN"), std::string::npos);
}

TEST(ImageReport, TextShowsThePanelFields) {
    const std::string text = imageReportText(tinySaldon(), true);
    EXPECT_NE(text.find("MACHINE   SALDON\n"), std::string::npos);
    EXPECT_NE(text.find("COUNTRY   A.........\n"), std::string::npos);
    // The text shows the checksum as four hex digits, so 67 appears as 0043.
    EXPECT_NE(text.find("CHECKSUM  0043\n"), std::string::npos);
    // This is the table row for index 1: length 0, marked as a page end.
    EXPECT_NE(text.find("    1      0 yes"), std::string::npos);
    EXPECT_EQ(text.find("MARKS"), std::string::npos);  // region marks are ORIBEL's
}

}  // namespace
}  // namespace tarnel
