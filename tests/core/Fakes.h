#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Ports.h"
#include "ui/MainModel.h"

namespace tarnel::testing {

using Bytes = std::vector<std::uint8_t>;

// A serial port that records every call in order and holds writes for inspection.
class FakePort : public PortIo {
public:
    struct Call {
        enum Kind { Open, Close, Write, Threshold, Discard, Pause } kind;
        Bytes bytes{};
        int value = 0;  // speed (baud), threshold, or pause in ms
    };

    [[nodiscard]] bool isOpen() const override { return m_open; }
    void close() override {
        m_open = false;
        calls.push_back({Call::Close});
    }
    void open(int comPort, LinkSpeed speed) override {
        lastComPort = comPort;
        baud = baudOf(speed);
        m_open = !failOpen;
        calls.push_back({Call::Open, {}, baud});
    }
    void write(std::span<const std::uint8_t> bytes) override {
        calls.push_back({Call::Write, Bytes(bytes.begin(), bytes.end())});
    }
    void setReceiveThreshold(int bytes) override {
        threshold = bytes;
        calls.push_back({Call::Threshold, {}, bytes});
    }
    void discardInput() override {
        calls.push_back({Call::Discard});
        waiting.clear();
    }
    void pause(std::chrono::milliseconds d) override {
        calls.push_back({Call::Pause, {}, static_cast<int>(d.count())});
    }

    // Every frame written, oldest first.
    [[nodiscard]] std::vector<Bytes> writes() const {
        std::vector<Bytes> out;
        for (const auto& c : calls)
            if (c.kind == Call::Write) out.push_back(c.bytes);
        return out;
    }
    [[nodiscard]] Bytes lastWrite() const {
        const auto w = writes();
        return w.empty() ? Bytes{} : w.back();
    }
    // Command codes (byte 4) of the frames written, oldest first.
    [[nodiscard]] Bytes writtenCodes() const {
        Bytes out;
        for (const auto& w : writes()) out.push_back(w.size() > 4 ? w[4] : 0);
        return out;
    }
    void clearCalls() { calls.clear(); }

    // Bytes reaching the line. Like the port's receive event, the receiver gets everything
    // waiting in one read, and only once at least the receive threshold is waiting.
    void arrive(const Bytes& bytes) {
        waiting.insert(waiting.end(), bytes.begin(), bytes.end());
        if (receiver && waiting.size() >= static_cast<std::size_t>(std::max(1, threshold))) {
            const Bytes read = std::move(waiting);
            waiting.clear();
            receiver(read);
        }
    }
    std::function<void(std::span<const std::uint8_t>)> receiver;
    Bytes waiting;

    std::vector<Call> calls;
    bool failOpen = false;
    int baud = 0;
    int threshold = 0;
    int lastComPort = 0;

private:
    bool m_open = false;
};

// A timer driven by hand: tests call fire() for an expiry.
class FakeTimer : public Timer {
public:
    void start(std::chrono::milliseconds ms) override {
        active = true;
        interval = ms;
        ++starts;
    }
    void stop() override { active = false; }
    [[nodiscard]] bool isActive() const override { return active; }

    bool active = false;
    std::chrono::milliseconds interval{0};
    int starts = 0;
};

// Records message boxes and answers them with a chosen button.
class FakeView : public View {
public:
    void controlChanged(Ctl, const ControlState&) override {}
    MsgResult messageBox(const MessageBoxSpec& box) override {
        boxes.push_back(box);
        return answer;
    }
    void setBusyCursor(bool b) override { busy = b; }

    std::vector<MessageBoxSpec> boxes;
    MsgResult answer = MsgResult::Ok;
    bool busy = false;
};

// A reply frame as the device sends it: 0x27 0x08 LEN 256-LEN code data... check.
inline Bytes reply(std::uint8_t code, const Bytes& data = {}) {
    const int len = static_cast<int>(data.size()) + 6;
    Bytes f(static_cast<std::size_t>(len), 0);
    f[0] = 0x27;
    f[1] = 0x08;
    f[2] = static_cast<std::uint8_t>(len);
    f[3] = static_cast<std::uint8_t>(256 - len);
    f[4] = code;
    std::copy(data.begin(), data.end(), f.begin() + 5);
    std::uint8_t x = 0;
    for (std::size_t i = 1; i + 1 < f.size(); ++i) x ^= f[i];
    f.back() = x;
    return f;
}

}  // namespace tarnel::testing
