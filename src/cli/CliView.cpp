#include "CliView.h"

#include <cstdio>

tarnel::MsgResult CliView::messageBox(const tarnel::MessageBoxSpec& box) {
    m_lastMessage = box.text;
    std::fprintf(stderr, "%s: %s\n", box.title.c_str(), box.text.c_str());
    // A terminal cannot choose another file: "Cancel" ends the question.
    return box.buttons == tarnel::MsgButtons::OkCancel ? tarnel::MsgResult::Cancel
                                                       : tarnel::MsgResult::Ok;
}
