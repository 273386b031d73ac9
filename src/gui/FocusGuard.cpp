/*
 * Moves the keyboard focus to a haven widget whenever it lands on an editing control in the
 * haven's window while the locked predicate returns true. Every application focus change queues a
 * call to check(), which uses edits() to decide what counts as an editing control.
 */
#include "FocusGuard.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

namespace tarnel::gui {

FocusGuard::FocusGuard(std::function<bool()> locked, QWidget* haven, QObject* parent)
    : QObject(parent), m_locked(std::move(locked)), m_haven(haven) {
    // Queued: the focus is moved once the change that brought it is over.
    connect(qApp, &QApplication::focusChanged, this,
            [this] { QTimer::singleShot(0, this, &FocusGuard::check); });
}

// Read-only text fields do not count; buttons count only when checkable, so plain push buttons may
// keep the focus.
bool FocusGuard::edits(const QWidget* w) {
    if (!w) return false;
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->isCheckable();
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w);
}

void FocusGuard::check() {
    // m_haven is a QPointer, so a deleted haven, like an empty predicate, makes this a no-op.
    if (!m_haven || !m_locked || !m_locked()) return;
    QWidget* focused = QApplication::focusWidget();
    // Widgets in other windows, such as dialogs, are left alone. The haven's own focus change
    // queues another check, which stops here because focused == m_haven.
    if (!focused || focused == m_haven || focused->window() != m_haven->window() || !edits(focused))
        return;
    m_haven->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarnel::gui
