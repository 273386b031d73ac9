#pragma once

#include <functional>
#include <string>

#include "ui/MainModel.h"

namespace tarnel::cli {

// The model's view on a terminal: message boxes become lines on stderr, and a caller
// can watch controls change (for progress and for the end of an operation).
class CliView : public tarnel::View {
public:
    using Watch = std::function<void(tarnel::Ctl, const tarnel::ControlState&)>;

    void setWatch(Watch watch) { m_watch = std::move(watch); }
    void controlChanged(tarnel::Ctl c, const tarnel::ControlState& state) override {
        if (m_watch) m_watch(c, state);
    }
    tarnel::MsgResult messageBox(const tarnel::MessageBoxSpec& box) override;
    void setBusyCursor(bool) override {}

    [[nodiscard]] const std::string& lastMessage() const { return m_lastMessage; }
    // The window's text as a terminal user reads it: "run flash again" for a button to press.
    [[nodiscard]] static std::string terminalText(std::string text);

private:
    Watch m_watch;
    std::string m_lastMessage;
};

}  // namespace tarnel::cli
