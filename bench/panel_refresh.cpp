// Time from a Refresh click in the window (offscreen) to the filled configuration panel,
// against tarnel-sim with wire-time emulation, divided by its bound: the wire time of the
// request (6 bytes) and the 99-byte reply at 9600 baud plus the 0.5 s reopening pause.
//
//   panel_refresh BIN_DIR [SAMPLES]
//
// Prints one line per sample and the median ratio; exits 1 when the median exceeds 1.10.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "FrmMain.h"

using namespace tarnel::gui;

namespace {

constexpr double kBitsPerByte = 10.0;
constexpr double kBaud = 9600.0;
constexpr int kRequestBytes = 6;
constexpr int kReplyBytes = 99;
constexpr double kReopenPauseS = 0.5;
constexpr double kTarget = 1.10;
constexpr qint64 kTimeoutMs = 10000;

// Runs the event loop until the condition holds or the time-out passes. It sleeps between
// events rather than spinning, so the window and the simulator keep the processors.
bool waitFor(const std::function<bool()>& done, qint64 timeoutMs) {
    QElapsedTimer t;
    t.start();
    QTimer tick;  // wakes the loop to look at the time-out
    tick.start(5);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: panel_refresh BIN_DIR [SAMPLES]\n");
        return 2;
    }
    const QString bin = QString::fromLocal8Bit(argv[1]);
    const int samples = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    QTemporaryDir home;
    const QString link = home.filePath(QStringLiteral("validator"));
    QFile ports(home.filePath(QStringLiteral("ports.ini")));
    if (!ports.open(QIODevice::WriteOnly)) return 1;
    ports.write(("COM1=" + link + "\n").toUtf8());
    ports.close();
    QFile::copy(bin + "/Tarnel.ini", home.filePath(QStringLiteral("Tarnel.ini")));
    for (const char* picture : {"high.jpg", "low.jpg"})
        QFile::copy(bin + "/" + picture, home.filePath(QLatin1String(picture)));

    QProcess sim;
    sim.setProgram(bin + "/tarnel-sim");
    sim.setArguments({"--family", "saldon", "--wire-time", "--link", link, "--config",
                      "interface=4", "--config", "enable=1-20", "--config", "timer=30"});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    for (int i = 0; i < 100 && !QFile::exists(link); ++i) QThread::msleep(20);
    if (!QFile::exists(link)) {
        std::fprintf(stderr, "panel_refresh: the simulator did not start\n");
        return 1;
    }

    int status = 0;
    {
        FrmMain w(home.path());
        w.show();
        const tarnel::ToolState& state = w.host().tool().state();
        if (!waitFor([&] { return state.linkFound; }, kTimeoutMs)) {
            std::fprintf(stderr, "panel_refresh: the window did not find the validator\n");
            return 1;
        }
        auto* refresh = w.findChild<QPushButton*>(QStringLiteral("cmdRefresh"));
        const double boundS = (kRequestBytes + kReplyBytes) * kBitsPerByte / kBaud + kReopenPauseS;
        std::vector<double> ratios;
        for (int i = 0; i < samples; ++i) {
            // A technician's clicks are seconds apart: the poll hears the device in between.
            waitFor([] { return false; }, 1000);
            if (!refresh->isEnabled()) {
                std::fprintf(stderr, "panel_refresh: sample %d: Refresh is disabled\n", i);
                return 1;
            }
            QElapsedTimer t;
            t.start();
            refresh->click();
            if (!waitFor([&] { return state.panelBuilt == 2 && w.panel().isOpen(); }, kTimeoutMs)) {
                std::fprintf(stderr, "panel_refresh: sample %d: the panel was not filled\n", i);
                return 1;
            }
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            ratios.push_back(seconds / boundS);
            std::printf("sample %2d: %.3f s  ratio %.3f\n", i + 1, seconds, seconds / boundS);
        }
        std::sort(ratios.begin(), ratios.end());
        const double median = ratios[ratios.size() / 2];
        std::printf("bound %.4f s (wire %.4f s + reopening %.1f s)\n", boundS,
                    boundS - kReopenPauseS, kReopenPauseS);
        std::printf("Refresh to filled panel: median ratio %.3f, max %.3f (target <= %.2f)\n",
                    median, ratios.back(), kTarget);
        status = median <= kTarget ? 0 : 1;
    }
    sim.terminate();
    sim.waitForFinished(3000);
    return status;
}
