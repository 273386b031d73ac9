#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <functional>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");

// Starts `tarnel-cli flash`, sends the signal once its progress shows `when`, and waits
// for the end.
CliRun flashInterrupted(const SimProcess& sim, int signal,
                        const std::function<bool(const QString&)>& when) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral(TARNEL_BIN_DIR "/tarnel-cli"),
            {"flash", kOribel, "--port", sim.linkPath(), "--home", sim.home()});
    QString err;
    bool sent = false;
    while (!sent && p.state() != QProcess::NotRunning && t.elapsed() < 30000) {
        p.waitForReadyRead(50);
        err += QString::fromUtf8(p.readAllStandardError());
        if (when(err)) {
            ::kill(static_cast<pid_t>(p.processId()), signal);
            sent = true;
        }
    }
    EXPECT_TRUE(sent) << "the flash ended before the moment came: " << err.toStdString();
    p.waitForFinished(10000);
    err += QString::fromUtf8(p.readAllStandardError());
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), err, t.elapsed()};
}

TEST(FlashInterrupted, AfterErasingSaysSoExitsWith130AndTheNextFlashSucceeds) {
    // Slowed replies keep the programming pass going long enough to be interrupted.
    SimProcess sim({"--family", "oribel", "--image", kOribel, "--delay-ms", "10"});
    ASSERT_TRUE(sim.ready());
    static const QRegularExpression kUnderWay(QStringLiteral("flash: +[1-9]\\d*% Programming"));
    const auto run =
        flashInterrupted(sim, SIGINT, [](const QString& err) { return err.contains(kUnderWay); });
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("interrupted after erasing: the validator needs a new update"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("Device Programmed Successfully")) << run.err.toStdString();

    // The port was closed cleanly, so the line is back at its speed and the unit, left in
    // programming mode, takes a new update.
    const auto again =
        CliRun::of({"flash", kOribel, "--port", sim.linkPath(), "--home", sim.home()});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.startsWith("Device Programmed Successfully")) << again.out.toStdString();
}

class FlashInterruptedEarly : public ::testing::TestWithParam<int> {};

// The programming entry goes unanswered, so the first erase is 3 s away when the signal comes.
TEST_P(FlashInterruptedEarly, BeforeErasingSaysNothingWasErased) {
    SimProcess sim({"--family", "oribel", "--image", kOribel, "--silent-after", "0x11:1"});
    ASSERT_TRUE(sim.ready());
    const auto run = flashInterrupted(
        sim, GetParam(), [](const QString& err) { return err.contains("Initializing ..."); });
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("interrupted: nothing was erased")) << run.err.toStdString();
    EXPECT_LT(run.ms, 3000);
}

INSTANTIATE_TEST_SUITE_P(Signals, FlashInterruptedEarly, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) {
                             return std::string(info.param == SIGINT    ? "SIGINT"
                                                : info.param == SIGTERM ? "SIGTERM"
                                                                        : "SIGHUP");
                         });

}  // namespace
