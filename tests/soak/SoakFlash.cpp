// The soak run: one tool (the core on the real port and Qt timers, as in the window and the
// command line) updates tarnel-sim again and again, ORIBEL and SALDON in turn, with a fault of
// the device chosen at random for each update (a reply lost once or twice, corrupted, late by
// more than its guard, refused, the device silent from a command on, a wrong checksum, or none).
// Each update gets a fresh simulator at the same path. Reports the outcomes, any update that
// did not end (hung), and the tool's memory at the start, after the first update and at the
// end.
//
//   tarnel_soak [--rounds N] [--seed S]      (scripts/soak.sh builds and runs it)

#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "ToolHost.h"
#include "ui/MainModel.h"

namespace {

using tarnel::Ctl;

const QString kImages[] = {QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex"),
                           QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/saldon-demo.hex")};
const char* const kFamilies[] = {"oribel", "saldon"};

// Longer than any update of the demo images can take, whatever the fault.
constexpr int kHangMs = 120000;

// Message boxes are answered at once; nothing is kept, so the driver itself does not grow.
class SoakView : public tarnel::View {
public:
    void controlChanged(Ctl, const tarnel::ControlState&) override {}
    tarnel::MsgResult messageBox(const tarnel::MessageBoxSpec&) override {
        return tarnel::MsgResult::Ok;
    }
    void setBusyCursor(bool) override {}
};

// Runs the event loop until done() or the time is up; false on time-out.
bool runUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A figure of /proc/self/status in KiB.
long statusKib(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(std::strlen(key))).trimmed().split(' ')[0].toLong();
    }
    return -1;
}

struct Memory {
    long rssKib;
    long heapKib;  // what the allocator has handed out and not got back, mapped blocks included
};

Memory memoryNow() {
    const struct mallinfo2 info = mallinfo2();
    return {statusKib("VmRSS:"), static_cast<long>((info.uordblks + info.hblkhd) / 1024)};
}

// A fault as tarnel-sim options, and a short name for the report.
struct Fault {
    QStringList options;
    std::string name;
};

Fault randomFault(std::mt19937& random, bool saldon) {
    struct Target {
        int code;
        int maxNth;
        int guardMs;
    };
    std::vector<Target> targets = {{0x11, 1, 1500}, {0x14, 6, 1500}, {0x12, 100, 500},
                                   {0x15, 1, 1500}, {0x13, 1, 3000}, {0x1F, 1, 1500}};
    if (saldon) targets.push_back({0x16, 100, 2000});
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const Target& t = targets[static_cast<std::size_t>(pick(static_cast<int>(targets.size())))];
    const int nth = 1 + pick(t.maxNth);
    const QString at = QStringLiteral("0x%1:%2").arg(t.code, 2, 16, QChar('0')).arg(nth);
    const std::string where = " " + at.toStdString();
    switch (pick(9)) {
        case 0:
        case 1:
            return {{}, "none"};
        case 2:
            return {{"--drop-reply", at}, "lost" + where};
        case 3:
            return {{"--drop-reply", at + ":2"}, "lost twice" + where};
        case 4:
            return {{"--corrupt-reply", at}, "corrupted" + where};
        case 5:
            return {{"--delay-reply", QString::number(t.guardMs + 500) + ":" + at}, "late" + where};
        case 6:
            return {{"--nak", at}, "refused" + where};
        case 7:
            return {{"--silent-after", at}, "silent" + where};
        default:
            return {{"--wrong-checksum", "once"}, "wrong checksum once"};
    }
}

// One tarnel-sim at the given path for one update.
class Sim {
public:
    Sim(const QString& link, const char* family, const QString& image, const QStringList& fault) {
        m_process.setProgram(QStringLiteral(TARNEL_BIN_DIR "/tarnel-sim"));
        m_process.setArguments(QStringList{"--link", link, "--family", family, "--image", image} +
                               fault);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        QFile::remove(link);
        m_process.start();
        m_process.waitForStarted(5000);
        for (int i = 0; i < 250 && !QFileInfo::exists(link); ++i) QThread::msleep(20);
    }
    ~Sim() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(2000);
    }

private:
    QProcess m_process;
};

const char* outcomeName(tarnel::UpdateOutcome o) {
    switch (o) {
        case tarnel::UpdateOutcome::Programmed:
            return "programmed";
        case tarnel::UpdateOutcome::NotConfirmed:
            return "not confirmed";
        case tarnel::UpdateOutcome::Failed:
            return "failed";
        case tarnel::UpdateOutcome::None:
            break;
    }
    return "none";
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    int rounds = 200;
    unsigned seed = 20240613;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--rounds") rounds = args[i + 1].toInt();
        if (args[i] == "--seed") seed = args[i + 1].toUInt();
    }
    std::mt19937 random(seed);

    QTemporaryDir home;
    QFile::copy(QStringLiteral(TARNEL_BIN_DIR "/Tarnel.ini"), home.filePath("Tarnel.ini"));
    const QString link = home.filePath(QStringLiteral("validator"));

    tarnel::MainModel model;
    SoakView view;
    model.setView(&view);
    tarnel::link::ToolHost host(model, home.path());
    host.setFixedDevice(link);
    tarnel::Tool& tool = host.tool();
    tool.start(1);
    const Memory atStart = memoryNow();

    std::map<std::string, int> outcomes;  // "FAMILY outcome: activity line" -> count
    int hung = 0;
    int noDevice = 0;
    int faultlessFailed = 0;
    Memory first{};
    QElapsedTimer total;
    total.start();
    std::printf("soak: %d updates, seed %u\n", rounds, seed);
    for (int round = 1; round <= rounds; ++round) {
        const int f = (round - 1) % 2;
        const Fault fault = randomFault(random, f == 1);
        Sim sim(link, kFamilies[f], kImages[f], fault.options);
        if (!tool.loadHexImage(kImages[f].toStdString()).identified()) {
            std::printf("round %d: the image does not load\n", round);
            return 1;
        }
        tool.selectComPort(1);  // reopens the line, now to this simulator
        QElapsedTimer t;
        t.start();
        if (!runUntil([&] { return model.enabled(Ctl::cmdFlashRqt); }, 15000)) {
            ++noDevice;
            std::printf("round %3d %s %-24s: the update button never came on\n", round,
                        kFamilies[f], fault.name.c_str());
            continue;
        }
        tool.flashRequest();
        const bool ended = runUntil([&] { return !tool.updating() && !host.busy(); }, kHangMs);
        const auto outcome = tool.state().lastUpdateOutcome;
        const std::string display = model.text(Ctl::lblDisplay);
        std::printf("round %3d %s %-24s: %s, \"%s\" (%.1f s)\n", round, kFamilies[f],
                    fault.name.c_str(), ended ? outcomeName(outcome) : "HUNG", display.c_str(),
                    double(t.elapsed()) / 1000.0);
        std::fflush(stdout);
        if (!ended) {
            ++hung;
            break;  // the tool is stuck in its update: nothing more can be learnt
        }
        if (fault.name == "none" && outcome != tarnel::UpdateOutcome::Programmed) ++faultlessFailed;
        ++outcomes[std::string(kFamilies[f]) + " " + outcomeName(outcome) + ": " + display];
        if (round == 1) first = memoryNow();
        if (round % 25 == 0) {
            const Memory now = memoryNow();
            std::printf("memory after update %d: RSS %ld KiB, heap in use %ld KiB\n", round,
                        now.rssKib, now.heapKib);
        }
    }
    const Memory last = memoryNow();

    std::printf("\nsoak: %d updates in %.0f s\n", rounds, double(total.elapsed()) / 1000.0);
    for (const auto& [what, count] : outcomes) std::printf("  %4d  %s\n", count, what.c_str());
    std::printf("hung: %d; device not found: %d; failed without a fault: %d\n", hung, noDevice,
                faultlessFailed);
    std::printf("memory at the start:   RSS %ld KiB, heap in use %ld KiB\n", atStart.rssKib,
                atStart.heapKib);
    std::printf("memory after update 1: RSS %ld KiB, heap in use %ld KiB\n", first.rssKib,
                first.heapKib);
    std::printf("memory at the end:     RSS %ld KiB, heap in use %ld KiB (peak RSS %ld KiB)\n",
                last.rssKib, last.heapKib, statusKib("VmHWM:"));
    return hung == 0 && noDevice == 0 && faultlessFailed == 0 ? 0 : 1;
}
