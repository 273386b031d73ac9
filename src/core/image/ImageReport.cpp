/*
 * Renders a loaded firmware image either as one JSON object or as aligned text for a person.
 * Identity strings are converted from Latin-1 to UTF-8, with control bytes escaped in JSON or
 * shown as dots in text. On request, both forms list every block from 0 to the last one written,
 * with its length, page-end flag and bytes in hex. lastListedBlock bounds that loop by the
 * shortest block table, so neither form reads past a table's end.
 */
#include "image/ImageReport.h"

#include <algorithm>

#include "image/HexText.h"

namespace tarnel {

namespace {

// Latin-1 code points equal the byte value, so bytes from 0x80 take two UTF-8 bytes: 0xE9 becomes
// 0xC3 0xA9.
void appendLatin1AsUtf8(std::string& out, unsigned char c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Identity bytes for a terminal: control characters (NUL in a short block 0) shown as '.'.
std::string displayText(std::string_view latin1) {
    std::string out;
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            out.push_back('.');
        } else {
            appendLatin1AsUtf8(out, c);
        }
    }
    return out;
}

std::string blockHex(const FirmwareImage& image, int index) {
    // Only the first blockLength bytes of the block are printed; callers keep the index at or
    // below lastListedBlock.
    const auto& block = image.imageBlocks[static_cast<std::size_t>(index)];
    const int length = image.blockLength[static_cast<std::size_t>(index)];
    std::string hex;
    hex.reserve(static_cast<std::size_t>(2 * length));
    for (int k = 0; k < length; ++k) hex += byteToHex(block[static_cast<std::size_t>(k)]);
    return hex;
}

// The tables hold kMaxBlocks entries once analysed; an image never loaded has none.
int lastListedBlock(const FirmwareImage& image) {
    // Each block line reads all three tables, so the shortest of them bounds the last index.
    const int available = static_cast<int>(std::min(
        {image.imageBlocks.size(), image.blockLength.size(), image.blockIsPageEnd.size()}));
    // With empty tables this gives -1, and the block loops then run zero times; a smaller
    // lastBlockWritten wins otherwise.
    return std::min(image.lastBlockWritten, available - 1);
}

std::string padded(std::string text, std::size_t width) {
    // Right-aligns by padding on the left; text already as wide as the column, or wider, is kept
    // whole.
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

}  // namespace

std::string jsonString(std::string_view latin1) {
    std::string out = "\"";
    constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        // Quotes and backslashes are the only printable bytes that get a backslash.
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0x0F]);
        } else {
            appendLatin1AsUtf8(out, c);
        }
    }
    out.push_back('"');
    return out;
}

std::string imageReportJson(const FirmwareImage& image, bool withBlocks) {
    std::string out = "{";
    out += "\"family\":" + jsonString(familyText(image.family));
    out += ",\"country\":" + jsonString(image.country);
    out += ",\"software\":" + jsonString(image.software);
    out += ",\"version\":" + jsonString(image.version);
    out += ",\"imageIdCode\":" + std::to_string(image.imageIdCode);
    out += ",\"imageChecksum\":" + std::to_string(image.imageChecksum);
    out += ",\"imageBlockCount\":" + std::to_string(image.imageBlockCount);
    out += ",\"oribelBlockC000\":" + std::to_string(image.oribelBlockC000);
    out += ",\"oribelBlockAfterC000\":" + std::to_string(image.oribelBlockAfterC000);
    out += ",\"oribelBlockF600\":" + std::to_string(image.oribelBlockF600);
    if (withBlocks) {
        out += ",\"blocks\":[";
        const int last = lastListedBlock(image);
        // k runs up to and including last, and commas go only between entries.
        for (int k = 0; k <= last; ++k) {
            if (k > 0) out.push_back(',');
            out += "{\"index\":" + std::to_string(k);
            out += ",\"length\":" + std::to_string(image.blockLength[static_cast<std::size_t>(k)]);
            out += ",\"pageEnd\":";
            out += image.blockIsPageEnd[static_cast<std::size_t>(k)] ? "true" : "false";
            out += ",\"bytes\":\"" + blockHex(image, k) + "\"}";
        }
        out += "]";
    }
    out += "}\n";
    return out;
}

std::string imageReportText(const FirmwareImage& image, bool withBlocks) {
    std::string out;
    out += "MACHINE   " + std::string(familyText(image.family)) + "\n";
    out += "COUNTRY   " + displayText(image.country) + "\n";
    out += "SOFTWARE  " + displayText(image.software) + "\n";
    out += "VERSION   " + displayText(image.version) + "\n";
    out += "CHECKSUM  " + checksumText(image.imageChecksum) + "\n";
    out += "ID CODE   " + std::to_string(image.imageIdCode) + "\n";
    out += "BLOCKS    " + std::to_string(image.imageBlockCount) + "\n";
    // The text form shows the region marks only for Oribel images, while the JSON form always
    // carries them.
    if (image.family == Family::Oribel) {
        out += "MARKS     C000 at block " + std::to_string(image.oribelBlockC000) +
               ", after C000 at block " + std::to_string(image.oribelBlockAfterC000) +
               ", F600 at block " + std::to_string(image.oribelBlockF600) + "\n";
    }
    if (withBlocks) {
        out += "\nBLOCK LENGTH PAGE-END BYTES\n";
        const int last = lastListedBlock(image);
        for (int k = 0; k <= last; ++k) {
            const bool pageEnd = image.blockIsPageEnd[static_cast<std::size_t>(k)];
            // Columns: the index is right-aligned to 5 and the length to 6, then comes a
            // fixed-width yes/no and the hex bytes.
            out += padded(std::to_string(k), 5) + " " +
                   padded(std::to_string(image.blockLength[static_cast<std::size_t>(k)]), 6) + " " +
                   (pageEnd ? "yes     " : "no      ") + " " + blockHex(image, k) + "\n";
        }
    }
    return out;
}

}  // namespace tarnel
