#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CommandFrameParser.h"
#include "DeviceModel.h"
#include "FaultPlan.h"

namespace tarnel::sim {

inline constexpr int kBaud9600 = 9600;
inline constexpr int kBaud19200 = 19200;
inline constexpr int kBaud38400 = 38400;

// How the device behaves on the line, as the command line chose.
struct ProtocolSettings {
    int listenBaud = kBaud9600;  // the speed of normal mode
    bool silent = false;
    bool ackAfterSwitch = true;
    std::array<std::uint8_t, 4> entryCode{0x5A, 0xA5, 0x3C, 0xC3};
    bool wireTime = false;
    std::chrono::milliseconds replyDelay{0};
    std::chrono::milliseconds programmingIdle{10'000};
};

// The tool's side of the line as the device last saw it.
struct LineSample {
    int baud = 0;          // 0: not one of the device's speeds
    bool toolOpen = true;  // the tool holds its side open
    unsigned opens = 0;    // how often the tool has opened its side so far
};

// A reply and the moment its last byte would have left the device.
struct OutgoingReply {
    std::vector<std::uint8_t> bytes;
    SimClock::time_point due;
    int baud = 0;
};

using LogSink = std::function<void(const std::string&)>;

// The device's firmware front end: checks frames, keeps the mode (normal at the listening
// speed, programming at the programming speed) and dispatches each command to the model,
// applying the injected faults to the replies.
//
// Programming mode: entered by 0x11 with the right entry code; the device then listens at
// 19200 (ORIBEL) or 38400 (SALDON); a device of unknown family (EPROM corrupted) takes
// whichever of the two the tool uses and lays out its flash accordingly. The acknowledge of
// 0x11 goes out either at once, at the old speed, or once the tool's side has changed (reopened
// or set to another speed) and stands at the programming speed. The mode ends with 0x1F, with
// an identify or a new 0x11 at the listening speed (which then starts programming afresh), or
// after `programmingIdle` without a programming command.
class DeviceProtocol {
public:
    DeviceProtocol(DeviceModel& model, ProtocolSettings settings, FaultPlan faults,
                   LogSink log = {});

    [[nodiscard]] std::vector<OutgoingReply> onBytes(std::span<const std::uint8_t> bytes,
                                                     const LineSample& line,
                                                     SimClock::time_point now);
    // A wake-up without bytes: time-outs and the deferred acknowledge.
    [[nodiscard]] std::vector<OutgoingReply> onTick(const LineSample& line,
                                                    SimClock::time_point now);
    // The tool closed its side: a half-received frame is gone.
    void onToolClosed() { m_parser.reset(); }

    [[nodiscard]] std::optional<SimClock::time_point> nextWakeup(SimClock::time_point now) const;
    [[nodiscard]] bool programming() const { return m_mode == Mode::Programming; }
    [[nodiscard]] std::size_t rejectedFrames() const {
        return m_parser.rejectedFrames() + m_rejectedCommands;
    }

private:
    enum class Mode { Normal, Programming };
    enum class Channel { None, Normal, Programming, Return };

    struct Reply {
        std::uint8_t code = 0;
        std::vector<std::uint8_t> data;
    };
    using Handler = std::optional<Reply> (DeviceProtocol::*)(const CommandFrame&, const LineSample&,
                                                             SimClock::time_point,
                                                             const FaultDecision&);
    // One row per command the device knows; a new command is a new row and a handler.
    struct Command {
        std::uint8_t code;
        std::uint8_t frameType;
        std::uint8_t minBytes;
        std::uint8_t maxBytes;
        bool inNormalMode;
        bool inProgrammingMode;
        Handler handler;
        const char* name;
    };
    static const std::array<Command, 11> kCommands;

    struct PendingAck {
        FaultDecision fault;
        int baudAtRequest = 0;
        unsigned opensAtRequest = 0;
    };

    std::optional<Reply> identify(const CommandFrame&, const LineSample&, SimClock::time_point,
                                  const FaultDecision&);
    std::optional<Reply> acknowledge(const CommandFrame&, const LineSample&, SimClock::time_point,
                                     const FaultDecision&);
    std::optional<Reply> enterProgramming(const CommandFrame&, const LineSample&,
                                          SimClock::time_point, const FaultDecision&);
    std::optional<Reply> writeBlock(const CommandFrame&, const LineSample&, SimClock::time_point,
                                    const FaultDecision&);
    std::optional<Reply> reportChecksum(const CommandFrame&, const LineSample&,
                                        SimClock::time_point, const FaultDecision&);
    std::optional<Reply> eraseBlock(const CommandFrame&, const LineSample&, SimClock::time_point,
                                    const FaultDecision&);
    std::optional<Reply> updateBootstrap(const CommandFrame&, const LineSample&,
                                         SimClock::time_point, const FaultDecision&);
    std::optional<Reply> endPage(const CommandFrame&, const LineSample&, SimClock::time_point,
                                 const FaultDecision&);
    std::optional<Reply> finish(const CommandFrame&, const LineSample&, SimClock::time_point,
                                const FaultDecision&);
    std::optional<Reply> calibrate(const CommandFrame&, const LineSample&, SimClock::time_point,
                                   const FaultDecision&);
    std::optional<Reply> readConfiguration(const CommandFrame&, const LineSample&,
                                           SimClock::time_point, const FaultDecision&);
    std::optional<Reply> writeConfiguration(const CommandFrame&, const LineSample&,
                                            SimClock::time_point, const FaultDecision&);
    std::optional<Reply> noReply(const CommandFrame&, const LineSample&, SimClock::time_point,
                                 const FaultDecision&);

    void handleFrame(const CommandFrame& frame, const LineSample& line, Channel channel,
                     SimClock::time_point now, std::vector<OutgoingReply>& out);
    void send(const Reply& reply, const FaultDecision& fault, SimClock::time_point frameStart,
              std::size_t commandBytes, int baud, SimClock::time_point now,
              std::vector<OutgoingReply>& out);
    void sendPendingAck(const LineSample& line, SimClock::time_point now,
                        std::vector<OutgoingReply>& out);
    void expireProgramming(SimClock::time_point now);
    void leaveProgrammingUnfinished(const char* why);
    void lockProgrammingSpeed(int baud);
    [[nodiscard]] Channel channelFor(int baud) const;
    [[nodiscard]] bool isProgrammingSpeed(int baud) const;
    void log(const std::string& text) const;

    DeviceModel& m_model;
    ProtocolSettings m_settings;
    FaultPlan m_faults;
    LogSink m_log;
    CommandFrameParser m_parser;
    int m_parserBaud = 0;
    Mode m_mode = Mode::Normal;
    int m_programBaud = 0;  // 0: not yet known (device of unknown family)
    std::optional<PendingAck> m_pendingAck;
    SimClock::time_point m_lastProgrammingCommand{};
    LineSample m_previousSample{};
    bool m_silenced = false;
    std::size_t m_rejectedCommands = 0;
};

}  // namespace tarnel::sim
