/*
 * Adapts a QSerialPort and two Qt timers to the interfaces a PortScheduler drives, and forwards
 * the scheduler's events to the Tool. The constructor wires poll and guard timeouts, arriving
 * bytes and port errors into the scheduler, which then calls open, write, readAll and the rest
 * back on this object. Opening a port resolves its path, takes a lock that other Tarnel processes
 * see, then sets 8 data bits, no parity, one stop bit and no flow control. Every frame sent or
 * received is traced to a file, a listener, or both.
 */
#include "ToolHost.h"

#include <variant>

#include "PortProbe.h"
#include "SettingsLocation.h"
#include "protocol/Frame.h"

namespace tarnel::link {

using tarnel::LinkSpeed;
using tarnel::PortOpenError;

// A Qt timer seen by the rules through their Timer interface.
class ToolHost::TimerAdapter : public tarnel::Timer {
public:
    explicit TimerAdapter(QTimer& timer) : m_timer(timer) {}
    void start(std::chrono::milliseconds interval) override {
        m_timer.start(static_cast<int>(interval.count()));
    }
    void stop() override { m_timer.stop(); }
    [[nodiscard]] bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer& m_timer;
};

// Members are built in declaration order, and this list depends on it: the settings directory
// exists before PortMap reads ports.ini from it, and the timers and adapters exist before the
// scheduler and ScheduledTimers that take references to them.
ToolHost::ToolHost(tarnel::MainModel& model, const QString& home, QObject* parent)
    : QObject(parent),
      m_model(model),
      m_settingsDir(SettingsLocation::settingsDirectory(home)),
      m_portMap(m_settingsDir),
      m_pollAdapter(std::make_unique<TimerAdapter>(m_tmrPoll)),
      m_guardAdapter(std::make_unique<TimerAdapter>(m_tmrGuard)),
      m_scheduler(*this, *this, *m_pollAdapter, *m_guardAdapter),
      m_pollTimer(m_scheduler, *m_pollAdapter),
      m_guardTimer(m_scheduler, *m_guardAdapter) {
    m_tmrPoll.setParent(this);
    m_tmrGuard.setParent(this);
    m_tmrPoll.setObjectName(QStringLiteral("tmrPoll"));
    m_tmrGuard.setObjectName(QStringLiteral("tmrGuard"));
    m_tmrPoll.setTimerType(Qt::PreciseTimer);
    m_tmrGuard.setTimerType(Qt::PreciseTimer);
    m_clock.start();
    // The Tool is built in the body because it needs the scheduler and both ScheduledTimers
    // already constructed.
    m_tool = std::make_unique<tarnel::Tool>(m_scheduler, m_pollTimer, m_guardTimer, model,
                                            m_settingsDir.toStdString());
    // Events are attached only now, once m_tool exists, because each PortEvents override forwards
    // to it.
    m_scheduler.setEvents(this);
    connect(&m_tmrPoll, &QTimer::timeout, this, [this] { m_scheduler.pollExpired(); });
    connect(&m_tmrGuard, &QTimer::timeout, this, [this] { m_scheduler.guardExpired(); });
    connect(&m_port, &QSerialPort::readyRead, this, [this] { m_scheduler.bytesArrived(); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &ToolHost::onError);
}

ToolHost::~ToolHost() {
    // The scheduler is detached first so it no longer forwards events here while the timers and
    // the port shut down.
    m_scheduler.setEvents(nullptr);
    m_tmrPoll.stop();
    m_tmrGuard.stop();
    if (m_port.isOpen()) m_port.close();
}

QString ToolHost::deviceFor(int port) const {
    // A fixed device from the command line wins over the port map for every port number.
    return m_fixedDevice.isEmpty() ? m_portMap.deviceFor(port) : m_fixedDevice;
}

std::optional<PortOpenError> ToolHost::claim(const std::string& device, std::string& canonical) {
    // Choosing another port lets the old one go; the same port keeps its lock even while
    // it is missing, so a replugged adapter comes back to this Tarnel.
    if (device != m_claimed) {
        m_lock.release();
        m_claimed = device;
    }
    auto target = tarnel::link::resolvePortPath(device);
    if (auto* error = std::get_if<PortOpenError>(&target)) return *error;
    canonical = std::get<std::string>(std::move(target));
    // A holder is returned when another process has the canonical path locked; its pid goes into
    // the error so the window can name it.
    if (const auto holder = m_lock.acquire(canonical))
        return PortOpenError{tarnel::PortFault::TarnelBusy, device, holder->pid};
    return std::nullopt;
}

std::optional<PortOpenError> ToolHost::open(int comPort, LinkSpeed speed) {
    // Reopening, for example at another speed, always starts from a closed port.
    if (m_port.isOpen()) m_port.close();
    m_baud = tarnel::baudOf(speed);
    const QString device = deviceFor(comPort);
    // The window names the port by its number too, unless a device was given by its path.
    const auto named = [this, comPort](PortOpenError error) {
        // With a fixed device, comPort stays unset so the error names the path instead of a
        // number.
        if (m_fixedDevice.isEmpty()) error.comPort = comPort;
        return error;
    };
    std::string canonical;
    if (auto refused = claim(device.toStdString(), canonical)) return named(std::move(*refused));

    m_port.setPortName(device);
    m_port.setBaudRate(m_baud);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    // Raised only for the duration of open() so that onError ignores errors raised during it; the
    // failure is diagnosed below instead.
    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadWrite);
    m_opening = false;
    if (opened) {
        // A pseudo-terminal has no modem lines; that is no reason to stop.
        m_port.setDataTerminalReady(true);
        m_port.setRequestToSend(true);
        // Errors from setting modem lines are cleared so they are not read as a fault later.
        m_port.clearError();
        return std::nullopt;
    }
    // A PermissionError from the serial port is passed on as a lock refusal, which
    // diagnoseOpenFailure reports as Busy when the device is a terminal.
    const PortOpenError error = tarnel::link::diagnoseOpenFailure(
        device.toStdString(), canonical, m_port.error() == QSerialPort::PermissionError,
        m_port.errorString().toStdString());
    m_port.clearError();
    return named(error);
}

void ToolHost::close() {
    // Pending output is handed to the driver before the descriptor goes.
    m_port.flush();
    m_port.close();
}

void ToolHost::write(std::span<const std::uint8_t> bytes) {
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()),
                          static_cast<qsizetype>(bytes.size()));
    trace("TX", data);
    m_port.write(data);
    // Hand the frame to the driver now: a close or a pause may follow at once.
    m_port.flush();
}

void ToolHost::discardInput() {
    m_port.clear(QSerialPort::Input);
    m_port.readAll();
}

std::size_t ToolHost::bytesAvailable() const {
    // A negative count is clamped to 0 before the cast to an unsigned size.
    return static_cast<std::size_t>(std::max<qint64>(0, m_port.bytesAvailable()));
}

std::vector<std::uint8_t> ToolHost::readAll() {
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty()) trace("RX", bytes);
    return {bytes.begin(), bytes.end()};
}

void ToolHost::after(std::chrono::milliseconds delay, std::function<void()> action) {
    // With this as context, a pending action is dropped if the host is destroyed first.
    QTimer::singleShot(static_cast<int>(delay.count()), Qt::PreciseTimer, this, std::move(action));
}

std::chrono::milliseconds ToolHost::settleDelay() const {
    return m_tool->settleDelay();
}
void ToolHost::bytesReceived(std::span<const std::uint8_t> bytes) {
    m_tool->bytesReceived(bytes);
}
void ToolHost::pollTimerFired() {
    m_tool->pollTimerFired();
}
void ToolHost::guardTimerFired() {
    m_tool->guardTimerFired();
}
void ToolHost::portOpenFailed(LinkSpeed speed, const PortOpenError& error) {
    m_tool->portOpenFailed(speed, error);
}

void ToolHost::onError(QSerialPort::SerialPortError error) {
    // A failed open is read back from the port once open() returns.
    if (m_opening) return;
    switch (error) {
        case QSerialPort::NoError:
            return;
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::PermissionError:
            // The other end went away: close, and let the poll find the device again.
            if (m_port.isOpen()) {
                // The close is deferred to the event loop rather than done inside the error
                // signal; the lambda checks again because the port may already have been closed by
                // then.
                m_port.clearError();
                QTimer::singleShot(0, this, [this] {
                    if (m_port.isOpen()) m_port.close();
                    // The scheduler is told after the close, so its poll finds a closed port and
                    // can try the device again.
                    m_scheduler.lineLost();
                });
                return;
            }
            break;
        default:
            break;
    }
    // Other errors, and these ones on a closed port, are only cleared.
    m_port.clearError();
}

void ToolHost::trace(const char* direction, const QByteArray& bytes) {
    const bool toFile = m_trace != nullptr && m_trace->isOpen();
    // Nothing is formatted when there is neither an open trace file nor a listener.
    if (!toFile && !m_frameListener) return;
    std::string line =
        tarnel::traceLine(m_clock.elapsed(), direction, m_baud,
                          std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                    std::size_t(bytes.size())));
    if (m_frameListener) m_frameListener(line);
    if (toFile) {
        // Only the file gets the line break; the listener receives the bare line.
        line += '\n';
        m_trace->write(line);
    }
}

}  // namespace tarnel::link
