#pragma once

#include <QString>
#include <QStringList>

namespace tarnel::link {

// Where the program's files live, the same for the window and the command line.
//
// The program directory holds the read-only assets (pictures, help, samples, the shipped
// Tarnel.ini): the directory of the binary when they sit beside it (a build or a portable
// copy), else the installed share/tarnel beside the binary's bin/.
//
// The settings files (FLASH.ini, ports.ini, Tarnel.ini) live in the --home directory when one
// is given; otherwise in the program directory when it is the binary's own and writable; and
// otherwise (an installed copy) in the user's configuration directory, which is seeded on first
// use with the program directory's copies of the files it does not have yet.
class SettingsLocation {
public:
    // The files the tool reads and writes as its settings.
    [[nodiscard]] static QStringList settingsFiles();

    // The program directory for a binary in binaryDir.
    [[nodiscard]] static QString programDirectory(const QString& binaryDir);
    // The program directory of the running program.
    [[nodiscard]] static QString programDirectory();

    // The settings directory: home if not empty, else as above with the user configuration
    // directory userConfigDir. Creates and seeds userConfigDir when it is chosen; a directory
    // that cannot be created is still returned, and writing the settings then fails visibly.
    [[nodiscard]] static QString settingsDirectory(const QString& home, const QString& binaryDir,
                                                   const QString& userConfigDir);
    // The same for the running program, with the user's configuration directory
    // ($XDG_CONFIG_HOME/Tarnel, by default ~/.config/Tarnel).
    [[nodiscard]] static QString settingsDirectory(const QString& home);
    [[nodiscard]] static QString userConfigDirectory();
};

}  // namespace tarnel::link
