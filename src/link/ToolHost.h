#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PortLock.h"
#include "PortMap.h"
#include "Ports.h"
#include "Tool.h"
#include "protocol/PortScheduler.h"
#include "protocol/TraceFile.h"
#include "ui/MainModel.h"

namespace tarnel::link {

// Carries the tool's port scheduler out on a real serial port and Qt timers, and keeps
// every other Tarnel off the port for the whole run.
class ToolHost : public QObject,
                 private tarnel::SerialDevice,
                 private tarnel::EventClock,
                 private tarnel::PortEvents {
    Q_OBJECT
public:
    // home: the --home directory for the settings files, or empty for their usual place
    // (SettingsLocation).
    ToolHost(tarnel::MainModel& model, const QString& home, QObject* parent = nullptr);
    ~ToolHost() override;

    // Opens this device whatever port number the rules choose (the command line's --port).
    void setFixedDevice(const QString& device) { m_fixedDevice = device; }
    // Writes one line per frame to this open trace: time, direction, speed, bytes in hex.
    void setTrace(tarnel::TraceFile* trace) { m_trace = trace; }
    // Hands every frame's trace line (as the trace file writes it, without the line break) to
    // the listener; an empty listener stops it.
    void setFrameListener(std::function<void(const std::string&)> listener) {
        m_frameListener = std::move(listener);
    }

    [[nodiscard]] tarnel::Tool& tool() { return *m_tool; }
    // A busy pause is running: the window takes no input meanwhile.
    [[nodiscard]] bool busy() const { return m_scheduler.busy(); }
    [[nodiscard]] QString deviceFor(int port) const;
    // Where FLASH.ini, ports.ini and Tarnel.ini are read and written.
    [[nodiscard]] const QString& settingsDirectory() const { return m_settingsDir; }
    // Why the port could not be opened, until an open succeeds.
    [[nodiscard]] const std::optional<tarnel::PortOpenError>& portError() const {
        return m_scheduler.lastOpenError();
    }

private:
    class TimerAdapter;

    // SerialDevice
    [[nodiscard]] bool isOpen() const override { return m_port.isOpen(); }
    std::optional<tarnel::PortOpenError> open(int comPort, tarnel::LinkSpeed speed) override;
    void close() override;
    void write(std::span<const std::uint8_t> bytes) override;
    void discardInput() override;
    [[nodiscard]] std::size_t bytesAvailable() const override;
    std::vector<std::uint8_t> readAll() override;

    // EventClock
    void after(std::chrono::milliseconds delay, std::function<void()> action) override;

    // PortEvents
    [[nodiscard]] std::chrono::milliseconds settleDelay() const override;
    void bytesReceived(std::span<const std::uint8_t> bytes) override;
    void pollTimerFired() override;
    void guardTimerFired() override;
    void portOpenFailed(tarnel::LinkSpeed speed, const tarnel::PortOpenError& error) override;

    // Takes the port's lock, or says why the port cannot be used.
    std::optional<tarnel::PortOpenError> claim(const std::string& device, std::string& canonical);
    void onError(QSerialPort::SerialPortError error);
    void trace(const char* direction, const QByteArray& bytes);

    tarnel::MainModel& m_model;
    QString m_settingsDir;
    PortMap m_portMap;
    QString m_fixedDevice;
    QSerialPort m_port;
    QTimer m_tmrPoll;
    QTimer m_tmrGuard;
    std::unique_ptr<TimerAdapter> m_pollAdapter;
    std::unique_ptr<TimerAdapter> m_guardAdapter;
    tarnel::PortScheduler m_scheduler;
    // The timers as the rules use them: their starts and stops queue behind busy pauses.
    tarnel::ScheduledTimer m_pollTimer;
    tarnel::ScheduledTimer m_guardTimer;
    std::unique_ptr<tarnel::Tool> m_tool;

    tarnel::link::PortLock m_lock;
    std::string m_claimed;  // the device the technician chose, whose lock is kept
    bool m_opening = false;
    int m_baud = 9600;

    tarnel::TraceFile* m_trace = nullptr;
    std::function<void(const std::string&)> m_frameListener;
    QElapsedTimer m_clock;
};

}  // namespace tarnel::link
