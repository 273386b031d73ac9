/*
 * Starts a build's batch command as a child process through Qt and reports its end back to the
 * build. The constructor hands the build this runner and a default command prefix for the
 * platform. start() splits the command vector into program and arguments, sends the child's output
 * to Tarnel's own console, gives it no input, and waits up to five seconds for it to start. Only
 * the process held in m_current reports its finish, so starting another one silences the earlier
 * child.
 */
#include "BatchProcess.h"

#include <QProcess>
#include <QStandardPaths>

namespace tarnel::gui {

namespace {
constexpr int kStartTimeoutMs = 5000;
}  // namespace

BatchProcess::BatchProcess(tarnel::PartImageBuild& build, QObject* parent)
    : QObject(parent), m_build(build) {
    setObjectName(QStringLiteral("batchProcess"));
    m_build.setRunner(this, defaultRunner());
}

std::vector<std::string> BatchProcess::defaultRunner() {
#ifdef Q_OS_WIN
    return {"cmd.exe", "/c"};
#else
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (display && !QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty())
        return {"xterm", "-e", "sh"};
    return {"sh"};
#endif
}

std::optional<std::string> BatchProcess::start(const std::vector<std::string>& command,
                                               const std::filesystem::path& workingDirectory) {
    // A returned text means no process was started; std::nullopt is returned only once the child
    // is running.
    if (command.empty()) return std::string("no program given");
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i)
        arguments << QString::fromStdString(command[i]);

    auto* process = new QProcess(this);
    process->setProgram(QString::fromStdString(command.front()));
    process->setArguments(arguments);
    // The child starts in the working directory; Tarnel's own stays where it is.
    process->setWorkingDirectory(QString::fromStdString(workingDirectory.string()));
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                // A child that is no longer m_current is still deleted when it ends, but the build
                // never hears of it.
                if (process != m_current) return;
                m_current = nullptr;
                m_build.batchEnded({status == QProcess::CrashExit, exitCode});
            });
    process->start();
    if (!process->waitForStarted(kStartTimeoutMs)) {
        const std::string why = process->errorString().toStdString();
        // Disconnecting before the kill keeps the finished handler from reporting a process that
        // was never counted as started.
        process->disconnect(this);
        process->kill();
        process->deleteLater();
        return why;
    }
    m_current = process;
    return std::nullopt;
}

bool BatchProcess::running() const {
    return m_current && m_current->state() != QProcess::NotRunning;
}

}  // namespace tarnel::gui
