#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "image/FirmwareImage.h"
#include "image/HexFileBuilder.h"

// Part files of a generated firmware build (GMAIN.HEX, GDATA01.HEX [, GDATA02.HEX,
// GDATA03.HEX]) as a compiler run would leave them, within what the combining accepts:
//  - GMAIN's code starts with the identity at 0x4000 (family code, COUNTRY, SOFTWARE, VERSION,
//  restriction
//    code 0) and its top region 0xF600..0xFFFF, at least the line at 0xFFF0;
//  - nothing but erased bytes in 0x0000..0x000F; the line at 0x0500 is never one full record
//    (a short record just before it would be left out);
//  - GMAIN's own lines at 0x9000..0x99FF are erased or absent where the top region has the
//    line they receive, and may hold code where it has not;
//  - SALDON: GDATA03's last record is an erased line at 0xFFF0 (the last record is left out).
namespace tarnel::testing {

enum class PartBuildShape {
    Full,    // every line 0x0010..0xFFF0 of every part as one 16-byte record, in order (GMAIN
             // erased below 0x4000)
    Varied,  // gaps, erased lines, lines split into short records, runs out of order
};

class PartBuildGenerator {
public:
    PartBuildGenerator(Family family, unsigned seed, PartBuildShape shape)
        : m_family(family), m_rng(seed), m_shape(shape) {}

    // The part texts in combining order, CR LF line ends.
    std::vector<std::string> parts() {
        const int count = m_family == Family::Saldon ? 4 : 2;
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(part(i, i + 1 == count));
        return out;
    }

private:
    using Line = std::array<std::uint8_t, 16>;
    static constexpr unsigned kLines = 0x1000;

    unsigned pick(unsigned lo, unsigned hi) { return lo + m_rng() % (hi - lo + 1); }

    Line codeLine() {
        Line line{};
        for (auto& b : line) {
            const unsigned roll = pick(0, 99);
            b = static_cast<std::uint8_t>(roll < 8 ? 0xFF : roll < 14 ? 0x00 : pick(0, 255));
        }
        if (std::all_of(line.begin(), line.end(), [](auto b) { return b == 0xFF; })) line[0] = 0;
        return line;
    }
    static Line erasedLine() {
        Line line{};
        line.fill(0xFF);
        return line;
    }

    // Which lines (by index, address / 16) the part defines, and with what.
    std::string part(int index, bool lastPart) {
        std::vector<bool> present(kLines, false);
        std::vector<Line> content(kLines);
        const bool full = m_shape == PartBuildShape::Full;
        bool erasedRun = false;
        // The main program starts at its identity; data parts use the whole segment.
        const unsigned firstLine = index == 0 ? 0x400 : 1;
        for (unsigned i = firstLine; i < kLines; ++i) {
            // The main program's top region misses a line now and then, elsewhere gaps of up
            // to 300 lines.
            const bool topOfMain = index == 0 && i >= 0xF60;
            if (!full && topOfMain && pick(0, 7) == 0) continue;
            if (!full && !topOfMain && pick(0, 40) == 0) {
                i = std::min(i + pick(1, 300), index == 0 ? 0xF60u : kLines);
                if (i >= kLines) break;
            }
            if (pick(0, 30) == 0) erasedRun = !erasedRun;
            present[i] = true;
            content[i] = erasedRun ? erasedLine() : codeLine();
        }
        if (index == 0 && full) {
            for (unsigned i = 1; i < firstLine; ++i) {
                present[i] = true;
                content[i] = erasedLine();
            }
        }
        if (index == 0) {
            // The reset and interrupt vectors at the top are always there.
            if (!present[kLines - 1]) {
                present[kLines - 1] = true;
                content[kLines - 1] = codeLine();
            }
            // The identity: family code, COUNTRY (10), SOFTWARE (10), VERSION (4), id code.
            const std::string identity = std::string(1, m_family == Family::Saldon ? '\2' : '\1') +
                                         "EURO      COMBINED  4.6c" + std::string(1, '\0');
            Line first = codeLine(), second = codeLine();
            std::copy_n(identity.begin(), 16, first.begin());
            std::copy(identity.begin() + 16, identity.end(), second.begin());
            present[0x400] = present[0x401] = true;
            content[0x400] = first;
            content[0x401] = second;
            for (unsigned i = 0x900; i < 0x9A0; ++i) {
                const unsigned top = i + 0x660;
                if (full) {
                    present[i] = true;
                    content[i] = erasedLine();
                } else if (present[top]) {
                    if (pick(0, 3) == 0) {
                        content[i] = erasedLine();
                    } else if (pick(0, 3) == 0) {
                        content[i] = content[top];
                    } else {
                        present[i] = false;
                    }
                }
            }
        }
        if (m_family == Family::Saldon && lastPart) {
            present[kLines - 1] = true;
            content[kLines - 1] = erasedLine();
        }

        // Runs of consecutive present lines, sometimes written out of order.
        std::vector<std::pair<unsigned, unsigned>> runs;
        for (unsigned i = 0; i < kLines; ++i) {
            if (!present[i]) continue;
            unsigned end = i;
            while (end + 1 < kLines && present[end + 1] && (full || pick(0, 60) != 0)) ++end;
            runs.emplace_back(i, end);
            i = end;
        }
        const bool keepLastAtEnd = m_family == Family::Saldon && lastPart;
        if (!full && runs.size() > 3) {
            for (int swaps = 0; swaps < 3; ++swaps) {
                const auto limit = static_cast<unsigned>(runs.size()) - (keepLastAtEnd ? 2 : 1);
                std::swap(runs[pick(0, limit)], runs[pick(0, limit)]);
            }
        }
        if (keepLastAtEnd && runs.back().second == kLines - 1 && runs.back().first != kLines - 1) {
            runs.back().second = kLines - 2;
            runs.emplace_back(kLines - 1, kLines - 1);
        }

        HexFileBuilder file;
        for (const auto& [first, last] : runs) {
            for (unsigned i = first; i <= last; ++i) writeLine(file, i, content[i], full);
        }
        file.end();
        return file.text();
    }

    // One line as one record, or (varied builds) as short records with holes left erased.
    void writeLine(HexFileBuilder& file, unsigned index, const Line& line, bool full) {
        const auto address = static_cast<std::uint16_t>(index * 16);
        const bool lastLine = index == kLines - 1;
        const bool split = !full && !lastLine && (address == 0x0500 || pick(0, 9) == 0);
        if (!split) {
            file.data(address, line);
            return;
        }
        // Two to four pieces; a piece may be left out where the line is erased anyway.
        std::vector<unsigned> cuts = {0, 16};
        const unsigned pieces = pick(2, 4);
        while (cuts.size() < pieces + 1) {
            const unsigned cut = pick(1, 15);
            if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end()) cuts.push_back(cut);
        }
        std::sort(cuts.begin(), cuts.end());
        std::vector<std::pair<unsigned, unsigned>> spans;
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) spans.emplace_back(cuts[k], cuts[k + 1]);
        if (pick(0, 4) == 0) std::reverse(spans.begin(), spans.end());
        for (const auto& [from, to] : spans) {
            const bool erased = std::all_of(line.begin() + from, line.begin() + to,
                                            [](auto b) { return b == 0xFF; });
            if (erased && pick(0, 1) == 0) continue;
            file.data(static_cast<std::uint16_t>(address + from),
                      std::span<const std::uint8_t>(line.data() + from, to - from));
        }
    }

    Family m_family;
    std::mt19937 m_rng;
    PartBuildShape m_shape;
};

}  // namespace tarnel::testing
