#pragma once

#include <QString>
#include <map>

namespace tarnel::link {

// Maps the port numbers 1..6 of the Com menu to serial devices: COMn on Windows; on Linux
// /dev/ttyS0../dev/ttyS5 unless "ports.ini" beside FLASH.ini says otherwise
// (one "COMn=/dev/..." line per port).
class PortMap {
public:
    explicit PortMap(const QString& programDir);

    [[nodiscard]] QString deviceFor(int port) const;
    [[nodiscard]] static QString defaultDeviceFor(int port);
    [[nodiscard]] static QString fileName() { return QStringLiteral("ports.ini"); }

private:
    std::map<int, QString> m_overrides;
};

}  // namespace tarnel::link
