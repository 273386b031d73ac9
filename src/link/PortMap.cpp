#include "PortMap.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

PortMap::PortMap(const QString& programDir) {
    QFile file(QDir(programDir).filePath(fileName()));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
    static const QRegularExpression kLine(QStringLiteral("^\\s*COM\\s*([1-6])\\s*=\\s*(.*?)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096));
        const auto m = kLine.match(line);
        if (m.hasMatch() && !m.captured(2).isEmpty())
            m_overrides[m.captured(1).toInt()] = m.captured(2);
    }
}

QString PortMap::defaultDeviceFor(int port) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString PortMap::deviceFor(int port) const {
    const auto it = m_overrides.find(port);
    return it != m_overrides.end() ? it->second : defaultDeviceFor(port);
}
