#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace tarnel::gui {

// Keeps the keyboard focus off every field that edits something while `locked` holds (an
// update runs): a focused field hands the focus to the haven, a button that changes nothing.
class FocusGuard : public QObject {
    Q_OBJECT
public:
    FocusGuard(std::function<bool()> locked, QWidget* haven, QObject* parent = nullptr);

    // Looks at the focus now; also done on every change of focus.
    void check();
    [[nodiscard]] static bool edits(const QWidget* w);

private:
    std::function<bool()> m_locked;
    QPointer<QWidget> m_haven;
};

}  // namespace tarnel::gui
