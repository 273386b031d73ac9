/*
 * Searches help pages for the words of a query. The query is split at blanks and lowered, each
 * page's title and text are lowered, and a page is kept only when every word occurs in one of
 * them. Its score is the total number of non-overlapping occurrences. A short excerpt is cut
 * around the first word's first place in the text.
 */
#include "help/HelpSearch.h"

#include <algorithm>
#include <string_view>

namespace tarnel {

namespace {

constexpr std::size_t kExcerptBefore = 30;
constexpr std::size_t kExcerptLength = 90;

char lowerAscii(char c) {
    // Only A to Z change, so the bytes of multi-byte characters are matched exactly as typed.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

std::vector<std::string> wordsOf(const std::string& query) {
    std::vector<std::string> words;
    std::string word;
    // The appended space flushes the last word.
    for (char c : query + ' ') {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!word.empty()) words.push_back(lowered(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

std::size_t countOf(const std::string& haystack, const std::string& needle) {
    // Counting resumes after each match, so "aa" is found twice in "aaaa", not three times.
    std::size_t n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++n;
    return n;
}

bool continuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The text around a position, on one line, cut at spaces where it can be and never inside a
// multi-byte character.
std::string excerptAround(const std::string& text, std::size_t at) {
    // Example: a match at 100 starts the excerpt at 70, then moves it just past the first space
    // between 70 and 100. The end lies 90 bytes on, pulled back to the last space before it when
    // that space lies after the match.
    std::size_t begin = at > kExcerptBefore ? at - kExcerptBefore : 0;
    if (begin > 0) {
        const std::size_t space = text.find(' ', begin);
        if (space != std::string::npos && space < at) begin = space + 1;
    }
    while (begin > 0 && continuationByte(text[begin])) --begin;
    std::size_t end = std::min(text.size(), begin + kExcerptLength);
    if (end < text.size()) {
        const std::size_t space = text.rfind(' ', end);
        if (space != std::string::npos && space > at) end = space;
    }
    while (end < text.size() && continuationByte(text[end])) ++end;
    std::string out = text.substr(begin, end - begin);
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return (begin > 0 ? "... " : "") + out + (end < text.size() ? " ..." : "");
}

}  // namespace

std::vector<HelpHit> searchHelp(const std::vector<HelpPage>& pages, const std::string& query) {
    const std::vector<std::string> words = wordsOf(query);
    std::vector<HelpHit> hits;
    if (words.empty()) return hits;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string text = lowered(pages[i].text);
        const std::string title = lowered(pages[i].title);
        HelpHit hit{i, 0, {}};
        bool all = true;
        for (const auto& w : words) {
            const std::size_t n = countOf(text, w) + countOf(title, w);
            if (n == 0) {
                all = false;
                break;
            }
            hit.matches += n;
        }
        if (!all) continue;
        // Lowering changes only ASCII letters and keeps the length, so this position is also valid
        // in the original text. A page where the first word appears only in the title gets an
        // empty excerpt.
        const std::size_t first = text.find(words.front());
        hit.excerpt =
            first == std::string::npos ? std::string() : excerptAround(pages[i].text, first);
        hits.push_back(std::move(hit));
    }
    // stable_sort keeps pages with equal scores in page order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const HelpHit& a, const HelpHit& b) { return a.matches > b.matches; });
    return hits;
}

}  // namespace tarnel
