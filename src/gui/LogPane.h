#pragma once

#include <QDockWidget>
#include <optional>
#include <string>

#include "ui/ActivityLog.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

namespace tarnel::link {
class ToolHost;
}

namespace tarnel::gui {

// The main window's activity log pane, closed until the technician opens it: it shows the
// core's activity log with the time of each line, saves it to a file or copies it, and can
// add every frame in the trace's form.
class LogPane : public QDockWidget {
    Q_OBJECT
public:
    LogPane(tarnel::link::ToolHost& host, QWidget* parent = nullptr);
    ~LogPane() override;

    [[nodiscard]] const tarnel::ActivityLog& log() const { return m_log; }

    // The window's model changed / shows a message box: the log takes what it records.
    void controlChanged(tarnel::Ctl c, const tarnel::ControlState& state);
    void messageShown(const tarnel::MessageBoxSpec& box);
    // Writes the whole log to path, whole or not at all; the reason when it could not.
    [[nodiscard]] std::optional<std::string> saveTo(const QString& path);
    // Frames in the trace's form go into the log while on.
    void setFramesShown(bool shown);

private:
    void append(const tarnel::LogEntry& entry);
    void scheduleStateCheck();
    void cmdSaveLogClick();
    void cmdCopyLogClick();

    tarnel::link::ToolHost& m_host;
    tarnel::ActivityLog m_log;
    QPlainTextEdit* m_view = nullptr;
    QCheckBox* m_chkFrames = nullptr;
    bool m_stateCheckPending = false;
    bool m_sized = false;
    bool m_follow = true;
    bool m_scrollPending = false;
    static constexpr int kMinHeightPx = 140;
};

}  // namespace tarnel::gui
