#pragma once

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "ui/ConnectionStatus.h"

namespace tarnel::link {
class ToolHost;
}

namespace tarnel::gui {

// The status bar: the port, its device path, the line speed and the link state, always in
// view; a port error is told there until the device answers again.
class ConnectionStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ConnectionStatusBar(tarnel::link::ToolHost& host, QWidget* parent = nullptr);

    // Reads the line's state now; a timer does so several times a second.
    void refresh();
    [[nodiscard]] const tarnel::ConnectionStatus& shown() const { return m_shown; }

private:
    tarnel::link::ToolHost& m_host;
    QLabel* m_port = nullptr;
    QLabel* m_device = nullptr;
    QLabel* m_speed = nullptr;
    QLabel* m_state = nullptr;
    QTimer m_refresh;
    tarnel::ConnectionStatus m_shown;
    bool m_first = true;
};

}  // namespace tarnel::gui
