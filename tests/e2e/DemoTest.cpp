// The demo as a newcomer meets it: the simulator started the way scripts/demo.sh starts it, and
// the shipped sample of its family flashed into it.

#include <gtest/gtest.h>

#include <QFile>

#include "CliRun.h"
#include "SimProcess.h"

namespace {

// The simulator's command line in scripts/demo.sh; SimProcess adds the --link.
const QByteArray kDemoSimLine =
    R"("$bin/tarnel-sim" --family "$family" --link "$home/validator" &)";

TEST(Demo, StartsTheSimulatorAsTheseTestsDo) {
    QFile script(QStringLiteral(TARNEL_SOURCE_DIR "/scripts/demo.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_TRUE(script.readAll().contains(kDemoSimLine))
        << "scripts/demo.sh starts tarnel-sim differently: update this test with it";
}

class DemoFlash : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoFlash, TheShippedSampleFlashesOutOfTheBox) {
    const QString family = QString::fromLatin1(GetParam());
    const QString sample =
        QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/%1-demo.hex").arg(family);
    SimProcess sim({"--family", family});
    ASSERT_TRUE(sim.ready());
    const auto run = CliRun::of({"flash", sample, "--port", sim.linkPath(), "--home", sim.home()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Device Programmed Successfully")) << run.out.toStdString();

    const auto id = CliRun::of({"identify", "--port", sim.linkPath(), "--json"});
    EXPECT_TRUE(id.out.contains(QStringLiteral("\"family\": \"%1\"").arg(family.toUpper())))
        << id.out.toStdString();
    EXPECT_TRUE(id.out.contains("\"epromCorrupted\": false")) << id.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Families, DemoFlash, ::testing::Values("oribel", "saldon"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
