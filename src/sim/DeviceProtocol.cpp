/*
 * Turns bytes arriving on a simulated serial line into validator commands and produces timed
 * replies. onBytes abandons an idle programming session, chooses a channel from the line speed and
 * the mode, and feeds the parser. Each frame then goes through handleFrame, which finds the
 * command in kCommands, checks type, length and mode, applies the fault plan and calls the
 * handler. send builds the reply frame, applies reply faults and works out when it is complete at
 * the tool. In programming mode the protocol locks the programming speed, may hold the entry
 * acknowledge until the tool's line has moved to that speed, and relies on onTick and nextWakeup
 * to send that acknowledge or expire the session.
 */
#include "DeviceProtocol.h"

#include <algorithm>

#include "WireFormat.h"

namespace tarnel::sim {

namespace {

// Polling period used while an acknowledge waits for the line to change speed.
constexpr std::chrono::milliseconds kSpeedSampleInterval{1};

// Identification reply data, after the code byte (frame offsets in brackets):
// family [5], restriction [6], serial [7..16], unused [17..19], country [20..29],
// software [30..39], version [40..43].
constexpr std::size_t kIdentifyDataBytes = 39;

// Longer texts are cut to the width and shorter ones padded with spaces, so each field always
// takes exactly width bytes.
void putText(std::vector<std::uint8_t>& data, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        data.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
}

// Example: 6 bytes at 19200 baud take 6 × 10 × 1e9 / 19200 = 3,125,000 ns, that is 3.125 ms.
SimClock::duration wireTime(std::size_t bytes, int baud) {
    // 10 bits a byte: start, 8 data, stop.
    const auto nanoseconds = static_cast<std::int64_t>(bytes) * 10 * 1'000'000'000 / baud;
    return std::chrono::duration_cast<SimClock::duration>(std::chrono::nanoseconds(nanoseconds));
}

// Two uppercase hex digits, high nibble first: 0x3C gives "3C".
std::string hexByte(std::uint8_t value) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0xF]};
}

}  // namespace

// handleFrame searches this table by code and checks frame type, the LEN range and the mode column
// for the current mode before calling the handler. Handlers index parameters directly and rely on
// that length check having passed.
const std::array<DeviceProtocol::Command, 11> DeviceProtocol::kCommands{{
    // code, frame type, min LEN, max LEN, normal mode, programming mode, handler, name
    {wire::kCalibrate, wire::kTypeCalibrate, 6, 6, true, false, &DeviceProtocol::calibrate,
     "calibrate"},
    {wire::kIdentify, wire::kTypeCommand, 6, 6, true, false, &DeviceProtocol::identify, "identify"},
    {wire::kProgrammingMode, wire::kTypeCommand, 10, 10, true, true,
     &DeviceProtocol::enterProgramming, "programming mode"},
    {wire::kWriteBlock, wire::kTypeCommand, 10, 255, false, true, &DeviceProtocol::writeBlock,
     "write"},
    {wire::kChecksum, wire::kTypeCommand, 6, 6, false, true, &DeviceProtocol::reportChecksum,
     "checksum"},
    {wire::kEraseBlock, wire::kTypeCommand, 9, 9, false, true, &DeviceProtocol::eraseBlock,
     "erase"},
    {wire::kBootstrapUpdate, wire::kTypeCommand, 6, 6, false, true,
     &DeviceProtocol::updateBootstrap, "bootstrap"},
    {wire::kPageEnd, wire::kTypeCommand, 6, 6, false, true, &DeviceProtocol::endPage, "page end"},
    {wire::kFinish, wire::kTypeCommand, 6, 6, false, true, &DeviceProtocol::finish, "finish"},
    {wire::kReadConfig, wire::kTypeCommand, 6, 6, true, false, &DeviceProtocol::readConfiguration,
     "read configuration"},
    {wire::kWriteConfig, wire::kTypeCommand, 99, 99, true, false,
     &DeviceProtocol::writeConfiguration, "write configuration"},
}};

// Only a reference to the model is kept, so the model must outlive the protocol.
DeviceProtocol::DeviceProtocol(DeviceModel& model, ProtocolSettings settings, FaultPlan faults,
                               LogSink log)
    : m_model(model), m_settings(settings), m_faults(std::move(faults)), m_log(std::move(log)) {}

std::vector<OutgoingReply> DeviceProtocol::onBytes(std::span<const std::uint8_t> bytes,
                                                   const LineSample& line,
                                                   SimClock::time_point now) {
    std::vector<OutgoingReply> out;
    // Runs even when silent, so an idle session is abandoned before new bytes are read as part of
    // it.
    expireProgramming(now);
    if (m_settings.silent || m_silenced) return out;

    const Channel channel = channelFor(line.baud);
    if (channel == Channel::None) {
        // A real receiver at another speed would see garbage: nothing of it is kept.
        log("dropped " + std::to_string(bytes.size()) + " byte(s) at " + std::to_string(line.baud) +
            " baud");
        // Resetting the parser and zeroing m_parserBaud keeps a half frame from joining bytes that
        // later arrive at a valid speed.
        m_parser.reset();
        m_parserBaud = 0;
        m_previousSample = line;
        return out;
    }
    // A speed change discards any partial frame collected at the old speed.
    if (line.baud != m_parserBaud) m_parser.reset();
    m_parserBaud = line.baud;

    // The parser counts rejections cumulatively, so the difference gives the bad frames in this
    // batch alone.
    const std::size_t rejectedBefore = m_parser.rejectedFrames();
    const std::vector<CommandFrame> frames = m_parser.feed(bytes, now);
    if (m_parser.rejectedFrames() != rejectedBefore)
        log("ignored " + std::to_string(m_parser.rejectedFrames() - rejectedBefore) +
            " bad frame(s)");
    for (const CommandFrame& frame : frames) {
        // A silence fault raised by an earlier frame of the batch stops the frames after it.
        if (m_silenced) break;
        // The channel is recomputed for each frame because entry, finish or a return to the
        // listening speed can change the mode partway through a batch.
        handleFrame(frame, line, channelFor(line.baud), now, out);
    }
    // Bytes that arrived at this speed show that the line stands there.
    m_previousSample = line;
    // Called after the frames are handled, so an acknowledge deferred by an entry frame in this
    // batch can be sent at once if the line already stands at the programming speed.
    sendPendingAck(line, now, out);
    return out;
}

// Lets a deferred acknowledge go out when the line changes without any bytes. m_previousSample is
// updated only after the check, so a settled line needs two equal samples in a row.
std::vector<OutgoingReply> DeviceProtocol::onTick(const LineSample& line,
                                                  SimClock::time_point now) {
    std::vector<OutgoingReply> out;
    expireProgramming(now);
    if (m_settings.silent || m_silenced) return out;
    sendPendingAck(line, now, out);
    m_previousSample = line;
    return out;
}

// Returns no wakeup outside programming mode; otherwise the deadline at which expireProgramming
// will abandon the idle session.
std::optional<SimClock::time_point> DeviceProtocol::nextWakeup(SimClock::time_point now) const {
    if (m_settings.silent || m_silenced || m_mode != Mode::Programming) return std::nullopt;
    // The tool changes speed without telling: while the acknowledge waits, look often.
    if (m_pendingAck) return now + kSpeedSampleInterval;
    return m_lastProgrammingCommand + m_settings.programmingIdle;
}

void DeviceProtocol::handleFrame(const CommandFrame& frame, const LineSample& line, Channel channel,
                                 SimClock::time_point now, std::vector<OutgoingReply>& out) {
    const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                      [&](const Command& c) { return c.code == frame.code(); });
    if (command == kCommands.end()) {
        log("rx " + std::to_string(line.baud) + ": " + wire::formatFrame(frame.bytes) +
            " (unknown command, ignored)");
        return;
    }
    log("rx " + std::to_string(line.baud) + ": " + wire::formatFrame(frame.bytes) + " (" +
        command->name + ")");
    if (frame.type() != command->frameType || frame.bytes.size() < command->minBytes ||
        frame.bytes.size() > command->maxBytes) {
        ++m_rejectedCommands;
        log("  wrong frame type or length, ignored");
        return;
    }
    // In this branch the mode check is skipped. The session is left first, which makes the mode
    // Normal, so the handler then runs as in normal mode and a programming entry starts a fresh
    // session.
    if (channel == Channel::Return) {
        // The tool is back at the listening speed: programming is over. The device answers
        // there as in normal mode, so a new programming entry starts programming afresh.
        if (frame.code() != wire::kIdentify && frame.code() != wire::kProgrammingMode) {
            log("  not at the programming speed, ignored");
            return;
        }
        leaveProgrammingUnfinished(frame.code() == wire::kIdentify
                                       ? "identify at the listening speed"
                                       : "programming entry at the listening speed");
    } else if (!(m_mode == Mode::Normal ? command->inNormalMode : command->inProgrammingMode)) {
        log(std::string("  not accepted in ") +
            (m_mode == Mode::Normal ? "normal" : "programming") + " mode");
        return;
    }
    // The first command at a programming speed locks that speed if entry did not, and each command
    // here restarts the idle timer. Both happen before faults apply, so a refused command still
    // counts as activity.
    if (channel == Channel::Programming) {
        lockProgrammingSpeed(line.baud);
        m_lastProgrammingCommand = now;
    }

    const FaultDecision fault = m_faults.onCommand(frame.code());
    // Silence suppresses this reply and every later frame and tick. Refuse answers with a NAK
    // without running the handler, so the model stays unchanged.
    if (fault.silence) {
        m_silenced = true;
        log("  silent from now on (fault)");
        return;
    }
    if (fault.refuse) {
        log("  refused (fault)");
        send({wire::kNotAcknowledge, {}}, fault, frame.firstByteAt, frame.bytes.size(), line.baud,
             now, out);
        return;
    }
    // The handler is called through the member-function pointer in the table; an empty result
    // means the device sends nothing.
    const std::optional<Reply> reply = (this->*command->handler)(frame, line, now, fault);
    if (reply) send(*reply, fault, frame.firstByteAt, frame.bytes.size(), line.baud, now, out);
}

// Example with wire time on: a 6-byte command whose first byte came at t = 0, handled at now = 1
// ms at 19200 baud, ends at 3.125 ms. The reply starts at 3.125 ms plus the reply delay, and a
// 6-byte reply is due 3.125 ms after that.
void DeviceProtocol::send(const Reply& reply, const FaultDecision& fault,
                          SimClock::time_point frameStart, std::size_t commandBytes, int baud,
                          SimClock::time_point now, std::vector<OutgoingReply>& out) {
    std::vector<std::uint8_t> bytes = wire::buildReply(reply.code, reply.data);
    // A dropped reply is never logged as sent and never queued.
    if (fault.drop) {
        log("  reply dropped (fault): " + wire::formatFrame(bytes));
        return;
    }
    if (fault.corrupt) {
        // The check byte stays as it was, so the frame's XOR no longer fits either.
        bytes[bytes.size() - 2] ^= 0xFF;
        log("  reply corrupted (fault)");
    }
    SimClock::time_point due = now + m_settings.replyDelay;
    if (m_settings.wireTime) {
        // The command's last byte arrives commandBytes byte-times after its first; the reply
        // is complete at the tool replyBytes byte-times after it starts.
        const SimClock::time_point start =
            std::max(now, frameStart + wireTime(commandBytes, baud)) + m_settings.replyDelay;
        due = start + wireTime(bytes.size(), baud);
    }
    log("tx " + std::to_string(baud) + ": " + wire::formatFrame(bytes));
    out.push_back({std::move(bytes), due, baud});
}

// The acknowledge goes out only if the line changed since the entry request (a new open or another
// speed), stands at a programming speed, and matches the previous sample. Example: entry arrives
// at 9600 with opens 3. The tool reopens at 9600 (opens 4), which is not a programming speed, and
// then samples (4, 38400) once, which is not yet settled. The next (4, 38400) sends the
// acknowledge.
void DeviceProtocol::sendPendingAck(const LineSample& line, SimClock::time_point now,
                                    std::vector<OutgoingReply>& out) {
    if (!m_pendingAck || m_mode != Mode::Programming || !line.toolOpen) return;
    const bool changed =
        line.opens != m_pendingAck->opensAtRequest || line.baud != m_pendingAck->baudAtRequest;
    // Two equal samples since the last open: the tool sets its line in several steps after
    // opening, the first of them at the speed it had before.
    const bool settled = line.baud == m_previousSample.baud && line.opens == m_previousSample.opens;
    if (!changed || !settled || !isProgrammingSpeed(line.baud)) return;
    lockProgrammingSpeed(line.baud);
    const FaultDecision fault = m_pendingAck->fault;
    m_pendingAck.reset();
    log("line at " + std::to_string(line.baud) + " baud: programming mode acknowledged");
    // Passing now as the frame start with zero command bytes makes the due time count only the
    // reply's own wire time.
    send({wire::kAcknowledge, {}}, fault, now, 0, line.baud, now, out);
}

void DeviceProtocol::expireProgramming(SimClock::time_point now) {
    // The comparison is >=, so a session is abandoned exactly when the idle interval has passed.
    if (m_mode == Mode::Programming &&
        now - m_lastProgrammingCommand >= m_settings.programmingIdle) {
        leaveProgrammingUnfinished("no programming command for a while");
    }
}

// The model is marked corrupted only if the session changed flash. Clearing m_programBaud lets the
// next entry choose its speed again.
void DeviceProtocol::leaveProgrammingUnfinished(const char* why) {
    m_model.abandonProgramming();
    m_mode = Mode::Normal;
    m_pendingAck.reset();
    m_programBaud = 0;
    log(std::string("programming mode left unfinished (") + why + ")" +
        (m_model.epromCorrupted() ? ": EPROM corrupted" : ""));
}

// The first lock wins until entry, finish or leaving clears m_programBaud. 19200 selects the
// ORIBEL layout and any other speed selects SALDON.
void DeviceProtocol::lockProgrammingSpeed(int baud) {
    if (m_programBaud != 0) return;
    m_programBaud = baud;
    m_model.setLayout(baud == kBaud19200 ? FlashLayout::Oribel : FlashLayout::Saldon);
    log("programming at " + std::to_string(baud) + " baud, " +
        (baud == kBaud19200 ? "ORIBEL" : "SALDON") + " flash layout");
}

// Normal mode hears only the listening speed. In programming mode, a programming speed gives
// Programming, the listening speed gives Return, and any other speed gives None.
DeviceProtocol::Channel DeviceProtocol::channelFor(int baud) const {
    if (m_mode == Mode::Normal)
        return baud == m_settings.listenBaud ? Channel::Normal : Channel::None;
    if (isProgrammingSpeed(baud)) return Channel::Programming;
    return baud == m_settings.listenBaud ? Channel::Return : Channel::None;
}

// Before a lock, both 19200 and 38400 count as programming speeds; after a lock, only the locked
// speed does.
bool DeviceProtocol::isProgrammingSpeed(int baud) const {
    if (m_programBaud != 0) return baud == m_programBaud;
    return baud == kBaud19200 || baud == kBaud38400;
}

void DeviceProtocol::log(const std::string& text) const {
    if (m_log) m_log(text);
}

// Data length: 2 code bytes, 10 serial, 3 zeros, 10 country, 10 software and 4 version, 39 in all,
// matching kIdentifyDataBytes.
std::optional<DeviceProtocol::Reply> DeviceProtocol::identify(const CommandFrame&,
                                                              const LineSample&,
                                                              SimClock::time_point,
                                                              const FaultDecision&) {
    const DeviceIdentity identity = m_model.reportedIdentity();
    Reply reply{wire::kIdentify, {identity.family, identity.restriction}};
    reply.data.reserve(kIdentifyDataBytes);
    putText(reply.data, identity.serial, 10);
    reply.data.insert(reply.data.end(), 3, 0);
    putText(reply.data, identity.country, 10);
    putText(reply.data, identity.software, 10);
    putText(reply.data, identity.version, 4);
    return reply;
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::acknowledge(const CommandFrame&,
                                                                 const LineSample&,
                                                                 SimClock::time_point,
                                                                 const FaultDecision&) {
    return Reply{wire::kAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::enterProgramming(const CommandFrame& frame,
                                                                      const LineSample& line,
                                                                      SimClock::time_point now,
                                                                      const FaultDecision& fault) {
    // The four-iterator std::equal also requires equal lengths, so a code with extra or missing
    // bytes is refused without a reply.
    if (!std::equal(m_settings.entryCode.begin(), m_settings.entryCode.end(),
                    frame.parameters().begin(), frame.parameters().end())) {
        log("  wrong entry code: no programming");
        return std::nullopt;
    }
    // A repeated entry inside a session drops any waiting acknowledge and acknowledges at once,
    // without restarting the session.
    if (m_mode == Mode::Programming) {
        m_pendingAck.reset();
        return Reply{wire::kAcknowledge, {}};
    }
    const std::uint8_t family = m_model.reportedIdentity().family;
    m_mode = Mode::Programming;
    m_programBaud = 0;
    // A known family fixes the speed here. A corrupted device stays open to both speeds until its
    // first programming command locks one.
    if (family == kFamilyOribel) lockProgrammingSpeed(kBaud19200);
    if (family == kFamilySaldon) lockProgrammingSpeed(kBaud38400);
    m_model.beginProgramming();
    m_lastProgrammingCommand = now;
    if (!m_settings.ackAfterSwitch) return Reply{wire::kAcknowledge, {}};
    // The fault decision is stored, so drop or corrupt faults apply to the deferred acknowledge
    // when sendPendingAck sends it.
    m_pendingAck = PendingAck{fault, line.baud, line.opens};
    log("  acknowledge waits for the line at the programming speed");
    return std::nullopt;
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::writeBlock(const CommandFrame& frame,
                                                                const LineSample&,
                                                                SimClock::time_point,
                                                                const FaultDecision&) {
    // Parameter 0 is the bank, 1..2 the address with the high byte first, and the rest the data.
    // Example: 01 40 00 … writes into bank 1 at 0x4000.
    const auto parameters = frame.parameters();
    const auto address = static_cast<std::uint16_t>(parameters[1] << 8 | parameters[2]);
    const bool ok = m_model.write(parameters[0], address, parameters.subspan(3));
    if (!ok) log("  bank " + hexByte(parameters[0]) + " address out of range");
    return Reply{ok ? wire::kAcknowledge : wire::kNotAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::reportChecksum(const CommandFrame&,
                                                                    const LineSample&,
                                                                    SimClock::time_point,
                                                                    const FaultDecision&) {
    auto checksum = m_model.checksum();
    if (m_faults.falsifyChecksum()) {
        log("  checksum falsified (fault)");
        checksum = static_cast<std::uint16_t>(checksum + 1);
    }
    // Sent high byte first: 0x7F80 goes out as 7F 80. A falsified 0xFFFF wraps to 0x0000.
    return Reply{wire::kChecksum,
                 {static_cast<std::uint8_t>(checksum >> 8), static_cast<std::uint8_t>(checksum)}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::eraseBlock(const CommandFrame& frame,
                                                                const LineSample&,
                                                                SimClock::time_point,
                                                                const FaultDecision&) {
    // Parsed the same way as in writeBlock, but only the bank and address are used.
    const auto parameters = frame.parameters();
    const auto address = static_cast<std::uint16_t>(parameters[1] << 8 | parameters[2]);
    const bool ok = m_model.erase(parameters[0], address);
    if (!ok) log("  unknown bank " + hexByte(parameters[0]));
    return Reply{ok ? wire::kAcknowledge : wire::kNotAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::updateBootstrap(const CommandFrame&,
                                                                     const LineSample&,
                                                                     SimClock::time_point,
                                                                     const FaultDecision&) {
    m_model.updateBootstrap();
    return Reply{wire::kAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::endPage(const CommandFrame&, const LineSample&,
                                                             SimClock::time_point,
                                                             const FaultDecision&) {
    m_model.endPage();
    return Reply{wire::kAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::finish(const CommandFrame&, const LineSample&,
                                                            SimClock::time_point,
                                                            const FaultDecision&) {
    // Sets the identity source and clears corruption before leaving programming mode; the
    // acknowledge is sent at the programming speed.
    m_model.finishProgramming();
    m_mode = Mode::Normal;
    m_pendingAck.reset();
    m_programBaud = 0;
    log("  programming finished: identity now read from flash");
    return Reply{wire::kAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::calibrate(const CommandFrame&,
                                                               const LineSample&,
                                                               SimClock::time_point,
                                                               const FaultDecision&) {
    // The count lives in the configuration, so it survives programming sessions.
    const unsigned count = m_model.configuration().calibrate();
    log("  calibrate request " + std::to_string(count) + " taken");
    return Reply{wire::kAcknowledge, {}};
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::readConfiguration(const CommandFrame&,
                                                                       const LineSample&,
                                                                       SimClock::time_point,
                                                                       const FaultDecision&) {
    // The reply is a copy of the 93 stored bytes, taken before any later write can change them.
    const auto data = m_model.configuration().replyData();
    return Reply{wire::kReadConfig, std::vector<std::uint8_t>(data.begin(), data.end())};
}

// The device answers nothing: the tool learns of a taken configuration from the next identify.
std::optional<DeviceProtocol::Reply> DeviceProtocol::writeConfiguration(const CommandFrame& frame,
                                                                        const LineSample&,
                                                                        SimClock::time_point,
                                                                        const FaultDecision&) {
    DeviceConfiguration& configuration = m_model.configuration();
    // The whole frame, header and check byte included, goes to the configuration for validation. A
    // refusal also counts as a rejected command, and neither outcome produces a reply.
    if (const auto refusal = configuration.write(frame.bytes)) {
        ++m_rejectedCommands;
        log("  configuration refused, nothing stored: " + *refusal);
    } else {
        log("  configuration stored: " + configuration.summary());
    }
    return std::nullopt;
}

std::optional<DeviceProtocol::Reply> DeviceProtocol::noReply(const CommandFrame&, const LineSample&,
                                                             SimClock::time_point,
                                                             const FaultDecision&) {
    return std::nullopt;
}

}  // namespace tarnel::sim
