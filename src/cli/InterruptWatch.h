#pragma once

#include <QObject>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace tarnel::cli {

// Turns SIGINT, SIGTERM and SIGHUP into a signal on the Qt event loop (through a self-pipe),
// so that a run can stop sending and close its port before it ends; a second one ends the
// process at once. The signals' earlier handling comes back when the watch goes.
class InterruptWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kExitCode = 130;

    InterruptWatch();
    ~InterruptWatch() override;
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // A signal has arrived (also before the event loop has seen it).
    [[nodiscard]] bool caught() const;

signals:
    void interrupted();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3];
};

}  // namespace tarnel::cli
