#include "DeviceCommands.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "CliView.h"
#include "InterruptWatch.h"
#include "ProgressReport.h"
#include "ToolHost.h"
#include "TraceWarning.h"
#include "image/ImageReport.h"
#include "protocol/PortError.h"
#include "protocol/TraceFile.h"

namespace tarnel::cli {

using link::ToolHost;

using tarnel::Ctl;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadFile = 3;

using tarnel::cli::DeviceOptions;

// The settings directory: --home, or empty for where the window keeps its settings.
QString settingsHome(const DeviceOptions& options) {
    return QString::fromStdString(options.home);
}

std::string secondsText(std::chrono::milliseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", static_cast<double>(time.count()) / 1000.0);
    return text;
}

// A JSON string of UTF-8 text (paths and system messages may hold any character).
std::string jsonText(std::string_view utf8) {
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out += escaped;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// Runs the event loop until done() holds, a stop signal arrives or the time (if any) runs
// out; returns done().
bool runUntil(const std::function<bool()>& done, const InterruptWatch& interrupt,
              int timeoutMs = -1) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&interrupt, &InterruptWatch::interrupted, &loop, &QEventLoop::quit);
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    if (timeoutMs >= 0) deadline.start(timeoutMs);
    check.start(10);
    if (!done() && !interrupt.caught()) loop.exec();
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
bool waitForDevice(const tarnel::Tool& tool, const InterruptWatch& interrupt, int timeoutMs) {
    return runUntil([&] { return tool.state().linkFound; }, interrupt, timeoutMs);
}

}  // namespace

int runIdentify(const DeviceOptions& options) {
    const InterruptWatch interrupt;
    tarnel::MainModel model;
    CliView view;
    model.setView(&view);
    auto host = std::make_unique<ToolHost>(model, settingsHome(options));
    if (!options.device.empty()) host->setFixedDevice(QString::fromStdString(options.device));
    host->tool().start(options.portNumber);

    const bool found =
        !host->portError() &&
        waitForDevice(host->tool(), interrupt, static_cast<int>(options.timeout.count()));
    if (!found) {
        const std::string device = host->deviceFor(options.portNumber).toStdString();
        const auto portError = host->portError();  // a copy: the host may go below
        std::string reason;
        if (portError) {
            reason = tarnel::portErrorMessage(*portError);
        } else if (interrupt.caught()) {
            host.reset();  // closing the port gives the line its settings back
            reason = "interrupted";
        } else {
            reason =
                "no validator answered on " + device + " within " + secondsText(options.timeout);
        }
        if (options.json)
            std::cout << "{\"status\": \"DISCONNECTED\", \"reason\": " << jsonText(reason) << "}\n";
        if (reason == "interrupted") {
            std::fprintf(stderr, "interrupted: no validator had answered on %s\n", device.c_str());
            return InterruptWatch::kExitCode;
        }
        if (portError) {
            std::fprintf(stderr, "%s\n", reason.c_str());
        } else {
            std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n", device.c_str());
        }
        return kExitFailed;
    }

    const auto& state = host->tool().state();
    const std::string health = tarnel::healthText(state.deviceHealth);
    const std::string family = state.deviceFamily ? tarnel::familyText(*state.deviceFamily) : "";
    const tarnel::DeviceIdentity& id = state.deviceIdentity;
    if (options.json) {
        std::cout << "{\"status\": \"HARDWARE FOUND\", \"family\": " << tarnel::jsonString(family)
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

int runFlash(const DeviceOptions& options) {
    const InterruptWatch interrupt;
    tarnel::MainModel model;
    CliView view;
    model.setView(&view);
    // Declared before the host, which writes to it, and checked before the image is read.
    tarnel::TraceFile trace;
    if (!options.trace.empty()) {
        if (const auto why = trace.open(options.trace, options.file)) {
            std::fprintf(stderr, "Cannot write the trace file %s: %s\n", options.trace.c_str(),
                         why->c_str());
            return kExitUsage;
        }
    }
    const TraceWarning traceWarning(trace, options.trace);
    auto host = std::make_unique<ToolHost>(model, settingsHome(options));
    tarnel::Tool& tool = host->tool();
    // The image is read and checked before the port is opened: a refused file never
    // reaches the validator.
    const std::string& file = options.file;
    const auto outcome = tool.loadHexImage(file);
    if (!outcome.identified()) {
        if (outcome.status == tarnel::HexLoadOutcome::Status::UnknownFamily) {
            std::fprintf(stderr, "%s: the image's family is UNKNOWN: %s\n", file.c_str(),
                         outcome.message.c_str());
        } else {
            std::fprintf(stderr, "%s: HEX file not loaded: %s\n", file.c_str(),
                         outcome.message.c_str());
        }
        return kExitBadFile;
    }
    if (!options.device.empty()) host->setFixedDevice(QString::fromStdString(options.device));
    host->setTrace(&trace);
    tool.start(options.portNumber);

    // After a stop signal nothing more is sent: the port closes (which gives the line its
    // settings back) and the technician learns what the validator holds now.
    const auto stop = [&] {
        const bool erased = tool.updateEraseSent();
        host.reset();
        std::fprintf(stderr, "%s\n",
                     erased ? "interrupted after erasing: the validator needs a new update"
                            : "interrupted: nothing was erased");
        return InterruptWatch::kExitCode;
    };

    if (portFailed(*host)) return kExitFailed;
    if (!waitForDevice(host->tool(), interrupt, static_cast<int>(options.timeout.count()))) {
        if (interrupt.caught()) return stop();
        if (portFailed(*host)) return kExitFailed;
        std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                     qPrintable(host->deviceFor(options.portNumber)));
        return kExitFailed;
    }
    // The poll ticks decide whether the image fits the validator, as for the button.
    constexpr int kGateWaitMs = 1000;
    runUntil([&] { return model.enabled(Ctl::cmdFlashRqt); }, interrupt, kGateWaitMs);
    if (interrupt.caught()) return stop();
    if (!model.enabled(Ctl::cmdFlashRqt)) {
        std::fprintf(stderr, "Update refused: %s\n",
                     tool.updateRefusal().value_or("The update cannot start now").c_str());
        return kExitFailed;
    }

    ProgressReport progress(isatty(fileno(stderr)) != 0);
    QElapsedTimer elapsed;
    // Shown once the step that changed the bar or the activity is over, so that the two
    // belong together.
    QObject progressContext;
    bool progressDue = false;
    view.setWatch([&](Ctl c, const tarnel::ControlState&) {
        if ((c != Ctl::ProgressBar1 && c != Ctl::lblDisplay) || progressDue) return;
        progressDue = true;
        QTimer::singleShot(0, &progressContext, [&] {
            progressDue = false;
            progress.show(model.value(Ctl::ProgressBar1), model.text(Ctl::lblDisplay),
                          double(elapsed.elapsed()) / 1000.0);
        });
    });
    elapsed.start();
    tool.flashRequest();
    const bool ended = runUntil([&] { return !tool.updating() && !host->busy(); }, interrupt);
    progress.end();
    view.setWatch({});
    if (!ended) return stop();

    const std::string result = model.text(Ctl::lblDisplay);
    if (tool.state().lastUpdateOutcome == tarnel::UpdateOutcome::Programmed) {
        std::printf("%s (checksum %s) in %.3f s\n", result.c_str(),
                    model.text(Ctl::lblDeviceChk).c_str(), double(elapsed.nsecsElapsed()) / 1e9);
        return 0;
    }
    std::fprintf(stderr, "%s\n", result.c_str());
    return kExitFailed;
}

}  // namespace tarnel::cli
