#include "DeviceCommands.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>

#include "CliView.h"
#include "ToolHost.h"
#include "image/ImageReport.h"
#include "protocol/PortError.h"

using tarnel::Ctl;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadFile = 3;

// A port is a device path, or a number 1..6 mapped like the window's Com menu.
struct PortChoice {
    int number = 1;
    QString device;  // empty: mapped from number
};

bool parsePort(const QString& text, PortChoice& out) {
    bool isNumber = false;
    const int n = text.toInt(&isNumber);
    if (isNumber) {
        if (n < 1 || n > 6) return false;
        out.number = n;
        return true;
    }
    out.device = text;
    return !text.isEmpty();
}

void addCommonOptions(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Device path or port number 1..6."),
                      QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("home"), QStringLiteral("Program directory."),
                      QStringLiteral("DIR"), QCoreApplication::applicationDirPath()});
    parser.addOption({QStringLiteral("timeout"),
                      QStringLiteral("Seconds to wait for the device (default 10)."),
                      QStringLiteral("S"), QStringLiteral("10")});
}

// Parses, or prints the usage error and returns false.
bool parseOrFail(QCommandLineParser& parser, const QStringList& args, PortChoice& port) {
    if (!parser.parse(args)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return false;
    }
    if (!parser.isSet(QStringLiteral("port")) ||
        !parsePort(parser.value(QStringLiteral("port")), port)) {
        std::fprintf(stderr, "--port PORT is required: a device path or a number 1..6\n");
        return false;
    }
    return true;
}

// Runs the event loop until done() holds or the time (if any) runs out; returns done().
bool runUntil(const std::function<bool()>& done, int timeoutMs = -1) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    if (timeoutMs >= 0) deadline.start(timeoutMs);
    check.start(10);
    if (!done()) loop.exec();
    return done();
}

// The port could not be opened: says why, so the command fails at once instead of waiting.
bool portFailed(const ToolHost& host) {
    const auto& error = host.portError();
    if (!error) return false;
    std::fprintf(stderr, "%s\n", tarnel::portErrorMessage(*error).c_str());
    return true;
}

// Polls like the window until the device answers or the time runs out.
bool waitForDevice(const tarnel::Tool& tool, int timeoutMs) {
    return runUntil([&] { return tool.state().linkFound; }, timeoutMs);
}

}  // namespace

int runIdentify(const QStringList& args) {
    QCommandLineParser parser;
    addCommonOptions(parser);
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON object.")});
    PortChoice port;
    if (!parseOrFail(parser, args, port)) return kExitUsage;

    tarnel::MainModel model;
    CliView view;
    model.setView(&view);
    ToolHost host(model, parser.value(QStringLiteral("home")));
    if (!port.device.isEmpty()) host.setFixedDevice(port.device);
    host.tool().start(port.number);

    const int timeoutMs = parser.value(QStringLiteral("timeout")).toInt() * 1000;
    if (portFailed(host)) return kExitFailed;
    if (!waitForDevice(host.tool(), timeoutMs > 0 ? timeoutMs : 10000)) {
        if (portFailed(host)) return kExitFailed;
        std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                     qPrintable(host.deviceFor(port.number)));
        return kExitFailed;
    }

    const auto& state = host.tool().state();
    const std::string health = tarnel::healthText(state.deviceHealth);
    const std::string family = state.deviceFamily ? tarnel::familyText(*state.deviceFamily) : "";
    const tarnel::DeviceIdentity& id = state.deviceIdentity;
    if (parser.isSet(QStringLiteral("json"))) {
        std::cout << "{\"family\": " << tarnel::jsonString(family)
                  << ", \"country\": " << tarnel::jsonString(id.country)
                  << ", \"software\": " << tarnel::jsonString(id.software)
                  << ", \"version\": " << tarnel::jsonString(id.version)
                  << ", \"serialNumber\": " << tarnel::jsonString(id.serialNumber)
                  << ", \"deviceIdCode\": " << state.deviceIdCode << ", \"restricted\": "
                  << (state.deviceHealth == tarnel::DeviceHealth::Restricted ? "true" : "false")
                  << ", \"epromCorrupted\": "
                  << (state.deviceHealth == tarnel::DeviceHealth::EpromCorrupted ? "true" : "false")
                  << ", \"baud\": " << tarnel::baudOf(state.linkSpeed) << "}\n";
    } else {
        std::cout << "HARDWARE FOUND at " << tarnel::baudOf(state.linkSpeed) << " baud\n"
                  << "MACHINE     " << family << "\n"
                  << "COUNTRY     " << id.country << "\n"
                  << "SOFTWARE    " << id.software << "\n"
                  << "VERSION     " << id.version << "\n"
                  << "SERIAL NO.  " << id.serialNumber << "\n"
                  << "ID CODE     " << state.deviceIdCode << "\n";
        if (!health.empty()) std::cout << health << "\n";
    }
    return 0;
}

namespace {

// A one-line progress bar on a terminal; nothing when stderr is not a terminal.
class ProgressLine {
public:
    ProgressLine() : m_tty(isatty(fileno(stderr)) != 0) {}
    void show(int percent, const std::string& caption) {
        if (!m_tty) return;
        const int filled = std::clamp(percent, 0, 100) * 30 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%% %-40.40s",
                     std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(30 - filled), '.').c_str(), percent, caption.c_str());
        std::fflush(stderr);
    }
    void end() {
        if (m_tty) std::fputc('\n', stderr);
    }

private:
    bool m_tty;
};

}  // namespace

int runFlash(const QStringList& args) {
    QCommandLineParser parser;
    addCommonOptions(parser);
    parser.addOption({QStringLiteral("trace"), QStringLiteral("Write every frame to this file."),
                      QStringLiteral("TRACEFILE")});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Intel HEX image."));
    PortChoice port;
    if (!parseOrFail(parser, args, port)) return kExitUsage;
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "flash: exactly one FILE is required\n");
        return kExitUsage;
    }

    tarnel::MainModel model;
    CliView view;
    model.setView(&view);
    ToolHost host(model, parser.value(QStringLiteral("home")));
    if (!port.device.isEmpty()) host.setFixedDevice(port.device);
    if (parser.isSet(QStringLiteral("trace")) &&
        !host.setTraceFile(parser.value(QStringLiteral("trace")))) {
        std::fprintf(stderr, "Cannot write the trace file %s\n",
                     qPrintable(parser.value(QStringLiteral("trace"))));
        return kExitUsage;
    }
    tarnel::Tool& tool = host.tool();
    tool.start(port.number);

    const std::string file = parser.positionalArguments().first().toStdString();
    const auto outcome = tool.loadHexImage(file);
    if (!outcome.identified()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(),
                     outcome.status == tarnel::HexLoadOutcome::Status::UnknownFamily
                         ? "the image's family is UNKNOWN"
                         : model.text(Ctl::lblDisplay).c_str());
        return kExitBadFile;
    }

    const int timeoutMs = parser.value(QStringLiteral("timeout")).toInt() * 1000;
    if (portFailed(host)) return kExitFailed;
    if (!waitForDevice(host.tool(), timeoutMs > 0 ? timeoutMs : 10000)) {
        if (portFailed(host)) return kExitFailed;
        std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                     qPrintable(host.deviceFor(port.number)));
        return kExitFailed;
    }
    // The poll ticks decide whether the image fits the validator, as for the button.
    constexpr int kGateWaitMs = 1000;
    runUntil([&] { return model.enabled(Ctl::cmdFlashRqt); }, kGateWaitMs);
    if (!model.enabled(Ctl::cmdFlashRqt)) {
        std::fprintf(stderr, "Update refused: %s\n",
                     tool.updateRefusal().value_or("The update cannot start now.").c_str());
        return kExitFailed;
    }

    ProgressLine progress;
    view.setWatch([&](Ctl c, const tarnel::ControlState&) {
        if (c == Ctl::ProgressBar1 || c == Ctl::lblDisplay)
            progress.show(model.value(Ctl::ProgressBar1), model.text(Ctl::lblDisplay));
    });
    QElapsedTimer elapsed;
    elapsed.start();
    tool.flashRequest();
    runUntil([&] { return !tool.updating() && !host.busy(); });
    progress.end();
    view.setWatch({});

    const std::string result = model.text(Ctl::lblDisplay);
    if (tool.state().lastUpdateOutcome == tarnel::UpdateOutcome::Programmed) {
        std::printf("%s (checksum %s) in %.3f s\n", result.c_str(),
                    model.text(Ctl::lblDeviceChk).c_str(), double(elapsed.nsecsElapsed()) / 1e9);
        return 0;
    }
    std::fprintf(stderr, "%s\n", result.c_str());
    return kExitFailed;
}
