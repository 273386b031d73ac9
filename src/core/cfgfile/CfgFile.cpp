#include "cfgfile/CfgFile.h"

#include <vector>

#include "config/NumericText.h"

namespace tarnel {

namespace {

constexpr std::string_view kCurrentMarker = "ver3.3";
constexpr std::string_view kSpacedMarker = "ver 3.3";
constexpr std::string_view kLineEnd = "\r\n";

// Lines of each layout: the current one, "ver 3.3", and the older one.
constexpr int kCurrentLines = 114;
constexpr int kSpacedLines = 111;
constexpr int kOlderLines = 110;
// The line number counts from 1; the marker follows the nine whole numbers written first.
constexpr int kMarkerLine = 10;

// A final LF adds no empty line, an empty text gives no lines, and a last line without LF is still
// kept.
std::vector<std::string_view> splitLines(std::string_view file) {
    std::vector<std::string_view> lines;
    while (!file.empty()) {
        const std::size_t end = file.find('\n');
        std::string_view line = file.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        file.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Takes the lines in order, each checked for its kind; the first broken one is kept.
class LineReader {
public:
    explicit LineReader(std::vector<std::string_view> lines) : m_lines(std::move(lines)) {}

    [[nodiscard]] int lineCount() const { return static_cast<int>(m_lines.size()); }
    [[nodiscard]] const std::optional<CfgDamage>& damage() const { return m_damage; }
    // number counts from 1; callers keep it within lineCount.
    [[nodiscard]] std::string_view line(int number) const {
        return m_lines[static_cast<std::size_t>(number - 1)];
    }
    // Passes over a line without checking it, even after a failure.
    void skip() { ++m_next; }

    // A whole number from min to max (a list position, a check, a mode).
    void whole(int& out, int min, int max, std::string_view what) {
        const std::string_view text = take();
        if (m_damage) return;
        const std::string_view t = trimBlanks(text);
        // Allows one sign and then 1 to 9 digits only, so the value stays well inside int range
        // before the bounds are tested; e.g. " 12 " passes this shape test, while "1.5" and an
        // empty line do not.
        std::size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
        bool digits = i < t.size() && t.size() - i <= 9;
        for (; digits && i < t.size(); ++i) digits = t[i] >= '0' && t[i] <= '9';
        const auto value = digits ? parseNumeric(t) : std::nullopt;
        // On failure out keeps its earlier value, and the message quotes the untrimmed line.
        if (!value || *value < min || *value > max) {
            fail(std::string(what) + " must be a whole number from " + std::to_string(min) +
                 " to " + std::to_string(max) + "; the line reads \"" + std::string(text) + "\"");
            return;
        }
        out = static_cast<int>(*value);
    }
    // A number line that a text box receives unchanged.
    void number(std::string& out, std::string_view what) {
        const std::string_view text = take();
        if (m_damage) return;
        // The text is kept exactly as read, blanks included, so the text box shows what the file
        // holds.
        if (!parseNumeric(text)) {
            fail(std::string(what) + " must be a number; the line reads \"" + std::string(text) +
                 "\"");
            return;
        }
        out = std::string(text);
    }
    void text(std::string& out) {
        const std::string_view t = take();
        // Free text: any line, even an empty one, is accepted.
        if (!m_damage) out = std::string(t);
    }

private:
    std::string_view take() {
        // The count advances even after a failure, so later reads stay in step but do nothing.
        const int number = ++m_next;
        if (m_damage) return {};
        // parseCfg checks the line count first, so this only guards reads beyond the expected
        // lines.
        if (number > lineCount()) {
            fail("the file ends before this line");
            return {};
        }
        return line(number);
    }
    void fail(std::string reason) {
        // At this point m_next is the line being read, which becomes the damaged line; later
        // failures are dropped.
        if (!m_damage) m_damage = CfgDamage{m_next, std::move(reason)};
    }

    std::vector<std::string_view> m_lines;
    int m_next = 0;  // the number of the line last taken
    std::optional<CfgDamage> m_damage;
};

int expectedLines(CfgLayout layout) {
    switch (layout) {
        case CfgLayout::Current:
            return kCurrentLines;
        case CfgLayout::Spaced:
            return kSpacedLines;
        case CfgLayout::Older:
            return kOlderLines;
    }
    return kCurrentLines;
}

}  // namespace

// Non-negative numbers get a leading blank and negative ones none, and all get a trailing blank: 5
// gives " 5 " and -3 gives "-3 ".
std::string cfgNumberLine(long long value) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on " " + to_string().
    std::string line(value < 0 ? 0 : 1, ' ');
    line += std::to_string(value);
    line += ' ';
    return line;
}

std::string formatCfg(const CfgContent& c) {
    std::string out;
    // Every line ends in CR LF, the last one included.
    const auto line = [&out](std::string_view text) {
        out += text;
        out += kLineEnd;
    };
    const auto number = [&line](long long v) { line(cfgNumberLine(v)); };
    for (int v : {c.interfaceCode, c.pulseRate, c.pulse, c.pullback, c.bezel, c.acceptance,
                  c.enable, c.vent, c.mag})
        number(v);
    // The current marker is always written, so a file read in an older layout is saved in the
    // current one.
    line(kCurrentMarker);
    number(c.uv);
    // Fields an older layout lacks are written as 0, and a missing battery timer as the number
    // line of 0.
    number(c.uvLevel.value_or(0));
    number(c.batteryMode.value_or(0));
    line(c.batteryTimer.value_or(cfgNumberLine(0)));
    number(c.alarm);
    line(c.text1);
    line(c.text2);
    line(c.text3);
    // Line k holds the value of channel cfgChannelIndex(k), the same order parseCfg reads.
    for (int k = 0; k < CfgContent::kChannels; ++k) number(c.enables[size_t(cfgChannelIndex(k))]);
    for (int k = 0; k < CfgContent::kChannels; ++k) number(c.security[size_t(cfgChannelIndex(k))]);
    for (const auto& box : c.pulses) line(box);
    for (const auto& box : c.vend) line(box);
    for (const auto& box : c.mdb) line(box);
    return out;
}

std::variant<CfgContent, CfgDamage> parseCfg(std::string_view file) {
    LineReader in(splitLines(file));
    CfgContent c;
    // A file shorter than the marker line keeps CfgContent's default layout and is then judged
    // against that layout's length.
    if (in.lineCount() >= kMarkerLine) {
        const std::string_view marker = in.line(kMarkerLine);
        c.layout = marker == kCurrentMarker  ? CfgLayout::Current
                   : marker == kSpacedMarker ? CfgLayout::Spaced
                                             : CfgLayout::Older;
    }
    if (in.lineCount() < expectedLines(c.layout)) {
        return CfgDamage{in.lineCount() + 1, "the file ends after line " +
                                                 std::to_string(in.lineCount()) + " of " +
                                                 std::to_string(expectedLines(c.layout))};
    }

    in.whole(c.interfaceCode, 0, 8, "The interface code");
    in.whole(c.pulseRate, 0, 1, "The pulse rate");
    in.whole(c.pulse, 0, 4, "The pulses per dollar");
    in.whole(c.pullback, 0, 3, "The pull-back detection");
    in.whole(c.bezel, 1, 4, "The bezel lights pattern");
    in.whole(c.acceptance, 0, 1, "The acceptance");
    in.whole(c.enable, 0, 2, "The enable logic");
    in.whole(c.vent, 0, 1, "The vent line output");
    in.whole(c.mag, 0, 1, "Magnetic detection");
    // The marker was already judged above, so its line is passed over.
    in.skip();  // the layout marker
    switch (c.layout) {
        // Current holds UV, level, battery mode, timer and alarm, five lines in all, which is
        // three more than Spaced and four more than Older and matches 114, 111 and 110.
        case CfgLayout::Current: {
            int level = 0;
            int mode = 0;
            std::string timer;
            in.whole(c.uv, 0, 1, "UV detection");
            in.whole(level, 0, 9, "The UV sensitivity");
            in.whole(mode, 0, 2, "The battery mode");
            in.number(timer, "The battery OFF timer");
            in.whole(c.alarm, 0, 1, "The alarm signal");
            // These are stored even when a read failed; the damage returned below then takes
            // precedence.
            c.uvLevel = level;
            c.batteryMode = mode;
            c.batteryTimer = timer;
            break;
        }
        // Spaced holds the alarm before UV; Older holds only the alarm and leaves UV as CfgContent
        // sets it.
        case CfgLayout::Spaced:
            in.whole(c.alarm, 0, 1, "The alarm signal");
            in.whole(c.uv, 0, 1, "UV detection");
            break;
        case CfgLayout::Older:
            in.whole(c.alarm, 0, 1, "The alarm signal");
            break;
    }
    in.text(c.text1);
    in.number(c.text2, "The MDB scale");
    in.number(c.text3, "The MDB decimal places");
    for (int k = 0; k < CfgContent::kChannels; ++k)
        in.whole(c.enables[size_t(cfgChannelIndex(k))], 0, 1,
                 "The enable of channel " + std::to_string(cfgChannelIndex(k) + 1));
    for (int k = 0; k < CfgContent::kChannels; ++k)
        in.whole(c.security[size_t(cfgChannelIndex(k))], -32768, 32767,
                 "The security of channel " + std::to_string(cfgChannelIndex(k) + 1));
    // The box lines follow plain channel order, unlike the enable and security lines above.
    for (int i = 0; i < CfgContent::kChannels; ++i)
        in.number(c.pulses[size_t(i)], "The pulse assignment of channel " + std::to_string(i + 1));
    for (int i = 0; i < CfgContent::kChannels; ++i)
        in.number(c.vend[size_t(i)], "The output channel of channel " + std::to_string(i + 1));
    for (int i = 0; i < CfgContent::kMdbChannels; ++i)
        in.number(c.mdb[size_t(i)], "The MDB base value of channel " + std::to_string(i + 1));
    // Any failure takes precedence over the content, which may be only partly read.
    if (in.damage()) return *in.damage();
    return c;
}

}  // namespace tarnel
