/*
 * Shows the serial port, its device path, the line speed and the link state in four status bar
 * labels. A timer calls refresh() every 100 ms. Each call builds a ConnectionStatus from the
 * tool's state, the device path for its COM port and the host's port error. The labels and the
 * state's style sheet are rewritten only when that status differs from the one last shown. The
 * constructor fills the bar once at once, so it is never blank while it waits for the first tick.
 */
#include "ConnectionStatusBar.h"

#include "ToolHost.h"

namespace tarnel::gui {

namespace {

constexpr int kRefreshMs = 100;

// The size is passed explicitly, so the conversion does not depend on a terminating zero and keeps
// any embedded zero bytes.
QString utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Each field is created without a parent and gets one when it is added to the bar; 6-pixel side
// margins keep neighbouring fields apart.
QLabel* field(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setContentsMargins(6, 0, 6, 0);
    return l;
}

}  // namespace

ConnectionStatusBar::ConnectionStatusBar(tarnel::link::ToolHost& host, QWidget* parent)
    : QStatusBar(parent), m_host(host) {
    setObjectName(QStringLiteral("statusBar"));
    setSizeGripEnabled(false);
    m_port = field("lblPortName");
    m_port->setStyleSheet(QStringLiteral("font-weight:bold;"));
    m_device = field("lblPortDevice");
    m_device->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_speed = field("lblPortSpeed");
    m_state = field("lblLinkState");
    addWidget(m_port);
    // A stretch of 1 gives the device path the spare width; speed and state are permanent widgets,
    // so temporary status messages never cover them.
    addWidget(m_device, 1);
    addPermanentWidget(m_speed);
    addPermanentWidget(m_state);
    connect(&m_refresh, &QTimer::timeout, this, &ConnectionStatusBar::refresh);
    m_refresh.start(kRefreshMs);
    refresh();
}

void ConnectionStatusBar::refresh() {
    const tarnel::ToolState& state = m_host.tool().state();
    const tarnel::ConnectionStatus now = tarnel::connectionStatus(
        state, m_host.deviceFor(state.comPort).toStdString(), false, m_host.portError());
    // The m_first flag forces the first paint even when the new status equals the
    // default-constructed m_shown.
    if (!m_first && now == m_shown) return;
    m_first = false;
    m_shown = now;
    m_port->setText(utf8(now.port));
    m_device->setText(utf8(now.device));
    m_device->setToolTip(utf8(now.device));
    m_speed->setText(utf8(now.speed));
    // An empty speed is hidden so it leaves no gap before the state.
    m_speed->setVisible(!now.speed.empty());
    m_state->setText(utf8(now.state));
    // This default is kept for Disconnected; EpromCorrupted and PortError share one colour.
    const char* colour = "#6a6a6a";
    switch (now.condition) {
        case tarnel::LinkCondition::Found:
            colour = "#1f7a3f";
            break;
        case tarnel::LinkCondition::Restricted:
            colour = "#a0650a";
            break;
        case tarnel::LinkCondition::EpromCorrupted:
        case tarnel::LinkCondition::PortError:
            colour = "#b00000";
            break;
        case tarnel::LinkCondition::Disconnected:
            break;
    }
    m_state->setStyleSheet(
        QStringLiteral("font-weight:bold; color:%1;").arg(QLatin1String(colour)));
}

}  // namespace tarnel::gui
