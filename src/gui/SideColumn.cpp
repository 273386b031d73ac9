#include "SideColumn.h"

#include <QEvent>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnel::gui {

SideColumn::SideColumn(QWidget* scrolled, QWidget* pinned, QWidget* parent) : QDockWidget(parent) {
    setObjectName(QStringLiteral("sideColumn"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setAllowedAreas(Qt::LeftDockWidgetArea);
    setTitleBarWidget(new QWidget);  // no title: it is part of the window, not a tool pane

    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 6, 0, 6);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("sideScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidget(scrolled);
    v->addWidget(m_scroll, 1);
    v->addWidget(pinned, 0);
    // On a tall screen the update area follows the panels; the room left stays below it.
    v->addStretch(0);
    scrolled->installEventFilter(this);
    fitScroll();
    body->setMinimumWidth(kMinWidthPx);
    body->setMaximumWidth(kMaxWidthPx);
    setWidget(body);
    if (parent) parent->installEventFilter(this);
}

int SideColumn::widthFor(int windowWidth) {
    // About a third of the window: the configuration side needs the rest for its pages.
    return std::clamp(windowWidth * 36 / 100, kMinWidthPx, kMaxWidthPx);
}

void SideColumn::fitScroll() {
    QWidget* inner = m_scroll->widget();
    if (!inner) return;
    const int height = inner->sizeHint().height() + 2 * m_scroll->frameWidth();
    if (m_scroll->maximumHeight() != height) m_scroll->setMaximumHeight(height);
}

bool SideColumn::eventFilter(QObject* watched, QEvent* event) {
    if (m_scroll && watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest)
        fitScroll();
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        if (auto* window = qobject_cast<QMainWindow*>(parentWidget()))
            window->resizeDocks({this}, {widthFor(window->width())}, Qt::Horizontal);
    }
    return QDockWidget::eventFilter(watched, event);
}

}  // namespace tarnel::gui
