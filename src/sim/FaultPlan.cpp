/*
 * Parses fault rules from command-line text and judges each received command against them.
 * parseRule splits colon-separated fields and range-checks them, and parseDelayRule strips a
 * leading millisecond field before reusing parseRule. onCommand bumps a per-code counter before
 * matching, so every call counts, and merges all matching rules into one decision. falsifyChecksum
 * can consume a one-shot mode.
 */
#include "FaultPlan.h"

#include "NumberText.h"

namespace tarnel::sim {

std::optional<FaultRule> FaultPlan::parseRule(FaultKind kind, std::string_view text) {
    std::vector<std::string_view> fields;
    // Splits at every colon, so "0x21:3:2" gives "0x21", "3", "2"; a trailing colon leaves an
    // empty last field, which parseUnsigned rejects.
    while (true) {
        const std::size_t colon = text.find(':');
        fields.push_back(text.substr(0, colon));
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    const bool countAllowed = kind != FaultKind::SilentFrom;
    // SilentFrom takes no count, so a third field makes it invalid.
    if (fields.size() < 2 || fields.size() > (countAllowed ? 3u : 2u)) return std::nullopt;
    const auto code = parseUnsigned(fields[0]);
    const auto first = parseUnsigned(fields[1]);
    // Without a count the rule covers a single command.
    const auto count = fields.size() == 3 ? parseUnsigned(fields[2]) : std::optional(1ul);
    if (!code || *code > 0xFF || !first || *first < 1 || *first > 1'000'000 || !count ||
        *count < 1 || *count > 1'000'000) {
        return std::nullopt;
    }
    return FaultRule{kind, static_cast<std::uint8_t>(*code), static_cast<unsigned>(*first),
                     static_cast<unsigned>(*count)};
}

std::optional<FaultRule> FaultPlan::parseDelayRule(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto ms = parseUnsigned(text.substr(0, colon));
    if (!ms || *ms < 1 || *ms > 60'000) return std::nullopt;
    auto rule = parseRule(FaultKind::DelayReply, text.substr(colon + 1));
    if (rule) rule->delay = std::chrono::milliseconds(*ms);
    return rule;
}

FaultDecision FaultPlan::onCommand(std::uint8_t code) {
    // Counting comes before matching, so the first command of a code is number 1, as FaultRule
    // counts.
    const unsigned number = ++m_counts[code];
    FaultDecision decision;
    for (const FaultRule& rule : m_rules) {
        if (rule.code != code || number < rule.first) continue;
        // Silence falls once, at the Nth command; it lasts until the device is power cycled.
        if (rule.kind == FaultKind::SilentFrom) {
            decision.silence |= number == rule.first;
            continue;
        }
        // Window check: with first 3 and count 2, commands 3 and 4 match, while command 5 gives 5
        // - 3 = 2, which is not below 2. number >= first already holds here, so the subtraction
        // cannot wrap.
        if (number - rule.first >= rule.count) continue;
        decision.drop |= rule.kind == FaultKind::DropReply;
        decision.corrupt |= rule.kind == FaultKind::CorruptReply;
        decision.refuse |= rule.kind == FaultKind::NotAcknowledge;
        // Delays of several matching rules add up.
        if (rule.kind == FaultKind::DelayReply) decision.delay += rule.delay;
    }
    return decision;
}

bool FaultPlan::falsifyChecksum() {
    if (m_wrongChecksum == WrongChecksum::Once) {
        // Once turns into Never on first use, so only the next reported checksum is wrong.
        m_wrongChecksum = WrongChecksum::Never;
        return true;
    }
    return m_wrongChecksum == WrongChecksum::Always;
}

}  // namespace tarnel::sim
