/*
 * End-to-end tests of the flash command against the simulator. The tests cover both sample
 * families, progress output, trace content, injected faults, timeouts, the family and restriction
 * gates, and bad input files. Each test starts its own simulator with options. It runs tarnel-cli
 * through CliRun and checks exit codes and text on stdout and stderr. The family test also
 * compares the simulator's flash dump with the image as srec_cat fills it.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <utility>
#include <vector>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");
const QString kSaldon = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/saldon-demo.hex");

// Extra arguments are appended after the port and home options.
CliRun flash(const SimProcess& sim, const QString& image, const QStringList& extra = {}) {
    return CliRun::of(QStringList{"flash", image, "--port", sim.linkPath(), "--home", sim.home()} +
                      extra);
}

// The image as srec_cat lays it out: every byte the file does not define is 0xFF.
QByteArray filledImage(const QString& hex, int size) {
    QProcess p;
    p.start(QStringLiteral("srec_cat"),
            {hex, "-intel", "-fill", "0xFF", "0", QStringLiteral("0x%1").arg(size, 0, 16), "-o",
             "-", "-binary"});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Off a terminal (a pipe, a log) the update reports every tenth of the programming pass as a
// line with its activity and the seconds since the start.
void expectProgressLines(const QString& err) {
    // Group 1 is the percentage, group 2 the activity and group 3 the seconds with one decimal,
    // e.g. "flash:  45% Programming Block ... (3.2 s)".
    static const QRegularExpression kLine(
        QStringLiteral("^flash: +(\\d+)% (.+) \\((\\d+\\.\\d) s\\)$"));
    QStringList activities;
    QSet<int> programmingTenths;
    double lastSeconds = 0.0;
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts)) {
        const auto m = kLine.match(line);
        // Every non-empty stderr line must be a progress line; anything else ends the helper.
        ASSERT_TRUE(m.hasMatch()) << "not a progress line: " << line.toStdString();
        const double seconds = m.captured(3).toDouble();
        // Times may repeat but never go backwards.
        EXPECT_GE(seconds, lastSeconds) << line.toStdString();
        lastSeconds = seconds;
        if (m.captured(2).startsWith("Programming Block"))
            programmingTenths.insert(m.captured(1).toInt() / 10);
        activities << m.captured(2);
    }
    // 0 %, 10 %, ... 90 % of the programming pass; the bootstrap follows at 99 %.
    EXPECT_EQ(programmingTenths, (QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << err.toStdString();
    ASSERT_FALSE(activities.isEmpty());
    EXPECT_EQ(activities.first(), "Initializing ...");
    EXPECT_TRUE(activities.contains("Erasing . . .")) << err.toStdString();
    EXPECT_TRUE(activities.contains("Verifying . . .")) << err.toStdString();
}

struct FamilyCase {
    // Lowercase family name as passed to the simulator; the identify check upper-cases it.
    const char* family;
    // Points at one of the namespace constants, which outlive the test parameters.
    const QString* image;
    // Flash size in bytes, used both as the srec_cat fill end and as the expected dump length.
    int flashBytes;
};

class FlashFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FlashFamily, SampleFlashesVerifiesAndTheDeviceHoldsTheImage) {
    const auto& c = GetParam();
    // The dump is read back as the DUMP file in the simulator's directory once the simulator has
    // stopped.
    SimProcess sim({"--family", c.family, "--image", *c.image, "--dump", "@HOME@/DUMP"});
    ASSERT_TRUE(sim.ready());
    const QString trace = sim.filePath("trace.txt");
    const auto run = flash(sim, *c.image, {"--trace", trace});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Device Programmed Successfully")) << run.out.toStdString();
    expectProgressLines(run.err);
    // The trace shows every frame but never the programming entry code.
    const QByteArray traced = readAll(trace);
    // The trace lists each sent frame with its line speed, with some bytes shown as "**".
    EXPECT_TRUE(traced.contains("TX 9600 27 03 0A F6 11 ** ** ** ** **"));
    // This byte sequence must appear nowhere in the trace.
    EXPECT_FALSE(traced.contains("5A A5 3C C3"));
    // The device's identity now comes from the flash it was given.
    const auto id = CliRun::of({"identify", "--port", sim.linkPath(), "--json"});
    const QString family = QString::fromLatin1(c.family).toUpper();
    EXPECT_TRUE(id.out.contains(QStringLiteral("\"family\": \"%1\"").arg(family)))
        << id.out.toStdString();
    // The simulator must stop before its dump file is read.
    sim.stop();
    const QByteArray dump = readAll(sim.filePath("DUMP"));
    const QByteArray expected = filledImage(*c.image, c.flashBytes);
    // Checks the size first, because a missing srec_cat gives an empty result that would otherwise
    // read as a flash mismatch.
    ASSERT_EQ(expected.size(), c.flashBytes) << "srec_cat is needed";
    // Comparing with == means a failure prints the message instead of two arrays of 128 or 256
    // KiB.
    EXPECT_TRUE(dump == expected) << "the device's flash differs from the image";
}

INSTANTIATE_TEST_SUITE_P(Samples, FlashFamily,
                         ::testing::Values(FamilyCase{"oribel", &kOribel, 0x20000},
                                           FamilyCase{"saldon", &kSaldon, 0x40000}),
                         [](const auto& info) { return std::string(info.param.family); });

// Each fault, what the update must end with, and whether the device takes the image
// afterwards without a fault.
struct FaultCase {
    const char* name;
    // Simulator options appended to its start arguments.
    QStringList faults;
    int exitCode;
    // With exit code 0 this is matched at the start of stdout, otherwise anywhere in stderr.
    const char* display;   // the activity line at the end (stderr on failure)
    const char* message;   // the message box text, if any
    // When false, no second update is run, so nothing is checked about it.
    bool reflashSucceeds;  // the faults are used up: a second update must succeed
};

class FlashFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FlashFault, EndsWithTheRightMessageAndTheDeviceCanBeFlashedAgain) {
    const auto& c = GetParam();
    SimProcess sim(QStringList{"--family", "oribel", "--image", kOribel} + c.faults);
    ASSERT_TRUE(sim.ready());
    const auto run = flash(sim, kOribel);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out.toStdString() << run.err.toStdString();
    if (c.exitCode == 0) {
        EXPECT_TRUE(run.out.startsWith(c.display)) << run.out.toStdString();
    } else {
        // Only failing cases check stderr for the display and message texts.
        EXPECT_TRUE(run.err.contains(c.display)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // A terminal has no 'Update' button to press.
        EXPECT_FALSE(run.err.contains("Press 'Update'")) << run.err.toStdString();
    }
    if (c.reflashSucceeds) {
        const auto again = flash(sim, kOribel);
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    }
}

// Each name is used as the gtest name and says how the update should react to the injected fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, FlashFault,
    ::testing::Values(
        FaultCase{"LostEraseAckIsRetriedOnce",
                  {"--drop-reply", "0x14:3"},
                  0,
                  "Device Programmed Successfully",
                  "",
                  false},
        FaultCase{"LostBlockAckIsSentAgain",
                  {"--drop-reply", "0x12:5"},
                  0,
                  "Device Programmed Successfully",
                  "",
                  false},
        FaultCase{"TwoLostEraseAcksGiveUp",
                  {"--drop-reply", "0x14:3:2"},
                  1,
                  "Error: Chip Erase Error (Block 3)",
                  "EPROM failure. Make sure the device is connected and uninterrupted during "
                  "the process.",
                  true},
        FaultCase{"WrongChecksumTwiceGivesUp",
                  {"--corrupt-reply", "0x13:1:2"},
                  1,
                  "Device Checksum Error!",
                  "Program failed. To re-program, run flash again.",
                  true},
        FaultCase{"WrongChecksumOnceIsAskedAgain",
                  {"--wrong-checksum", "once"},
                  0,
                  "Device Programmed Successfully",
                  "",
                  false},
        FaultCase{"RefusedBlockIsTreatedAsATimeout",
                  {"--nak", "0x12:2:2"},
                  1,
                  "Error: Chip Program Error",
                  "EPROM failure. Make sure the device is connected and uninterrupted during "
                  "the process.",
                  true},
        // The checksum matched, but the unit never took the finish: it is left corrupted.
        FaultCase{"RefusedFinishIsNotConfirmed",
                  {"--nak", "0x1F:1"},
                  1,
                  "Programming not confirmed: the validator reports EPROM CORRUPTED",
                  "Programming could not be confirmed. To re-program, run flash again.",
                  true},
        FaultCase{"UnansweredFinishIsNotConfirmed",
                  {"--silent-after", "0x1F:1"},
                  1,
                  "Programming not confirmed: the validator does not answer",
                  "Programming could not be confirmed. To re-program, run flash again.",
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Times (ms since the tool started) and command codes of the frames the trace shows sent.
std::vector<std::pair<qint64, int>> sentFrames(const QByteArray& trace) {
    // Takes a trace's text and returns one pair per "TX" line.
    std::vector<std::pair<qint64, int>> out;
    for (const QByteArray& line : trace.split('\n')) {
        // "12.345 TX 19200 27 03 0A F6 11 ..."
        const QList<QByteArray> f = line.simplified().split(' ');
        // Lines with fewer than eight fields or that do not report a sent frame are skipped.
        if (f.size() < 8 || f[1] != "TX") continue;
        const QList<QByteArray> time = f[0].split('.');
        if (time.size() != 2) continue;
        // "12.345" gives 12 * 1000 + 345 = 12345 ms, which assumes exactly three fraction digits.
        // Field 7 is read as hex, so "11" in the sample line gives 0x11.
        out.emplace_back(time[0].toLongLong() * 1000 + time[1].toLongLong(),
                         f[7].toInt(nullptr, 16));
    }
    return out;
}

TEST(FlashSilent, DeviceThatStopsAnsweringIsGivenUpAfterFourExpiries) {
    // The simulator has no image here, and "--silent-after" is given 0x11.
    SimProcess sim({"--family", "oribel", "--silent-after", "0x11:1"});
    ASSERT_TRUE(sim.ready());
    const QString trace = sim.filePath("trace.txt");
    const auto run = flash(sim, kOribel, {"--trace", trace});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Error: Device not responding")) << run.err.toStdString();
    EXPECT_TRUE(
        run.err.contains("Make sure the device is turned ON and connected to the ZIVeva port."));
    // The programming-mode command, once more, then erase block 1 twice as if acknowledged,
    // each after a 1.5 s expiry (the forced ones 0.1 s later, after their pause).
    const auto sent = sentFrames(readAll(trace));
    std::vector<std::pair<qint64, int>> update;
    for (const auto& frame : sent)
        if (frame.second != 0x06) update.push_back(frame);
    ASSERT_EQ(update.size(), 4u) << readAll(trace).toStdString();
    const int codes[] = {0x11, 0x11, 0x14, 0x14};
    for (std::size_t i = 0; i < update.size(); ++i) EXPECT_EQ(update[i].second, codes[i]);
    // Each gap must lie in 1450 to 2100 ms around the 1.5 s expiry; a forced frame 0.1 s later
    // gives about 1600 ms.
    for (std::size_t i = 1; i < update.size(); ++i) {
        const qint64 gap = update[i].first - update[i - 1].first;
        EXPECT_GE(gap, 1450) << "between frames " << i - 1 << " and " << i;
        EXPECT_LE(gap, 2100) << "between frames " << i - 1 << " and " << i;
    }
}

TEST(FlashConfirm, AUnitThatListensAt38400ConfirmsTheUpdateOnTheRoundOfSpeeds) {
    // The simulator answers only at 38400, yet the update must still be confirmed.
    SimProcess sim({"--family", "oribel", "--image", kOribel, "--listen", "38400"});
    ASSERT_TRUE(sim.ready());
    const auto run = flash(sim, kOribel);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Device Programmed Successfully")) << run.out.toStdString();
}

TEST(FlashGate, ImageOfTheOtherFamilyIsRefused) {
    SimProcess sim({"--family", "saldon"});
    ASSERT_TRUE(sim.ready());
    const auto run = flash(sim, kOribel);
    EXPECT_EQ(run.exitCode, 1);
    // The image family is named first, then the unit's.
    EXPECT_TRUE(run.err.contains("Update refused: Image is ORIBEL, validator is SALDON"))
        << run.err.toStdString();
}

TEST(FlashGate, RestrictedUnitNamesBothCodes) {
    SimProcess sim({"--family", "oribel", "--restriction", "5"});
    ASSERT_TRUE(sim.ready());
    const auto run = flash(sim, kOribel);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains("Update refused: Restricted unit: image restriction code 0, unit 5"))
        << run.err.toStdString();
}

TEST(FlashGate, EpromCorruptedDeviceTakesEitherFamily) {
    // No --family is given; a corrupted unit takes the other family's image, in this case the
    // second sample.
    SimProcess sim({"--eprom-corrupted", "--image", kSaldon});
    ASSERT_TRUE(sim.ready());
    const auto run = flash(sim, kSaldon);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST(FlashInput, BadFileExitsWithThree) {
    SimProcess sim({"--family", "oribel"});
    const QString bad = sim.filePath("bad.hex");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The record contains characters that are not hex digits.
    f.write(":10400000zz\r\n");
    f.close();
    const auto run = flash(sim, bad);
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    // A missing file gets the same exit code, 3, as a malformed one.
    EXPECT_EQ(flash(sim, sim.filePath("missing.hex")).exitCode, 3);
}

}  // namespace
