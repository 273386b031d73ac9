#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");

// A path that cannot be a serial port, and what the tool must say about it.
struct BadPortCase {
    const char* name;
    const char* path;  // "@DIR@" stands for a fresh temporary directory
    const char* reason;
};

class BadPort : public ::testing::TestWithParam<BadPortCase> {};

TEST_P(BadPort, FailsAtOnceWithTheReasonForEveryDeviceCommand) {
    const auto& c = GetParam();
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a serial port\n");
    file.close();
    const QString path = QString::fromLatin1(c.path).replace(QStringLiteral("@DIR@"), dir.path());
    const QString expected = path + ": " + QString::fromLatin1(c.reason);

    const QList<QStringList> commands = {
        {"identify", "--port", path},
        {"flash", kOribel, "--port", path, "--home", dir.path()},
        {"config", "read", "--port", path, "--home", dir.path()},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto run = CliRun::of(args);
        // Not a timing assertion: the figure is printed, the bound only catches the old wait.
        std::printf("tarnel-cli %s on %s failed in %lld ms\n", qPrintable(args.first()), c.name,
                    static_cast<long long>(run.ms));
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("Communication Port error! " + expected))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("No error")) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains("DISCONNECTED")) << run.err.toStdString();
        EXPECT_LT(run.ms, 5000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadPort,
    ::testing::Values(BadPortCase{"Missing", "/dev/tarnel-no-such-port", "does not exist"},
                      BadPortCase{"MissingDirectory", "@DIR@/no/such/tty", "does not exist"},
                      BadPortCase{"RegularFile", "@DIR@/file.txt", "is not a terminal device"},
                      BadPortCase{"Directory", "@DIR@", "is a directory, not a terminal device"},
                      BadPortCase{"DevNull", "/dev/null", "is not a terminal device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BadPort, MappedPortNumberNamesTheDeviceItMapsTo) {
    QTemporaryDir dir;
    QFile ports(dir.filePath(QStringLiteral("ports.ini")));
    ASSERT_TRUE(ports.open(QIODevice::WriteOnly));
    ports.write(("COM2=" + dir.filePath(QStringLiteral("adapter")) + "\n").toUtf8());
    ports.close();
    const auto run = CliRun::of({"identify", "--port", "2", "--home", dir.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(dir.filePath(QStringLiteral("adapter")) + ": does not exist"))
        << run.err.toStdString();
}

// The first flash holds the port from its first open to its end, through its speed changes:
// every other tarnel-cli asking for the port meanwhile is refused at once.
TEST(PortBusy, SecondTarnelIsRefusedForTheWholeRunOfTheFirst) {
    SimProcess sim({"--family", "oribel", "--image", kOribel});
    ASSERT_TRUE(sim.ready());
    const QString trace = sim.filePath(QStringLiteral("first.trace"));
    QProcess first;
    first.start(
        QStringLiteral(TARNEL_BIN_DIR "/tarnel-cli"),
        {"flash", kOribel, "--port", sim.linkPath(), "--home", sim.home(), "--trace", trace});
    ASSERT_TRUE(first.waitForStarted(5000));
    // Its first frame on the line shows it holds the port.
    for (int i = 0; i < 250 && QFileInfo(trace).size() == 0; ++i) QThread::msleep(20);
    ASSERT_GT(QFileInfo(trace).size(), 0);

    const QString busy = sim.linkPath() + ": port busy: used by another Tarnel (process " +
                         QString::number(first.processId()) + ")";
    const auto flashAgain =
        CliRun::of({"flash", kOribel, "--port", sim.linkPath(), "--home", sim.home()});
    EXPECT_EQ(flashAgain.exitCode, 1);
    EXPECT_TRUE(flashAgain.err.contains(busy)) << flashAgain.err.toStdString();

    int attempts = 1;
    while (!first.waitForFinished(0) && attempts < 200) {
        const auto run = CliRun::of({"identify", "--port", sim.linkPath()});
        // An attempt that got the port must have come as the first was ending.
        if (first.waitForFinished(run.exitCode == 0 ? 2000 : 0)) break;
        ++attempts;
        ASSERT_EQ(run.exitCode, 1) << "attempt " << attempts << ": " << run.out.toStdString();
        ASSERT_TRUE(run.err.contains(busy)) << run.err.toStdString();
        QThread::msleep(50);
    }
    if (first.state() != QProcess::NotRunning) {
        ASSERT_TRUE(first.waitForFinished(60000));
    }
    std::printf("%d refused attempts during the first flash\n", attempts);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(first.readAllStandardOutput().startsWith("Device Programmed Successfully"));
    EXPECT_GT(attempts, 3);

    // Its end lets the port go.
    const auto after = CliRun::of({"identify", "--port", sim.linkPath()});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
}

}  // namespace
