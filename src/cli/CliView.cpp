#include "CliView.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace tarnel::cli {

namespace {

// Where the window's texts name a button, a terminal user runs the command again.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTerminalWords{{
    {"Press 'Update' to re-program.", "To re-program, run flash again."},
    {"Press Refresh to read what it holds", "Run config read to see what it holds"},
    {"press Send again", "run config write again"},
}};

}  // namespace

std::string CliView::terminalText(std::string text) {
    for (const auto& [window, terminal] : kTerminalWords) {
        for (auto at = text.find(window); at != std::string::npos;
             at = text.find(window, at + terminal.size()))
            text.replace(at, window.size(), terminal);
    }
    return text;
}

tarnel::MsgResult CliView::messageBox(const tarnel::MessageBoxSpec& box) {
    m_lastMessage = terminalText(box.text);
    std::fprintf(stderr, "%s: %s\n", box.title.c_str(), m_lastMessage.c_str());
    // A terminal cannot choose another file: "Cancel" ends the question.
    return box.buttons == tarnel::MsgButtons::OkCancel ? tarnel::MsgResult::Cancel
                                                       : tarnel::MsgResult::Ok;
}

}  // namespace tarnel::cli
