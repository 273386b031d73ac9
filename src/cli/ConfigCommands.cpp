#include "ConfigCommands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <variant>

#include "CliView.h"
#include "ToolHost.h"
#include "TraceWarning.h"
#include "cfgfile/CfgFile.h"
#include "config/ConfigReport.h"
#include "protocol/PortError.h"
#include "protocol/TraceFile.h"
#include "settings/AtomicFile.h"

namespace tarnel::cli {

using link::ToolHost;

namespace {

using tarnel::ConfigTransfer;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadFile = 3;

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

std::string uploadFailureText(tarnel::ConfigUpload::Outcome outcome) {
    using Outcome = tarnel::ConfigUpload::Outcome;
    switch (outcome) {
        case Outcome::Confirmed:
        case Outcome::Refused:  // the check's own message was shown
        case Outcome::NotConfirmed:
        case Outcome::GivenUp:
        case Outcome::ReadFailed:  // these told the technician themselves
            return {};
        case Outcome::PortFailed:
            return "The serial port could not be reopened for the configuration write; nothing "
                   "was sent.";
    }
    return {};
}

// The part every configuration command shares: the trace, the host on the chosen port, and
// the device found by the poll. Ends the command (with its exit code) when any of it fails.
class Session {
public:
    explicit Session(const tarnel::cli::DeviceOptions& options) : m_options(options) {
        m_model.setView(&m_view);
    }

    // The exit code of a failure, or nothing once the device answers.
    std::optional<int> start() {
        if (!m_options.trace.empty()) {
            if (const auto why = m_trace.open(m_options.trace, {})) {
                std::fprintf(stderr, "Cannot write the trace file %s: %s\n",
                             m_options.trace.c_str(), why->c_str());
                return kExitUsage;
            }
        }
        m_traceWarning.emplace(m_trace, m_options.trace);
        m_host.emplace(m_model, QString::fromStdString(m_options.home));
        if (!m_options.device.empty())
            m_host->setFixedDevice(QString::fromStdString(m_options.device));
        m_host->setTrace(&m_trace);
        tool().start(m_options.portNumber);

        // A port that cannot be opened is told at once, with the reason.
        if (portFailed()) return kExitFailed;
        if (!waitForDevice(tool(), static_cast<int>(m_options.timeout.count()))) {
            if (portFailed()) return kExitFailed;
            std::fprintf(stderr, "No validator answered on %s (DISCONNECTED)\n",
                         qPrintable(m_host->deviceFor(m_options.portNumber)));
            return kExitFailed;
        }
        return std::nullopt;
    }

    [[nodiscard]] tarnel::Tool& tool() { return m_host->tool(); }

    // The Refresh button's read, which ends with the reply or gives up on its own; the exit
    // code of a failure.
    std::optional<int> waitForRead() {
        ConfigTransfer& transfer = tool().configTransfer();
        runUntil([&] { return transfer.pending() == ConfigTransfer::Request::None; });
        const auto outcome = transfer.lastOutcome().value_or(ConfigTransfer::Outcome::NoReply);
        if (outcome == ConfigTransfer::Outcome::Answered) return std::nullopt;
        std::fprintf(stderr, "%s\n", failureText(outcome).c_str());
        return kExitFailed;
    }

private:
    bool portFailed() {
        const auto& error = m_host->portError();
        if (error) std::fprintf(stderr, "%s\n", tarnel::portErrorMessage(*error).c_str());
        return error.has_value();
    }

    const tarnel::cli::DeviceOptions& m_options;
    tarnel::MainModel m_model;
    CliView m_view;
    // Declared before the host, which writes to it.
    tarnel::TraceFile m_trace;
    std::optional<TraceWarning> m_traceWarning;
    std::optional<ToolHost> m_host;
};

}  // namespace

int runConfigRead(const tarnel::cli::DeviceOptions& options) {
    Session session(options);
    if (const auto failed = session.start()) return *failed;
    tarnel::Tool& tool = session.tool();
    tool.configTransfer().refresh();
    if (const auto failed = session.waitForRead()) return *failed;

    // Printed as decoded, before the panel shows it.
    const tarnel::ConfigRecord& record = tool.state().configRecord;
    std::cout << (options.json ? tarnel::configReportJson(record)
                               : tarnel::configReportText(record));
    std::cout.flush();
    if (options.save.empty()) return 0;

    // What the window's Save writes after a Refresh: the reply builds the panel, which is
    // then saved with the same checks. The window's FLASH.ini is left alone.
    tool.configPanel().fillPanel();
    const auto saved = tool.configFiles().save(options.save, tarnel::ConfigFiles::Remember::No);
    return saved == tarnel::ConfigFiles::SaveOutcome::Saved ? 0 : kExitFailed;
}

int runConfigWrite(const tarnel::cli::DeviceOptions& options) {
    // A file that cannot be loaded is told before the validator is touched.
    const auto file = tarnel::readWholeFile(options.file);
    if (!file) {
        std::fprintf(stderr, "Cannot read the configuration file %s\n", options.file.c_str());
        return kExitBadFile;
    }
    const auto parsed = tarnel::parseCfg(*file);
    if (const auto* damage = std::get_if<tarnel::CfgDamage>(&parsed)) {
        std::fprintf(stderr, "The configuration file %s is damaged at line %d: %s\n",
                     options.file.c_str(), damage->line, damage->reason.c_str());
        return kExitBadFile;
    }

    Session session(options);
    if (const auto failed = session.start()) return *failed;
    tarnel::Tool& tool = session.tool();
    // The panel as the advanced code leaves it, so that every line of the file reaches it;
    // opening it while the device answers reads the device's configuration into it.
    tarnel::ConfigPanel& panel = tool.configPanel();
    panel.openAdvancedMode();
    panel.cmdConfigClick();
    if (const auto failed = session.waitForRead()) return *failed;

    if (tool.configFiles().load(options.file) != tarnel::ConfigFiles::LoadOutcome::Loaded)
        return kExitBadFile;

    tarnel::ConfigUpload& upload = tool.configUpload();
    upload.send();
    runUntil([&] { return !upload.running(); });
    const auto outcome = upload.lastOutcome().value_or(tarnel::ConfigUpload::Outcome::GivenUp);
    if (outcome == tarnel::ConfigUpload::Outcome::Confirmed) {
        std::printf("The validator confirmed the configuration of %s.\n", options.file.c_str());
        return 0;
    }
    if (const std::string why = uploadFailureText(outcome); !why.empty())
        std::fprintf(stderr, "%s\n", why.c_str());
    return kExitFailed;
}

}  // namespace tarnel::cli
