#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "BuildInfo.h"

namespace tarnel::link {

namespace {

// The shipped Tarnel.ini marks a directory that holds the assets.
constexpr const char* kAssetMarker = "Tarnel.ini";

// The entry of dir named name in any letter case, or an empty string.
QString findNoCase(const QDir& dir, const QString& name) {
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    // Name filters ignore letter case.
    const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

// Copies each settings file the directory lacks from the program directory.
void seed(const QString& settingsDir, const QString& programDir) {
    const QDir to(settingsDir);
    const QDir from(programDir);
    for (const QString& name : SettingsLocation::settingsFiles()) {
        if (!findNoCase(to, name).isEmpty()) continue;
        const QString source = findNoCase(from, name);
        if (source.isEmpty()) continue;
        const QString target = to.filePath(name);
        // Installed copies are read-only; the user's copy must be writable.
        if (QFile::copy(source, target)) {
            QFile::setPermissions(
                target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
}

}  // namespace

QStringList SettingsLocation::settingsFiles() {
    return {QStringLiteral("FLASH.ini"), QStringLiteral("ports.ini"), QStringLiteral("Tarnel.ini")};
}

QString SettingsLocation::programDirectory(const QString& binaryDir) {
    const QDir binary(binaryDir);
    if (!findNoCase(binary, QString::fromLatin1(kAssetMarker)).isEmpty())
        return binary.absolutePath();
    const QString installed = QDir::cleanPath(
        binary.absoluteFilePath(QString::fromLatin1(tarnel::build::kInstalledAssetsFromBinary)));
    if (QFileInfo(installed).isDir()) return installed;
    return binary.absolutePath();
}

QString SettingsLocation::programDirectory() {
    return programDirectory(QCoreApplication::applicationDirPath());
}

QString SettingsLocation::settingsDirectory(const QString& home, const QString& binaryDir,
                                            const QString& userConfigDir) {
    if (!home.isEmpty()) return QDir(home).absolutePath();
    const QString program = programDirectory(binaryDir);
    const QFileInfo programInfo(program);
    if (program == QDir(binaryDir).absolutePath() && programInfo.isWritable()) return program;
    const QString config = QDir(userConfigDir).absolutePath();
    if (QDir().mkpath(config)) seed(config, program);
    return config;
}

QString SettingsLocation::settingsDirectory(const QString& home) {
    return settingsDirectory(home, QCoreApplication::applicationDirPath(), userConfigDirectory());
}

QString SettingsLocation::userConfigDirectory() {
    // AppConfigLocation for the application name "Tarnel", whatever the running program calls
    // itself, so that tarnel and tarnel-cli share one directory.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tarnel");
}

}  // namespace tarnel::link
