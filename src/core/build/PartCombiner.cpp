/*
 * Turns the part texts of a family into the text of the combined file. combinePartTexts reads each
 * part into a PartSegment and runs the checks that refuse a part whose data bytes the combined
 * file would drop or overwrite. It stops at the first refusal, so nothing is combined unless every
 * part passes. The main program's segment then gets its defined top-region lines copied down, and
 * all segments go to combinedHexText in part order.
 */
#include "build/PartCombiner.h"

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "build/CombinedHexText.h"
#include "build/PartSegment.h"

namespace tarnel {

namespace {

constexpr std::array<std::string_view, 2> kOribelParts = {"GMAIN.HEX", "GDATA01.HEX"};
constexpr std::array<std::string_view, 4> kSaldonParts = {"GMAIN.HEX", "GDATA01.HEX", "GDATA02.HEX",
                                                          "GDATA03.HEX"};

constexpr std::size_t kLineBytes = PartSegment::kLineBytes;
constexpr std::size_t kBlankLineEnd = 0x0010;         // 0x0000..0x000F: the blank first line
constexpr std::uint16_t kLeftOutBeforeLine = 0x0500;  // a short record just before this line
constexpr std::size_t kTopRegionFirst = 0xF600;       // the main program's top region ...
constexpr std::size_t kTopRegionCopyFirst = 0x9000;   // ... is copied down to here
constexpr std::size_t kTopRegionCopyOffset = kTopRegionFirst - kTopRegionCopyFirst;  // 0x6600

// Gives two upper-case digits of the low 8 bits only, e.g. 0x1A5 gives "A5".
std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Gives at least four upper-case digits after 0x, e.g. 0x500 gives "0x0500".
std::string hexAddress(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04zX", value);
    return text;
}

// Carries a refusal's part name, line and message over into a PartRefused outcome.
CombineOutcome refused(PartRefusal refusal) {
    CombineOutcome outcome;
    outcome.status = CombineOutcome::Status::PartRefused;
    outcome.message = std::move(refusal.message);
    outcome.partName = std::move(refusal.partName);
    outcome.line = refusal.line;
    return outcome;
}

// A byte other than 0xFF that the combined file would not keep.
PartRefusal lostByte(std::string_view partName, int line, const std::string& why,
                     std::size_t address, std::uint8_t value) {
    return {std::string(partName), line,
            std::string(partName) + " line " + std::to_string(line) + ": " + why +
                ", so the byte " + hexByte(value) + " at " + hexAddress(address) +
                " would be lost"};
}

// The first byte other than 0xFF in address..address+length-1, if any.
std::optional<std::size_t> firstDataByte(const PartSegment& part, std::size_t address,
                                         std::size_t length) {
    // Undefined bytes and defined 0xFF bytes are both skipped, since leaving out 0xFF loses
    // nothing; a zero length finds nothing.
    for (std::size_t at = address; at < address + length; ++at)
        if (part.defined(at) && part.byte(at) != 0xFF) return at;
    return std::nullopt;
}

std::optional<PartRefusal> checkBlankFirstLine(std::string_view name, const PartSegment& part) {
    // Only the first such byte is reported, with the line that defined it.
    if (auto at = firstDataByte(part, 0, kBlankLineEnd)) {
        return lostByte(name, part.definingLine(*at),
                        "the combined file starts every segment with the blank line at 0x0000", *at,
                        part.byte(*at));
    }
    return std::nullopt;
}

std::optional<PartRefusal> checkShortRecordBefore0500(std::string_view name,
                                                      const PartSegment& part) {
    const auto& records = part.records();
    // Looks at each adjacent pair in file order; a pair counts only when the first record has
    // fewer than 16 bytes and the second is a full line at exactly 0x0500, e.g. 8 bytes at 0x04F0
    // followed by 16 at 0x0500.
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        const auto& shortRecord = records[i];
        const auto& next = records[i + 1];
        if (shortRecord.length >= kLineBytes || next.length != kLineBytes ||
            next.address != kLeftOutBeforeLine)
            continue;
        // A qualifying short record that holds only 0xFF is accepted.
        if (auto at = firstDataByte(part, shortRecord.address, shortRecord.length)) {
            return lostByte(name, shortRecord.line,
                            "the combined file leaves out a short record just before the line "
                            "at 0x0500",
                            *at, part.byte(*at));
        }
    }
    return std::nullopt;
}

std::optional<PartRefusal> checkLastRecordLeftOut(std::string_view name, const PartSegment& part) {
    // A part with no data records has no last record to lose.
    if (part.records().empty()) return std::nullopt;
    const auto& last = part.records().back();
    if (auto at = firstDataByte(part, last.address, last.length)) {
        return lostByte(name, last.line,
                        "the combined file leaves out the last record of " + std::string(name), *at,
                        part.byte(*at));
    }
    return std::nullopt;
}

// Lines of the top region that the main program defines replace their copies 0x6600 lower.
std::optional<PartRefusal> checkTopRegionCopy(std::string_view name, const PartSegment& main) {
    // Steps over the 16-byte lines from 0xF600 to the end of the segment; a line the main program
    // leaves wholly undefined is not copied, so it is not checked.
    for (std::size_t line = kTopRegionFirst; line < kSegmentBytes; line += kLineBytes) {
        if (!main.lineDefined(line)) continue;
        for (std::size_t i = 0; i < kLineBytes; ++i) {
            const std::size_t target = line - kTopRegionCopyOffset + i;
            const std::uint8_t old = main.byte(target);
            // An undefined byte inside a defined source line copies as 0xFF, so it also counts as
            // overwriting a defined target byte other than 0xFF; equal bytes pass.
            if (main.defined(target) && old != 0xFF && old != main.byte(line + i)) {
                return lostByte(name, main.definingLine(target),
                                "the copy of 0xF600..0xFFFF to 0x9000..0x99FF overwrites it",
                                target, old);
            }
        }
    }
    return std::nullopt;
}

std::vector<std::uint8_t> firstSegmentWithTopRegionCopy(const PartSegment& main) {
    // Starts from the main program's bytes, which are 0xFF where undefined, then overwrites each
    // target line whole, as checkTopRegionCopy allowed.
    const auto bytes = main.bytes();
    std::vector<std::uint8_t> segment(bytes.begin(), bytes.end());
    // The source lines from 0xF600 and the targets 0x9000..0x99FF do not overlap, so reading the
    // original bytes gives the same result as reading the copy.
    for (std::size_t line = kTopRegionFirst; line < kSegmentBytes; line += kLineBytes) {
        if (!main.lineDefined(line)) continue;
        for (std::size_t i = 0; i < kLineBytes; ++i)
            segment[line - kTopRegionCopyOffset + i] = bytes[line + i];
    }
    return segment;
}

}  // namespace

// The span views the constant arrays above; Unknown gives an empty span.
std::span<const std::string_view> partFileNames(Family family) {
    switch (family) {
        case Family::Oribel:
            return kOribelParts;
        case Family::Saldon:
            return kSaldonParts;
        case Family::Unknown:
            break;
    }
    return {};
}

CombineOutcome combinePartTexts(Family family, std::span<const std::string_view> partTexts) {
    const auto names = partFileNames(family);
    // Texts beyond the family's count are ignored; with fewer texts, the first absent name is
    // reported, e.g. two texts for SALDON report GDATA02.HEX.
    if (partTexts.size() < names.size()) {
        CombineOutcome outcome;
        outcome.status = CombineOutcome::Status::PartMissing;
        outcome.partName = std::string(names[partTexts.size()]);
        outcome.message = "Can't find " + outcome.partName;
        return outcome;
    }

    std::vector<PartSegment> parts;
    parts.reserve(names.size());
    // Each part is read and checked before the next is read, so the refusal returned belongs to
    // the earliest failing part and the first failing check.
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto read = PartSegment::read(names[i], partTexts[i]);
        if (auto* refusal = std::get_if<PartRefusal>(&read)) return refused(std::move(*refusal));
        const auto& part = std::get<PartSegment>(read);
        const bool main = i == 0;
        // Only GDATA03.HEX, the last SALDON part, gets the last-record check, and only index 0,
        // GMAIN.HEX, gets the top-region check.
        const bool lastOfSaldon = family == Family::Saldon && i + 1 == names.size();
        std::optional<PartRefusal> refusal = checkBlankFirstLine(names[i], part);
        if (!refusal) refusal = checkShortRecordBefore0500(names[i], part);
        if (!refusal && lastOfSaldon) refusal = checkLastRecordLeftOut(names[i], part);
        if (!refusal && main) refusal = checkTopRegionCopy(names[i], part);
        if (refusal) return refused(std::move(*refusal));
        // The checks are done with part, so the segment can now be moved out of read.
        parts.push_back(std::move(std::get<PartSegment>(read)));
    }

    // Only an unknown family arrives here with no parts, since its empty name list passes the size
    // check and the loop never runs.
    if (parts.empty()) {
        CombineOutcome outcome;
        outcome.status = CombineOutcome::Status::PartMissing;
        outcome.message = "No part files belong to an unknown family";
        return outcome;
    }
    // The first segment is the main program with its top-region copy; the others follow unchanged,
    // in part order.
    const std::vector<std::uint8_t> first = firstSegmentWithTopRegionCopy(parts.front());
    std::vector<SegmentBytes> segments;
    segments.emplace_back(first.data(), kSegmentBytes);
    for (std::size_t i = 1; i < parts.size(); ++i) segments.push_back(parts[i].bytes());

    CombineOutcome outcome;
    outcome.status = CombineOutcome::Status::Combined;
    outcome.text = combinedHexText(segments);
    return outcome;
}

}  // namespace tarnel
