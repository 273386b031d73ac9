#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "PortMap.h"
#include "Ports.h"
#include "Tool.h"
#include "ui/MainModel.h"

// Binds the tool's rules to a real serial port and Qt timers: keeps calls in order,
// holds back events during busy pauses, raises the receive event at its threshold.
class ToolHost : public QObject, public tarnel::PortIo {
    Q_OBJECT
public:
    // home: the --home directory for the settings files, or empty for their usual place
    // (SettingsLocation).
    ToolHost(tarnel::MainModel& model, const QString& home, QObject* parent = nullptr);
    ~ToolHost() override;

    // Opens this device whatever port number the rules choose (the command line's --port).
    void setFixedDevice(const QString& device) { m_fixedDevice = device; }
    // Writes one line per frame: time, direction, speed, bytes in hex.
    bool setTraceFile(const QString& path);

    [[nodiscard]] tarnel::Tool& tool() { return *m_tool; }
    // A busy pause is running: the window takes no input meanwhile.
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString deviceFor(int port) const;
    // Where FLASH.ini, ports.ini and Tarnel.ini are read and written.
    [[nodiscard]] const QString& settingsDirectory() const { return m_settingsDir; }

private:
    class GatedTimer;
    struct Op {
        enum Kind { Close, Open, Write, Threshold, Discard, Pause } kind;
        QByteArray bytes{};
        int value = 0;
        tarnel::LinkSpeed speed = tarnel::LinkSpeed::B9600;
    };

    // PortIo
    [[nodiscard]] bool isOpen() const override { return m_logicalOpen; }
    void close() override;
    void open(int comPort, tarnel::LinkSpeed speed) override;
    void write(std::span<const std::uint8_t> bytes) override;
    void setReceiveThreshold(int bytes) override;
    void discardInput() override;
    void pause(std::chrono::milliseconds duration) override;

    void enqueue(Op op);
    void drain();
    void execute(const Op& op);
    void startBusy(int ms, std::function<void()> then);
    void endBusy();
    void checkReceive();
    void timerExpired(QTimer& timer);
    void onError(QSerialPort::SerialPortError error);
    void trace(const char* direction, const QByteArray& bytes);

    tarnel::MainModel& m_model;
    QString m_settingsDir;
    PortMap m_portMap;
    QString m_fixedDevice;
    QSerialPort m_port;
    QTimer m_tmrPoll;
    QTimer m_tmrGuard;
    std::unique_ptr<GatedTimer> m_pollAdapter;
    std::unique_ptr<GatedTimer> m_guardAdapter;
    std::unique_ptr<tarnel::Tool> m_tool;

    std::deque<Op> m_ops;
    bool m_draining = false;
    bool m_busy = false;
    bool m_logicalOpen = false;
    bool m_pollPending = false;
    bool m_guardPending = false;
    int m_threshold = 1;
    int m_baud = 9600;

    QFile m_trace;
    QElapsedTimer m_clock;
};
