#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "FrmMain.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnel"));
    QApplication::setApplicationVersion(QStringLiteral("4.6c"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Service tool for ORIBEL and SALDON validators"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption home(QStringLiteral("home"),
                            QStringLiteral("Program directory (FLASH.ini, ports.ini, Tarnel.ini)."),
                            QStringLiteral("DIR"), QCoreApplication::applicationDirPath());
    parser.addOption(home);
    parser.process(app);

    const QString dir = parser.value(home);
    if (!QDir(dir).exists()) {
        qCritical("Program directory %s does not exist", qPrintable(dir));
        return 2;
    }
    FrmMain window(dir);
    window.show();
    return app.exec();
}
