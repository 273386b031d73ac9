#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fakes.h"
#include "FirmwareFiles.h"
#include "ToolState.h"
#include "image/HexLoader.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"
#include "update/UpdateReplay.h"
#include "update/Updater.h"

namespace tarnel {
namespace {

using testing::Bytes;
using testing::FakePort;
using testing::FakeTimer;
using testing::FakeView;
using testing::reply;
using testing::smallImage;

// A command as the device receives it: kind, bank, address and data bytes.
struct Sent {
    UpdateCommand::Kind kind;
    int bank = 0;
    int address = 0;
    Bytes data;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << static_cast<int>(s.kind) << " bank " << s.bank << " at " << s.address << " ("
              << s.data.size() << " bytes)";
}

std::vector<Sent> fromReplay(const UpdateReplay& replay) {
    std::vector<Sent> out;
    for (const UpdateCommand& c : replay.commands)
        out.push_back({c.kind, c.bank, c.address, Bytes(c.data.begin(), c.data.end())});
    return out;
}

// Frames 27 03 LEN 256-LEN code params... check: erase (0x14) bank, address; program block
// (0x12) bank, address, data; page end (0x16); bootstrap (0x15).
std::vector<Sent> fromFrames(const std::vector<Bytes>& frames) {
    std::vector<Sent> out;
    for (const Bytes& f : frames) {
        if (f.size() < 6) continue;
        const auto address = [&] { return f[6] << 8 | f[7]; };
        switch (f[4]) {
            case 0x14:
                out.push_back({UpdateCommand::Kind::Erase, f[5], address(), {}});
                break;
            case 0x12:
                out.push_back({UpdateCommand::Kind::Write, f[5], address(),
                               Bytes(f.begin() + 8, f.end() - 1)});
                break;
            case 0x16:
                out.push_back({UpdateCommand::Kind::PageEnd, 0, 0, {}});
                break;
            case 0x15:
                out.push_back({UpdateCommand::Kind::Bootstrap, 0, 0, {}});
                break;
            default:
                break;
        }
    }
    return out;
}

// The real update against a device that acknowledges every command and reports the image's
// checksum: what it sends, and whether it ends programmed.
struct UpdateRun {
    std::vector<Sent> sent;
    UpdateOutcome outcome = UpdateOutcome::None;
};

UpdateRun runUpdater(const FirmwareImage& image) {
    FakePort port;
    FakeTimer tmrPoll, tmrGuard;
    FakeView view;
    MainModel model;
    model.setView(&view);
    ToolState state;
    Updater* updater = nullptr;
    ReceivePath rx([&](std::span<const std::uint8_t> frame) {
        if (rx.replyCode() != 0x06) updater->advanceUpdate(frame);
    });
    SerialLink link(port, tmrPoll, state, model);
    Updater real(link, rx, tmrPoll, tmrGuard, state, model);
    updater = &real;
    real.setEntryCode(EntryCode{1, 2, 3, 4});
    state.image = image;
    state.imagePanelFamily = image.family;
    link.openPort9600();

    real.flashRequest();
    for (int turn = 0; turn < 100000 && real.running(); ++turn) {
        if (real.phase() == UpdatePhase::Confirming) {
            // Back at 9600 the poll finds a sound unit of the image's family.
            state.deviceFamily = image.family;
            state.deviceHealth = DeviceHealth::Normal;
            real.identificationReply();
            continue;
        }
        const Bytes last = port.lastWrite();
        const std::uint8_t code = last.size() > 4 ? last[4] : 0;
        if (code == 0x13) {
            const auto sum = static_cast<std::uint16_t>(state.image.imageChecksum);
            rx.receive(reply(0x13, {static_cast<std::uint8_t>(sum >> 8),
                                    static_cast<std::uint8_t>(sum & 0xFF)}));
        } else {
            rx.receive(reply(0x99));
            // The bootstrap's acknowledge is not acted on: its time-out goes on.
            if (code == 0x15 && real.running() && port.lastWrite() == last) real.guardExpired();
        }
    }
    return {fromFrames(port.writes()), state.lastUpdateOutcome};
}

// Images of every shape: the shipped and full builds, and images the load refuses because
// the update stops early or misplaces data, so that both ways of ending are compared.
TEST(UpdateReplay, SendsWhatTheUpdateSendsAndStopsWhereItGivesUp) {
    struct Case {
        const char* name;
        std::string text;
        bool programmed;
    };
    const std::vector<Case> cases{
        {"ORIBEL sample", testing::shippedSample("oribel-demo.hex"), true},
        {"SALDON sample", testing::shippedSample("saldon-demo.hex"), true},
        {"full ORIBEL build", testing::fullOribelBuild(3), true},
        {"combined SALDON build", testing::combinedSaldonBuild(4), true},
        {"segment at the top", ":020000020000FC\r\n" + smallImage(0x01), false},
        {"two segment records in a row",
         smallImage(0x01,
                    [](HexFileBuilder& f) {
                        f.segment(0x1000).segment(0x1000).data(0, {1, 2, 3});
                    }),
         false},
        {"run at 0xF600 after the segment",
         smallImage(0x01,
                    [](HexFileBuilder& f) {
                        f.segment(0x1000).data(0xF5F0, {1, 2}).data(0xF5F2, {3, 4});
                        f.data(0xF600, {5, 6});
                    }),
         true},
        {"SALDON page ends after segments",
         smallImage(0x02,
                    [](HexFileBuilder& f) {
                        f.data(0x4080, {1}).segment(0x1000);
                        f.data(0x4000, {2}).data(0x0010, {3});
                        f.segment(0x2000).blank(0x4100);
                    }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareImage image;
        ASSERT_TRUE(analyseHexImage(c.text, image).identified());
        const UpdateReplay replay = replayUpdate(image);
        const UpdateRun run = runUpdater(image);
        EXPECT_EQ(fromReplay(replay), run.sent);
        EXPECT_EQ(!replay.stopBlock.has_value(), c.programmed);
        EXPECT_EQ(run.outcome, c.programmed ? UpdateOutcome::Programmed : UpdateOutcome::Failed);
    }
}

}  // namespace
}  // namespace tarnel
