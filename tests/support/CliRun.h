#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

// One run of tarnel-cli with its exit code, output and duration.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 ms = 0;

    static CliRun of(const QStringList& args, int timeoutMs = 60000) {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(TARNEL_BIN_DIR "/tarnel-cli"), args);
        // A run that does not end in time counts as failed, never as its default exit code 0.
        const bool finished = p.waitForFinished(timeoutMs);
        if (!finished) {
            p.kill();
            p.waitForFinished(2000);
        }
        return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError()), t.elapsed()};
    }
};
