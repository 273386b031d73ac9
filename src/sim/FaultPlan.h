#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::sim {

enum class FaultKind { DropReply, CorruptReply, NotAcknowledge, SilentFrom, DelayReply };

// One injected fault: commands `code` number first .. first + count - 1 (counted from 1).
struct FaultRule {
    FaultKind kind = FaultKind::DropReply;
    std::uint8_t code = 0;
    unsigned first = 1;
    unsigned count = 1;
    std::chrono::milliseconds delay{0};  // DelayReply: how much later the reply goes out
};

// What the device does differently with the command it just received.
struct FaultDecision {
    bool silence = false;  // from this command on the device answers nothing
    bool drop = false;     // the command is executed, its reply lost
    bool corrupt = false;  // the reply's last byte before the check byte is inverted
    bool refuse = false;   // not executed; a non-acknowledge (0x98) is the reply
    // The reply goes out this much later; the device reads nothing more meanwhile.
    std::chrono::milliseconds delay{0};
};

enum class WrongChecksum { Never, Once, Always };

// The faults chosen on the command line, and the per-command counters they are judged by.
class FaultPlan {
public:
    // "CODE:N" or "CODE:N:COUNT"; CODE in decimal or 0x hex.
    [[nodiscard]] static std::optional<FaultRule> parseRule(FaultKind kind, std::string_view text);
    // "MS:CODE:N" or "MS:CODE:N:COUNT": the replies to those commands held back MS ms.
    [[nodiscard]] static std::optional<FaultRule> parseDelayRule(std::string_view text);

    void addRule(const FaultRule& rule) { m_rules.push_back(rule); }
    void setWrongChecksum(WrongChecksum mode) { m_wrongChecksum = mode; }

    // Counts the command and decides its fate.
    [[nodiscard]] FaultDecision onCommand(std::uint8_t code);
    // True when the checksum about to be reported must be wrong.
    [[nodiscard]] bool falsifyChecksum();

private:
    std::vector<FaultRule> m_rules;
    std::map<std::uint8_t, unsigned> m_counts;
    WrongChecksum m_wrongChecksum = WrongChecksum::Never;
};

}  // namespace tarnel::sim
