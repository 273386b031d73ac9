#include "ConfigCommands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>

#include "CliView.h"
#include "ToolHost.h"
#include "TraceWarning.h"
#include "config/ConfigReport.h"
#include "protocol/PortError.h"
#include "protocol/TraceFile.h"

namespace {

using tarnel::ConfigTransfer;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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

}  // namespace

int runConfigRead(const tarnel::cli::DeviceOptions& options) {
    tarnel::MainModel model;
    CliView view;
    model.setView(&view);
    // Declared before the host, which writes to it.
    tarnel::TraceFile trace;
    if (!options.trace.empty()) {
        if (const auto why = trace.open(options.trace, {})) {
            std::fprintf(stderr, "Cannot write the trace file %s: %s\n", options.trace.c_str(),
                         why->c_str());
            return kExitUsage;
        }
    }
    const TraceWarning traceWarning(trace, options.trace);
    ToolHost host(model, options.home.empty() ? QCoreApplication::applicationDirPath()
                                              : QString::fromStdString(options.home));
    if (!options.device.empty()) host.setFixedDevice(QString::fromStdString(options.device));
    host.setTrace(&trace);
    tarnel::Tool& tool = host.tool();
    tool.start(options.portNumber);

    // A port that cannot be opened is told at once, with the reason.
    const auto portFailed = [&host] {
        if (const auto& error = host.portError())
            std::fprintf(stderr, "%s\n", tarnel::portErrorMessage(*error).c_str());
        return host.portError().has_value();
    };
    if (portFailed()) return kExitFailed;
    if (!waitForDevice(tool, static_cast<int>(options.timeout.count()))) {
        if (portFailed()) return kExitFailed;
        std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                     qPrintable(host.deviceFor(options.portNumber)));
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
    std::cout << (options.json ? tarnel::configReportJson(record)
                               : tarnel::configReportText(record));
    std::cout.flush();
    return 0;
}
