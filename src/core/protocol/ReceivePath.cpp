#include "protocol/ReceivePath.h"

#include "protocol/Frame.h"

namespace tarnel {

namespace {
constexpr std::chrono::milliseconds kBurstSettle{20};
constexpr std::uint8_t kLostHeader[] = {frame::kStart, frame::kTypeReply};
}  // namespace

std::chrono::milliseconds ReceivePath::settleDelay() const {
    return m_replyCode == frame::kAck ? std::chrono::milliseconds{0} : kBurstSettle;
}

void ReceivePath::clear() {
    m_buffer.assign(1, 0);
    m_frameStarted = false;
}

// Header: 0x27 0x08 LEN 256-LEN. A LEN below six cannot hold a reply code and
// is taken as line noise, like any other bad header.
bool ReceivePath::acceptHeader() {
    if (m_buffer.size() < 5) return false;
    const int len = m_buffer[2];
    if (m_buffer[0] != frame::kStart || m_buffer[1] != frame::kTypeReply ||
        256 - m_buffer[3] != len || len < frame::kMinLength) {
        return false;
    }
    ++m_headersSeen;
    m_frameStarted = true;
    m_replyCode = m_buffer[4];
    m_length = len;
    return true;
}

void ReceivePath::receive(std::span<const std::uint8_t> bytes) {
    if (m_frameStarted) {
        m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    } else {
        m_buffer.assign(bytes.begin(), bytes.end());
    }

    if (!m_frameStarted && m_buffer.size() >= frame::kMinLength && !acceptHeader()) {
        const std::vector<std::uint8_t> asRead = m_buffer;
        m_buffer.erase(m_buffer.begin());  // a stray byte before the header
        if (!acceptHeader()) {
            if (m_resyncAllowed) {
                // Once per update: the two header bytes are taken as lost.
                m_resyncAllowed = false;
                m_buffer.assign(std::begin(kLostHeader), std::end(kLostHeader));
                m_buffer.insert(m_buffer.end(), asRead.begin(), asRead.end());
                if (!acceptHeader()) clear();
            } else {
                clear();
            }
        }
    }

    if (m_frameStarted && static_cast<int>(m_buffer.size()) >= m_length) {
        const std::vector<std::uint8_t> frame = std::move(m_buffer);
        clear();
        m_onFrame(frame);
    }
}

}  // namespace tarnel
