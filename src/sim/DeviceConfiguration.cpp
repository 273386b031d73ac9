/*
 * Holds the stored part of a device configuration frame and replaces it from a received write
 * frame, from raw hex, or field by field from NAME=VALUE text. The named offsets are frame
 * offsets, and storage begins at frame offset 5, so write keeps the frame's bytes from 5 up to the
 * check byte. Each setter returns an error message and leaves the stored bytes untouched on bad
 * input, or nullopt on success. summary renders the main fields back as text.
 */
#include "DeviceConfiguration.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "NumberText.h"

namespace tarnel::sim {

namespace {

// Every write frame must start with these six bytes; byte 5 is also the first stored byte, which
// the constructor sets to match.
constexpr std::array<std::uint8_t, 6> kWriteHeader{0x27, 0x03, 0x63, 0x9D, 0x21, 0x62};

// Each field runs up to the next offset, e.g. the pulses take 20 bytes from 21 to 40 and the
// serial 10 bytes from 88 to 97.
constexpr std::size_t kInterface = 6;
constexpr std::size_t kSecurity = 7;
constexpr std::size_t kEnable = 10;
constexpr std::size_t kPulseSetting = 13;
constexpr std::size_t kCountry = 14;
constexpr std::size_t kScale = 16;
constexpr std::size_t kDecimal = 18;
constexpr std::size_t kOptionsA = 19;
constexpr std::size_t kOptionsB = 20;
constexpr std::size_t kPulses = 21;
constexpr std::size_t kValues = 41;
constexpr std::size_t kMdbBase = 61;
constexpr std::size_t kTimer = 77;
constexpr std::size_t kUv = 79;
constexpr std::size_t kDeviceBytes = 80;
constexpr std::size_t kSerial = 88;
// Seconds are stored as this many units, so a 10 second timer is stored as 380, or 0x017C.
constexpr int kTimerUnitsPerSecond = 38;

std::string hex2(std::uint8_t b) {
    char text[3];
    // Two upper-case hex digits in a three-byte buffer, e.g. 10 gives "0A".
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

std::optional<unsigned long> number(std::string_view text, unsigned long max) {
    const auto value = parseUnsigned(text);
    // Callers get a number already checked against its field's range.
    if (!value || *value > max) return std::nullopt;
    return value;
}

// "1,5,10": at most `count` numbers 0..255.
std::optional<std::vector<std::uint8_t>> byteList(std::string_view text, std::size_t count) {
    // Empty text yields an empty list, which setNamed then stores as all zeros.
    std::vector<std::uint8_t> out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const auto value = number(text.substr(0, comma), 0xFF);
        // One value more than count is refused: "1,2,3" with count 2 fails.
        if (!value || out.size() == count) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(*value));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return out;
}

// "1-8,20" or "none": note channels 1..20 as the device's three bitmap bytes
// (channels 17-20 in bits 0-3 of the first, 9-16 in the second, 1-8 in the third).
std::optional<std::array<std::uint8_t, 3>> channelSet(std::string_view text) {
    // Empty text, like "none", yields all zero bits.
    std::array<std::uint8_t, 3> bits{};
    if (text == "none") return bits;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const auto first = number(item.substr(0, dash), 20);
        const auto last =
            dash == std::string_view::npos ? first : number(item.substr(dash + 1), 20);
        // Channel 0, channels above 20 and reversed ranges such as 8-1 are refused.
        if (!first || !last || *first < 1 || *last < *first) return std::nullopt;
        for (unsigned long ch = *first; ch <= *last; ++ch) {
            // For "1-8,20", channels 1..8 fill the third byte with 0xFF, and channel 20 is bit 19,
            // bit 3 of the first byte: {0x08, 0x00, 0xFF}.
            const unsigned long bit = ch - 1;
            if (bit >= 16) {
                bits[0] = static_cast<std::uint8_t>(bits[0] | 1U << (bit - 16));
            } else if (bit >= 8) {
                bits[1] = static_cast<std::uint8_t>(bits[1] | 1U << (bit - 8));
            } else {
                bits[2] = static_cast<std::uint8_t>(bits[2] | 1U << bit);
            }
        }
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return bits;
}

// Hex digits, optionally separated by spaces or colons.
std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == ':') continue;
        digits += c;
    }
    // Separators are removed first, so "01 02" and "01:02" both give two bytes, while an odd digit
    // count fails.
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned value = 0;
        const char* first = digits.data() + i;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // The parse must consume both characters, so a pair such as "0G" fails.
        if (error != std::errc{} || end != first + 2) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(value));
    }
    return out;
}

}  // namespace

DeviceConfiguration::DeviceConfiguration() {
    // Pulse interface, bills 1-8 accepted with acceptance priority, one pulse a dollar, fast
    // pulses, always enabled, medium pull-back security, UV sensitivity 5, no battery option.
    at(5) = kWriteHeader[5];
    at(kInterface) = 0;
    at(kEnable + 2) = 0xFF;
    at(kPulseSetting) = 1;
    // Country 0001 in BCD, then scale 100 as a big-endian word.
    at(kCountry) = 0x00;
    at(kCountry + 1) = 0x01;
    at(kScale) = 0x00;
    at(kScale + 1) = 100;
    at(kDecimal) = 2;
    at(kOptionsA) = 0x03;
    at(kOptionsB) = 0x02;
    // The same six pulse numbers seed the MDB base list too.
    const std::uint8_t pulses[] = {1, 5, 10, 20, 50, 100};
    for (std::size_t i = 0; i < std::size(pulses); ++i) {
        at(kPulses + i) = pulses[i];
        at(kMdbBase + i) = pulses[i];
    }
    // Bill values 1 to 8 fill the first eight value entries.
    for (std::size_t i = 0; i < 8; ++i) at(kValues + i) = static_cast<std::uint8_t>(i + 1);
    at(kUv) = 5;
    const std::uint8_t deviceBytes[] = {0x53, 0x49, 0x4D, 0x01, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(deviceBytes), std::end(deviceBytes), &at(kDeviceBytes));
    // Exactly ten characters, the full width of the serial field.
    const std::string serial = "TS00000001";
    std::copy(serial.begin(), serial.end(), &at(kSerial));
}

std::optional<std::string> DeviceConfiguration::write(std::span<const std::uint8_t> frame) {
    // Length, header and check byte are tested in that order; the first failure is reported and
    // nothing is stored.
    if (frame.size() != kWriteFrameBytes)
        return "length " + std::to_string(frame.size()) + ", not " +
               std::to_string(kWriteFrameBytes);
    for (std::size_t i = 0; i < kWriteHeader.size(); ++i) {
        if (frame[i] != kWriteHeader[i])
            return "byte " + std::to_string(i) + " is " + hex2(frame[i]) + ", not " +
                   hex2(kWriteHeader[i]);
    }
    std::uint8_t check = 0;
    // The XOR runs from byte 1 to the byte before the check, leaving out byte 0.
    for (std::size_t i = 1; i + 1 < frame.size(); ++i) check ^= frame[i];
    if (check != frame.back())
        return "check byte " + hex2(frame.back()) + ", expected " + hex2(check);
    // Copies frame bytes 5 up to, but not including, the check byte.
    std::copy(frame.begin() + 5, frame.end() - 1, m_stored.begin());
    return std::nullopt;
}

std::optional<std::string> DeviceConfiguration::setHex(std::string_view text) {
    const auto bytes = hexBytes(text);
    // Only the exact stored size is accepted, so a short or long dump changes nothing.
    if (!bytes || bytes->size() != kStoredBytes)
        return "expected " + std::to_string(kStoredBytes) +
               " bytes in hex (frame offsets 5..97 of the configuration)";
    std::copy(bytes->begin(), bytes->end(), m_stored.begin());
    return std::nullopt;
}

std::string DeviceConfiguration::settingNames() {
    return "interface, pulse-setting, decimal, uv, options-a,\n"
           "options-b=N (0..255); scale=N (0..65535);\n"
           "country=DDDD (4 decimal digits, stored as BCD);\n"
           "timer=SECONDS (0..1724, stored x 38);\n"
           "timer-units=N (0..65535, stored as is);\n"
           "enable=CHANNELS, security=CHANNELS (1-8,20 or none);\n"
           "pulses=LIST, values=LIST (up to 20 numbers 0..255);\n"
           "mdb-base=LIST (up to 16); device-bytes=HEX (8 bytes);\n"
           "serial=TEXT (up to 10 characters)";
}

std::optional<std::string> DeviceConfiguration::setNamed(std::string_view assignment) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string_view::npos) return "expected NAME=VALUE";
    const std::string_view name = assignment.substr(0, equals);
    const std::string_view value = assignment.substr(equals + 1);
    // Built once here so that every branch below can extend the same message.
    const std::string bad = "bad value for " + std::string(name);

    struct ByteSetting {
        std::string_view name;
        std::size_t offset;
    };
    static constexpr ByteSetting kBytes[] = {
        {"interface", kInterface}, {"pulse-setting", kPulseSetting},
        {"decimal", kDecimal},     {"uv", kUv},
        {"options-a", kOptionsA},  {"options-b", kOptionsB},
    };
    // Names must match exactly; the first table hit stores one byte and returns.
    for (const ByteSetting& s : kBytes) {
        if (name != s.name) continue;
        const auto v = number(value, 0xFF);
        if (!v) return bad + " (0..255)";
        at(s.offset) = static_cast<std::uint8_t>(*v);
        return std::nullopt;
    }

    // Words are stored high byte first, e.g. scale 300 becomes 0x01, 0x2C.
    auto putWord = [this](std::size_t offset, unsigned long v) {
        at(offset) = static_cast<std::uint8_t>(v >> 8);
        at(offset + 1) = static_cast<std::uint8_t>(v & 0xFF);
    };
    if (name == "scale" || name == "timer-units") {
        const auto v = number(value, 0xFFFF);
        if (!v) return bad + " (0..65535)";
        putWord(name == "scale" ? kScale : kTimer, *v);
    } else if (name == "timer") {
        // 65535 / 38 leaves 1724 seconds, whose 65512 units still fit in the word.
        const auto v = number(value, 0xFFFF / kTimerUnitsPerSecond);
        if (!v) return bad + " (0..1724 seconds)";
        putWord(kTimer, *v * kTimerUnitsPerSecond);
    } else if (name == "country") {
        if (value.size() != 4 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return bad + " (4 decimal digits)";
        // Each digit takes a nibble, so "1234" is stored as 0x12, 0x34.
        at(kCountry) = static_cast<std::uint8_t>((value[0] - '0') << 4 | (value[1] - '0'));
        at(kCountry + 1) = static_cast<std::uint8_t>((value[2] - '0') << 4 | (value[3] - '0'));
    } else if (name == "enable" || name == "security") {
        const auto bits = channelSet(value);
        if (!bits) return bad + " (channels 1..20, e.g. 1-8,20, or none)";
        // The three bytes keep channelSet's order, with channels 17-20 first.
        std::copy(bits->begin(), bits->end(), &at(name == "enable" ? kEnable : kSecurity));
    } else if (name == "pulses" || name == "values" || name == "mdb-base") {
        const std::size_t count = name == "mdb-base" ? 16 : 20;
        const auto list = byteList(value, count);
        if (!list) return bad + " (up to " + std::to_string(count) + " numbers 0..255)";
        const std::size_t offset = name == "pulses"   ? kPulses
                                   : name == "values" ? kValues
                                                      : kMdbBase;
        // The whole list area is zeroed first, so pulses=1,5 also clears entries 3 to 20.
        std::fill_n(&at(offset), count, 0);
        std::copy(list->begin(), list->end(), &at(offset));
    } else if (name == "device-bytes") {
        const auto bytes = hexBytes(value);
        if (!bytes || bytes->size() != 8) return bad + " (8 bytes in hex)";
        std::copy(bytes->begin(), bytes->end(), &at(kDeviceBytes));
    } else if (name == "serial") {
        if (value.size() > 10) return bad + " (up to 10 characters)";
        // The field is padded with spaces, so a shorter serial leaves no trace of the previous
        // one.
        std::fill_n(&at(kSerial), 10, ' ');
        std::copy(value.begin(), value.end(), &at(kSerial));
    } else {
        return "unknown configuration setting " + std::string(name);
    }
    return std::nullopt;
}

std::string DeviceConfiguration::summary() const {
    // m_stored starts at frame offset 5, so the serial sits at kSerial - 5; all ten bytes are
    // shown, padding included.
    const std::string serial(reinterpret_cast<const char*>(&m_stored[kSerial - 5]), 10);
    // The BCD country bytes printed in hex read as the decimal digits, e.g. 0001; scale and timer
    // units are read back as big-endian words.
    return "interface " + std::to_string(at(kInterface)) + ", security " + hex2(at(kSecurity)) +
           hex2(at(kSecurity + 1)) + hex2(at(kSecurity + 2)) + ", enable " + hex2(at(kEnable)) +
           hex2(at(kEnable + 1)) + hex2(at(kEnable + 2)) + ", country " + hex2(at(kCountry)) +
           hex2(at(kCountry + 1)) + ", scale " + std::to_string(at(kScale) << 8 | at(kScale + 1)) +
           ", options " + hex2(at(kOptionsA)) + " " + hex2(at(kOptionsB)) + ", timer units " +
           std::to_string(at(kTimer) << 8 | at(kTimer + 1)) + ", serial \"" + serial + "\"";
}

}  // namespace tarnel::sim
