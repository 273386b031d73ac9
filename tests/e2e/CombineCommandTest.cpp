/*
 * Runs tarnel-cli combine through CliRun on a temporary folder of part files, then reads the
 * written Gall.hex back with hex-info --json. The exit codes checked are 0 when the file is
 * written, 1 when it cannot be written, 2 for usage errors, and 3 for a missing or bad part or a
 * missing folder. stdout carries the written path, and stderr carries the reason.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "CliRun.h"

// `tarnel-cli combine` on part files in a folder, and the file it writes read back by hex-info.

namespace {

// GMAIN: the ORIBEL identity at 0x4000 and a line at the top; GDATA01: one line.
const char* kMain =
    ":10400000014555524F2020202020204F52422D4361\r\n"
    ":104010004F4D422D313131303000FFFFFFFFFFFFA8\r\n"
    ":10FFF0000102030405060708090A0B0C0D0E0F1079\r\n"
    ":00000001FF\r\n";
const char* kData = ":104000000102030405060708090A0B0C0D0E0F1028\r\n:00000001FF\r\n";

// ASSERT_TRUE in a void helper only leaves the helper, not the test. The QFile closes when it goes
// out of scope, so the text is on disk before the command runs.
void write(const QDir& dir, const QString& name, const QByteArray& text) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(CombineCommand, WritesGallHexThatLoadsAsTheFamily) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    write(dir, "GMAIN.HEX", kMain);
    write(dir, "GDATA01.HEX", kData);
    const auto run = CliRun::of({"combine", "oribel", tmp.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, dir.filePath("Gall.hex") + "\n");
    // Pins the exact byte size of the combined file, so any change in the records or line ends
    // written shows up.
    EXPECT_EQ(QFileInfo(dir.filePath("Gall.hex")).size(), 2 * 4096 * 45 + 17 + 13);

    const auto info = CliRun::of({"hex-info", dir.filePath("Gall.hex"), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
    QString compact = info.out;
    // Blanks are removed so the key checks do not depend on how hex-info spaces its JSON.
    compact.remove(' ');
    EXPECT_TRUE(compact.contains("\"family\":\"ORIBEL\"")) << info.out.toStdString();
    EXPECT_TRUE(compact.contains("\"software\":\"ORB-COMB-1\"")) << info.out.toStdString();
}

TEST(CombineCommand, BadOrMissingPartExitsWithThreeAndTheMessage) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    write(dir, "GMAIN.HEX", kMain);
    // Only GMAIN.HEX exists, so the saldon family also stops on the missing GDATA01.HEX, named in
    // the message.
    const auto missing = CliRun::of({"combine", "saldon", tmp.path()});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(missing.err, "Can't find GDATA01.HEX\n");

    // This record's checksum byte is one below what the record needs. The message names the file,
    // the line and both values, and no Gall.hex may be left behind.
    write(dir, "GDATA01.HEX", ":10400000000102030405060708090A0B0C0D0E0F37\r\n:00000001FF\r\n");
    const auto bad = CliRun::of({"combine", "oribel", tmp.path()});
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_EQ(bad.err, "GDATA01.HEX line 1: the checksum is 37 where the record needs 38\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("Gall.hex")));

    const auto noFolder = CliRun::of({"combine", "oribel", dir.filePath("nowhere")});
    EXPECT_EQ(noFolder.exitCode, 3);
    EXPECT_TRUE(noFolder.err.startsWith("Can't find some of the required files."))
        << noFolder.err.toStdString();
}

TEST(CombineCommand, GallHexThatCannotBeWrittenExitsWithOne) {
    QTemporaryDir tmp;
    QDir dir(tmp.path());
    write(dir, "GMAIN.HEX", kMain);
    write(dir, "GDATA01.HEX", kData);
    // A directory at the Gall.hex path makes the final write fail after both parts load, which
    // must give exit 1 rather than 3.
    ASSERT_TRUE(dir.mkpath("Gall.hex/inside"));
    const auto run = CliRun::of({"combine", "oribel", tmp.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith("Can't write Gall.hex: ")) << run.err.toStdString();
}

TEST(CombineCommand, UsageErrorsExitWithTwoAndSayWhy) {
    struct Case {
        QStringList args;
        const char* err;
    };
    // Each usage error exits with 2. The check is contains, because the stderr text around the
    // reason (such as a usage line) is not fixed here.
    for (const auto& c : std::vector<Case>{
             {{"combine"}, "FAMILY and DIR are required"},
             {{"combine", "oribel"}, "FAMILY and DIR are required"},
             {{"combine", "orbel", "."}, "FAMILY must be oribel or saldon, not 'orbel'"},
             {{"combine", "oribel", ".", "extra"}, "unexpected argument 'extra'"},
             {{"combine", "oribel", ".", "--json"}, "--json does not apply to combine"},
         }) {
        const auto run = CliRun::of(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.err)) << run.err.toStdString();
    }
    const auto help = CliRun::of({"combine", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("usage: tarnel-cli combine oribel|saldon DIR"))
        << help.out.toStdString();
    // The top-level help must list combine with its arguments as well.
    EXPECT_TRUE(CliRun::of({"--help"}).out.contains("combine     oribel|saldon DIR"));
}

}  // namespace
