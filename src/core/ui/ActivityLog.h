#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ToolState.h"
#include "ui/MainModel.h"

namespace tarnel {

// What a log line tells of.
enum class LogKind { Activity, Message, Port, Unit, Frame };

// The time of day a line was logged, as the window's clock gave it.
struct LogTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

struct LogEntry {
    LogTime time;
    LogKind kind = LogKind::Activity;
    std::string text;
};

// "07:48:12.345  activity  Programming Block 3 of 40"; the lines of a text that runs over
// several lines (a message box) follow indented under the first.
[[nodiscard]] std::string logLine(const LogEntry& entry);

// The window's activity log: every line the activity area shows, every message box, every
// change of port, every unit identified (and a unit lost), and while asked for, every frame
// in the trace's form. It keeps the newest kMaxEntries lines.
class ActivityLog {
public:
    static constexpr std::size_t kMaxEntries = 20000;
    using Listener = std::function<void(const LogEntry&)>;

    // Told of every line as it is logged.
    void setListener(Listener listener) { m_listener = std::move(listener); }

    // A control of the main window changed: the activity line's new texts are logged.
    void controlChanged(LogTime time, Ctl c, const ControlState& state);
    // A message box is about to be shown.
    void messageShown(LogTime time, const MessageBoxSpec& box);
    // The shared state after a change: a new port (with the device it maps to) and a unit
    // identified or lost are logged once each.
    void stateSeen(LogTime time, const ToolState& state, std::string_view device);
    // A frame's trace line; logged only while frames are shown.
    void frameTraced(LogTime time, std::string_view traceLine);

    void setFramesShown(bool shown) { m_framesShown = shown; }
    [[nodiscard]] bool framesShown() const { return m_framesShown; }

    [[nodiscard]] const std::deque<LogEntry>& entries() const { return m_entries; }
    // The whole log as a text file holds it: one logLine per entry, each ending in a newline.
    [[nodiscard]] std::string text() const;

private:
    // Who answered, as far as it tells one unit from another.
    struct UnitKey {
        std::optional<Family> family;
        DeviceHealth health = DeviceHealth::Normal;
        DeviceIdentity identity;
        bool operator==(const UnitKey& other) const;
    };

    void add(LogTime time, LogKind kind, std::string text);

    std::deque<LogEntry> m_entries;
    Listener m_listener;
    bool m_framesShown = false;
    std::string m_lastActivity;
    std::optional<int> m_port;
    std::string m_device;
    bool m_linkFound = false;
    std::optional<UnitKey> m_unit;
};

}  // namespace tarnel
