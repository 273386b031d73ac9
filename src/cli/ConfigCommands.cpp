#include "ConfigCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>

#include "CliView.h"
#include "ToolHost.h"
#include "config/ConfigReport.h"
#include "protocol/PortError.h"

namespace {

using tarnel::ConfigTransfer;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kDefaultTimeoutS = 10;

constexpr const char* kConfigUsage =
    "usage: tarnel-cli config read --port PORT [--json] [--trace FILE]\n"
    "  identifies the validator, reads its configuration and prints it: one setting a line,\n"
    "  or with --json one object with the record's field names.\n";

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

// Runs the event loop until done() holds, checking at once after every event batch.
void runUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(1);
    if (!done()) loop.exec();
}

// Polls like the window until the device answers or the time runs out.
bool waitForDevice(const tarnel::Tool& tool, int timeoutMs) {
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
    deadline.start(timeoutMs);
    runUntil([&] { return tool.state().linkFound || expired; });
    return tool.state().linkFound;
}

std::string failureText(ConfigTransfer::Outcome outcome) {
    switch (outcome) {
        case ConfigTransfer::Outcome::Answered:
            return {};
        case ConfigTransfer::Outcome::Incomplete:
            return "The validator's configuration reply was incomplete.";
        case ConfigTransfer::Outcome::NoReply:
            return "The validator did not answer the configuration read (no reply within 3 s).";
        case ConfigTransfer::Outcome::DeviceMissing:
            return "The validator stopped answering during the configuration read (DISCONNECTED).";
        case ConfigTransfer::Outcome::PortFailed:
            return "The serial port could not be reopened for the configuration read.";
    }
    return {};
}

int runRead(const QStringList& args) {
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Device path or port number 1..6."),
                      QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("home"), QStringLiteral("Program directory."),
                      QStringLiteral("DIR"), QCoreApplication::applicationDirPath()});
    parser.addOption({QStringLiteral("timeout"),
                      QStringLiteral("Seconds to wait for the device to be found (default 10)."),
                      QStringLiteral("S"), QString::number(kDefaultTimeoutS)});
    parser.addOption({QStringLiteral("json"), QStringLiteral("Print one JSON object.")});
    parser.addOption({QStringLiteral("trace"), QStringLiteral("Write every frame to this file."),
                      QStringLiteral("FILE")});
    if (!parser.parse(args)) {
        std::fprintf(stderr, "%s\n%s", qPrintable(parser.errorText()), kConfigUsage);
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(kConfigUsage, stdout);
        return 0;
    }
    PortChoice port;
    if (!parser.isSet(QStringLiteral("port")) ||
        !parsePort(parser.value(QStringLiteral("port")), port) ||
        !parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "--port PORT is required: a device path or a number 1..6\n%s",
                     kConfigUsage);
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

    // A port that cannot be opened is told at once, with the reason.
    const auto portFailed = [&host] {
        if (const auto& error = host.portError())
            std::fprintf(stderr, "%s\n", tarnel::portErrorMessage(*error).c_str());
        return host.portError().has_value();
    };
    if (portFailed()) return kExitFailed;
    const int timeoutS = parser.value(QStringLiteral("timeout")).toInt();
    if (!waitForDevice(tool, (timeoutS > 0 ? timeoutS : kDefaultTimeoutS) * 1000)) {
        if (portFailed()) return kExitFailed;
        std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                     qPrintable(host.deviceFor(port.number)));
        return kExitFailed;
    }

    // The Refresh button's read; it ends with the reply or gives up on its own.
    ConfigTransfer& transfer = tool.configTransfer();
    transfer.refresh();
    runUntil([&] { return transfer.pending() == ConfigTransfer::Request::None; });
    const auto outcome = transfer.lastOutcome().value_or(ConfigTransfer::Outcome::NoReply);
    if (outcome != ConfigTransfer::Outcome::Answered) {
        std::fprintf(stderr, "%s\n", failureText(outcome).c_str());
        return kExitFailed;
    }

    const tarnel::ConfigRecord& record = tool.state().configRecord;
    std::cout << (parser.isSet(QStringLiteral("json")) ? tarnel::configReportJson(record)
                                                       : tarnel::configReportText(record));
    std::cout.flush();
    return 0;
}

}  // namespace

int runConfig(const QStringList& args) {
    if (args.size() < 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "config: a subcommand is required\n%s", kConfigUsage);
        return kExitUsage;
    }
    const QString sub = args[1];
    QStringList rest = args;
    rest.removeAt(1);  // the parser sees "tarnel-cli --port ..."
    if (sub == QLatin1String("read")) return runRead(rest);
    std::fprintf(stderr, "config: unknown subcommand %s\n%s", qPrintable(sub), kConfigUsage);
    return kExitUsage;
}
