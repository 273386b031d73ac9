/*
 * Simulates the validator's flash and identity across a programming session. The constructor fills
 * flash with 0xFF and picks the layout from the identity's family, and preload then sets the boot
 * content. beginProgramming clears the page records and the modified flag; erase, write, endPage
 * and updateBootstrap then change flash, and checksum sums it according to the layout.
 * finishProgramming makes reportedIdentity read flash from then on and clears corruption, while
 * abandonProgramming marks the device corrupted if the session changed anything. isResident
 * decides which addresses erase and write leave alone.
 */
#include "DeviceModel.h"

#include <algorithm>

#include "BankMapping.h"

namespace tarnel::sim {

namespace {

constexpr std::uint32_t kOribelBytes = 0x20000;
constexpr std::uint32_t kBankBytes = 0x10000;
constexpr std::uint32_t kApplicationStart = 0x4000;  // in every bank
constexpr std::uint32_t kBootCodeStart = 0xF600;     // first bank only
constexpr std::uint32_t kBootstrapAreaStart = 0xC000;
constexpr std::uint8_t kErased = 0xFF;

// Identity bytes in flash, from 0x4000: family, country, software, version, restriction code.
constexpr std::uint32_t kCountryOffset = 1;
constexpr std::uint32_t kSoftwareOffset = 11;
constexpr std::uint32_t kVersionOffset = 21;
constexpr std::uint32_t kRestrictionOffset = 25;

// Any family other than ORIBEL gets the SALDON layout, including the corrupted marker 0x99.
FlashLayout layoutOfFamily(std::uint8_t family) {
    return family == kFamilyOribel ? FlashLayout::Oribel : FlashLayout::Saldon;
}

}  // namespace

// The layout is read from m_identity, which is declared before m_layout and so already holds the
// moved-in identity.
DeviceModel::DeviceModel(DeviceIdentity identity, bool epromCorrupted)
    : m_identity(std::move(identity)),
      m_corrupted(epromCorrupted),
      m_layout(layoutOfFamily(m_identity.family)),
      m_flash(kFlashBytes, kErased),
      m_defined(kFlashBytes, false),
      m_pages(kFlashBytes / kPageBytes) {}

// Runs are clipped at the end of flash. Preload ignores write protection, which is how resident
// content gets set, and it marks its bytes as defined so the SALDON checksum can count the
// resident ones.
void DeviceModel::preload(std::span<const FlashBytes> runs) {
    for (const FlashBytes& run : runs) {
        for (std::size_t i = 0; i < run.bytes.size() && run.address + i < kFlashBytes; ++i) {
            m_flash[run.address + i] = run.bytes[i];
            m_defined[run.address + i] = true;
        }
    }
}

// The serial always comes from the configured identity. Once a session has finished, family,
// country, software, version and restriction come from flash at 0x4000, and a corrupted device
// reports family 0x99 and restriction 0 whatever flash holds.
DeviceIdentity DeviceModel::reportedIdentity() const {
    DeviceIdentity identity = m_identity;
    if (m_identityFromFlash) {
        auto text = [this](std::uint32_t offset, std::size_t length) {
            const auto* start = m_flash.data() + kIdentityAddress + offset;
            return std::string(start, start + length);
        };
        identity.family = m_flash[kIdentityAddress];
        identity.country = text(kCountryOffset, 10);
        identity.software = text(kSoftwareOffset, 10);
        identity.version = text(kVersionOffset, 4);
        identity.restriction = m_flash[kIdentityAddress + kRestrictionOffset];
    }
    if (m_corrupted) {
        identity.family = kFamilyCorrupted;
        identity.restriction = 0;
    }
    return identity;
}

// Forgets which pages were written, so a SALDON checksum counts only pages written in this
// session.
void DeviceModel::beginProgramming() {
    std::fill(m_pages.begin(), m_pages.end(), PageRecord{});
    m_openPage.reset();
    m_modified = false;
}

// Resident bytes inside the block keep their content. Clearing the block's page records drops its
// pages from the SALDON checksum until they are written again, and closing an open page inside it
// makes the next write reopen that page.
bool DeviceModel::erase(std::uint8_t bank, std::uint16_t address) {
    const auto block = mapEraseBlock(bank, address);
    if (!block) return false;
    for (std::uint32_t a = *block; a < *block + kEraseBlockBytes; ++a) {
        if (!isResident(a)) m_flash[a] = kErased;
    }
    const std::uint32_t firstPage = *block / kPageBytes;
    const std::uint32_t pageCount = kEraseBlockBytes / kPageBytes;
    std::fill_n(m_pages.begin() + firstPage, pageCount, PageRecord{});
    if (m_openPage && *m_openPage >= firstPage && *m_openPage < firstPage + pageCount)
        m_openPage.reset();
    m_modified = true;
    return true;
}

bool DeviceModel::write(std::uint8_t bank, std::uint16_t address,
                        std::span<const std::uint8_t> data) {
    const auto start = mapWriteAddress(bank, address);
    // The whole span must fit below the end of flash; otherwise nothing is written.
    if (!start || *start + data.size() > kFlashBytes) return false;

    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint32_t a = *start + static_cast<std::uint32_t>(i);
        if (isResident(a)) continue;  // the boot region is write-protected
        // Set only when a non-resident byte is written, so a write lying entirely in a resident
        // region changes nothing and still returns true.
        m_modified = true;
        if (m_layout == FlashLayout::Oribel) {
            m_flash[a] = data[i];
            continue;
        }
        // Example: 4 bytes at page offset 0, then a page end, then 1 byte at offset 5 reopens the
        // page, so offsets 0..3 read 0xFF again.
        const std::uint32_t page = a / kPageBytes;
        if (m_openPage != page) openPage(page);
        m_flash[a] = data[i];
        m_pages[page].programmed = true;
    }
    return true;
}

void DeviceModel::endPage() {
    m_openPage.reset();
}

void DeviceModel::updateBootstrap() {
    if (m_layout != FlashLayout::Oribel) return;
    for (std::uint32_t a = kBootstrapAreaStart; a < kBootCodeStart; ++a) m_flash[a] = kErased;
    m_modified = true;
}

// ORIBEL example: a fully erased 128 KiB sums to 0x20000 × 0xFF = 0x1FE0000, which truncates to
// 0x0000.
std::uint16_t DeviceModel::checksum() const {
    std::uint32_t sum = 0;
    if (m_layout == FlashLayout::Oribel) {
        for (std::uint32_t a = 0; a < kOribelBytes; ++a) sum += m_flash[a];
        return static_cast<std::uint16_t>(sum);
    }
    for (std::uint32_t a = 0; a < kFlashBytes; ++a) {
        if (isResident(a) && m_defined[a]) sum += m_flash[a];
    }
    // SALDON example: with no defined resident bytes, a single page that got only the blank-page
    // marker sums to 128 × 0xFF = 0x7F80.
    for (std::uint32_t page = 0; page < m_pages.size(); ++page) {
        if (!m_pages[page].programmed) continue;
        for (std::uint32_t offset = 0; offset < kPageBytes; ++offset)
            sum += m_flash[page * kPageBytes + offset];
    }
    return static_cast<std::uint16_t>(sum);
}

// The layout follows the family byte in flash only when it names ORIBEL or SALDON; otherwise the
// layout locked during the session stays.
void DeviceModel::finishProgramming() {
    m_openPage.reset();
    m_identityFromFlash = true;
    m_corrupted = false;
    const std::uint8_t family = m_flash[kIdentityAddress];
    if (family == kFamilyOribel || family == kFamilySaldon) m_layout = layoutOfFamily(family);
}

void DeviceModel::abandonProgramming() {
    m_openPage.reset();
    if (m_modified) m_corrupted = true;
}

std::size_t DeviceModel::dumpBytes() const {
    return m_layout == FlashLayout::Oribel ? kOribelBytes : kFlashBytes;
}

// SALDON example: 0x13FFF lies in bank 1's low 16 KiB and is resident; 0x14000 is not, and neither
// is 0x1F600, because the boot code region exists in the first bank only.
bool DeviceModel::isResident(std::uint32_t address) const {
    const bool bootCode = address >= kBootCodeStart && address < kBankBytes;
    if (m_layout == FlashLayout::Oribel) return address < kApplicationStart || bootCode;
    return address % kBankBytes < kApplicationStart || bootCode;
}

// Fills the whole page with 0xFF before the first byte lands and clears its record; the caller
// marks it programmed right after writing.
void DeviceModel::openPage(std::uint32_t page) {
    std::fill_n(m_flash.begin() + page * kPageBytes, kPageBytes, kErased);
    m_pages[page] = PageRecord{};
    m_openPage = page;
}

}  // namespace tarnel::sim
