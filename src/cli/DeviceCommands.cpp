#include "DeviceCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <iostream>

#include "CliView.h"
#include "Json.h"
#include "ToolHost.h"

using tarnel::Ctl;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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

// Polls like the window until the device answers or the time runs out.
bool waitForDevice(ToolHost& host, tarnel::MainModel& model, int timeoutMs) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (model.text(Ctl::Label7_0) == "HARDWARE FOUND") loop.quit();
    });
    deadline.start(timeoutMs);
    check.start(20);
    loop.exec();
    (void)host;
    return model.text(Ctl::Label7_0) == "HARDWARE FOUND";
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
    if (!waitForDevice(host, model, timeoutMs > 0 ? timeoutMs : 10000)) {
        std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                     qPrintable(host.deviceFor(port.number)));
        return kExitFailed;
    }

    const auto& state = host.tool().state();
    const std::string health = model.text(Ctl::Label10);
    if (parser.isSet(QStringLiteral("json"))) {
        std::cout << "{\"family\": " << jsonString(model.text(Ctl::Label6_4))
                  << ", \"country\": " << jsonString(model.text(Ctl::Label6_5))
                  << ", \"software\": " << jsonString(model.text(Ctl::Label6_6))
                  << ", \"version\": " << jsonString(model.text(Ctl::Label6_7))
                  << ", \"serialNumber\": " << jsonString(model.text(Ctl::Label6_8))
                  << ", \"deviceIdCode\": " << state.deviceIdCode
                  << ", \"restricted\": " << (health == "RESTRICTED UNIT" ? "true" : "false")
                  << ", \"epromCorrupted\": " << (health == "EPROM CORRUPTED" ? "true" : "false")
                  << ", \"baud\": " << tarnel::baudOf(state.linkSpeed) << "}\n";
    } else {
        std::cout << "HARDWARE FOUND at " << tarnel::baudOf(state.linkSpeed) << " baud\n"
                  << "MACHINE     " << model.text(Ctl::Label6_4) << "\n"
                  << "COUNTRY     " << model.text(Ctl::Label6_5) << "\n"
                  << "SOFTWARE    " << model.text(Ctl::Label6_6) << "\n"
                  << "VERSION     " << model.text(Ctl::Label6_7) << "\n"
                  << "SERIAL NO.  " << model.text(Ctl::Label6_8) << "\n"
                  << "ID CODE     " << state.deviceIdCode << "\n";
        if (!health.empty()) std::cout << health << "\n";
    }
    return 0;
}

int runFlash(const QStringList&) {
    std::fprintf(stderr, "flash: not available yet\n");
    return kExitUsage;
}
