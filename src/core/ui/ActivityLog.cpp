/*
 * Builds the window's bounded activity log from the events the window reports. Each handler
 * filters or dedupes its event and passes a text to add(), which stores it, drops the oldest
 * entries past kMaxEntries and tells the listener. stateSeen keeps the last port, device, link
 * flag and unit, so each change is logged once; controlChanged keeps the last activity text.
 * logLine formats one entry as a time, a padded kind and indented continuation lines, and text()
 * joins the entries.
 */
#include "ui/ActivityLog.h"

#include <cstdio>

#include "ui/TextEncoding.h"

namespace tarnel {

namespace {

// Every name is padded to eight characters, the width of "activity", so the texts after it line
// up.
constexpr std::string_view kindName(LogKind kind) {
    switch (kind) {
        case LogKind::Activity:
            return "activity";
        case LogKind::Message:
            return "message ";
        case LogKind::Port:
            return "port    ";
        case LogKind::Unit:
            return "unit    ";
        case LogKind::Frame:
            return "frame   ";
    }
    return "        ";
}

std::string timeText(const LogTime& t) {
    char buf[32];
    // Each field is cut to its printed width: 7, 48, 12, 345 gives "07:48:12.345".
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour % 100, t.minute % 100,
                  t.second % 100, t.millisecond % 1000);
    return buf;
}

// The identity texts as the status window shows them: the device's padding dropped.
std::string shown(std::string_view latin1) {
    // Only trailing spaces go: "AB  " becomes "AB", and an all-space or empty text becomes empty.
    const auto end = latin1.find_last_not_of(' ');
    return latin1ToUtf8(end == std::string_view::npos ? std::string_view{}
                                                      : latin1.substr(0, end + 1));
}

}  // namespace

std::string logLine(const LogEntry& entry) {
    const std::string head = timeText(entry.time) + "  " + std::string(kindName(entry.kind)) + "  ";
    const std::string indent(head.size(), ' ');
    std::string out = head;
    std::string_view rest = entry.text;
    bool first = true;
    while (true) {
        // CR and LF each end a part, so "a", newline, "b" gives two lines. A trailing break adds
        // one empty indented line, and an empty text gives the head alone.
        const auto cut = rest.find_first_of("\r\n");
        std::string_view part = rest.substr(0, cut);
        if (!first) out += '\n' + indent;
        out += part;
        first = false;
        if (cut == std::string_view::npos) break;
        // "\r\n" is one break.
        const std::size_t skip = rest.compare(cut, 2, "\r\n") == 0 ? 2 : 1;
        rest.remove_prefix(cut + skip);
    }
    return out;
}

bool ActivityLog::UnitKey::operator==(const UnitKey& other) const {
    return family == other.family && health == other.health &&
           identity.serialNumber == other.identity.serialNumber &&
           identity.country == other.identity.country &&
           identity.software == other.identity.software &&
           identity.version == other.identity.version;
}

void ActivityLog::add(LogTime time, LogKind kind, std::string text) {
    m_entries.push_back({time, kind, std::move(text)});
    while (m_entries.size() > kMaxEntries) m_entries.pop_front();
    if (m_listener) m_listener(m_entries.back());
}

void ActivityLog::controlChanged(LogTime time, Ctl c, const ControlState& state) {
    if (c != Ctl::lblDisplay) return;
    // An emptied line shows nothing new; the same text set again is the same line.
    if (state.text.empty() || state.text == m_lastActivity) {
        // The empty text is stored too, so the same line shown again after a clearing is logged
        // again.
        m_lastActivity = state.text;
        return;
    }
    m_lastActivity = state.text;
    add(time, LogKind::Activity, state.text);
}

void ActivityLog::messageShown(LogTime time, const MessageBoxSpec& box) {
    // Any icon other than Critical or Warning is logged as information; the line reads "[warning]
    // title: text".
    const char* kind = box.icon == MsgIcon::Critical  ? "critical"
                       : box.icon == MsgIcon::Warning ? "warning"
                                                      : "information";
    std::string line = "[";
    line += kind;
    line += "] ";
    line += box.title;
    line += ": ";
    line += box.text;
    add(time, LogKind::Message, std::move(line));
}

void ActivityLog::stateSeen(LogTime time, const ToolState& state, std::string_view device) {
    // m_port starts empty, so the first call always logs the port.
    if (m_port != state.comPort || m_device != device) {
        m_port = state.comPort;
        m_device = std::string(device);
        add(time, LogKind::Port,
            "COM " + std::to_string(state.comPort) + " (" + std::string(device) + ")");
    }
    if (!state.linkFound || !state.deviceFamily) {
        // A lost link is logged only on the change from found to lost.
        if (m_linkFound) add(time, LogKind::Unit, "Validator no longer answers");
        m_linkFound = false;
        return;
    }
    UnitKey unit{state.deviceFamily, state.deviceHealth, state.deviceIdentity};
    // The same unit answering again after a silence is told too: it may be another unit
    // with the same identity, and the technician sees when the link came back.
    if (m_linkFound && m_unit == unit) return;
    m_linkFound = true;
    m_unit = unit;
    std::string text = "Validator identified: ";
    text += familyText(*state.deviceFamily);
    // A corrupted EPROM leaves the identity texts out. Any health but Normal is named after them,
    // and a restricted unit also gets its code.
    if (state.deviceHealth != DeviceHealth::EpromCorrupted) {
        const DeviceIdentity& id = state.deviceIdentity;
        text += ", serial " + shown(id.serialNumber) + ", country " + shown(id.country) +
                ", software " + shown(id.software) + ", version " + shown(id.version);
    }
    if (state.deviceHealth != DeviceHealth::Normal) {
        text += ", ";
        text += healthText(state.deviceHealth);
        if (state.deviceHealth == DeviceHealth::Restricted)
            text += " (restriction code " + std::to_string(state.deviceIdCode) + ")";
    }
    add(time, LogKind::Unit, std::move(text));
}

void ActivityLog::frameTraced(LogTime time, std::string_view traceLine) {
    // Frames traced while this is off are dropped, not kept for later.
    if (!m_framesShown) return;
    add(time, LogKind::Frame, std::string(traceLine));
}

std::string ActivityLog::text() const {
    std::string out;
    for (const LogEntry& e : m_entries) {
        out += logLine(e);
        out += '\n';
    }
    return out;
}

}  // namespace tarnel
