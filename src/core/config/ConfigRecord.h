#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnel {

// Codes of interfaceType. 7 and any other unlisted code have no panel text and are kept as they
// are.
namespace interface_code {
inline constexpr std::int16_t kPulse = 0;
inline constexpr std::int16_t kParallel = 1;
inline constexpr std::int16_t kSerial600 = 2;
inline constexpr std::int16_t kRs232Usb = 3;
inline constexpr std::int16_t kMdb = 4;
inline constexpr std::int16_t kParallelBinary = 5;
inline constexpr std::int16_t kSinglePrice = 6;
inline constexpr std::int16_t kIct002 = 8;
}  // namespace interface_code

// Codes of pulseSetting: the number of pulses per dollar.
namespace pulse_code {
inline constexpr std::int16_t kNone = 0;
inline constexpr std::int16_t kOne = 1;
inline constexpr std::int16_t kTwo = 2;
inline constexpr std::int16_t kFour = 4;
inline constexpr std::int16_t kTen = 10;
}  // namespace pulse_code

// Options byte A (frame byte 19): each field holds 0 or its bit value, so the byte is their sum.
namespace options_a {
inline constexpr std::uint8_t kPulseRateFast = 0x01;
inline constexpr std::uint8_t kAlwaysEnabled = 0x02;
inline constexpr std::uint8_t kTwoWayAcceptance = 0x04;
inline constexpr std::uint8_t kMagSensor = 0x08;
inline constexpr std::uint8_t kUvSensor = 0x10;
inline constexpr std::uint8_t kBatteryMode1 = 0x20;  // OptionBat1
inline constexpr std::uint8_t kBatteryMode2 = 0x40;  // OptionBat2
inline constexpr std::uint8_t kBatteryModeMask = 0x60;
inline constexpr std::uint8_t kUntouched = 0x80;  // no control edits it; it goes back as read
}  // namespace options_a

// Options byte B (frame byte 20).
namespace options_b {
inline constexpr std::uint8_t kPullbackMask = 0x03;  // pullbackSecurity codes 0..3
inline constexpr std::uint8_t kPullbackOff = 0;
inline constexpr std::uint8_t kPullbackLow = 1;
inline constexpr std::uint8_t kPullbackMed = 2;
inline constexpr std::uint8_t kPullbackHigh = 3;
inline constexpr std::uint8_t kBezelMask = 0x0C;  // bezelMode bit values
inline constexpr std::uint8_t kBezelFlashOnce = 0x00;
inline constexpr std::uint8_t kBezelFlashTwice = 0x04;
inline constexpr std::uint8_t kBezelStaysOn = 0x08;
inline constexpr std::uint8_t kBezelCustom = 0x0C;
inline constexpr std::uint8_t kVentActiveHigh = 0x10;
inline constexpr std::uint8_t kAlarmActiveHigh = 0x20;
inline constexpr std::uint8_t kEnableActiveHigh = 0x40;
inline constexpr std::uint8_t kStickyBill = 0x80;
}  // namespace options_b

// Indexes of fieldModified: the control groups whose change the user made since the panel was
// filled. Filling the panel clears 0..21; 22 and 23 keep their value.
namespace modified {
inline constexpr std::size_t kAlarmActiveHigh = 2;
inline constexpr std::size_t kEnableActiveHigh = 3;
inline constexpr std::size_t kAcceptanceAndVent = 5;  // twoWayAcceptance and ventActiveHigh
inline constexpr std::size_t kInterfaceType = 6;
inline constexpr std::size_t kBezelMode = 7;
inline constexpr std::size_t kPullbackSecurity = 12;
inline constexpr std::size_t kPulseRate = 13;
inline constexpr std::size_t kChannelSecurity = 17;
inline constexpr std::size_t kSensors = 21;  // magSensor and uvSensor
inline constexpr std::size_t kStickyBill = 23;
inline constexpr std::size_t kClearedByFill = 22;  // FillPanel clears indexes below this
inline constexpr std::size_t kCount = 24;
}  // namespace modified

// The validator's configuration as the tool holds it for the whole run, with the companion
// bytes the device reported that no control edits.
struct ConfigRecord {
    static constexpr int kChannels = 20;
    static constexpr int kMdbChannels = 16;
    static constexpr int kReservedBytes = 8;

    std::int16_t interfaceType = interface_code::kPulse;
    // Bitmaps: element 0 channels 17-20 in bits 0-3, element 1 channels 9-16, element 2 channels
    // 1-8; a set bit is high security ("H") / an accepted bill.
    std::array<std::uint8_t, 3> channelSecurity{};
    std::array<std::uint8_t, 3> channelEnable{};
    std::int16_t pulseSetting = pulse_code::kNone;
    std::string mdbCountryCode;  // four characters, normally decimal digits ("0840")
    std::uint16_t mdbScale = 0;
    std::uint8_t mdbDecimal = 0;
    // Options byte A fields, each 0 or its bit value.
    std::uint8_t pulseRateFast = 0;     // 0 / 1
    std::uint8_t alwaysEnabled = 0;     // 0 / 2
    std::uint8_t twoWayAcceptance = 0;  // 0 / 4
    std::uint8_t magSensor = 0;         // 0 / 8
    std::uint8_t uvSensor = 0;          // 0 / 16
    std::uint8_t batteryMode = 0;       // 0 / 32 / 64
    // Options byte B fields.
    std::uint8_t pullbackSecurity = options_b::kPullbackOff;  // code 0..3
    std::uint8_t bezelMode = options_b::kBezelFlashOnce;      // 0 / 4 / 8 / 12
    bool ventActiveHigh = false;                              // bit value 16 when set
    std::uint8_t alarmActiveHigh = 0;                         // 0 / 32
    std::uint8_t enableActiveHigh = 0;                        // 0 / 64
    std::uint8_t stickyBill = 0;                              // 0 / 128
    std::array<std::uint8_t, kChannels> channelPulses{};      // channel n at index n-1
    std::array<std::uint8_t, kChannels> channelValue{};
    std::array<std::uint8_t, kMdbChannels> mdbBase{};
    std::int16_t batteryOffTimer = 0;  // seconds; 1..255 with the battery option on, else 0
    std::uint8_t uvSensitivity = 0;    // a 0 from the device is shown as 5
    std::string serialNumber;          // 8 to 10 characters; never filled from a reply

    // Companion data.
    std::uint8_t optionsA = 0;  // options byte A as last read or last built
    std::uint8_t optionsB = 0;  // options byte B as last read or last built
    std::array<std::uint8_t, kReservedBytes> deviceReserved{};  // frame bytes 80..87, sent back
    // Frame bytes 14 and 15 as last read: while mdbCountryCode is still the text they decode to,
    // they go back as they were (a byte such as 0x0A decodes to one character and has no
    // two-digit form of its own).
    std::array<std::uint8_t, 2> mdbCountryRead{};
    std::array<bool, modified::kCount> fieldModified{};
};

// The bit of channel n (1..20) in a channelSecurity / channelEnable bitmap.
struct ChannelBit {
    std::size_t element;
    std::uint8_t mask;
};
[[nodiscard]] constexpr ChannelBit channelBit(int channel) {
    const int i = channel - 1;  // panel index 0..19
    if (i >= 16) return {0, static_cast<std::uint8_t>(1U << (i - 16))};
    if (i >= 8) return {1, static_cast<std::uint8_t>(1U << (i - 8))};
    return {2, static_cast<std::uint8_t>(1U << i)};
}
[[nodiscard]] constexpr bool channelIsSet(const std::array<std::uint8_t, 3>& bitmap, int channel) {
    const ChannelBit b = channelBit(channel);
    return (bitmap[b.element] & b.mask) != 0;
}
constexpr void setChannel(std::array<std::uint8_t, 3>& bitmap, int channel, bool on) {
    const ChannelBit b = channelBit(channel);
    if (on)
        bitmap[b.element] = static_cast<std::uint8_t>(bitmap[b.element] | b.mask);
    else
        bitmap[b.element] = static_cast<std::uint8_t>(bitmap[b.element] & ~b.mask);
}

// The default configuration (the default command); the panel's opening presets use the same values.
namespace config_default {
inline constexpr std::int16_t kInterfaceType = interface_code::kPulse;
inline constexpr std::uint8_t kPulseRateFast = options_a::kPulseRateFast;
inline constexpr std::uint8_t kPullbackSecurity = options_b::kPullbackMed;
inline constexpr std::uint8_t kTwoWayAcceptance = 0;  // "4-way acceptance"
inline constexpr std::int16_t kPulseSetting = pulse_code::kOne;
inline constexpr std::uint8_t kAlwaysEnabled = options_a::kAlwaysEnabled;
inline constexpr std::uint8_t kAlarmActiveHigh = 0;  // "Active Low"
// Channels that get channel defaults: 11 on an ORIBEL device, 20 on any other.
inline constexpr int kOribelChannels = 11;
inline constexpr int kOtherChannels = 20;
// channelPulses and mdbBase of channels 1-6; channelValue of channels 1-11 is 1..11.
inline constexpr std::array<std::uint8_t, 6> kFirstChannelPulses{1, 5, 10, 20, 50, 100};
inline constexpr std::array<std::uint8_t, 6> kFirstMdbBase{1, 5, 10, 20, 50, 100};
inline constexpr int kNumberedValueChannels = 11;
inline constexpr const char* kMdbCountryCode = "0001";
inline constexpr std::uint16_t kMdbScale = 100;
inline constexpr std::uint8_t kMdbDecimal = 2;
// The battery timer an empty box takes when the battery option is on.
inline constexpr std::int16_t kBatteryOffTimer = 8;
// The slider position shown for a sensitivity of 0.
inline constexpr std::uint8_t kUvSensitivityShownForZero = 5;
}  // namespace config_default

// Writes the defaults that go into the record at once (interface, pulse rate, pull-back,
// acceptance, pulse setting, enable logic, alarm); the channel, MDB and sensor defaults are
// the panel's and reach the record at the next apply.
inline void applyRecordDefaults(ConfigRecord& r) {
    r.interfaceType = config_default::kInterfaceType;
    r.pulseRateFast = config_default::kPulseRateFast;
    r.pullbackSecurity = config_default::kPullbackSecurity;
    r.twoWayAcceptance = config_default::kTwoWayAcceptance;
    r.pulseSetting = config_default::kPulseSetting;
    r.alwaysEnabled = config_default::kAlwaysEnabled;
    r.alarmActiveHigh = config_default::kAlarmActiveHigh;
}

}  // namespace tarnel
