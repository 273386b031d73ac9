#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnel::sim {

// The validator's stored configuration: the 93 bytes that a configuration write (0x21)
// carries after its header and that a configuration read (0x20) reports back, and the count of
// calibrate requests the device has taken.
//
// Stored byte i is frame offset 5 + i in both directions:
//    5 format (0x62 in a write)   6 interface type   7..9 security bitmaps (channels 17-20 in
//    bits 0-3 | 9-16 | 1-8)   10..12 enable bitmaps   13 pulse setting   14..15 country code,
//    BCD   16..17 scale, high first   18 decimal places   19 options A   20 options B
//   21..40 pulses per channel   41..60 value per channel   61..76 MDB base, channels 1-16
//   77..78 battery off timer in 1/38 s, high first   79 UV sensitivity   80..87 device bytes
//   88..97 serial number, space padded
class DeviceConfiguration {
public:
    static constexpr std::size_t kStoredBytes = 93;
    static constexpr std::size_t kWriteFrameBytes = 99;
    using Stored = std::array<std::uint8_t, kStoredBytes>;

    // The configuration a device leaves the factory with.
    DeviceConfiguration();

    [[nodiscard]] const Stored& stored() const { return m_stored; }
    // The data of the 0x20 reply (frame offsets 5..97).
    [[nodiscard]] std::span<const std::uint8_t> replyData() const { return m_stored; }

    // A whole 0x21 frame: LEN 99, the constant bytes 27 03 63 9D 21 62 and the XOR check byte
    // must hold, or nothing changes and the reason is returned.
    [[nodiscard]] std::optional<std::string> write(std::span<const std::uint8_t> frame);

    // --config-hex: 93 bytes as hex digits (spaces and colons between them allowed).
    [[nodiscard]] std::optional<std::string> setHex(std::string_view text);
    // --config NAME=VALUE; the names are listed by settingNames().
    [[nodiscard]] std::optional<std::string> setNamed(std::string_view assignment);
    [[nodiscard]] static std::string settingNames();

    // A calibrate request (0x02): the device counts them.
    unsigned calibrate() { return ++m_calibrations; }
    [[nodiscard]] unsigned calibrations() const { return m_calibrations; }

    // One line for a log: the main settings in words the device's manual would use.
    [[nodiscard]] std::string summary() const;

private:
    std::uint8_t& at(std::size_t frameOffset) { return m_stored[frameOffset - 5]; }
    [[nodiscard]] std::uint8_t at(std::size_t frameOffset) const {
        return m_stored[frameOffset - 5];
    }

    Stored m_stored{};
    unsigned m_calibrations = 0;
};

}  // namespace tarnel::sim
