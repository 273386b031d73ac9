#include "config/ConfigText.h"

namespace tarnel {

std::optional<std::string_view> textOfCode(std::span<const CodeText> table, int code) {
    for (const CodeText& entry : table)
        if (entry.code == code) return entry.text;
    return std::nullopt;
}

std::optional<int> codeOfText(std::span<const CodeText> table, std::string_view text) {
    for (const CodeText& entry : table)
        if (entry.text == text) return entry.code;
    return std::nullopt;
}

}  // namespace tarnel
