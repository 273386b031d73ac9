/*
 * Runs config read against a simulated validator and checks its output. The JSON record is
 * compared key by key with a configuration built byte by byte, and the trace must hold the frames
 * sent and received. Text mode must use the panel's wording, an unanswered read must exit 1 and
 * bad usage must exit 2. Each test starts its own SimProcess and waits for it to be ready before
 * CliRun sends anything to its link.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

// A configuration as the device stores it, frame offsets 5..97, each byte chosen so that a
// field read from the wrong offset or bit shows.
QString knownConfigurationHex() {
    std::vector<int> b(98, 0);
    b[5] = 0x62;
    b[6] = 4;  // MDB (NAMA)
    b[7] = 0x01;
    b[8] = 0x00;
    b[9] = 0x80;  // security: channels 17 and 8 high
    b[10] = 0x0F;
    b[11] = 0xFF;
    b[12] = 0x7F;  // enables: 17-20, 9-16, 1-7
    b[13] = 2;     // two pulses
    b[14] = 0x08;
    b[15] = 0x40;  // country 0840
    b[16] = 0x01;
    b[17] = 0x2C;  // scale 300
    b[18] = 2;
    b[19] = 0xDD;  // fast, 2-way, magnetic, UV, battery mode 64, bit 7
    b[20] = 0xB6;  // pull-back MED, bezel Flash Twice, vent high, alarm high, sticky bill
    // Channel n gets 3n pulses and value 100+n, so channel 20 has 60 and 120 and a list shifted by
    // one channel fails.
    for (int n = 1; n <= 20; ++n) {
        b[20 + n] = 3 * n;
        b[40 + n] = 100 + n;
    }
    for (int n = 1; n <= 16; ++n) b[60 + n] = 2 * n;
    b[77] = 0x01;
    b[78] = 0x31;  // 305 units: 8 s and a remainder
    b[79] = 7;
    const int reserved[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02, 0x03};
    for (int i = 0; i < 8; ++i) b[80 + i] = reserved[i];
    const char* serial = "SN12345678";
    for (int i = 0; i < 10; ++i) b[88 + i] = serial[i];
    QString hex;
    // Each byte becomes two lowercase hex digits and a space, so 0x62 becomes "62 "; trimmed()
    // drops the last space.
    for (int i = 5; i < 98; ++i) hex += QStringLiteral("%1 ").arg(b[i], 2, 16, QLatin1Char('0'));
    return hex.trimmed();
}

QJsonArray numbers(std::initializer_list<int> values) {
    QJsonArray a;
    for (int v : values) a.append(v);
    return a;
}

QJsonArray sequence(int count, int first, int step) {
    QJsonArray a;
    for (int i = 0; i < count; ++i) a.append(first + i * step);
    return a;
}

TEST(ConfigRead, JsonHasTheDevicesRecordFieldByField) {
    SimProcess sim({"--family", "saldon", "--config-hex", knownConfigurationHex()});
    ASSERT_TRUE(sim.ready());
    const QString trace = sim.filePath(QStringLiteral("config.trace"));
    const auto run =
        CliRun::of({"config", "read", "--port", sim.linkPath(), "--json", "--trace", trace});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    const QJsonObject o = doc.object();

    // Single flags appear as their masked bit: 0xDD gives magSensor 8 and uvSensor 16 but
    // alwaysEnabled 0. ventActiveHigh alone is a bool. The serial at 88..97 has no key here.
    const QJsonObject expected{
        {"interfaceType", 4},
        {"channelSecurity", numbers({1, 0, 128})},
        {"channelEnable", numbers({15, 255, 127})},
        {"pulseSetting", 2},
        {"mdbCountryCode", "0840"},
        {"mdbScale", 300},
        {"mdbDecimal", 2},
        {"pulseRateFast", 1},
        {"alwaysEnabled", 0},
        {"twoWayAcceptance", 4},
        {"magSensor", 8},
        {"uvSensor", 16},
        {"batteryMode", 64},
        {"pullbackSecurity", 2},
        {"bezelMode", 4},
        {"ventActiveHigh", true},
        {"alarmActiveHigh", 32},
        {"enableActiveHigh", 0},
        {"stickyBill", 128},
        {"channelPulses", sequence(20, 3, 3)},
        {"channelValue", sequence(20, 101, 1)},
        {"mdbBase", sequence(16, 2, 2)},
        {"batteryOffTimer", 8},
        {"uvSensitivity", 7},
        {"optionsA", 0xDD},
        {"optionsB", 0xB6},
        {"deviceReserved", numbers({0xDE, 0xAD, 0xBE, 0xEF, 0, 1, 2, 3})},
    };
    // Comparing the key lists first catches a field the tool adds, which the loop over the
    // expected keys alone would miss.
    EXPECT_EQ(o.keys(), expected.keys());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(o.value(it.key()), it.value()) << it.key().toStdString();
    }

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(lines.contains("TX 9600 27 03 06 FA 20 DF")) << lines.toStdString();
    // The last five bytes shown are the configuration from offset 5 on (62 04 01 00 80), so the
    // trace logs the raw reply.
    EXPECT_TRUE(lines.contains("RX 9600 27 08 63 9D 20 62 04 01 00 80")) << lines.toStdString();
}

TEST(ConfigRead, TextUsesThePanelsWordsAndKeepsACodeWithoutText) {
    // Only these four settings are given; every other field stays as the simulator starts it.
    SimProcess sim({"--config", "interface=7", "--config", "options-b=0x08", "--config", "timer=20",
                    "--config", "options-a=0x20"});
    ASSERT_TRUE(sim.ready());
    const auto run = CliRun::of({"config", "read", "--port", sim.linkPath()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Labels are padded to one column, so each expected line carries its spaces and newline, and a
    // change in the padding fails the match.
    for (const char* line : {"Select Interface      code 7 (no text)\n",
                             "Bezel Lights Pattern  Stay ON\n", "Pull Back Detection   OFF\n",
                             "Battery Version       Wake up by VMC, power off after 20 sec\n",
                             "ISO Code              0001\n"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(line))) << line << run.out.toStdString();
}

TEST(ConfigRead, AValidatorThatDoesNotAnswerTheReadFailsWithExit1) {
    // The third field is how many times the reply to the first 0x20 frame is dropped, as ":2"
    // means a reply lost twice; 1000 outlasts any retry of the read.
    SimProcess sim({"--drop-reply", "0x20:1:1000"});
    ASSERT_TRUE(sim.ready());
    const auto run = CliRun::of({"config", "read", "--port", sim.linkPath(), "--json"});
    EXPECT_EQ(run.exitCode, 1);
    // Even with --json nothing reaches stdout when the read fails.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("did not answer the configuration read")) << run.err.toStdString();
}

TEST(ConfigRead, UsageErrorsExitWithTwo) {
    EXPECT_EQ(CliRun::of({"config"}).exitCode, 2);
    EXPECT_EQ(CliRun::of({"config", "frobnicate", "--port", "1"}).exitCode, 2);
    EXPECT_EQ(CliRun::of({"config", "read"}).exitCode, 2);
    // A bare number as the port also counts as usage here, not as a device failure (exit 1).
    EXPECT_EQ(CliRun::of({"config", "read", "--port", "7"}).exitCode, 2);
}

}  // namespace
