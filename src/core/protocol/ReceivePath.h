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
    [[nodiscard]] std::uint8_t replyCode() const { return m_replyCode; }
    // An update that goes on as if acknowledged sets 0x99, which also skips the settling
    // before the next read.
    void setReplyCode(std::uint8_t code) { m_replyCode = code; }
    // Allows one header rebuild (two lost header bytes) until it is used; an update allows it
    // when it starts.
    void allowResyncOnce() { m_resyncAllowed = true; }
    // Valid reply headers recognised so far, whether or not their frames completed: shows
    // that the device is talking.
    [[nodiscard]] std::uint32_t headersSeen() const { return m_headersSeen; }
    [[nodiscard]] const std::vector<std::uint8_t>& buffer() const { return m_buffer; }

private:
    bool acceptHeader();

    FrameHandler m_onFrame;
    std::vector<std::uint8_t> m_buffer{0};
    bool m_frameStarted = false;
    std::uint8_t m_replyCode = 0;
    int m_length = 0;
    bool m_resyncAllowed = false;
    std::uint32_t m_headersSeen = 0;
};

}  // namespace tarnel
