#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarnel {

// Collects received bytes into one reply frame, checks its header, resynchronises
// once per update, and hands every complete frame on.
class ReceivePath {
public:
    using FrameHandler = std::function<void(std::span<const std::uint8_t> frame)>;

    explicit ReceivePath(FrameHandler onFrame) : m_onFrame(std::move(onFrame)) {}

    // How long to let the rest of a burst arrive before reading: none right after
    // an acknowledge, so programming runs at the speed of the wire.
    [[nodiscard]] std::chrono::milliseconds settleDelay() const;

    // One receive event: all bytes waiting at the port.
    void receive(std::span<const std::uint8_t> bytes);

    // Empties the buffer and returns to idle.
    void clear();

    [[nodiscard]] bool frameStarted() const { return m_frameStarted; }
    void setFrameStarted(bool started) { m_frameStarted = started; }
    [[nodiscard]] std::uint8_t replyCode() const { return m_replyCode; }
    void setReplyCode(std::uint8_t code) { m_replyCode = code; }
    [[nodiscard]] bool resyncAllowed() const { return m_resyncAllowed; }
    void setResyncAllowed(bool allowed) { m_resyncAllowed = allowed; }
    [[nodiscard]] bool retryDone() const { return m_retryDone; }
    void setRetryDone(bool done) { m_retryDone = done; }
    [[nodiscard]] const std::vector<std::uint8_t>& buffer() const { return m_buffer; }

private:
    bool acceptHeader();

    FrameHandler m_onFrame;
    std::vector<std::uint8_t> m_buffer{0};
    bool m_frameStarted = false;
    std::uint8_t m_replyCode = 0;
    int m_length = 0;
    bool m_resyncAllowed = false;
    bool m_retryDone = false;
};

}  // namespace tarnel
