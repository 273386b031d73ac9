#include "ToolHost.h"

#include "SettingsLocation.h"
#include "protocol/Frame.h"

using tarnel::LinkSpeed;

// A Qt timer seen by the rules through their Timer interface.
class ToolHost::GatedTimer : public tarnel::Timer {
public:
    explicit GatedTimer(QTimer& timer) : m_timer(timer) {}
    void start(std::chrono::milliseconds interval) override {
        m_timer.start(static_cast<int>(interval.count()));
    }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer& m_timer;
};

ToolHost::ToolHost(tarnel::MainModel& model, const QString& home, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_settingsDir(SettingsLocation::settingsDirectory(home)),
      m_portMap(m_settingsDir),
      m_pollAdapter(std::make_unique<GatedTimer>(m_tmrPoll)),
      m_guardAdapter(std::make_unique<GatedTimer>(m_tmrGuard)) {
    m_tmrPoll.setParent(this);
    m_tmrGuard.setParent(this);
    m_tmrPoll.setObjectName(QStringLiteral("tmrPoll"));
    m_tmrGuard.setObjectName(QStringLiteral("tmrGuard"));
    m_tmrPoll.setTimerType(Qt::PreciseTimer);
    m_tmrGuard.setTimerType(Qt::PreciseTimer);
    m_clock.start();
    m_tool = std::make_unique<tarnel::Tool>(*this, *m_pollAdapter, *m_guardAdapter, model,
                                            m_settingsDir.toStdString());
    connect(&m_tmrPoll, &QTimer::timeout, this, [this] { timerExpired(m_tmrPoll); });
    connect(&m_tmrGuard, &QTimer::timeout, this, [this] { timerExpired(m_tmrGuard); });
    connect(&m_port, &QSerialPort::readyRead, this, &ToolHost::checkReceive);
    connect(&m_port, &QSerialPort::errorOccurred, this, &ToolHost::onError);
}

ToolHost::~ToolHost() {
    m_tmrPoll.stop();
    m_tmrGuard.stop();
    if (m_port.isOpen()) m_port.close();
}

bool ToolHost::setTraceFile(const QString& path) {
    m_trace.setFileName(path);
    return m_trace.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
}

QString ToolHost::deviceFor(int port) const {
    return m_fixedDevice.isEmpty() ? m_portMap.deviceFor(port) : m_fixedDevice;
}

void ToolHost::close() {
    m_logicalOpen = false;
    enqueue({Op::Close});
}

void ToolHost::open(int comPort, LinkSpeed speed) {
    m_logicalOpen = true;
    enqueue({Op::Open, {}, comPort, speed});
}

void ToolHost::write(std::span<const std::uint8_t> bytes) {
    enqueue({Op::Write, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<int>(bytes.size()))});
}

void ToolHost::setReceiveThreshold(int bytes) {
    enqueue({Op::Threshold, {}, bytes});
}
void ToolHost::discardInput() {
    enqueue({Op::Discard});
}
void ToolHost::pause(std::chrono::milliseconds duration) {
    enqueue({Op::Pause, {}, static_cast<int>(duration.count())});
}

void ToolHost::enqueue(Op op) {
    m_ops.push_back(std::move(op));
    drain();
}

// Runs queued calls in order until a pause starts; a pause resumes the queue when it ends.
void ToolHost::drain() {
    if (m_draining) return;
    m_draining = true;
    while (!m_ops.empty() && !m_busy) {
        const Op op = std::move(m_ops.front());
        m_ops.pop_front();
        execute(op);
    }
    m_draining = false;
}

void ToolHost::execute(const Op& op) {
    switch (op.kind) {
        case Op::Close:
            if (m_port.isOpen()) {
                m_port.flush();
                m_port.close();
            }
            break;
        case Op::Open: {
            if (m_port.isOpen()) m_port.close();
            m_baud = tarnel::baudOf(op.speed);
            m_port.setPortName(deviceFor(op.value));
            m_port.setBaudRate(m_baud);
            m_port.setDataBits(QSerialPort::Data8);
            m_port.setParity(QSerialPort::NoParity);
            m_port.setStopBits(QSerialPort::OneStop);
            m_port.setFlowControl(QSerialPort::NoFlowControl);
            if (m_port.open(QIODevice::ReadWrite)) {
                // A pseudo-terminal has no modem lines; that is no reason to stop.
                m_port.setDataTerminalReady(true);
                m_port.setRequestToSend(true);
                m_port.clearError();
            } else {
                m_logicalOpen = false;
                const QString error = m_port.errorString();
                m_port.clearError();
                const LinkSpeed speed = op.speed;
                // Reported from the event loop so a message box never runs inside the queue.
                QTimer::singleShot(0, this, [this, speed, error] {
                    m_tool->portOpenFailed(speed, error.toStdString());
                });
            }
            break;
        }
        case Op::Write:
            if (m_port.isOpen()) {
                trace("TX", op.bytes);
                m_port.write(op.bytes);
                // Hand the frame to the driver now: a close or a pause may follow at once.
                m_port.flush();
            }
            break;
        case Op::Threshold:
            m_threshold = std::max(1, op.value);
            QTimer::singleShot(0, this, &ToolHost::checkReceive);
            break;
        case Op::Discard:
            if (m_port.isOpen()) {
                m_port.clear(QSerialPort::Input);
                m_port.readAll();
            }
            break;
        case Op::Pause:
            startBusy(op.value, {});
            break;
    }
}

void ToolHost::startBusy(int ms, std::function<void()> then) {
    m_busy = true;
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, then = std::move(then)] {
        m_busy = false;
        if (then) then();
        endBusy();
    });
}

// Events held back during the pause run now, in the order the rules expect.
void ToolHost::endBusy() {
    drain();
    if (m_busy) return;
    checkReceive();
    if (m_pollPending && !m_busy) {
        m_pollPending = false;
        if (m_tmrPoll.isActive()) m_tool->pollTimerFired();
    }
    if (m_guardPending && !m_busy) {
        m_guardPending = false;
        if (m_tmrGuard.isActive()) m_tool->guardTimerFired();
    }
}

void ToolHost::timerExpired(QTimer& timer) {
    const bool poll = &timer == &m_tmrPoll;
    if (m_busy) {
        (poll ? m_pollPending : m_guardPending) = true;
        return;
    }
    if (poll) {
        m_tool->pollTimerFired();
    } else {
        m_tool->guardTimerFired();
    }
}

void ToolHost::checkReceive() {
    if (m_busy || !m_port.isOpen() || m_port.bytesAvailable() < m_threshold) return;
    const auto settle = m_tool->settleDelay();
    auto receive = [this] {
        if (!m_port.isOpen()) return;
        const QByteArray bytes = m_port.readAll();
        if (bytes.isEmpty()) return;
        trace("RX", bytes);
        m_tool->bytesReceived(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
    };
    if (settle.count() > 0) {
        // Let the rest of the burst arrive; nothing else of the protocol runs meanwhile.
        startBusy(static_cast<int>(settle.count()), receive);
    } else {
        receive();
    }
}

void ToolHost::onError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::NoError:
            return;
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::PermissionError:
            // The other end went away: close, and let the poll find the device again.
            if (m_port.isOpen()) {
                m_port.clearError();
                QTimer::singleShot(0, this, [this] {
                    if (m_port.isOpen()) m_port.close();
                    m_logicalOpen = false;
                });
                return;
            }
            break;
        default:
            break;
    }
    m_port.clearError();
}

void ToolHost::trace(const char* direction, const QByteArray& bytes) {
    if (!m_trace.isOpen()) return;
    const qint64 ms = m_clock.elapsed();
    const std::string hex = tarnel::traceText(std::span(
        reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())));
    const QByteArray line = QByteArray::number(ms / 1000) + '.' +
                            QByteArray::number(ms % 1000).rightJustified(3, '0') + ' ' + direction +
                            ' ' + QByteArray::number(m_baud) + ' ' +
                            QByteArray::fromStdString(hex) + '\n';
    m_trace.write(line);
    m_trace.flush();
}
