#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");
// A run that hangs is ended here and fails its exit code.
constexpr int kNoHangMs = 15000;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Inputs the tool must refuse, made in the simulator's directory, with the reason it gives.
struct Refused {
    QString path;
    QString reason;
};

std::vector<Refused> refusedInputs(const SimProcess& sim) {
    std::vector<Refused> out;
    // The sample with one data byte changed (its record checksum no longer fits).
    QByteArray changed = readAll(kOribel);
    const qsizetype at = changed.indexOf(":1040A0008F");
    if (at >= 0) changed[at + 9] = '0';
    writeFile(sim.filePath("changed.hex"), changed);
    out.push_back({sim.filePath("changed.hex"), "Record 11: its checksum is"});

    // srec_cat writes the same bytes with type 04 records.
    QProcess srec;
    srec.start(QStringLiteral("srec_cat"),
               {kOribel, "-intel", "-o", sim.filePath("linear.hex"), "-intel", "-obs=16"});
    srec.waitForFinished(30000);
    out.push_back({sim.filePath("linear.hex"),
                   "Record 1: record type 04 (extended linear address) cannot be programmed"});

    writeFile(sim.filePath("notes.txt"), "no records here\n");
    out.push_back({sim.filePath("notes.txt"), "not an Intel HEX file"});

    ::mkfifo(sim.filePath("pipe.hex").toLocal8Bit().constData(), 0600);
    out.push_back({sim.filePath("pipe.hex"), "not a regular file but a FIFO"});

    out.push_back({QStringLiteral("/dev/zero"), "not a regular file but a character device"});

    const QByteArray huge = sim.filePath("huge.hex").toLocal8Bit();
    const int fd = ::open(huge.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        if (::ftruncate(fd, 2'200'000'000) != 0) out.clear();
        ::close(fd);
    }
    out.push_back({sim.filePath("huge.hex"), "the file is larger than 26150523 bytes"});
    return out;
}

// Nothing of a refused file reaches the validator: flash exits 3 before the port is opened,
// and hex-info refuses the same files at once.
TEST(RefusedFile, NeverReachesThePortAndExitsWithThree) {
    SimProcess sim({"--family", "oribel", "--image", kOribel}, /*keepLog=*/true);
    ASSERT_TRUE(sim.ready());
    const auto inputs = refusedInputs(sim);
    ASSERT_EQ(inputs.size(), 6u);
    for (const Refused& input : inputs) {
        SCOPED_TRACE(input.path.toStdString());
        const auto flash = CliRun::of(
            {"flash", input.path, "--port", sim.linkPath(), "--home", sim.home()}, kNoHangMs);
        EXPECT_EQ(flash.exitCode, 3) << flash.err.toStdString();
        EXPECT_TRUE(flash.err.contains(input.path + ": HEX file not loaded: " + input.reason))
            << flash.err.toStdString();

        const auto info = CliRun::of({"hex-info", input.path}, kNoHangMs);
        EXPECT_EQ(info.exitCode, 3) << info.err.toStdString();
        EXPECT_TRUE(info.err.contains(input.reason)) << info.err.toStdString();
        EXPECT_TRUE(info.out.isEmpty()) << info.out.toStdString();
    }
    EXPECT_FALSE(sim.log().contains("rx ")) << sim.log().toStdString();

    // The validator was there all along and its log shows what it receives.
    const auto id = CliRun::of({"identify", "--port", sim.linkPath()});
    EXPECT_EQ(id.exitCode, 0) << id.err.toStdString();
    EXPECT_TRUE(sim.log().contains("rx 9600: 27 03 06 FA 06 F9")) << sim.log().toStdString();
    for (const QString& line : sim.log().split('\n')) {
        if (!line.startsWith("rx ")) continue;
        const QStringList bytes = line.section(": ", 1).split(' ');
        EXPECT_TRUE(bytes.size() > 4 && bytes[4] != "11") << line.toStdString();
    }
}

}  // namespace
