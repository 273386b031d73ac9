#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/Control.h"

namespace tarnel {

// Colours as the tool keeps them: red in the low byte (0x8080FF is light red).
inline constexpr std::uint32_t kColorBlack = 0x000000;
inline constexpr std::uint32_t kColorLightRed = 0x8080FF;
// Errors that must read well on a light background (RGB 176, 0, 0).
inline constexpr std::uint32_t kColorDarkRed = 0x0000B0;
// A finished success (RGB 0, 128, 0).
inline constexpr std::uint32_t kColorGreen = 0x008000;

struct ControlState {
    std::string text;
    bool enabled = true;
    bool visible = true;
    std::uint32_t foreColor = kColorBlack;
    int value = 0;  // progress bars
};

enum class MsgIcon { Warning, Critical, Information };
enum class MsgButtons { Ok, OkCancel };
enum class MsgResult { Ok, Cancel };

struct MessageBoxSpec {
    MsgIcon icon = MsgIcon::Critical;
    MsgButtons buttons = MsgButtons::Ok;
    std::string title;
    std::string text;
};

// What the window (or the command line) does with the model's changes.
class View {
public:
    virtual ~View() = default;
    virtual void controlChanged(Ctl c, const ControlState& state) = 0;
    virtual MsgResult messageBox(const MessageBoxSpec& box) = 0;
    virtual void setBusyCursor(bool busy) = 0;
};

// The state of every control the rules touch; the window is a view of it.
class MainModel {
public:
    void setView(View* view) { m_view = view; }

    [[nodiscard]] const ControlState& state(Ctl c) const { return m_states[index(c)]; }
    [[nodiscard]] const std::string& text(Ctl c) const { return state(c).text; }
    [[nodiscard]] bool enabled(Ctl c) const { return state(c).enabled; }
    [[nodiscard]] bool visible(Ctl c) const { return state(c).visible; }
    [[nodiscard]] int value(Ctl c) const { return state(c).value; }
    [[nodiscard]] bool busyCursor() const { return m_busy; }

    void setText(Ctl c, std::string text);
    void setEnabled(Ctl c, bool enabled);
    void setVisible(Ctl c, bool visible);
    void setForeColor(Ctl c, std::uint32_t color);
    void setValue(Ctl c, int value);
    void setBusyCursor(bool busy);
    MsgResult messageBox(const MessageBoxSpec& box);

private:
    static std::size_t index(Ctl c) { return static_cast<std::size_t>(c); }
    void changed(Ctl c);

    std::array<ControlState, kControlCount> m_states{};
    View* m_view = nullptr;
    bool m_busy = false;
};

}  // namespace tarnel
