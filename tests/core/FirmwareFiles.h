#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "image/HexFileBuilder.h"

namespace tarnel::testing {

// Firmware files as builds write them, for the tests of loading and programming.

using FileBytes = std::vector<std::uint8_t>;

// The two identity lines at 0x4000: family code, COUNTRY, SOFTWARE, VERSION, restriction code.
inline void putIdentityLines(HexFileBuilder& file, std::uint8_t family) {
    const std::string text = "EURO      TEST-IMAGEV1.0";
    FileBytes id{family};
    id.insert(id.end(), text.begin(), text.end());
    id.resize(32, 0x00);
    file.data(0x4000, std::span(id).first(16));
    file.data(0x4010, std::span(id).subspan(16));
}

// Code-like bytes that never add up to a blank line's 4080.
inline FileBytes codeBytes(std::mt19937& rng, std::size_t n) {
    FileBytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    b[0] = static_cast<std::uint8_t>(b[0] & 0x7F);
    return b;
}

// A small file of the family: identity, `body`, the end record.
inline std::string smallImage(std::uint8_t family,
                              const std::function<void(HexFileBuilder&)>& body = {},
                              const std::string& lineEnd = "\r\n") {
    HexFileBuilder file(lineEnd);
    putIdentityLines(file, family);
    if (body) body(file);
    file.end();
    return file.text();
}

// One 64 KiB segment of a full build: every 16-byte line, code with stretches of erased
// lines; `lowErased` writes the lines below 0x4000 as erased filler.
inline void fullSegment(HexFileBuilder& file, std::mt19937& rng, bool lowErased,
                        std::uint8_t family = 0, std::vector<FileBytes>* top = nullptr) {
    bool erased = false;
    for (std::uint32_t address = 0; address < 0x10000; address += 16) {
        const auto at = static_cast<std::uint16_t>(address);
        if (family != 0 && address == 0x4000) {
            putIdentityLines(file, family);
            address += 16;
            continue;
        }
        if ((lowErased && address < 0x4000) || address == 0) {
            file.blank(at);
            continue;
        }
        if (rng() % 40 == 0) erased = !erased;
        if (erased) {
            file.blank(at);
            continue;
        }
        FileBytes line = codeBytes(rng, 16);
        if (top != nullptr && address >= 0xF600) top->push_back(line);
        file.data(at, line);
    }
}

// A full ORIBEL build: every line of 0x00000..0x1FFFF, erased below 0x4000.
inline std::string fullOribelBuild(unsigned seed) {
    std::mt19937 rng(seed);
    HexFileBuilder file;
    fullSegment(file, rng, true, 0x01);
    file.segment(0x1000);
    fullSegment(file, rng, false);
    file.end();
    return file.text();
}

// A combined SALDON build: four segments of 4096 lines each (16,388 lines with the three
// segment records and the end record), code below 0x4000 in the later banks.
inline std::string combinedSaldonBuild(unsigned seed) {
    std::mt19937 rng(seed);
    HexFileBuilder file;
    fullSegment(file, rng, true, 0x02);
    for (std::uint16_t segment : {0x1000, 0x2000, 0x3000}) {
        file.segment(segment);
        fullSegment(file, rng, false);
    }
    file.end();
    return file.text();
}

// The largest file the loader holds, and a legal one: 50,001 records (by default). ORIBEL,
// two-byte records through 0x4020..0xF601 and on from 0x10000 behind a segment record.
inline std::string largestLegalFile(int recordCount = 50001) {
    std::mt19937 rng(5);
    HexFileBuilder file;
    putIdentityLines(file, 0x01);
    int records = 2;
    for (std::uint32_t at = 0x4020; at < 0xF602; at += 2, ++records)
        file.data(static_cast<std::uint16_t>(at), codeBytes(rng, 2));
    file.segment(0x1000);
    ++records;
    for (std::uint32_t at = 0; records < recordCount - 1; at += 2, ++records)
        file.data(static_cast<std::uint16_t>(at), codeBytes(rng, 2));
    file.end();
    return file.text();
}

inline std::string readTextFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string shippedSample(const char* name) {
    return readTextFile(std::filesystem::path(TARNEL_SOURCE_DIR) / "assets" / "samples" / name);
}

}  // namespace tarnel::testing
