#pragma once

#include <sys/prctl.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

// A tarnel-sim process on its own pseudo-terminal, linked at dir/validator, with a program
// directory whose ports.ini maps port 1 to it. Stopped (and its dump written) on destruction.
class SimProcess {
public:
    // "@HOME@" in an argument stands for the simulator's own directory. With keepLog the
    // simulator logs every frame it receives (--verbose) into log() instead of the test's
    // output.
    explicit SimProcess(QStringList args, bool keepLog = false) {
        if (keepLog) args.prepend(QStringLiteral("--verbose"));
        args.replaceInStrings(QStringLiteral("@HOME@"), m_dir.path());
        m_linkPath = m_dir.filePath(QStringLiteral("validator"));
        QFile ports(m_dir.filePath(QStringLiteral("ports.ini")));
        if (ports.open(QIODevice::WriteOnly)) ports.write(("COM1=" + m_linkPath + "\n").toUtf8());
        ports.close();
        QFile::copy(QStringLiteral(TARNEL_BIN_DIR "/Tarnel.ini"), m_dir.filePath("Tarnel.ini"));
        m_process.setProgram(QStringLiteral(TARNEL_BIN_DIR "/tarnel-sim"));
        m_process.setArguments(QStringList{QStringLiteral("--link"), m_linkPath} + args);
        if (keepLog) {
            m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("sim.log")));
        } else {
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        // A test that dies must not leave the simulator holding the runner's output pipe.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        m_process.waitForStarted(5000);
        for (int i = 0; i < 100 && !QFileInfo::exists(m_linkPath); ++i) QThread::msleep(20);
    }
    ~SimProcess() { stop(); }

    // Ends the simulator the way a technician's Ctrl+C would, so it writes its dump.
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }

    [[nodiscard]] bool ready() const { return QFileInfo::exists(m_linkPath); }
    [[nodiscard]] QString linkPath() const { return m_linkPath; }
    [[nodiscard]] QString home() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // What the simulator logged so far (keepLog only).
    [[nodiscard]] QString log() const {
        QFile f(m_dir.filePath(QStringLiteral("sim.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir m_dir;
    QString m_linkPath;
    QProcess m_process;
};
