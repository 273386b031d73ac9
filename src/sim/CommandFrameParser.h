#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel::sim {

using SimClock = std::chrono::steady_clock;

// A command frame that passed every check, with the time its first byte arrived.
struct CommandFrame {
    std::vector<std::uint8_t> bytes;
    SimClock::time_point firstByteAt;

    [[nodiscard]] std::uint8_t type() const { return bytes[1]; }
    [[nodiscard]] std::uint8_t code() const { return bytes[4]; }
    [[nodiscard]] std::span<const std::uint8_t> parameters() const {
        return std::span<const std::uint8_t>(bytes).subspan(5, bytes.size() - 6);
    }
};

// The device's receiver: cuts command frames out of the byte stream, checking the start byte,
// the frame type, LEN against 256 - LEN and the XOR check byte. After a bad frame or garbage it
// resynchronises on the next start byte.
class CommandFrameParser {
public:
    [[nodiscard]] std::vector<CommandFrame> feed(std::span<const std::uint8_t> bytes,
                                                 SimClock::time_point arrivedAt);
    void reset();

    [[nodiscard]] std::size_t rejectedFrames() const { return m_rejectedFrames; }
    [[nodiscard]] std::size_t skippedBytes() const { return m_skippedBytes; }

private:
    void dropFront(std::size_t count);

    std::vector<std::uint8_t> m_buffer;
    std::vector<SimClock::time_point> m_arrivals;  // one per buffered byte
    std::size_t m_rejectedFrames = 0;
    std::size_t m_skippedBytes = 0;
};

}  // namespace tarnel::sim
