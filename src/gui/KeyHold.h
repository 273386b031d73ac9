#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;

namespace tarnel::gui {

// Keys pressed during a busy pause of the line wait for its end and then arrive in the order
// typed: the pause delays the technician's typing, it does not lose it.
class KeyHold : public QObject {
    Q_OBJECT
public:
    KeyHold(std::function<bool()> busy, QObject* parent = nullptr);
    ~KeyHold() override;

    // Keeps a copy of the event for its target; the caller drops the original.
    void hold(QObject* target, const QKeyEvent& event);
    // A key for this target is still waiting: later keys must queue behind it.
    [[nodiscard]] bool holding() const { return !m_held.empty(); }

private:
    void release();

    struct Held {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> event;
    };
    std::function<bool()> m_busy;
    std::deque<Held> m_held;
    QTimer m_timer;
};

}  // namespace tarnel::gui
