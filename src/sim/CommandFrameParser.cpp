/*
 * Accumulates received bytes with their arrival times and cuts complete command frames out of
 * them, stamping each frame with its first byte's time. Bytes before a start byte are counted as
 * skipped. A damaged header or check byte counts one rejected frame and drops only that start
 * byte, so the search resumes one byte later. dropFront keeps the byte buffer and the time list
 * the same length.
 */
#include "CommandFrameParser.h"

#include "WireFormat.h"

namespace tarnel::sim {

std::vector<CommandFrame> CommandFrameParser::feed(std::span<const std::uint8_t> bytes,
                                                   SimClock::time_point arrivedAt) {
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    m_arrivals.insert(m_arrivals.end(), bytes.size(), arrivedAt);

    std::vector<CommandFrame> frames;
    while (!m_buffer.empty()) {
        if (m_buffer[0] != wire::kStartByte) {
            ++m_skippedBytes;
            dropFront(1);
            continue;
        }
        // Start, type, LEN and its complement must all be present before the header can be judged.
        if (m_buffer.size() < 4) break;
        const std::uint8_t type = m_buffer[1];
        const std::size_t length = m_buffer[2];
        const bool headerOk = (type == wire::kTypeCommand || type == wire::kTypeCalibrate) &&
                              length >= wire::kMinFrameBytes &&
                              static_cast<std::uint8_t>(m_buffer[2] + m_buffer[3]) == 0;
        if (!headerOk) {
            // The start byte was garbage or the header was damaged: look for the next one.
            ++m_rejectedFrames;
            dropFront(1);
            continue;
        }
        // LEN counts the whole frame through the check byte; a shorter buffer waits for more
        // bytes.
        if (m_buffer.size() < length) break;
        const std::span<const std::uint8_t> candidate(m_buffer.data(), length);
        if (wire::frameCheck(candidate) != candidate.back()) {
            // Only the start byte is dropped: a real frame may begin inside the damaged one.
            ++m_rejectedFrames;
            dropFront(1);
            continue;
        }
        frames.push_back({{candidate.begin(), candidate.end()}, m_arrivals[0]});
        dropFront(length);
    }
    return frames;
}

void CommandFrameParser::reset() {
    m_buffer.clear();
    m_arrivals.clear();
}

void CommandFrameParser::dropFront(std::size_t count) {
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(count));
    m_arrivals.erase(m_arrivals.begin(), m_arrivals.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace tarnel::sim
