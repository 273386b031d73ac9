#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The combining steps as text processing of HEX lines, written out step by step as the tool's
// first form did them (concatenate, extract the top region, widen short lines with one line of
// look-ahead, complete the segments, move the extract by counting lines, merge): an independent
// statement of the expected text for part files that the line-by-line steps handle correctly,
// and a way to show where they do not. Parts must end with ":00000001FF" CR LF.
namespace tarnel::testing {

class LiteralPartCombiner {
public:
    // parts: GMAIN, GDATA01 [, GDATA02, GDATA03]; saldon: four parts, all losing their end
    // record, and the last line never copied into the segments.
    static std::string combine(const std::vector<std::string>& parts, bool saldon) {
        // Step 2: concatenate, each part losing its last 13 characters (GMAIN only for ORIBEL).
        static const char* kSegmentLines[] = {":020000021000EC", ":020000022000DC",
                                              ":020000023000CC"};
        std::string temp;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) temp += std::string(kSegmentLines[i - 1]) + "\r\n";
            const bool strip = i == 0 || saldon;
            temp += strip ? parts[i].substr(0, parts[i].size() - 13) : parts[i];
        }
        const std::vector<std::string> tempLines = split(temp);

        // Step 3: the top-region extract.
        std::vector<std::string> extract;
        bool copying = false;
        for (const auto& line : tempLines) {
            if (!copying && line.rfind(":10F6000", 0) == 0) copying = true;
            if (copying && line == ":020000021000EC") break;
            if (copying) extract.push_back(line);
        }

        // Step 4: widening short lines.
        std::vector<std::string> widened;
        for (std::size_t i = 0; i < tempLines.size(); ++i) {
            const std::string& c = tempLines[i];
            const bool last = i + 1 == tempLines.size();
            const std::string n = last ? std::string() : tempLines[i + 1];
            if (!last && isShort(c) && isShort(n) && n[6] != '0' && c[5] == n[5]) {
                const std::string body = ":10" + c.substr(3, 6) + data(c);
                const std::size_t fill = 41 - body.size() - data(n).size();
                widened.push_back(withChecksum(body + std::string(fill, 'F') + data(n)));
                ++i;
            } else if (isShort(c) && c.substr(0, 7) != ":020000" && n.rfind(":10050", 0) != 0 &&
                       !last) {
                const int d = digit(c[6]);
                const std::string head = d != 0 ? c.substr(3, 3) + "000" : c.substr(3, 6);
                std::string field = std::string(2 * static_cast<std::size_t>(d), 'F') + data(c);
                field += std::string(32 - field.size(), 'F');
                widened.push_back(withChecksum(":10" + head + field));
            } else {
                widened.push_back(c);
            }
        }

        // Step 5: complete segments.
        std::vector<std::string> segments;
        std::size_t at = 0;
        const std::size_t segmentCount = parts.size();
        for (std::size_t s = 0; s < segmentCount; ++s) {
            segments.push_back(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
            for (unsigned a = 0x10; a <= 0xFFF0; a += 0x10) {
                const bool have = at < widened.size();
                const bool lastLine = at + 1 == widened.size();
                if (have && widened[at].substr(0, 9) == ":10" + hex4(a) + "00" &&
                    !(saldon && lastLine)) {
                    segments.push_back(widened[at++]);
                } else {
                    segments.push_back(withChecksum(":10" + hex4(a) + "00" + std::string(32, 'F')));
                }
            }
            if (s + 1 < segmentCount && at < widened.size()) segments.push_back(widened[at++]);
        }
        segments.push_back(":00000001FF");

        // Step 6: move the extract, counting its lines.
        std::vector<std::string> moved;
        for (std::size_t k = 0; k < extract.size(); ++k) {
            const std::string& line = extract[k];
            if (line.rfind(":10", 0) == 0) {
                const std::string key =
                    line.substr(0, 2) + "09" +
                    (line[4] == 'F' ? "9" + line.substr(5, 4)
                                    : hex2(static_cast<unsigned>(k)) + line.substr(6, 3));
                moved.push_back(withChecksum(key + data(line)));
            } else if (isShort(line) && (line[4] == 'E' || line[4] == 'F')) {
                const int d = digit(line[6]);
                std::string field = std::string(2 * static_cast<std::size_t>(d), 'F') + data(line);
                field += std::string(32 - field.size(), 'F');
                moved.push_back(withChecksum(std::string(":10") + (line[4] == 'E' ? "98" : "99") +
                                             line.substr(5, 4) + field));
            }
        }

        // Step 7: merge the moved lines in.
        std::string out;
        std::size_t next = 0;
        for (const auto& line : segments) {
            if (next < moved.size() && line.substr(0, 9) == moved[next].substr(0, 9)) {
                out += moved[next++] + "\r\n";
            } else {
                out += line + "\r\n";
            }
        }
        return out;
    }

private:
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = text.find("\r\n", pos);
            if (end == std::string::npos) {
                lines.push_back(text.substr(pos));
                break;
            }
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }
    static bool isShort(const std::string& line) { return line.rfind(":0", 0) == 0; }
    static std::string data(const std::string& line) { return line.substr(9, line.size() - 11); }
    static int digit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
    static std::string hex2(unsigned v) {
        char s[8];
        std::snprintf(s, sizeof s, "%02X", v & 0xFF);
        return s;
    }
    static std::string hex4(unsigned v) {
        char s[8];
        std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
        return s;
    }
    // The line (":" and 40 digits) followed by its checksum: 256 minus the low byte of the
    // sum of its 20 bytes, modulo 256.
    static std::string withChecksum(const std::string& line) {
        unsigned sum = 0;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2)
            sum += static_cast<unsigned>(digit(line[i]) * 16 + digit(line[i + 1]));
        return line + hex2((256 - (sum & 0xFF)) & 0xFF);
    }
};

}  // namespace tarnel::testing
