#pragma once

#include <csignal>
#include <vector>

#include "DeviceProtocol.h"
#include "PtyTransport.h"

namespace tarnel::sim {

// The device's main loop: waits on the line (no polling while idle), hands bytes and wake-ups
// to the protocol and writes the replies when they are due. SIGINT and SIGTERM end it; SIGUSR1
// switches the device off and on again (replies not yet out are lost).
class SimulatorLoop {
public:
    SimulatorLoop(PtyTransport& transport, DeviceProtocol& protocol, LogSink log);

    // Blocks the stop and power-cycle signals outside the waits, so that none is ever missed.
    static void installSignalHandlers();
    void run();

private:
    void deliver(const std::vector<OutgoingReply>& replies);
    // Carries out a power cycle requested by SIGUSR1; true when there was one.
    bool powerCycleIfRequested();
    // False when a stop was requested meanwhile.
    bool sleepUntil(SimClock::time_point deadline);
    void log(const std::string& text) const;

    PtyTransport& m_transport;
    DeviceProtocol& m_protocol;
    LogSink m_log;
};

}  // namespace tarnel::sim
