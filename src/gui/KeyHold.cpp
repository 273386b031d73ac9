#include "KeyHold.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace tarnel::gui {

KeyHold::KeyHold(std::function<bool()> busy, QObject* parent)
    : QObject(parent), m_busy(std::move(busy)) {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &KeyHold::release);
}

KeyHold::~KeyHold() = default;

void KeyHold::hold(QObject* target, const QKeyEvent& event) {
    m_held.push_back({target, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event.clone()))});
    if (!m_timer.isActive()) m_timer.start();
}

void KeyHold::release() {
    if (m_busy()) return;
    m_timer.stop();
    // Taken out first: delivering a key may start another pause and hold keys anew.
    std::deque<Held> ready;
    ready.swap(m_held);
    for (Held& h : ready) {
        if (h.target) QCoreApplication::sendEvent(h.target, h.event.get());
        if (m_busy()) {
            // A key started a pause: the rest wait for its end, ahead of anything newer.
            for (auto it = ready.rbegin(); it != ready.rend() && it->event.get() != h.event.get();
                 ++it)
                m_held.push_front(std::move(*it));
            m_timer.start();
            return;
        }
    }
}

}  // namespace tarnel::gui
