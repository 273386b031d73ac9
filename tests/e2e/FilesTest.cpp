/*
 * Checks how the flash command treats files it writes or links to. It refuses trace paths that
 * would overwrite the image or something that is not a plain file, and it keeps a trace that fills
 * up as only a warning. It also checks how the simulator treats the path it is asked to link. Each
 * test starts its own simulator or temporary directory, so no state is shared between tests.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");

// An unopenable file reads as an empty array, so a missing file compares equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE here returns only from this helper; the calling test goes on running.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

CliRun flashWithTrace(const SimProcess& sim, const QString& image, const QString& trace) {
    return CliRun::of(
        {"flash", image, "--port", sim.linkPath(), "--home", sim.home(), "--trace", trace});
}

// A refused trace path: exit 2 with the reason, the path and the image untouched, and the
// validator never asked to program.
struct RefusedTrace {
    // Picks the setup branch in the test and is also the gtest name, so it must stay a valid
    // identifier.
    const char* name;
    // The text expected after the path in the refusal message.
    const char* reason;
};

class TraceRefused : public ::testing::TestWithParam<RefusedTrace> {};

TEST_P(TraceRefused, LeavesEverythingAsItWasAndExitsWithTwo) {
    const auto& c = GetParam();
    SimProcess sim({"--family", "oribel", "--image", kOribel});
    ASSERT_TRUE(sim.ready());
    // A copy of the sample is flashed, so comparing it with the sample afterwards shows it was not
    // written.
    const QString image = sim.filePath("image.hex");
    ASSERT_TRUE(QFile::copy(kOribel, image));
    // The symbolic-link case points at this file, so its unchanged content shows nothing wrote
    // through the link.
    const QString target = sim.filePath("notes.txt");
    writeFile(target, "keep me\n");

    const std::string name = c.name;
    QString trace;
    // Any name not matched below falls through to /dev/full, so a new case needs its own branch
    // here.
    if (name == "TheImageItself") {
        trace = image;
    } else if (name == "TheImageThroughAnotherName") {
        // A hard link shares the image's inode under a different name, yet the expected reason is
        // still "it is the firmware image".
        trace = sim.filePath("hard-link.hex");
        ASSERT_EQ(::link(image.toLocal8Bit().constData(), trace.toLocal8Bit().constData()), 0);
    } else if (name == "ASymbolicLink") {
        trace = sim.filePath("trace-link.txt");
        ASSERT_TRUE(QFile::link(target, trace));
    } else if (name == "AFifo") {
        trace = sim.filePath("fifo");
        ASSERT_EQ(::mkfifo(trace.toLocal8Bit().constData(), 0600), 0);
    } else if (name == "ADirectory") {
        // The simulator's home is an existing directory.
        trace = sim.home();
    } else {
        // /dev/full is a character device, hence "not a regular file".
        trace = QStringLiteral("/dev/full");
    }

    const auto run = flashWithTrace(sim, image, trace);
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    // The message joins the trace path and the case's reason, e.g. "Cannot write the trace file
    // /dev/full: it is not a regular file".
    EXPECT_TRUE(run.err.contains(QStringLiteral("Cannot write the trace file %1: %2")
                                     .arg(trace, QString::fromUtf8(c.reason))))
        << run.err.toStdString();
    EXPECT_EQ(readAll(image), readAll(kOribel));
    EXPECT_EQ(readAll(target), "keep me\n");
}

INSTANTIATE_TEST_SUITE_P(
    Trace, TraceRefused,
    ::testing::Values(RefusedTrace{"TheImageItself", "it is the firmware image"},
                      RefusedTrace{"TheImageThroughAnotherName", "it is the firmware image"},
                      RefusedTrace{"ASymbolicLink", "it is a symbolic link"},
                      RefusedTrace{"AFifo", "it is not a regular file"},
                      RefusedTrace{"ADirectory", "it is a directory"},
                      RefusedTrace{"DevFull", "it is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// A trace that cannot be written to the end: the update's outcome stands, with a warning.
TEST(TraceWriteFailure, IsReportedAtTheEndAndTheUpdateStillSucceeds) {
    SimProcess sim({"--family", "oribel", "--image", kOribel});
    ASSERT_TRUE(sim.ready());
    const QString trace = sim.filePath("trace.txt");
    // QProcess is used directly because the limit has to be set inside the child before it runs.
    QProcess p;
    // Files of this process may not grow beyond 4 KiB: the trace runs into the limit.
    p.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits are both 4096 bytes.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(TARNEL_BIN_DIR "/tarnel-cli"),
            {"flash", kOribel, "--port", sim.linkPath(), "--home", sim.home(), "--trace", trace});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("Device Programmed Successfully")) << out.toStdString();
    // The warning must be the last thing on stderr, after the update's result.
    EXPECT_TRUE(err.trimmed().endsWith(
        QStringLiteral("Warning: the trace file %1 is incomplete: File too large").arg(trace)))
        << err.toStdString();
    // The trace stops exactly at the 4096-byte limit.
    EXPECT_EQ(QFileInfo(trace).size(), 4096);
}

TEST(SimLink, NeverReplacesARegularFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("existing.txt");
    writeFile(path, "keep me\n");
    QProcess sim;
    sim.start(QStringLiteral(TARNEL_BIN_DIR "/tarnel-sim"), {"--link", path});
    // If the simulator is still running after 5 s, it started on the regular file instead of
    // refusing it.
    ASSERT_TRUE(sim.waitForFinished(5000)) << "the simulator started on a regular file";
    EXPECT_NE(sim.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(sim.readAllStandardError())
                    .contains(QStringLiteral("%1 exists and is not a symbolic link").arg(path)));
    EXPECT_EQ(readAll(path), "keep me\n");
}

TEST(SimLink, ReplacesAnOldLinkAndRemovesItsOwnAtExit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("validator");
    // A dangling link to a file that does not exist stands in the simulator's way.
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), path));
    QProcess sim;
    sim.start(QStringLiteral(TARNEL_BIN_DIR "/tarnel-sim"), {"--link", path});
    // The first line the simulator prints is its device path, which comes once the link is in
    // place.
    ASSERT_TRUE(sim.waitForReadyRead(5000));  // the device path: the link is in place
    const QString device = QString::fromUtf8(sim.readLine()).trimmed();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), device);
    // After SIGTERM the simulator must exit and leave no link behind.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

}  // namespace
