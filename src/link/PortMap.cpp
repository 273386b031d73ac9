/*
 * Builds the table from port number to serial device once, from ports.ini in the given directory.
 * deviceFor prefers an entry from that file and otherwise falls back to the platform's default
 * name.
 */
#include "PortMap.h"

#include <QDir>
#include <QFile>

#include "settings/PortsIni.h"

namespace tarnel::link {

namespace {
// A mapping file is a few short lines; anything past this is not one.
constexpr qint64 kMaxPortsIniBytes = 64 * 1024;
}  // namespace

PortMap::PortMap(const QString& programDir) {
    QFile file(QDir(programDir).filePath(fileName()));
    // A missing or unreadable file leaves no overrides, so every port gets its default.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray text = file.read(kMaxPortsIniBytes);
    for (const auto& [port, device] : tarnel::parsePortsIni(text.toStdString()))
        m_overrides[port] = QString::fromStdString(device);
}

QString PortMap::defaultDeviceFor(int port) {
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(port);
#else
    // Port numbers count from 1 and ttyS devices from 0, so port 3 becomes /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

QString PortMap::deviceFor(int port) const {
    const auto it = m_overrides.find(port);
    return it != m_overrides.end() ? it->second : defaultDeviceFor(port);
}

}  // namespace tarnel::link
