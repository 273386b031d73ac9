// The combining of a build's part files into Gall.hex, fed arbitrary part texts (two for
// ORIBEL, four for SALDON, split from the input at a separator byte).
//
// Properties: either the parts are refused, naming the part and saying why, or the combined
// text is a whole Intel HEX file of the promised shape (one segment per part, 4096 full lines
// from address 0 up, each with its right checksum, the segment records between, the end
// record last), every byte a part defines other than 0xFF stands at its address in the part's
// segment, every byte no part defines reads 0xFF, and the main program's top region
// 0xF600..0xFFFF stands copied at 0x9000..0x99FF.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "build/PartCombiner.h"

namespace {

using namespace tarnel;
using tarnel::fuzz::FuzzInput;

constexpr std::size_t kSegmentBytes = 0x10000;
constexpr std::size_t kTopFrom = 0xF600;
constexpr std::size_t kTopTo = 0x9000;
constexpr std::size_t kTopBytes = 0x10000 - kTopFrom;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> hexBytes(std::string_view digits) {
    if (digits.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int hi = hexDigit(digits[i]);
        const int lo = hexDigit(digits[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

// The lines of a text, each without its line end (CR LF or LF).
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// What a part defines: the data bytes of its type 00 records by address; -1 where none.
std::optional<std::vector<int>> definedBytes(std::string_view part) {
    std::vector<int> bytes(kSegmentBytes, -1);
    for (const std::string_view line : linesOf(part)) {
        if (line.empty() || line[0] != ':') return std::nullopt;
        const auto record = hexBytes(line.substr(1));
        if (!record || record->size() < 5) return std::nullopt;
        const std::size_t count = (*record)[0];
        if (record->size() != count + 5) return std::nullopt;
        if ((*record)[3] != 0x00) continue;
        const std::size_t address = (*record)[1] << 8 | (*record)[2];
        for (std::size_t i = 0; i < count; ++i) {
            if (address + i >= kSegmentBytes) return std::nullopt;
            bytes[address + i] = (*record)[4 + i];
        }
    }
    return bytes;
}

// The combined text read back: the bytes of each segment, checking its shape as it goes.
std::vector<std::array<std::uint8_t, kSegmentBytes>> readCombined(std::string_view text,
                                                                  std::size_t segments) {
    static const std::string_view kSegmentRecords[] = {":020000021000EC", ":020000022000DC",
                                                       ":020000023000CC"};
    FUZZ_CHECK(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n",
               "the combined file ends with CR LF");
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        FUZZ_CHECK(end != std::string_view::npos, "every combined line ends with CR LF");
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    FUZZ_CHECK(lines.size() == segments * 4096 + (segments - 1) + 1,
               "the combined file has 4096 lines per segment, the segment records and the end");
    std::vector<std::array<std::uint8_t, kSegmentBytes>> out(segments);
    std::size_t n = 0;
    for (std::size_t s = 0; s < segments; ++s) {
        if (s > 0) {
            FUZZ_CHECK(lines[n++] == kSegmentRecords[s - 1],
                       "the segment record stands between two segments");
        }
        for (std::size_t address = 0; address < kSegmentBytes; address += 16) {
            const std::string_view line = lines[n++];
            FUZZ_CHECK(line.size() == 43 && line[0] == ':', "a segment line is a full line");
            std::array<std::uint8_t, 21> record{};
            for (std::size_t i = 0; i < record.size(); ++i) {
                const int hi = hexDigit(line[1 + 2 * i]);
                const int lo = hexDigit(line[2 + 2 * i]);
                FUZZ_CHECK(hi >= 0 && lo >= 0, "a segment line is upper-case hexadecimal digits");
                record[i] = static_cast<std::uint8_t>(hi * 16 + lo);
            }
            FUZZ_CHECK(record[0] == 0x10 &&
                           static_cast<std::size_t>(record[1] << 8 | record[2]) == address &&
                           record[3] == 0x00,
                       "segment lines are 16-byte data lines from address 0 up");
            std::uint8_t sum = 0;
            for (const std::uint8_t b : record) sum = static_cast<std::uint8_t>(sum + b);
            FUZZ_CHECK(sum == 0, "every combined line carries its right checksum");
            for (std::size_t i = 0; i < 16; ++i) out[s][address + i] = record[4 + i];
        }
    }
    FUZZ_CHECK(lines[n] == ":00000001FF", "the end record comes last");
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t setup = in.byte();
    const Family family = setup & 1 ? Family::Saldon : Family::Oribel;
    const std::size_t partCount = family == Family::Saldon ? 4 : 2;
    // The parts are separated by NUL bytes, which no part text holds.
    const std::string_view all = tarnel::fuzz::asText(in.rest());
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (parts.size() + 1 < partCount) {
        const std::size_t end = all.find('\0', at);
        if (end == std::string_view::npos) break;
        parts.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    parts.push_back(all.substr(std::min(at, all.size())));

    const CombineOutcome outcome = combinePartTexts(family, parts);
    if (std::getenv("TARNEL_FUZZ_TRACE") != nullptr)
        std::fprintf(stderr, "%zu parts: %s\n", parts.size(),
                     outcome.combined() ? "combined" : outcome.message.c_str());
    if (!outcome.combined()) {
        FUZZ_CHECK(!outcome.message.empty() && outcome.text.empty(),
                   "refused parts say why and give no text");
        if (outcome.status == CombineOutcome::Status::PartRefused) {
            FUZZ_CHECK(!outcome.partName.empty() &&
                           outcome.message.find(outcome.partName) != std::string::npos,
                       "a refusal names its part");
        }
        return 0;
    }
    FUZZ_CHECK(parts.size() == partCount, "only a whole set of parts combines");
    const auto segments = readCombined(outcome.text, partCount);
    std::vector<std::vector<int>> defined;
    for (const std::string_view part : parts) {
        const auto bytes = definedBytes(part);
        FUZZ_CHECK(bytes.has_value(), "a part that combines is made of records");
        defined.push_back(*bytes);
    }
    for (std::size_t s = 0; s < partCount; ++s) {
        for (std::size_t address = 0; address < kSegmentBytes; ++address) {
            const bool topCopy = s == 0 && address >= kTopTo && address < kTopTo + kTopBytes;
            const int own = defined[s][address];
            const int copied = topCopy ? defined[0][address - kTopTo + kTopFrom] : -1;
            const std::uint8_t got = segments[s][address];
            if (copied >= 0) {
                FUZZ_CHECK(got == copied, "the top region stands copied at 0x9000..0x99FF");
            } else if (own >= 0 && own != 0xFF) {
                FUZZ_CHECK(got == own, "every byte a part defines stands at its address");
            } else if (own < 0) {
                FUZZ_CHECK(got == 0xFF, "a byte no part defines reads 0xFF");
            }
        }
    }
    return 0;
}
