// The device model: bank mapping, what erase, write and the bootstrap update do to the flash,
// and the two checksum rules checked against sums computed here from plain byte images.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "BankMapping.h"
#include "DeviceModel.h"

using namespace tarnel::sim;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

std::uint16_t sum16(const Bytes& bytes) {
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

// An ORIBEL image as the tool sees it: 128 KiB, every byte not defined 0xFF.
struct OribelImage {
    Bytes bytes = Bytes(0x20000, 0xFF);
    void put(std::uint32_t address, const Bytes& data) {
        std::copy(data.begin(), data.end(), bytes.begin() + address);
    }
    [[nodiscard]] std::uint16_t checksum() const { return sum16(bytes); }
};

DeviceModel oribelDevice() {
    return DeviceModel(DeviceIdentity{}, false);
}

DeviceModel saldonDevice() {
    DeviceIdentity identity;
    identity.family = kFamilySaldon;
    return DeviceModel(identity, false);
}

void eraseAsTheToolDoes(DeviceModel& device) {
    const std::pair<std::uint8_t, std::uint16_t> eraseList[] = {{0x00, 0x4000}, {0x00, 0x8000},
                                                                {0x11, 0xC000}, {0x01, 0x4000},
                                                                {0x01, 0x8000}, {0x01, 0xC000}};
    for (const auto& [bank, address] : eraseList) ASSERT_TRUE(device.erase(bank, address));
}

}  // namespace

TEST(BankMapping, PlacesWritesAndErasesInLinearFlash) {
    struct Case {
        std::uint8_t bank;
        std::uint16_t address;
        std::optional<std::uint32_t> write;
        std::optional<std::uint32_t> eraseBlock;
    };
    const Case cases[] = {
        {0x00, 0x4000, 0x04000, 0x04000},           {0x00, 0x8123, 0x08123, 0x08000},
        {0x11, 0x0010, 0x10010, 0x14000},           {0x11, 0xC000, 0x1C000, 0x10000},
        {0x01, 0x4000, 0x14000, 0x14000},           {0x01, 0xC000, 0x1C000, 0x1C000},
        {0x02, 0x8000, 0x28000, 0x28000},           {0x03, 0x4010, 0x34010, 0x34000},
        {0x04, 0x4000, std::nullopt, std::nullopt}, {0x10, 0x0000, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bank " << int(c.bank) << " address " << c.address);
        EXPECT_EQ(mapWriteAddress(c.bank, c.address), c.write);
        EXPECT_EQ(mapEraseBlock(c.bank, c.address), c.eraseBlock);
    }
}

TEST(OribelChecksum, OfAnUntouchedDeviceIsTheSumOf128KiBOfErasedBytes) {
    EXPECT_EQ(oribelDevice().checksum(), OribelImage{}.checksum());
    EXPECT_EQ(oribelDevice().checksum(), 0x0000);
}

TEST(OribelChecksum, EqualsTheImageAfterACorrectTransferAndNotAfterAFaultyOne) {
    // The image: boot code below 0x4000 and from 0xF600 that the update never sends, data in
    // the first bank including the held-back 0xC000 region, and the second bank through bank
    // 0x11 (0x10000..0x13FFF) and bank 0x01.
    OribelImage image;
    image.put(0x0100, pattern(64, 1));
    image.put(0xF600, pattern(48, 2));
    image.put(0x4000, pattern(240, 3));
    image.put(0x9000, pattern(100, 4));
    image.put(0xC000, pattern(240, 5));
    image.put(0x10000, pattern(128, 6));
    image.put(0x14000, pattern(200, 7));
    image.put(0x1FF00, pattern(256, 8));

    // The device was built with the boot code; stale application bytes sit everywhere else.
    DeviceModel device = oribelDevice();
    const FlashBytes resident[] = {{0x0100, pattern(64, 1)},
                                   {0xF600, pattern(48, 2)},
                                   {0x5000, Bytes(64, 0x00)},
                                   {0xD000, Bytes(64, 0x00)},
                                   {0x12000, Bytes(64, 0x00)}};
    device.preload(resident);

    device.beginProgramming();
    eraseAsTheToolDoes(device);
    const Bytes blockAt9000 = pattern(100, 4);
    ASSERT_TRUE(device.write(0x00, 0x4000, pattern(240, 3)));
    ASSERT_TRUE(device.write(0x00, 0x9000, blockAt9000));
    ASSERT_TRUE(device.write(0x11, 0x0000, pattern(128, 6)));
    ASSERT_TRUE(device.write(0x01, 0x4000, pattern(200, 7)));
    ASSERT_TRUE(device.write(0x01, 0xFF00, pattern(256, 8)));
    device.updateBootstrap();
    ASSERT_TRUE(device.write(0x00, 0xC000, pattern(240, 5)));
    EXPECT_EQ(device.checksum(), image.checksum());

    // The lost-acknowledge retry sends the same block again: nothing changes.
    ASSERT_TRUE(device.write(0x00, 0x9000, blockAt9000));
    EXPECT_EQ(device.checksum(), image.checksum());

    // A corrupted byte, a block written over another one, a lost block.
    Bytes corrupted = blockAt9000;
    corrupted[10] ^= 0x01;
    ASSERT_TRUE(device.write(0x00, 0x9000, corrupted));
    EXPECT_NE(device.checksum(), image.checksum());
    ASSERT_TRUE(device.write(0x00, 0x9000, blockAt9000));
    ASSERT_TRUE(device.write(0x00, 0x4010, blockAt9000));
    EXPECT_NE(device.checksum(), image.checksum());
    ASSERT_TRUE(device.erase(0x00, 0x4000));
    ASSERT_TRUE(device.write(0x00, 0x4000, pattern(240, 3)));
    EXPECT_EQ(device.checksum(), image.checksum());
    ASSERT_TRUE(device.erase(0x01, 0x4000));
    EXPECT_NE(device.checksum(), image.checksum());
}

TEST(OribelChecksum, BootRegionsAreWriteProtectedAndSurviveErases) {
    DeviceModel device = oribelDevice();
    const FlashBytes resident[] = {{0x3FF0, pattern(16, 1)}, {0xF600, pattern(16, 2)}};
    device.preload(resident);
    const std::uint16_t before = device.checksum();
    device.beginProgramming();
    ASSERT_TRUE(device.write(0x00, 0x3FF0, Bytes(32, 0x00)));  // 0x4000..0x400F lands
    ASSERT_TRUE(device.write(0x00, 0xF5F8, Bytes(16, 0x00)));  // 0xF5F8..0xF5FF lands
    // Erasing every block of the first bank leaves only the boot regions standing.
    for (const std::uint16_t block : {0x0000, 0x4000, 0x8000, 0xC000})
        ASSERT_TRUE(device.erase(0x00, block));
    EXPECT_TRUE(std::equal(device.flash().begin() + 0x3FF0, device.flash().begin() + 0x4000,
                           pattern(16, 1).begin()));
    EXPECT_TRUE(std::equal(device.flash().begin() + 0xF600, device.flash().begin() + 0xF610,
                           pattern(16, 2).begin()));
    EXPECT_EQ(device.checksum(), before);
}

TEST(SaldonChecksum, CountsWholePagesAsAFileOfWholePagesDefinesThem) {
    // The file: boot code below 0x4000 of bank 1 and at 0xF600 of bank 0; bank 0 page 0x4000
    // holds 48 data bytes then blank records, page 0x4080 is all blank records, page 0x4100
    // holds 32 data bytes then blank records. Bank 2 has two full pages at 0x25000.
    const Bytes pageStart = pattern(48, 1);
    const Bytes afterBlankPage = pattern(32, 2);
    const Bytes bank2Pages = pattern(0x100, 3);
    const Bytes bootBank1 = pattern(40, 4);
    const Bytes bootCode = pattern(64, 5);
    const std::uint32_t fileChecksum = sum16(pageStart) + 255u * (80 + 128 + 96) +
                                       sum16(afterBlankPage) + sum16(bank2Pages) +
                                       sum16(bootBank1) + sum16(bootCode);

    DeviceModel device = saldonDevice();
    // Stale content of an earlier image in bank 2, which the update never erases.
    const FlashBytes resident[] = {
        {0x10100, bootBank1}, {0xF600, bootCode}, {0x25000, Bytes(0x100, 0x11)}};
    device.preload(resident);
    device.beginProgramming();
    eraseAsTheToolDoes(device);
    // What the tool sends: one block per page with data, a marker for the blank page.
    ASSERT_TRUE(device.write(0x00, 0x4000, pageStart));
    device.endPage();
    ASSERT_TRUE(device.write(0x00, 0x40FF, Bytes{0xFF}));
    device.endPage();
    ASSERT_TRUE(device.write(0x00, 0x4100, afterBlankPage));
    device.endPage();
    ASSERT_TRUE(device.write(0x02, 0x5000, Bytes(bank2Pages.begin(), bank2Pages.begin() + 0x70)));
    // A page split in two blocks (an erased line in the file) is still one page.
    ASSERT_TRUE(
        device.write(0x02, 0x5070, Bytes(bank2Pages.begin() + 0x70, bank2Pages.begin() + 0x80)));
    device.endPage();
    ASSERT_TRUE(device.write(0x02, 0x5080, Bytes(bank2Pages.begin() + 0x80, bank2Pages.end())));
    device.endPage();
    EXPECT_EQ(device.checksum(), static_cast<std::uint16_t>(fileChecksum));

    // A retried block (lost acknowledge) changes nothing; a lost page does.
    ASSERT_TRUE(device.write(0x02, 0x5080, Bytes(bank2Pages.begin() + 0x80, bank2Pages.end())));
    EXPECT_EQ(device.checksum(), static_cast<std::uint16_t>(fileChecksum));
    ASSERT_TRUE(device.erase(0x00, 0x4000));
    EXPECT_NE(device.checksum(), static_cast<std::uint16_t>(fileChecksum));
}

TEST(SaldonChecksum, PageProgrammedWholeReadsErasedWhereNotWritten) {
    DeviceModel device = saldonDevice();
    device.preload(std::vector<FlashBytes>{{0x25000, Bytes(0x80, 0x11)}});
    device.beginProgramming();
    ASSERT_TRUE(device.write(0x02, 0x5010, pattern(16, 1)));
    EXPECT_EQ(device.flash()[0x25000], 0xFF);
    EXPECT_EQ(device.flash()[0x2507F], 0xFF);
    EXPECT_EQ(device.checksum(), static_cast<std::uint16_t>(sum16(pattern(16, 1)) + 112 * 255));
}

TEST(SaldonChecksum, AFreshSessionForgetsThePagesOfTheLastOne) {
    DeviceModel device = saldonDevice();
    device.beginProgramming();
    ASSERT_TRUE(device.write(0x03, 0x4000, pattern(16, 1)));
    EXPECT_EQ(device.checksum(), static_cast<std::uint16_t>(sum16(pattern(16, 1)) + 112 * 255));
    device.beginProgramming();
    ASSERT_TRUE(device.write(0x02, 0x4000, pattern(16, 2)));
    EXPECT_EQ(device.checksum(), static_cast<std::uint16_t>(sum16(pattern(16, 2)) + 112 * 255));
}

TEST(DeviceIdentityFromFlash, IsReportedAfterAFinishedUpdateOnly) {
    DeviceModel device = oribelDevice();
    Bytes identityBlock{kFamilySaldon};
    for (const char* text : {"NEWLAND   ", "NEWSOFT   ", "3.10"})
        identityBlock.insert(identityBlock.end(), text, text + std::strlen(text));
    identityBlock.push_back(7);

    device.beginProgramming();
    ASSERT_TRUE(device.erase(0x00, 0x4000));
    ASSERT_TRUE(device.write(0x00, 0x4000, identityBlock));
    EXPECT_EQ(device.reportedIdentity().country, DeviceIdentity{}.country);
    device.finishProgramming();

    const DeviceIdentity identity = device.reportedIdentity();
    EXPECT_EQ(identity.family, kFamilySaldon);
    EXPECT_EQ(identity.country, "NEWLAND   ");
    EXPECT_EQ(identity.software, "NEWSOFT   ");
    EXPECT_EQ(identity.version, "3.10");
    EXPECT_EQ(identity.restriction, 7);
    EXPECT_EQ(identity.serial, DeviceIdentity{}.serial);
    EXPECT_EQ(device.layout(), FlashLayout::Saldon);
}

TEST(DeviceIdentityFromFlash, AnAbandonedSessionCorruptsTheDeviceOnlyIfItChangedTheFlash) {
    DeviceModel untouched = oribelDevice();
    untouched.beginProgramming();
    untouched.abandonProgramming();
    EXPECT_EQ(untouched.reportedIdentity().family, kFamilyOribel);

    DeviceModel erased = oribelDevice();
    erased.beginProgramming();
    ASSERT_TRUE(erased.erase(0x00, 0x4000));
    erased.abandonProgramming();
    EXPECT_EQ(erased.reportedIdentity().family, kFamilyCorrupted);
    EXPECT_EQ(erased.reportedIdentity().restriction, 0);
}

TEST(DeviceModelLimits, RefusesUnknownBanksAndWritesPastTheFlash) {
    DeviceModel device = saldonDevice();
    device.beginProgramming();
    EXPECT_FALSE(device.erase(0x07, 0x4000));
    EXPECT_FALSE(device.write(0x03, 0xFFF0, Bytes(32, 0)));
    EXPECT_TRUE(device.write(0x03, 0xFFF0, Bytes(16, 0)));
    EXPECT_EQ(device.dumpBytes(), 0x40000u);
    EXPECT_EQ(oribelDevice().dumpBytes(), 0x20000u);
}
