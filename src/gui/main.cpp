/*
 * Starts the application: reads the command line, checks the optional settings directory and runs
 * the main window until the event loop ends.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "BuildInfo.h"
#include "FrmMain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnel"));
    QApplication::setApplicationVersion(QString::fromLatin1(tarnel::build::kVersionText));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service tool for ORIBEL and SALDON validators"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption home(
        QStringLiteral("home"),
        QStringLiteral("Directory of the settings files (FLASH.ini, ports.ini, Tarnel.ini); by "
                       "default the program directory, or ~/.config/Tarnel for an installed "
                       "copy."),
        QStringLiteral("DIR"));
    parser.addOption(home);
    // Handles --help and --version itself, printing the text and exiting before the window is
    // built.
    parser.process(app);

    const QString dir = parser.value(home);
    // A --home that names no existing directory stops the program with exit code 2; without
    // --home, dir is empty and is passed on as it is.
    if (!dir.isEmpty() && !QDir(dir).exists()) {
        qCritical("Directory %s does not exist", qPrintable(dir));
        return 2;
    }
    tarnel::gui::FrmMain window(dir);
    window.show();
    return app.exec();
}
