/*
 * Checks where the program finds its assets and where the user's settings live, across scratch
 * layouts: a build with assets beside the binary, an install with assets under share/tarnel, a
 * portable home given outright, and a loose binary with no assets. settingsDirectory takes the
 * given home, the binary's directory and the configuration directory. For an install it creates
 * the configuration directory and copies into it the shipped files the user lacks, leaving
 * subdirectories behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BuildInfo.h"
#include "SettingsLocation.h"

using tarnel::link::SettingsLocation;

namespace {

void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // ASSERT needs a function returning void; a failed open is recorded as a fatal failure and
    // returns from this helper only, not from the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QByteArray read(const QString& path) {
    QFile f(path);
    // A fixed marker instead of an empty array lets tests tell a missing file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A scratch tree: a program laid out as a build (assets beside the binary) or as an install
// (bin/ and the assets in share/tarnel), and a user configuration directory.
struct Layout : ::testing::Test {
    QTemporaryDir root;
    QString path(const QString& relative) const { return root.filePath(relative); }

    // An install under prefix/: the binary's directory, its assets holding the given files.
    QString install(const QStringList& assets) {
        const QString bin = path(QStringLiteral("prefix/bin"));
        QDir().mkpath(bin);
        const QString share = QDir::cleanPath(
            bin + '/' + QString::fromLatin1(tarnel::build::kInstalledAssetsFromBinary));
        for (const QString& name : assets) write(share + '/' + name, "shipped " + name.toUtf8());
        return bin;
    }
    QString config() const { return path(QStringLiteral("home/.config/Tarnel")); }
};

TEST_F(Layout, HomeGivenIsUsedAsItIsAndNothingIsSeeded) {
    const QString bin = install({"Tarnel.ini"});
    const QString home = path(QStringLiteral("portable"));
    QDir().mkpath(home);
    EXPECT_EQ(SettingsLocation::settingsDirectory(home, bin, config()), home);
    EXPECT_FALSE(QFileInfo::exists(config()));
    // The given home is returned even though Tarnel.ini is shipped, and nothing is copied into
    // either directory.
    EXPECT_FALSE(QFileInfo::exists(home + "/Tarnel.ini"));
}

TEST_F(Layout, ABuildKeepsItsSettingsBesideTheBinary) {
    const QString bin = path(QStringLiteral("build/bin"));
    write(bin + "/Tarnel.ini", "EntryCode=00000000\n");
    EXPECT_EQ(SettingsLocation::programDirectory(bin), bin);
    EXPECT_EQ(SettingsLocation::settingsDirectory({}, bin, config()), bin);
    EXPECT_FALSE(QFileInfo::exists(config()));
}

TEST_F(Layout, AnInstallFindsItsAssetsInShareAndSeedsTheUserConfiguration) {
    const QString bin = install({"Tarnel.ini", "ports.ini", "samples/oribel-demo.hex"});
    const QString share = QDir::cleanPath(path(QStringLiteral("prefix/share/tarnel")));
    EXPECT_EQ(SettingsLocation::programDirectory(bin), share);
    // The installed copies are read-only; the user's copies must not be.
    QFile::setPermissions(share + "/Tarnel.ini", QFile::ReadOwner | QFile::ReadOther);

    EXPECT_EQ(SettingsLocation::settingsDirectory({}, bin, config()), config());
    EXPECT_EQ(read(config() + "/Tarnel.ini"), "shipped Tarnel.ini");
    EXPECT_EQ(read(config() + "/ports.ini"), "shipped ports.ini");
    // Only files the program ships are copied, FLASH.ini is not among them here, and the samples
    // subdirectory is not copied.
    EXPECT_FALSE(QFileInfo::exists(config() + "/FLASH.ini"));
    EXPECT_FALSE(QFileInfo::exists(config() + "/samples"));
    EXPECT_TRUE(QFileInfo(config() + "/Tarnel.ini").permissions() & QFile::WriteOwner);
}

TEST_F(Layout, SeedingNeverReplacesTheUsersOwnFiles) {
    const QString bin = install({"Tarnel.ini", "ports.ini", "FLASH.ini"});
    // The user's copy differs from Tarnel.ini only in letter case, yet it still stops that file
    // from being seeded.
    write(config() + "/tarnel.INI", "mine");
    write(config() + "/FLASH.ini", "ComSetting=4");
    EXPECT_EQ(SettingsLocation::settingsDirectory({}, bin, config()), config());
    EXPECT_EQ(read(config() + "/tarnel.INI"), "mine");
    EXPECT_FALSE(QFileInfo::exists(config() + "/Tarnel.ini"));
    EXPECT_EQ(read(config() + "/FLASH.ini"), "ComSetting=4");
    // A file the user does not have yet is still taken from the program directory.
    EXPECT_EQ(read(config() + "/ports.ini"), "shipped ports.ini");
}

TEST_F(Layout, AConfigurationDirectoryThatCannotBeMadeIsStillTheAnswer) {
    const QString bin = install({"Tarnel.ini"});
    write(path(QStringLiteral("blocked")), "a file where a directory should be");
    const QString config = path(QStringLiteral("blocked/Tarnel"));
    // A regular file sits where the configuration's parent directory would go, so the directory
    // cannot be created, yet it is returned anyway.
    EXPECT_EQ(SettingsLocation::settingsDirectory({}, bin, config), config);
    EXPECT_FALSE(QFileInfo(config).isDir());
}

TEST_F(Layout, ABinaryWithNoAssetsAnywhereIsItsOwnProgramDirectory) {
    const QString bin = path(QStringLiteral("loose"));
    QDir().mkpath(bin);
    EXPECT_EQ(SettingsLocation::programDirectory(bin), bin);
    EXPECT_EQ(SettingsLocation::settingsDirectory({}, bin, config()), bin);
}

}  // namespace
