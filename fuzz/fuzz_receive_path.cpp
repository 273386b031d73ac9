// The tool's receive path with everything behind it (the poll, the update, the configuration
// requests and the configuration upload) fed arbitrary bytes in arbitrary chunks, mixed with
// well-formed replies, timer expiries and the technician's buttons, on a fake port and fake
// timers.
//
// Properties checked after every step:
//  - the receive path holds a partial header of fewer than six bytes while idle, and while
//    collecting a valid header and fewer bytes than its LEN (so it never waits for more than
//    one frame's worth of bytes);
//  - every frame the tool writes is a whole command frame (start byte, LEN, 256 - LEN, XOR);
//  - while an update talks to the device, only update commands go out;
//  - a running update always has a timer that will end its wait;
//  - every ending of an update stops its guard, gives the pointer, the port menu and Load HEX
//    file back, and leaves the poll running;
//  - a configuration upload never runs beside an update, always has the poll to end its wait,
//    and its ending gives the pointer and the port menu back.
// At the end, the path returns to idle within one frame's worth of bytes and then recognises a
// whole identification reply.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Fakes.h"
#include "FuzzHome.h"
#include "FuzzInput.h"
#include "Tool.h"
#include "protocol/Frame.h"
#include "update/FirmwareLoad.h"

namespace {

using namespace tarnel;
using tarnel::fuzz::FuzzHome;
using tarnel::fuzz::FuzzInput;
using tarnel::testing::Bytes;
using tarnel::testing::FakePort;
using tarnel::testing::FakeTimer;
using tarnel::testing::FakeView;

constexpr std::size_t kMaxChunk = 80;

const std::set<std::uint8_t> kUpdateCommands = {
    frame::kProgramInit, frame::kEraseBlock, frame::kProgramBlock, frame::kPageEnd,
    frame::kBootstrap,   frame::kChecksum,   frame::kFinish};

// A reply frame as the device sends it, with `data` after the reply code.
Bytes replyFrame(std::uint8_t code, std::span<const std::uint8_t> data) {
    const std::size_t len = std::min<std::size_t>(data.size() + 6, frame::kMaxLength);
    Bytes f(len, 0);
    f[0] = frame::kStart;
    f[1] = frame::kTypeReply;
    f[2] = static_cast<std::uint8_t>(len);
    f[3] = static_cast<std::uint8_t>(256 - len);
    f[4] = code;
    std::copy_n(data.begin(), len - 6, f.begin() + 5);
    f.back() = xorOf(std::span(f).subspan(1, len - 2));
    return f;
}

Bytes identificationReply(std::uint8_t family, std::span<const std::uint8_t> rest) {
    Bytes data(39, ' ');
    data[0] = family;
    data[1] = 0;
    std::copy_n(rest.begin(), std::min(rest.size(), data.size() - 1), data.begin() + 1);
    return replyFrame(frame::kIdentify, data);
}

// The small firmware file of the family, loaded as every file to program is, once per process.
const FirmwareImage& loadedImage(bool saldon) {
    static const auto load = [](bool s) {
        FirmwareImage image;
        const auto outcome = loadFirmwareFile(FuzzHome::instance().image(s), image);
        FUZZ_CHECK(outcome.identified(), "the small firmware file loads");
        return image;
    };
    static const FirmwareImage oribel = load(false);
    static const FirmwareImage saldonImage = load(true);
    return saldon ? saldonImage : oribel;
}

class Run {
public:
    explicit Run(FuzzInput& in)
        : m_in(in), m_tool(m_port, m_poll, m_guard, m_model, FuzzHome::instance().dir()) {
        m_model.setView(&m_view);
    }

    void go() {
        const std::uint8_t setup = m_in.byte();
        m_tool.start(1);
        (void)m_tool.configPanel();  // the panel model behind Refresh and Send
        const bool saldon = setup & 1;
        m_tool.softwarePanel().adopt(loadedImage(saldon), FuzzHome::instance().image(saldon));
        if (setup & 2) {
            // A device of the image's family answers, so the update button comes on.
            deliver(identificationReply(saldon ? 2 : 1, {}), 1);
            firePoll();
        }
        check();
        while (!m_in.empty()) {
            step();
            check();
            trace();
        }
        backToIdle();
    }

private:
    void step() {
        switch (m_in.byte() % 11) {
            case 0:
            case 1:
            case 2:
                receive(m_in.bytes(1 + m_in.byte() % kMaxChunk));
                break;
            case 3:
                wellFormedReply();
                break;
            case 4:
                firePoll();
                break;
            case 5:
                if (m_guard.isActive()) m_tool.guardTimerFired();
                break;
            case 6:
                if (m_model.enabled(Ctl::cmdFlashRqt)) m_tool.flashRequest();
                break;
            case 7:
                if (m_model.enabled(Ctl::cmdRefresh)) m_tool.configTransfer().refresh();
                break;
            case 8:
                if (m_model.enabled(Ctl::cmdCalibrate)) m_tool.configTransfer().calibrate();
                break;
            case 9:
                m_tool.portOpenFailed(static_cast<LinkSpeed>(m_in.byte() % 3),
                                      PortOpenError(PortFault::Missing, "/dev/fuzz"));
                break;
            case 10:
                if (m_model.enabled(Ctl::cmdSend)) m_tool.configUpload().send();
                break;
        }
    }

    // TARNEL_FUZZ_TRACE=1 shows where each step left the update, to follow a finding.
    void trace() const {
        static const bool on = std::getenv("TARNEL_FUZZ_TRACE") != nullptr;
        if (!on) return;
        const auto& state = m_tool.state();
        std::fprintf(stderr, "phase %s, outcome %d, frames written %zu, activity \"%s\"\n",
                     std::string(phaseName(state.updatePhase)).c_str(),
                     static_cast<int>(state.lastUpdateOutcome), m_port.writes().size(),
                     m_model.text(Ctl::lblDisplay).c_str());
    }

    void firePoll() {
        if (m_poll.isActive()) m_tool.pollTimerFired();
    }

    void receive(std::span<const std::uint8_t> bytes) {
        if (!bytes.empty()) m_tool.bytesReceived(bytes);
    }

    // A frame of the kinds the device sends, cut into up to three reads.
    void wellFormedReply() {
        const std::uint8_t kind = m_in.byte();
        Bytes f;
        switch (kind % 6) {
            case 0:
                f = replyFrame(frame::kAck, {});
                break;
            case 1:
                f = replyFrame(0x98, {});
                break;
            case 2: {
                const std::uint8_t families[] = {1, 2, 0x99, 3};
                f = identificationReply(families[m_in.byte() % 4], m_in.bytes(m_in.byte() % 40));
                break;
            }
            case 3: {
                const auto sum = static_cast<std::uint16_t>(m_tool.state().image.imageChecksum);
                const bool right = m_in.byte() & 1;
                const std::uint8_t data[] = {
                    static_cast<std::uint8_t>(right ? sum >> 8 : m_in.byte()),
                    static_cast<std::uint8_t>(right ? sum & 0xFF : m_in.byte())};
                f = replyFrame(frame::kChecksum, data);
                break;
            }
            case 4: {
                Bytes data(93, 0);
                const auto given = m_in.bytes(m_in.byte() % 94);
                std::copy(given.begin(), given.end(), data.begin());
                f = replyFrame(frame::kReadConfig, data);
                break;
            }
            default:
                f = replyFrame(m_in.byte(), m_in.bytes(m_in.byte() % 16));
                break;
        }
        deliver(f, 1 + kind / 64);
    }

    void deliver(const Bytes& f, int pieces) {
        std::size_t at = 0;
        for (int i = 1; i < pieces && at < f.size(); ++i) {
            const std::size_t cut = at + m_in.byte() % (f.size() - at);
            receive(std::span(f).subspan(at, cut - at));
            at = cut;
        }
        receive(std::span(f).subspan(at));
    }

    void check() {
        checkReceivePath();
        checkWrites();
        checkUpdate();
        checkUpload();
    }

    void checkReceivePath() {
        const ReceivePath& rx = m_tool.receivePath();
        const auto& b = rx.buffer();
        if (!rx.frameStarted()) {
            FUZZ_CHECK(b.size() < static_cast<std::size_t>(frame::kMinLength),
                       "an idle receive path holds less than a header");
            return;
        }
        FUZZ_CHECK(b.size() >= 5, "a started frame holds its header");
        FUZZ_CHECK(b[0] == frame::kStart && b[1] == frame::kTypeReply && b[2] + b[3] == 256 &&
                       b[2] >= frame::kMinLength,
                   "a started frame has a valid header");
        FUZZ_CHECK(b.size() < b[2], "a frame with all its bytes is handed on at once");
    }

    void checkWrites() {
        const auto& calls = m_port.calls;
        for (; m_seenCalls < calls.size(); ++m_seenCalls) {
            const auto& call = calls[m_seenCalls];
            if (call.kind != FakePort::Call::Write) continue;
            const Bytes& w = call.bytes;
            FUZZ_CHECK(w.size() >= static_cast<std::size_t>(frame::kMinLength) &&
                           w.size() <= static_cast<std::size_t>(frame::kMaxLength),
                       "a command frame is 6..255 bytes");
            FUZZ_CHECK(w[0] == frame::kStart &&
                           (w[1] == frame::kTypeCommand || w[1] == frame::kTypeCalibrate),
                       "a command frame starts 0x27 and a command type");
            FUZZ_CHECK(w[2] == w.size() && w[2] + w[3] == 256, "LEN and 256 - LEN fit the frame");
            FUZZ_CHECK(w.back() == xorOf(std::span(w).subspan(1, w.size() - 2)),
                       "the check byte is the XOR of bytes 1 .. LEN - 2");
            if (m_talking) {
                FUZZ_CHECK(kUpdateCommands.count(w[4]) == 1,
                           "only update commands go out while an update talks to the device");
            }
        }
    }

    void checkUpdate() {
        const bool running = m_tool.updating();
        const UpdatePhase phase = m_tool.state().updatePhase;
        if (running) {
            FUZZ_CHECK(
                m_guard.isActive() || (phase == UpdatePhase::Confirming && m_poll.isActive()),
                "a running update always has a timer to end its wait");
        } else if (m_wasRunning) {
            FUZZ_CHECK(!m_guard.isActive(), "an ended update stops tmrGuard");
            FUZZ_CHECK(!m_model.busyCursor(), "an ended update gives the pointer back");
            FUZZ_CHECK(m_model.enabled(Ctl::mnuComSet) && m_model.enabled(Ctl::cmdOpenHex),
                       "an ended update unlocks the port menu and Load HEX file");
            FUZZ_CHECK(m_poll.isActive(), "an ended update leaves the poll running");
            FUZZ_CHECK(m_tool.state().lastUpdateOutcome != UpdateOutcome::None,
                       "an ended update has an outcome");
        }
        m_wasRunning = running;
        // Polls go out again from the confirmation on.
        m_talking = running && phase != UpdatePhase::Confirming;
    }

    void checkUpload() {
        const bool running = m_tool.configUpload().running();
        if (running) {
            FUZZ_CHECK(!m_tool.updating(), "an upload never runs beside an update");
            FUZZ_CHECK(m_poll.isActive(), "a running upload has the poll to end its wait");
        } else if (m_uploadWasRunning && !m_tool.updating()) {
            FUZZ_CHECK(!m_model.busyCursor(), "an ended upload gives the pointer back");
            FUZZ_CHECK(m_model.enabled(Ctl::mnuComSet), "an ended upload unlocks the port menu");
            FUZZ_CHECK(m_tool.configUpload().lastOutcome().has_value(),
                       "an ended upload has an outcome");
        }
        m_uploadWasRunning = running;
    }

    // Bytes of no header complete a started frame within its LEN; the path is then idle, and
    // a whole identification reply read at once is recognised.
    void backToIdle() {
        const std::uint8_t zero[] = {0};
        int fed = 0;
        while (m_tool.receivePath().frameStarted()) {
            FUZZ_CHECK(fed < frame::kMaxLength, "a started frame completes within its LEN");
            m_tool.bytesReceived(zero);
            ++fed;
            check();
        }
        m_model.setText(Ctl::Text4, "none");
        const Bytes ident = identificationReply(1, {});
        m_tool.bytesReceived(ident);
        check();
        FUZZ_CHECK(m_model.text(Ctl::Text4) == "1",
                   "an idle receive path recognises a whole identification reply");
    }

    FuzzInput& m_in;
    FakePort m_port;
    FakeTimer m_poll;
    FakeTimer m_guard;
    MainModel m_model;
    FakeView m_view;
    Tool m_tool;
    std::size_t m_seenCalls = 0;
    bool m_wasRunning = false;
    bool m_talking = false;
    bool m_uploadWasRunning = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    Run run(in);
    run.go();
    return 0;
}
