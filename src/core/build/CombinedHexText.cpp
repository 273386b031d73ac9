/*
 * Builds the combined file as Intel HEX text. It writes an all-FF line at address 0 of each
 * segment, then 4095 data lines from that segment's bytes, with an extended segment address record
 * before each segment after the first, and an end record last. The exact size is computed first,
 * so the text is filled through a raw pointer without growing.
 */
#include "build/CombinedHexText.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarnel {

namespace {

constexpr std::size_t kLineBytes = 16;
// 0x10000 / 16 = 4096 lines per segment.
constexpr std::size_t kLinesPerSegment = kSegmentBytes / kLineBytes;
// ':' count(2) address(4) type(2) data(32) checksum(2) CR LF
constexpr std::size_t kFullLineChars = 1 + 2 + 4 + 2 + 2 * kLineBytes + 2 + 2;

// Every segment starts with this fixed line, whatever the segment's first 16 bytes hold.
constexpr std::string_view kBlankLine = ":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00\r\n";
constexpr std::array<std::string_view, 3> kSegmentRecords = {
    ":020000021000EC\r\n", ":020000022000DC\r\n", ":020000023000CC\r\n"};
constexpr std::string_view kEndRecord = ":00000001FF\r\n";

constexpr char kDigits[] = "0123456789ABCDEF";

char* putByte(char* out, unsigned value) {
    out[0] = kDigits[(value >> 4) & 0xF];
    out[1] = kDigits[value & 0xF];
    return out + 2;
}

char* putText(char* out, std::string_view text) {
    for (char c : text) *out++ = c;
    return out;
}

// One full line at `address`; the checksum makes the 21 bytes after the colon add up to 0.
char* putFullLine(char* out, std::size_t address, const std::uint8_t* data) {
    const unsigned high = (address >> 8) & 0xFF;
    const unsigned low = address & 0xFF;
    // The checksum works like this. At address 0x0010 with all-FF data, the sum is 16 + 0x00 +
    // 0x10 + 16 × 255 = 4112 = 0x1010. Its low byte is 0x10, so the checksum is 0xF0.
    unsigned sum = kLineBytes + high + low;  // type 00 adds nothing
    *out++ = ':';
    out = putByte(out, kLineBytes);
    out = putByte(out, high);
    out = putByte(out, low);
    out = putByte(out, 0x00);
    for (std::size_t i = 0; i < kLineBytes; ++i) {
        out = putByte(out, data[i]);
        sum += data[i];
    }
    out = putByte(out, (256 - (sum & 0xFF)) & 0xFF);
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace

std::string combinedHexText(std::span<const SegmentBytes> segments) {
    // Further segments would need addresses beyond the four the combined file has.
    const std::size_t count = std::min(segments.size(), kSegmentRecords.size() + 1);
    std::size_t size = kEndRecord.size();
    for (std::size_t s = 0; s < count; ++s) {
        if (s > 0) size += kSegmentRecords[s - 1].size();
        // The blank line is 45 characters, the same as a full line; each segment adds 4095 full
        // lines after it.
        size += kBlankLine.size() + (kLinesPerSegment - 1) * kFullLineChars;
    }
    std::string text(size, '\0');
    char* out = text.data();
    for (std::size_t s = 0; s < count; ++s) {
        if (s > 0) out = putText(out, kSegmentRecords[s - 1]);
        out = putText(out, kBlankLine);
        for (std::size_t line = 1; line < kLinesPerSegment; ++line)
            out = putFullLine(out, line * kLineBytes, segments[s].data() + line * kLineBytes);
    }
    out = putText(out, kEndRecord);
    // Trims the text to the characters actually written.
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

}  // namespace tarnel
