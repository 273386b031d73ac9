/*
 * Checks config write end to end. A configuration that config read saves from one simulated
 * validator is written to a second one and read back. A file that fails a value check or cannot be
 * parsed is refused, an upload the device never confirms fails, and bad usage exits 2. The --trace
 * file shows whether a write frame (27 03 63 9D 21 ...) went out, so the refusal tests use it to
 * prove nothing was sent. Exit codes separate device and check failures (1), file damage (3) and
 * usage (2).
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

// A first validator, Pulse interface, with a value of its own in everything a file carries.
QStringList firstDevice() {
    // Every setting here differs from secondDevice, so a field the write leaves untouched shows up
    // in the read-back comparison.
    return {"--family", "saldon",
            "--config", "interface=0",
            "--config", "pulse-setting=4",
            "--config", "options-a=0x1F",  // fast, always enabled, 2-way, magnetic, UV
            "--config", "options-b=0x2F",  // pull-back HIGH, bezel Custom, alarm high
            "--config", "uv=6",
            "--config", "enable=1-5,9,17,20",
            "--config", "security=2,10,18",
            "--config", "pulses=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20",
            "--config", "values=20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1",
            "--config", "mdb-base=9,8,7,6,5,4,3,2,1,0,10,20,30,40,50,60",
            "--config", "country=0840",
            "--config", "scale=300",
            "--config", "decimal=3"};
}

// A second one that differs in all of that, with bits and bytes no file carries: bit 7 of
// options A, sticky bill, vent active high and its own reserved bytes.
QStringList secondDevice() {
    return {"--family", "saldon",         "--config", "interface=1",
            "--config", "options-a=0x80", "--config", "options-b=0x90",
            "--config", "enable=none",    "--config", "security=none",
            "--config", "country=0001",   "--config", "scale=100",
            "--config", "decimal=2",      "--config", "device-bytes=0102030405060708"};
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT needs a void function. On a failed run the
// output does not parse and an empty object comes back, so later comparisons fail instead of
// crashing.
QJsonObject readJson(const SimProcess& sim) {
    const auto run = CliRun::of({"config", "read", "--port", sim.linkPath(), "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// A file that cannot be opened gives an empty array, so a trace that was never written reads as
// empty.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ConfigWrite, AFileReadFromOneValidatorIsWrittenToAnotherAndReadsBackTheSame) {
    SimProcess first(firstDevice());
    SimProcess second(secondDevice());
    ASSERT_TRUE(first.ready() && second.ready());
    const QString saved = first.filePath(QStringLiteral("first.cfg"));
    const auto read = CliRun::of({"config", "read", "--port", first.linkPath(), "--save", saved});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.contains("Select Interface      Pulse")) << read.out.toStdString();
    // The saved file has 114 CRLF-terminated lines; a field added or lost changes the count.
    EXPECT_EQ(contents(saved).count("\r\n"), 114);
    const QJsonObject want = readJson(first);

    const QString trace = second.filePath(QStringLiteral("write.trace"));
    const auto write =
        CliRun::of({"config", "write", saved, "--port", second.linkPath(), "--trace", trace});
    ASSERT_EQ(write.exitCode, 0) << write.err.toStdString();
    EXPECT_TRUE(write.out.contains("confirmed")) << write.out.toStdString();
    // The write frame uses 0x21 where the read uses 0x20; the refusal test looks for the same
    // prefix.
    EXPECT_TRUE(contents(trace).contains("TX 9600 27 03 63 9D 21 62"));

    const QJsonObject got = readJson(second);
    // Only the fields a file carries are compared. optionsA, optionsB, enableActiveHigh,
    // ventActiveHigh, stickyBill and deviceReserved keep the second device's values and are
    // checked below, if at all.
    for (const char* field :
         {"interfaceType",    "channelSecurity",  "channelEnable",   "pulseSetting",
          "mdbCountryCode",   "mdbScale",         "mdbDecimal",      "pulseRateFast",
          "alwaysEnabled",    "twoWayAcceptance", "magSensor",       "uvSensor",
          "pullbackSecurity", "bezelMode",        "alarmActiveHigh", "channelPulses",
          "channelValue",     "mdbBase",          "uvSensitivity",   "batteryMode",
          "batteryOffTimer"})
        EXPECT_EQ(got.value(field), want.value(field)) << field;
    // What no file carries goes back as the second validator reported it.
    EXPECT_EQ(got.value("optionsA").toInt() & 0x80, 0x80);
    EXPECT_EQ(got.value("stickyBill"), 128);
    EXPECT_EQ(got.value("ventActiveHigh"), true);
    // These are the bytes set with device-bytes, left unchanged by the write.
    EXPECT_EQ(got.value("deviceReserved"), QJsonDocument::fromJson("[1,2,3,4,5,6,7,8]").array());

    // And the second validator now saves the same file, byte for byte, but for the vent line:
    // the Pulse interface hides that list, so a load skips it and the device keeps its own.
    const QString again = second.filePath(QStringLiteral("second.cfg"));
    ASSERT_EQ(CliRun::of({"config", "read", "--port", second.linkPath(), "--save", again}).exitCode,
              0);
    // Splitting at '\n' leaves each line's '\r' in place, hence " 1 \r" below.
    QList<QByteArray> savedLines = contents(saved).split('\n');
    QList<QByteArray> againLines = contents(again).split('\n');
    ASSERT_EQ(againLines.size(), savedLines.size());
    EXPECT_EQ(savedLines[7], " 1 \r");  // the first validator's vent: active low
    EXPECT_EQ(againLines[7], " 0 \r");  // the second's: active high, as it reported it
    // Copying the first file's vent line over the second's makes that line the only difference
    // allowed in the comparison.
    againLines[7] = savedLines[7];
    EXPECT_EQ(againLines, savedLines);
}

TEST(ConfigWrite, AValueThatFailsACheckIsToldAndNothingIsSent) {
    SimProcess first(firstDevice());
    ASSERT_TRUE(first.ready());
    const QString file = first.filePath(QStringLiteral("bad.cfg"));
    ASSERT_EQ(CliRun::of({"config", "read", "--port", first.linkPath(), "--save", file}).exitCode,
              0);
    QByteArray text = contents(file);
    QList<QByteArray> lines = text.split('\n');
    // Element 15 is the country line. Keeping '\r' and rejoining with '\n' keeps the CRLF format,
    // so only the value fails the check.
    lines[15] = "12\r";  // a country code of two digits
    QFile out(file);
    // Truncate drops the old content, since the edited text is shorter.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(lines.join('\n'));
    out.close();

    const QString trace = first.filePath(QStringLiteral("refused.trace"));
    const auto run =
        CliRun::of({"config", "write", file, "--port", first.linkPath(), "--trace", trace});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("MDB Country code can't be less than 3 digits."))
        << run.err.toStdString();
    // No write frame may appear, because the value check fails before any upload.
    EXPECT_FALSE(contents(trace).contains("27 03 63 9D 21")) << "a configuration write went out";
    // The device still reports the country it started with.
    EXPECT_EQ(readJson(first).value("mdbCountryCode"), "0840");
}

TEST(ConfigWrite, ADamagedFileIsRefusedBeforeTheValidatorIsTouched) {
    SimProcess sim(firstDevice());
    ASSERT_TRUE(sim.ready());
    const QString file = sim.filePath(QStringLiteral("short.cfg"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(" 0 \r\n 1 \r\n");
    out.close();
    const QString trace = sim.filePath(QStringLiteral("damaged.trace"));
    const auto run =
        CliRun::of({"config", "write", file, "--port", sim.linkPath(), "--trace", trace});
    // Exit 3 marks a file problem: this short file and, below, a file that does not exist.
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.contains("damaged at line 3")) << run.err.toStdString();
    EXPECT_TRUE(contents(trace).isEmpty());
    EXPECT_EQ(CliRun::of({"config", "write", sim.filePath("none.cfg"), "--port", sim.linkPath()})
                  .exitCode,
              3);
}

TEST(ConfigWrite, AnUploadTheValidatorNeverConfirmsFails) {
    // The simulator answers the read (0x20) first and goes silent from the first 0x21 frame on, so
    // the write starts but is never confirmed.
    SimProcess sim(firstDevice() + QStringList{"--silent-after", "0x21:1"});
    ASSERT_TRUE(sim.ready());
    const QString file = sim.filePath(QStringLiteral("a.cfg"));
    ASSERT_EQ(CliRun::of({"config", "read", "--port", sim.linkPath(), "--save", file}).exitCode, 0);
    const auto run = CliRun::of({"config", "write", file, "--port", sim.linkPath()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("did not confirm")) << run.err.toStdString();
}

TEST(ConfigWrite, UsageErrorsExitWithTwo) {
    // Each of these exits 2: write with no file, write with no port, write given --json, and read
    // with --save but no path.
    EXPECT_EQ(CliRun::of({"config", "write", "--port", "1"}).exitCode, 2);
    EXPECT_EQ(CliRun::of({"config", "write", "a.cfg"}).exitCode, 2);
    EXPECT_EQ(CliRun::of({"config", "write", "a.cfg", "--port", "1", "--json"}).exitCode, 2);
    EXPECT_EQ(CliRun::of({"config", "read", "--port", "1", "--save"}).exitCode, 2);
    // --help is not an error: it exits 0 and prints the write usage.
    const auto help = CliRun::of({"config", "write", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("usage: tarnel-cli config write FILE.cfg --port PORT"));
}

}  // namespace
