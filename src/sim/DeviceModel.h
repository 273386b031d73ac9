#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "DeviceConfiguration.h"
#include "DeviceIdentity.h"
#include "IntelHexReader.h"

namespace tarnel::sim {

// How the device lays out and sums its flash: decided by its family, or for a device whose
// family is unknown (EPROM corrupted) by the speed its programming session runs at.
enum class FlashLayout { Oribel, Saldon };

// The validator itself: 256 KiB of flash in four 64 KiB banks, its identity and restriction
// code, the EPROM-corrupted state, and what a programming session does to the flash.
//
// Resident (boot) regions are write-protected and survive erases; they hold what the device
// was built with (the factory boot code, or --image), 0xFF elsewhere:
//   ORIBEL: 0x00000..0x03FFF and 0x0F600..0x0FFFF
//   SALDON: 0x0000..0x3FFF of every bank and 0x0F600..0x0FFFF
//
// ORIBEL flash is written byte by byte. The bootstrap update (0x15) clears 0x0C000..0x0F5FF,
// the part of the first bank's top block below the boot code, which the update then rewrites.
// Checksum: 16-bit sum of 0x00000..0x1FFFF (every byte, erased ones as 0xFF).
//
// SALDON flash is written in 128-byte pages: the first write into a page after a page end
// (0x16) rewrites the whole page, so bytes not written read 0xFF. Checksum: 16-bit sum of
//   - every resident byte that the resident content defines, and
//   - all 128 bytes of every page written since programming mode was entered (a page that
//     received only the blank-page marker, a single 0xFF at its last byte, included).
// A correct transfer of a file that defines whole pages (a combined build defines every line)
// thus sums exactly the bytes the file defines; a lost or misplaced block leaves a page
// unwritten or wrong.
class DeviceModel {
public:
    static constexpr std::uint32_t kPageBytes = 128;
    static constexpr std::uint32_t kIdentityAddress = 0x4000;

    DeviceModel(DeviceIdentity identity, bool epromCorrupted);

    // The content the device was built with; bytes in resident regions become its boot code.
    void preload(std::span<const FlashBytes> runs);

    [[nodiscard]] DeviceIdentity reportedIdentity() const;
    [[nodiscard]] bool epromCorrupted() const { return m_corrupted; }
    [[nodiscard]] FlashLayout layout() const { return m_layout; }
    void setLayout(FlashLayout layout) { m_layout = layout; }

    void beginProgramming();
    // False when the bank is unknown or the bytes would run past the flash.
    [[nodiscard]] bool erase(std::uint8_t bank, std::uint16_t address);
    [[nodiscard]] bool write(std::uint8_t bank, std::uint16_t address,
                             std::span<const std::uint8_t> data);
    void endPage();
    void updateBootstrap();
    [[nodiscard]] std::uint16_t checksum() const;
    // The identity is read from flash from now on.
    void finishProgramming();
    // A session left without finishing corrupts the device if it changed anything.
    void abandonProgramming();

    [[nodiscard]] std::span<const std::uint8_t> flash() const { return m_flash; }

    // The stored configuration and calibrate count; programming leaves them alone.
    [[nodiscard]] DeviceConfiguration& configuration() { return m_configuration; }
    [[nodiscard]] const DeviceConfiguration& configuration() const { return m_configuration; }
    // 128 KiB for the ORIBEL layout, 256 KiB for SALDON.
    [[nodiscard]] std::size_t dumpBytes() const;

private:
    struct PageRecord {
        bool programmed = false;
    };

    [[nodiscard]] bool isResident(std::uint32_t address) const;
    void openPage(std::uint32_t page);

    DeviceIdentity m_identity;
    bool m_corrupted;
    bool m_identityFromFlash = false;
    FlashLayout m_layout;
    std::vector<std::uint8_t> m_flash;
    std::vector<bool> m_defined;  // bytes the resident content defines
    std::vector<PageRecord> m_pages;
    std::optional<std::uint32_t> m_openPage;
    bool m_modified = false;
    DeviceConfiguration m_configuration;
};

}  // namespace tarnel::sim
