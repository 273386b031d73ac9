#include "config/ConfigCodec.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tarnel {

namespace {

// Configuration frame, offsets from the start byte (multi-byte numbers high byte first):
//    0..4  header: write 0x27 0x03 0x63 0x9D 0x21, reply 0x27 0x08 LEN 256-LEN 0x20
//    5     write 0x62; not used in a reply
//    6     interfaceType
//    7..9  channelSecurity elements 0..2   (channels 17-20 | 9-16 | 1-8)
//   10..12 channelEnable elements 0..2
//   13     pulseSetting
//   14..15 mdbCountryCode as BCD: digits 1-2, digits 3-4
//   16..17 mdbScale
//   18     mdbDecimal
//   19     options byte A
//   20     options byte B
//   21..40 channelPulses channels 1..20
//   41..60 channelValue channels 1..20
//   61..76 mdbBase channels 1..16
//   77..78 batteryOffTimer x 38
//   79     uvSensitivity
//   80..87 deviceReserved
//   88..97 serial number characters 1..8, then 9 and 10 (or two spaces); not used in a reply
//   98     write: XOR of bytes 1..97
constexpr std::array<std::uint8_t, 6> kWriteHead{0x27, 0x03, 0x63, 0x9D, 0x21, 0x62};
constexpr std::size_t kInterfaceAt = 6;
constexpr std::size_t kSecurityAt = 7;
constexpr std::size_t kEnableAt = 10;
constexpr std::size_t kPulseSettingAt = 13;
constexpr std::size_t kCountryAt = 14;
constexpr std::size_t kScaleAt = 16;
constexpr std::size_t kDecimalAt = 18;
constexpr std::size_t kOptionsAAt = 19;
constexpr std::size_t kOptionsBAt = 20;
constexpr std::size_t kPulsesAt = 21;
constexpr std::size_t kValuesAt = 41;
constexpr std::size_t kMdbBaseAt = 61;
constexpr std::size_t kTimerAt = 77;
constexpr std::size_t kUvAt = 79;
constexpr std::size_t kReservedAt = 80;
constexpr std::size_t kSerialAt = 88;
constexpr std::size_t kSerialTailAt = 96;
constexpr std::uint8_t kSpace = 0x20;
// The largest timer a 16-bit frame value can carry.
constexpr int kMaxTimerSeconds = 0xFFFF / config_frame::kTimerUnitsPerSecond;

constexpr const char* kHexDigits = "0123456789ABCDEF";

// A byte below 10 becomes "0" and its digit; any other its upper-case hex text, so a BCD byte
// reads as its two digits and 0x0A as the single character "A".
std::string countryPair(std::uint8_t b) {
    if (b < 10) return std::string{'0', static_cast<char>('0' + b)};
    std::string s;
    if (b >= 0x10) s += kHexDigits[b >> 4];
    s += kHexDigits[b & 0x0F];
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two decimal digits d1 d2 travel as d1 x 16 + d2, which is the pair read as hex; hex letters
// (only a device's reply produces them) thus go back as the byte they came from. A pair that
// is not made of hex digits goes as 0: the upload checks refuse such a text before sending.
std::uint8_t countryByte(std::string_view pair) {
    int value = 0;
    for (char c : pair) {
        const int digit = hexValue(c);
        if (digit < 0) return 0;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

// Bits under `mask` of `byte` replaced by those of `field`.
std::uint8_t replaceBits(std::uint8_t byte, std::uint8_t mask, std::uint8_t field) {
    return static_cast<std::uint8_t>((byte & ~mask) | (field & mask));
}

template <std::size_t N>
void copyFrom(std::span<const std::uint8_t> bytes, std::size_t at,
              std::array<std::uint8_t, N>& to) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, to.begin());
}

template <std::size_t N>
void copyTo(const std::array<std::uint8_t, N>& from, ConfigFrameBody& body, std::size_t at) {
    std::copy(from.begin(), from.end(), body.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

ConfigReplyStatus DecodeConfigReply(std::span<const std::uint8_t> reply, ConfigRecord& record) {
    if (reply.size() < config_frame::kMinReplyBytes) return ConfigReplyStatus::Incomplete;

    ConfigRecord& r = record;
    r.interfaceType = reply[kInterfaceAt];
    copyFrom(reply, kSecurityAt, r.channelSecurity);
    copyFrom(reply, kEnableAt, r.channelEnable);
    r.pulseSetting = reply[kPulseSettingAt];
    r.mdbCountryCode = countryPair(reply[kCountryAt]) + countryPair(reply[kCountryAt + 1]);
    r.mdbCountryRead = {reply[kCountryAt], reply[kCountryAt + 1]};
    r.mdbScale = static_cast<std::uint16_t>(reply[kScaleAt] << 8 | reply[kScaleAt + 1]);
    r.mdbDecimal = reply[kDecimalAt];

    const std::uint8_t a = reply[kOptionsAAt];
    r.optionsA = a;
    r.pulseRateFast = a & options_a::kPulseRateFast;
    r.alwaysEnabled = a & options_a::kAlwaysEnabled;
    r.twoWayAcceptance = a & options_a::kTwoWayAcceptance;
    r.magSensor = a & options_a::kMagSensor;
    r.uvSensor = a & options_a::kUvSensor;
    r.batteryMode = a & options_a::kBatteryModeMask;

    const std::uint8_t b = reply[kOptionsBAt];
    r.optionsB = b;
    r.pullbackSecurity = b & options_b::kPullbackMask;
    r.bezelMode = b & options_b::kBezelMask;
    r.ventActiveHigh = (b & options_b::kVentActiveHigh) != 0;
    r.alarmActiveHigh = b & options_b::kAlarmActiveHigh;
    r.enableActiveHigh = b & options_b::kEnableActiveHigh;
    r.stickyBill = b & options_b::kStickyBill;

    copyFrom(reply, kPulsesAt, r.channelPulses);
    copyFrom(reply, kValuesAt, r.channelValue);
    copyFrom(reply, kMdbBaseAt, r.mdbBase);
    // Unsigned 16-bit, the remainder dropped: 0xFFFF gives 1724 s.
    const int timerUnits = reply[kTimerAt] << 8 | reply[kTimerAt + 1];
    r.batteryOffTimer = static_cast<std::int16_t>(timerUnits / config_frame::kTimerUnitsPerSecond);
    r.uvSensitivity = reply[kUvAt];
    copyFrom(reply, kReservedAt, r.deviceReserved);
    return ConfigReplyStatus::Decoded;
}

ConfigFrameBody BuildConfigFrame(ConfigRecord& record) {
    ConfigRecord& r = record;
    ConfigFrameBody body{};
    std::copy(kWriteHead.begin(), kWriteHead.end(), body.begin());

    body[kInterfaceAt] = static_cast<std::uint8_t>(r.interfaceType);
    copyTo(r.channelSecurity, body, kSecurityAt);
    copyTo(r.channelEnable, body, kEnableAt);
    body[kPulseSettingAt] = static_cast<std::uint8_t>(r.pulseSetting);

    // The first two and the last two characters; a 3-digit code is taken with its leading "0".
    const std::string code =
        r.mdbCountryCode.size() == 3 ? "0" + r.mdbCountryCode : r.mdbCountryCode;
    const std::string_view digits = code;
    body[kCountryAt] = countryByte(digits.substr(0, 2));
    body[kCountryAt + 1] = countryByte(digits.substr(digits.size() >= 2 ? digits.size() - 2 : 0));
    // An unchanged code goes back as the bytes it was read from.
    const auto& read = r.mdbCountryRead;
    if (r.mdbCountryCode == countryPair(read[0]) + countryPair(read[1])) {
        body[kCountryAt] = read[0];
        body[kCountryAt + 1] = read[1];
    }

    body[kScaleAt] = static_cast<std::uint8_t>(r.mdbScale >> 8);
    body[kScaleAt + 1] = static_cast<std::uint8_t>(r.mdbScale & 0xFF);
    body[kDecimalAt] = r.mdbDecimal;

    // The battery option is off while the timer is 0: the frame then carries battery mode 0.
    const std::uint8_t battery = r.batteryOffTimer == 0 ? 0 : r.batteryMode;
    const auto& modified = r.fieldModified;
    std::uint8_t a = r.optionsA;
    a = replaceBits(a, options_a::kPulseRateFast, r.pulseRateFast);
    a = replaceBits(a, options_a::kAlwaysEnabled, r.alwaysEnabled);
    a = replaceBits(a, options_a::kBatteryModeMask, battery);
    if (modified[modified::kAcceptanceAndVent])
        a = replaceBits(a, options_a::kTwoWayAcceptance, r.twoWayAcceptance);
    if (modified[modified::kSensors]) {
        a = replaceBits(a, options_a::kMagSensor, r.magSensor);
        a = replaceBits(a, options_a::kUvSensor, r.uvSensor);
    }

    std::uint8_t b = r.optionsB;
    b = replaceBits(b, options_b::kPullbackMask, r.pullbackSecurity);
    b = replaceBits(b, options_b::kAlarmActiveHigh, r.alarmActiveHigh);
    if (modified[modified::kBezelMode]) b = replaceBits(b, options_b::kBezelMask, r.bezelMode);
    if (modified[modified::kAcceptanceAndVent])
        b = replaceBits(b, options_b::kVentActiveHigh,
                        r.ventActiveHigh ? options_b::kVentActiveHigh : 0);
    if (modified[modified::kEnableActiveHigh])
        b = replaceBits(b, options_b::kEnableActiveHigh, r.enableActiveHigh);
    if (modified[modified::kStickyBill]) b = replaceBits(b, options_b::kStickyBill, r.stickyBill);

    r.optionsA = a;
    r.optionsB = b;
    body[kOptionsAAt] = a;
    body[kOptionsBAt] = b;

    copyTo(r.channelPulses, body, kPulsesAt);
    copyTo(r.channelValue, body, kValuesAt);
    copyTo(r.mdbBase, body, kMdbBaseAt);
    // A timer beyond what 16 bits carry is sent at the nearest end rather than wrapped.
    const int seconds = std::clamp<int>(r.batteryOffTimer, 0, kMaxTimerSeconds);
    const int units = seconds * config_frame::kTimerUnitsPerSecond;
    body[kTimerAt] = static_cast<std::uint8_t>(units >> 8);
    body[kTimerAt + 1] = static_cast<std::uint8_t>(units & 0xFF);
    body[kUvAt] = r.uvSensitivity;
    copyTo(r.deviceReserved, body, kReservedAt);

    // Characters 1-8, then 9 and 10 only from a text of exactly 10 characters.
    const std::string& serial = r.serialNumber;
    for (std::size_t i = 0; i < 8; ++i)
        body[kSerialAt + i] = i < serial.size() ? static_cast<std::uint8_t>(serial[i]) : kSpace;
    const bool tenCharacters = serial.size() == 10;
    body[kSerialTailAt] = tenCharacters ? static_cast<std::uint8_t>(serial[8]) : kSpace;
    body[kSerialTailAt + 1] = tenCharacters ? static_cast<std::uint8_t>(serial[9]) : kSpace;
    return body;
}

}  // namespace tarnel
