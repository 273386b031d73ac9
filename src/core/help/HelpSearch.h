#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarnel {

// One page of the built-in help as plain text.
struct HelpPage {
    std::string title;
    std::string text;
};

// A page that holds every word searched for, with a line around the first match.
struct HelpHit {
    std::size_t page = 0;
    std::size_t matches = 0;
    std::string excerpt;
};

// Full-text search of the built-in help: the words of the query (letter case ignored) must all
// occur on a page, in its title or text; pages with more matches come first, then in order.
[[nodiscard]] std::vector<HelpHit> searchHelp(const std::vector<HelpPage>& pages,
                                              const std::string& query);

}  // namespace tarnel
