#include "MainScrollArea.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "ui/MainScroll.h"

namespace tarnel::gui {

namespace {

int toTwips(int pixels) {
    return pixels * tarnel::kTwipsPerPixel;
}

// The content keeps at least the size the main window is laid out for, and whatever more its
// own layout needs.
QSize designSize(const QWidget& content, int besideWidth) {
    return content.minimumSizeHint().expandedTo(
        QSize(tarnel::kDesignWidthTwips / tarnel::kTwipsPerPixel - besideWidth,
              tarnel::kDesignHeightTwips / tarnel::kTwipsPerPixel));
}

}  // namespace

MainScrollArea::MainScrollArea(QWidget* content, QWidget* parent)
    : QAbstractScrollArea(parent), m_content(content) {
    setObjectName(QStringLiteral("MainScrollArea"));
    setFrameShape(QFrame::NoFrame);
    // Not a stop of its own: the tab key goes from control to control, and the area follows.
    setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setObjectName(QStringLiteral("HScroll1"));
    verticalScrollBar()->setObjectName(QStringLiteral("VScroll1"));
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(1, 1);
        bar->setSingleStep(1);
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_cmdCorner = new QPushButton;
    m_cmdCorner->setObjectName(QStringLiteral("cmdCorner"));
    m_cmdCorner->setToolTip(QStringLiteral("Scroll to the bottom right corner"));
    m_cmdCorner->setFocusPolicy(Qt::NoFocus);
    m_cmdCorner->setFlat(true);
    m_cmdCorner->setText(QString(QChar(0x2198)));  // south east arrow
    connect(m_cmdCorner, &QPushButton::clicked, this, &MainScrollArea::cmdCornerClick);
    setCornerWidget(m_cmdCorner);

    m_content->setParent(viewport());
    m_content->installEventFilter(this);
    // The control the keyboard reaches is always in view.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { showFocused(now); });
    updateBars();
}

void MainScrollArea::setBeside(QWidget* column) {
    if (m_beside) m_beside->removeEventFilter(this);
    m_beside = column;
    if (m_beside) m_beside->installEventFilter(this);
    updateBars();
}

QSize MainScrollArea::designSize() const {
    return gui::designSize(*m_content, m_beside && m_beside->isVisible() ? m_beside->width() : 0);
}

void MainScrollArea::showFocused(QWidget* focused) {
    if (!m_content || !focused || !m_content->isAncestorOf(focused)) return;
    const QRect r(focused->mapTo(m_content, QPoint(0, 0)), focused->size());
    const int step = stepPixels();
    const auto bring = [step](QScrollBar* bar, int start, int end, int view) {
        if (!bar->isVisible()) return;
        const int offset = (bar->value() - bar->minimum()) * step;
        int value = bar->value();
        if (start < offset) {
            value = bar->minimum() + start / step;
        } else if (end > offset + view) {
            value = bar->minimum() + (end - view + step - 1) / step;
        }
        bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
    };
    bring(horizontalScrollBar(), r.left(), r.right() + 1, viewport()->width());
    bring(verticalScrollBar(), r.top(), r.bottom() + 1, viewport()->height());
}

int MainScrollArea::stepPixels() {
    return tarnel::kScrollStepTwips / tarnel::kTwipsPerPixel;
}

// The bars follow the client area, never the viewport they take room from: showing a bar
// cannot change whether the bars are shown.
void MainScrollArea::updateBars() {
    if (m_updating || !m_content) return;
    m_updating = true;
    const QSize design = designSize();
    const auto plan = tarnel::planScroll(
        toTwips(width()), toTwips(height()), toTwips(design.width()), toTwips(design.height()),
        horizontalScrollBar()->value(), verticalScrollBar()->value());
    const auto apply = [this](QScrollBar* bar, const tarnel::ScrollAxis& axis, bool vertical,
                              int viewportPixels) {
        bar->setRange(axis.min, axis.max);
        bar->setPageStep(std::max(1, viewportPixels / stepPixels()));
        bar->setValue(axis.value);
        const auto policy = axis.shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (vertical) {
            setVerticalScrollBarPolicy(policy);
        } else {
            setHorizontalScrollBarPolicy(policy);
        }
    };
    apply(horizontalScrollBar(), plan.horizontal, false, viewport()->width());
    apply(verticalScrollBar(), plan.vertical, true, viewport()->height());
    m_cmdCorner->setVisible(plan.cornerShown);
    m_updating = false;
    placeContent();
}

// The content stands at the bars' values times the step: an absolute place, so no change
// event missed or repeated can make it drift.
void MainScrollArea::placeContent() {
    if (!m_content) return;
    const int step = stepPixels();
    const int x = (horizontalScrollBar()->value() - horizontalScrollBar()->minimum()) * step;
    const int y = (verticalScrollBar()->value() - verticalScrollBar()->minimum()) * step;
    const QSize design = designSize();
    const QSize size(std::max(viewport()->width(), design.width()),
                     std::max(viewport()->height(), design.height()));
    m_content->setGeometry(-x, -y, size.width(), size.height());
}

// Sizes come in whole scroll units above what the menu bar and frame take: the window
// manager offers only those, instead of the window correcting its own size while resizing.
void MainScrollArea::snapWindow() {
    QWidget* w = window();
    if (w == this) return;
    const QSize base(std::max(0, w->width() - width()), std::max(0, w->height() - height()));
    if (w->baseSize() != base) w->setBaseSize(base);
    const QSize increment(stepPixels(), stepPixels());
    if (w->sizeIncrement() != increment) w->setSizeIncrement(increment);
}

void MainScrollArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateBars();
    snapWindow();
}

void MainScrollArea::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    updateBars();
    snapWindow();
}

void MainScrollArea::scrollContentsBy(int, int) {
    placeContent();
}

// The content asks for more room (a panel opened): the bars and its size follow.
bool MainScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_beside && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &MainScrollArea::updateBars, Qt::QueuedConnection);
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &MainScrollArea::updateBars, Qt::QueuedConnection);
    return QAbstractScrollArea::eventFilter(watched, event);
}

void MainScrollArea::cmdCornerClick() {
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace tarnel::gui
