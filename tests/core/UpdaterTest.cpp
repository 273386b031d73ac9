/*
 * Drives the real Updater, SerialLink, Poller and ReceivePath over a fake port, fake timers and a
 * recording view, with scripts of one-letter events: acknowledges, other replies, guard expiries,
 * poll ticks and identification replies. Each frame written is compared with one built by
 * command() or written out byte by byte. The activity line, progress bar, timers, message boxes
 * and outcome are checked after each step or at the end. Images are built by hand with emptyImage
 * and putBlock, so block order, record types and the ORIBEL held-back region can be chosen freely.
 * Tests that loop over cases end each update before the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Fakes.h"
#include "ToolState.h"
#include "device/Poller.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"
#include "update/Updater.h"

namespace tarnel {

// Phases read by name in failure messages.
void PrintTo(UpdatePhase p, std::ostream* os) {
    *os << phaseName(p);
}

namespace testing {
namespace {

using namespace std::chrono_literals;

// A command frame as the device checks it: 27 03 LEN 256-LEN code params... check,
// the check byte being the XOR of bytes 1 .. LEN-2.
Bytes command(std::uint8_t code, const Bytes& params = {}) {
    // Six bytes besides the parameters: four of header, the code and the check; 256 - len is the
    // header's complement of len, so a length of 6 gives FA.
    const int len = static_cast<int>(params.size()) + 6;
    Bytes f{0x27, 0x03, static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(256 - len), code};
    for (const std::uint8_t b : params) f.push_back(b);
    std::uint8_t x = 0;
    // Starting at index 1 leaves out the leading 0x27, and the loop runs before the check is
    // appended, so it covers bytes 1 to len-2. Example: command(0x16) builds 27 03 06 FA 16, and
    // 03^06^FA^16 = E9, the last byte of kPageEndFrame.
    for (std::size_t i = 1; i < f.size(); ++i) x ^= f[i];
    f.push_back(x);
    return f;
}

// The entry code the fixture gives the updater; it travels in the programming-mode frame and must
// never reach a control, which DisplayView watches for.
constexpr EntryCode kCode = {0xDE, 0xAD, 0xBE, 0xEF};
// emptyImage's checksum is 0x1234 built from these two bytes, and the 'C' event replies with them,
// so it always matches.
constexpr std::uint8_t kChecksumHigh = 0x12;
constexpr std::uint8_t kChecksumLow = 0x34;

// The message box texts expected for each kind of give-up, compared exactly.
const std::string kEpromFailure =
    "EPROM failure. Make sure the device is connected and uninterrupted during the process.";
const std::string kProgramFailed = "Program failed. Press 'Update' to re-program.";
const std::string kNotResponding =
    "Make sure the device is turned ON and connected to the ZIVeva port.";
const std::string kNotConfirmed =
    "Programming could not be confirmed. Press 'Update' to re-program.";

// Frames written literally, so that the helper above is checked too.
const Bytes kProgramInitFrame{0x27, 0x03, 0x0A, 0xF6, 0x11, 0xDE, 0xAD, 0xBE, 0xEF, 0xCC};
// Erase frames carry a bank byte and a two-byte address: the first erases at 0x4000 in bank 0x00,
// the third at 0xC000 in bank 0x11 and the sixth at 0xC000 in bank 0x01.
const Bytes kEraseBlock1Frame{0x27, 0x03, 0x09, 0xF7, 0x14, 0x00, 0x40, 0x00, 0xA9};
const Bytes kEraseBlock3Frame{0x27, 0x03, 0x09, 0xF7, 0x14, 0x11, 0xC0, 0x00, 0x38};
const Bytes kEraseBlock6Frame{0x27, 0x03, 0x09, 0xF7, 0x14, 0x01, 0xC0, 0x00, 0x28};
// Commands without parameters are six bytes long, so their check byte is 03^06^FA^code.
const Bytes kBootstrapFrame{0x27, 0x03, 0x06, 0xFA, 0x15, 0xEA};
const Bytes kPageEndFrame{0x27, 0x03, 0x06, 0xFA, 0x16, 0xE9};
const Bytes kChecksumFrame{0x27, 0x03, 0x06, 0xFA, 0x13, 0xEC};
const Bytes kFinishFrame{0x27, 0x03, 0x06, 0xFA, 0x1F, 0xE0};

// Remembers every text lblDisplay shows, in order.
class DisplayView : public FakeView {
public:
    // A text equal to the last one recorded is not added again, so displays lists each change of
    // lblDisplay and not each write of it.
    void controlChanged(Ctl c, const ControlState& s) override {
        if (c == Ctl::lblDisplay && (displays.empty() || displays.back() != s.text))
            displays.push_back(s.text);
        // Every control's text is searched, in both the joined and the spaced hexadecimal form,
        // for the entry code.
        if (s.text.find("DEADBEEF") != std::string::npos ||
            s.text.find("DE AD BE EF") != std::string::npos)
            codeShown = true;
    }
    std::vector<std::string> displays;
    bool codeShown = false;
};

// An identification reply: family byte, restriction code 0, the serial number, identity texts.
Bytes identReply(std::uint8_t family, const std::string& serial) {
    // 39 data bytes padded with spaces: the family at index 0, restriction code 0 at index 1 and
    // the serial from index 2 on. reply() adds the frame around them.
    Bytes data(39, ' ');
    data[0] = family;
    data[1] = 0;
    // Both serials used are ten characters, filling data bytes 2 to 11.
    std::copy(serial.begin(), serial.end(), data.begin() + 2);
    return reply(0x06, data);
}

// 'I' reports this serial and 'J' kOtherSerial; the tests use the two to tell the same unit from
// another one.
const std::string kUnitSerial = "SN00000001";

// The unit's identification carrying its version (bytes 40..43 of the frame).
Bytes identWithVersion(std::uint8_t family, const std::string& version) {
    Bytes frame = identReply(family, kUnitSerial);
    // The offset counts from the start of the whole frame, header included, so the version goes to
    // frame bytes 40 to 43.
    std::copy(version.begin(), version.end(), frame.begin() + 40);
    return frame;
}
const std::string kOtherSerial = "SN00000002";

// An image with all kMaxBlocks slots present but empty, so a test may place blocks at any index.
// Its checksum is the one the 'C' reply carries; the block count and the ORIBEL indexes are left
// for the caller to set.
FirmwareImage emptyImage(Family family) {
    FirmwareImage image;
    image.family = family;
    image.imageBlocks.assign(FirmwareImage::kMaxBlocks, {});
    image.blockLength.assign(FirmwareImage::kMaxBlocks, 0);
    image.blockIsPageEnd.assign(FirmwareImage::kMaxBlocks, false);
    // 0x12 * 256 + 0x34 = 0x1234.
    image.imageChecksum = kChecksumHigh * 256 + kChecksumLow;
    return image;
}

// Lays a block out as the updater reads it: address high byte, address low byte, record type, then
// the data. The length counts the three head bytes, so a block with two data bytes has length 5.
void putBlock(FirmwareImage& image, int index, std::uint16_t address, std::uint8_t type,
              const Bytes& data = {}) {
    auto& block = image.imageBlocks[static_cast<std::size_t>(index)];
    block[0] = static_cast<std::uint8_t>(address >> 8);
    block[1] = static_cast<std::uint8_t>(address & 0xFF);
    block[2] = type;
    std::copy(data.begin(), data.end(), block.begin() + 3);
    image.blockLength[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(3 + data.size());
}

// ORIBEL: two blocks below 0xC000, the 0xC000 region (blocks 2, 3) held back, the index
// before the 0xF600 mark left unwritten, then the second 64 KiB behind a segment record.
FirmwareImage oribelImage() {
    // With the indexes set below, the main pass sends blocks 0 and 1 and goes on at block 6. The
    // pass after the bootstrap sends blocks 2 and 3 only, and blocks 4 and 5 never go out, as the
    // frame lists in the ORIBEL tests show.
    FirmwareImage image = emptyImage(Family::Oribel);
    putBlock(image, 0, 0x4000, 0x00, {0xA0, 0xA1, 0xA2, 0xA3});
    putBlock(image, 1, 0x8000, 0x00, {0xB0, 0xB1});
    putBlock(image, 2, 0xC000, 0x00, {0xC0, 0xC1});
    putBlock(image, 3, 0xE000, 0x00, {0xE0});
    // Record type 0x07 sits in a block no frame list expects to be sent.
    putBlock(image, 4, 0x5555, 0x07, {0x55});  // left over from an older image
    putBlock(image, 5, 0xF600, 0x00, {0xF6});
    // A segment record carrying 0x10 0x00: the next blocks are sent to bank 0x11 below 0x4000 and
    // bank 0x01 from 0x4000.
    putBlock(image, 6, 0x0000, 0x02, {0x10, 0x00});
    putBlock(image, 7, 0x0000, 0x00, {0x70, 0x71});
    putBlock(image, 8, 0x4000, 0x00, {0x80});
    // The end record; reaching it in the main pass sends the bootstrap.
    putBlock(image, 9, 0x0000, 0x01);
    image.imageBlockCount = 9;
    image.oribelBlockC000 = 2;
    image.oribelBlockAfterC000 = 6;
    image.oribelBlockF600 = 5;
    return image;
}

// SALDON: pages of data each followed by a page end, a segment record for bank 1.
// The page-end indexes keep bytes and lengths of an older image: they must never be sent.
FirmwareImage saldonImage() {
    FirmwareImage image = emptyImage(Family::Saldon);
    putBlock(image, 0, 0x4000, 0x00, {0x11, 0x22});
    putBlock(image, 1, 0x5555, 0x00, {0x99, 0x99, 0x99});
    putBlock(image, 2, 0x4080, 0x00, {0x33});
    putBlock(image, 3, 0x5555, 0x00, {0x99});
    putBlock(image, 4, 0x0000, 0x02, {0x10, 0x00});
    putBlock(image, 5, 0x4000, 0x00, {0x44});
    putBlock(image, 6, 0x5555, 0x00, {0x99});
    putBlock(image, 7, 0x0000, 0x01);
    // Page ends at slots 1, 3 and 6 keep stale 0x99 bytes of varying length; each must still go
    // out as the bare page-end command, kPageEndFrame.
    for (int k : {1, 3, 6}) image.blockIsPageEnd[static_cast<std::size_t>(k)] = true;
    // A count of 4 is the denominator shown in "Programming Block n of 4".
    image.imageBlockCount = 4;
    return image;
}

// One row of a run: an event, the frame it must write (none when empty), the guard
// interval it leaves (0: stopped), the activity line and ProgressBar1.
struct Step {
    char event;
    Bytes frame;
    // 0 means the guard must be stopped after the event; any other value is the interval it must
    // have.
    int guardMs;
    std::string display;
    // The expected ProgressBar1 value, 0 to 100.
    int progress;
};

const std::vector<Step>& eraseSteps() {
    // A function-local static is built once; tests copy the list before appending their own steps.
    // The six erases each follow an 'A', the first answering programming mode, and the bar reaches
    // 100 on the sixth.
    static const std::vector<Step> steps = {
        {'A', kEraseBlock1Frame, 1500, "Erasing . . .", 17},
        {'A', command(0x14, {0x00, 0x80, 0x00}), 1500, "Erasing . . .", 34},
        {'A', kEraseBlock3Frame, 1500, "Erasing . . .", 51},
        {'A', command(0x14, {0x01, 0x40, 0x00}), 1500, "Erasing . . .", 68},
        {'A', command(0x14, {0x01, 0x80, 0x00}), 1500, "Erasing . . .", 84},
        {'A', kEraseBlock6Frame, 1500, "Erasing . . .", 100},
    };
    return steps;
}

class UpdaterTest : public ::testing::Test {
protected:
    // The link opens at 9600 as after start-up, leaving the poll running; clearCalls then drops
    // the opening calls, so each test sees only what its own events cause.
    UpdaterTest() {
        model.setView(&view);
        updater.setEntryCode(kCode);
        link.openPort9600();  // polling at 9600, as after start-up
        port.clearCalls();
    }

    void load(FirmwareImage image) {
        // The family is copied before the image is moved into state, since the moved-from
        // parameter must not be read afterwards.
        state.imagePanelFamily = image.family;
        state.image = std::move(image);
    }

    // A acknowledge | E guard expiry | N a reply that is not the acknowledge |
    // C checksum reply that matches | X one that does not | S a reply too short to hold
    // a checksum | P a checksum reply missing its last byte |
    // I identification of the unit, sound and of the image's family | J the same from another
    // unit | W a sound unit of the other family | K an EPROM-corrupted unit | T a poll tick.
    void act(char event) {
        // Identification replies use family byte 2 for a SALDON image and 1 otherwise; 'W' swaps
        // the two.
        const std::uint8_t family = state.image.family == Family::Saldon ? 2 : 1;
        switch (event) {
            case 'T':
                // Timer events are refused with a test failure when their fake timer is stopped,
                // so a script cannot fire a timer the real tool would not.
                if (!tmrPoll.active) {
                    ADD_FAILURE() << "tmrPoll is not running, so it cannot tick";
                    return;
                }
                // A tick goes to the poller, which writes the identification request, and then to
                // the updater; in the confirmation scenarios ten unanswered ticks make the updater
                // give up.
                poller.tick();
                updater.pollTicked();
                break;
            case 'I':
                rx.receive(identReply(family, kUnitSerial));
                break;
            case 'J':
                rx.receive(identReply(family, kOtherSerial));
                break;
            case 'W':
                rx.receive(identReply(family == 1 ? 2 : 1, kUnitSerial));
                break;
            case 'K':
                // This reply carries no serial number; the scenarios expect "reports EPROM
                // CORRUPTED" after it.
                rx.receive(identReply(0x99, "XXXXXXXXXX"));
                break;
            case 'A':
                // The acknowledge is a reply of code 0x99; 'N' sends code 0x55, a well-formed
                // reply that is not the acknowledge.
                rx.receive(reply(0x99));
                break;
            case 'E':
                if (!tmrGuard.active) {
                    ADD_FAILURE() << "tmrGuard is not running, so it cannot expire";
                    return;
                }
                updater.guardExpired();
                break;
            case 'N':
                rx.receive(reply(0x55));
                break;
            case 'C':
                // The checksum reply sends emptyImage's checksum high byte first; 'X' sends
                // 0x0001, which differs from it.
                rx.receive(reply(0x13, {kChecksumHigh, kChecksumLow}));
                break;
            case 'X':
                rx.receive(reply(0x13, {0x00, 0x01}));
                break;
            case 'S':
                // 'S' and 'P' are written out byte by byte to control their length. 'S' is a whole
                // six-byte reply of code 0x13 with no room for checksum bytes. 'P' has a length
                // byte of 8 and both checksum bytes but ends one byte early, without its check
                // byte.
                rx.receive(Bytes{0x27, 0x08, 0x06, 0xFA, 0x13, 0x00});
                break;
            case 'P':
                rx.receive(Bytes{0x27, 0x08, 0x08, 0xF8, 0x13, kChecksumHigh, kChecksumLow});
                break;
            default:
                ADD_FAILURE() << "unknown event " << event;
        }
    }

    void run(std::string_view script) {
        for (char e : script) act(e);
    }

    // Lets every timer run out until the update has ended.
    void endUpdate() {
        // At most 100 events, so an update that never ends fails the assertion below instead of
        // looping. The guard is expired whenever it runs and the poll ticks otherwise, which also
        // ends the Confirming phase, where only the poll runs.
        for (int i = 0; i < 100 && updater.running(); ++i) {
            if (tmrGuard.active) {
                updater.guardExpired();
            } else {
                poller.tick();
                updater.pollTicked();
            }
        }
        // An ASSERT inside a helper returns only from the helper; callers that must stop check
        // running() again after it.
        ASSERT_FALSE(updater.running());
    }

    void runSteps(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " event " + s.event);
            // Writes are counted around each event: an empty frame means nothing may be written,
            // otherwise exactly one frame, equal to the step's.
            const std::size_t before = port.writes().size();
            act(s.event);
            const auto writes = port.writes();
            if (s.frame.empty()) {
                EXPECT_EQ(writes.size(), before);
            } else {
                // ASSERT here stops the test at the first step that wrote the wrong number of
                // frames, since the later rows would all be shifted.
                ASSERT_EQ(writes.size(), before + 1);
                EXPECT_EQ(writes.back(), s.frame);
            }
            // The guard must be stopped exactly when the step says 0, and otherwise run with the
            // step's interval.
            EXPECT_EQ(tmrGuard.active, s.guardMs != 0);
            if (s.guardMs != 0) {
                EXPECT_EQ(tmrGuard.interval, std::chrono::milliseconds(s.guardMs));
            }
            EXPECT_EQ(model.text(Ctl::lblDisplay), s.display);
            EXPECT_EQ(model.value(Ctl::ProgressBar1), s.progress);
        }
    }

    // Command codes written since the call with index `from`.
    [[nodiscard]] Bytes codesFrom(std::size_t from) const {
        const Bytes all = port.writtenCodes();
        // from must not exceed the number of writes so far, or the iterator would pass the end.
        return Bytes(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }

    FakePort port;
    FakeTimer tmrPoll;
    FakeTimer tmrGuard;
    DisplayView view;
    MainModel model;
    ToolState state;
    // As the tool hands frames on: identification replies to the poll, then the updater.
    ReceivePath rx{[this](std::span<const std::uint8_t> f) {
        // Code 0x06 is the identification reply: it goes to the poller, and the updater hears of
        // it only when the poller accepts the frame. Every other frame goes to advanceUpdate, even
        // with no update running, as ExpiriesWhileIdleDoNothing and
        // AfterTheUpdateFramesAreShownButNeverJudgedAgain check.
        if (rx.replyCode() == 0x06) {
            if (poller.identificationReply(f)) updater.identificationReply();
        } else {
            updater.advanceUpdate(f);
        }
    }};
    // Members are built in declaration order: link, poller and updater take the port, timers,
    // state, model and rx declared above them, so moving these lines up would hand them objects
    // not yet built. rx's callback names poller and updater, declared later, but runs only when a
    // frame is received.
    SerialLink link{port, tmrPoll, state, model};
    Poller poller{link, state, model};
    Updater updater{link, rx, tmrPoll, tmrGuard, state, model};
};

using Kind = FakePort::Call::Kind;

// Reduces each port call to its kind and one number, the command code at byte 4 for a write and
// the call's value otherwise. A test can then compare the order of writes, pauses, opens and
// thresholds without the frame bytes.
std::vector<std::pair<Kind, int>> shape(const std::vector<FakePort::Call>& calls) {
    std::vector<std::pair<Kind, int>> out;
    for (const auto& c : calls)
        out.emplace_back(c.kind, c.kind == Kind::Write ? c.bytes[4] : c.value);
    return out;
}

TEST_F(UpdaterTest, WithoutAnEntryCodeTheUpdateIsRefusedAndNothingIsSent) {
    load(oribelImage());
    // nullopt clears the code the fixture set.
    updater.setEntryCode(std::nullopt);
    const auto flagsBefore = state.statusFlags;

    updater.flashRequest();

    // Refused before anything is written: the poll keeps running and the flags are untouched, so
    // only the error box shows the refusal.
    EXPECT_TRUE(port.calls.empty());
    EXPECT_FALSE(updater.running());
    EXPECT_TRUE(tmrPoll.active);
    EXPECT_FALSE(tmrGuard.active);
    EXPECT_EQ(state.statusFlags, flagsBefore);
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(view.boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(view.boxes[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(view.boxes[0].title, "Error");
    EXPECT_EQ(view.boxes[0].text,
              "The programming entry code is not set: add EntryCode= and its eight hexadecimal "
              "digits to Tarnel.ini in the program directory.");
    // The port settings menu stays usable, as the box asks the user to fix the configuration.
    EXPECT_TRUE(model.enabled(Ctl::mnuComSet));
}

TEST_F(UpdaterTest, StartSendsProgrammingModeAtPollSpeedThenReopensAndLocksThePort) {
    load(oribelImage());
    // A pending request must be dropped, and an old device checksum and a red activity line
    // cleared, by the start.
    state.requestPending = true;
    model.setText(Ctl::lblDeviceChk, "ABCD");
    model.setForeColor(Ctl::lblDisplay, kColorLightRed);

    updater.flashRequest();

    EXPECT_TRUE(updater.running());
    EXPECT_EQ(updater.phase(), UpdatePhase::ProgrammingMode);
    // The programming-mode command goes out at the poll's 9600 with a receive threshold of 6. Then
    // the port closes, waits 500 ms, takes threshold 1 and reopens at 19200 for ORIBEL.
    EXPECT_EQ(shape(port.calls), (std::vector<std::pair<Kind, int>>{{Kind::Threshold, 6},
                                                                    {Kind::Write, 0x11},
                                                                    {Kind::Close, 0},
                                                                    {Kind::Pause, 500},
                                                                    {Kind::Threshold, 1},
                                                                    {Kind::Open, 19200}}));
    EXPECT_EQ(port.writes()[0], kProgramInitFrame);
    EXPECT_FALSE(tmrPoll.active);
    EXPECT_TRUE(tmrGuard.active);
    EXPECT_EQ(tmrGuard.interval, 1500ms);
    // Both bits of 0x0A must be set; the other bits are not checked.
    EXPECT_EQ(state.statusFlags & 0x0A, 0x0A);
    EXPECT_FALSE(state.requestPending);
    for (Ctl c : {Ctl::cmdFlashRqt, Ctl::Label8, Ctl::cmdConfig, Ctl::cmdSend, Ctl::cmdRefresh,
                  Ctl::cmdCalibrate, Ctl::mnuComSet, Ctl::cmdOpenHex})
        EXPECT_FALSE(model.enabled(c)) << controlName(c);
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Initializing ...");
    EXPECT_EQ(model.state(Ctl::lblDisplay).foreColor, kColorBlack);
    EXPECT_EQ(model.text(Ctl::lblDeviceChk), "");
    EXPECT_FALSE(model.visible(Ctl::lblDeviceChk));

    // A second press while it runs changes nothing.
    port.clearCalls();
    // A second press while running writes nothing, so a double click cannot start a second update.
    updater.flashRequest();
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(UpdaterTest, SaldonProgramsAtThirtyEightThousandFourHundred) {
    load(saldonImage());
    updater.flashRequest();
    // SALDON reopens at 38400 where ORIBEL uses 19200.
    EXPECT_EQ(port.baud, 38400);
    EXPECT_EQ(state.linkSpeed, LinkSpeed::B38400);
}

TEST_F(UpdaterTest, OribelRunsFromErasureThroughFinalPackagingToSuccess) {
    load(oribelImage());
    updater.flashRequest();

    // Row k shows the port and screen after the k-th event; the first erase row follows the
    // acknowledge of programming mode.
    std::vector<Step> steps = eraseSteps();
    const std::vector<Step> programming = {
        {'A', command(0x12, {0x00, 0x40, 0x00, 0xA0, 0xA1, 0xA2, 0xA3}), 500,
         "Programming Block 0 of 5", 0},
        {'A', command(0x12, {0x00, 0x80, 0x00, 0xB0, 0xB1}), 500, "Programming Block 1 of 5", 20},
        // 0xC000 region held back; the segment record selects bank 0x11 below 0x4000.
        {'A',
         {0x27, 0x03, 0x0B, 0xF5, 0x12, 0x11, 0x00, 0x00, 0x70, 0x71, 0xFF},
         500,
         "Programming Block 2 of 5",
         40},
        // From 0x4000 on the second bank is bank 0x01.
        {'A',
         {0x27, 0x03, 0x0A, 0xF6, 0x12, 0x01, 0x40, 0x00, 0x80, 0x2C},
         500,
         "Programming Block 3 of 5",
         60},
        {'A', kBootstrapFrame, 1500, "Updating Bootstrap . . .", 80},
        // The bootstrap's acknowledge is not acted on; the guard's expiry goes on.
        {'A', {}, 1500, "Updating Bootstrap . . .", 80},
        {'E', command(0x12, {0x00, 0xC0, 0x00, 0xC0, 0xC1}), 500, "Final Packaging . . .", 0},
        {'A', command(0x12, {0x00, 0xE0, 0x00, 0xE0}), 500, "Final Packaging . . .", 25},
        {'A', kChecksumFrame, 3000, "Verifying . . .", 100},
        {'C', kFinishFrame, 1500, "Verifying . . .", 100},
        // The finish acknowledged: back at 9600, polling, waiting for the unit to report.
        {'A', {}, 0, "Verifying . . .", 100},
        {'I', {}, 0, "Device Programmed Successfully", 100},
    };
    steps.insert(steps.end(), programming.begin(), programming.end());
    runSteps(steps);

    // displays also holds texts no step ends on: "Programming Block 4 of 5" and "Reconnecting ..."
    // are shown and replaced within a single event.
    EXPECT_EQ(
        view.displays,
        (std::vector<std::string>{
            "Initializing ...", "Erasing . . .", "Programming Block 0 of 5",
            "Programming Block 1 of 5", "Programming Block 2 of 5", "Programming Block 3 of 5",
            "Programming Block 4 of 5", "Updating Bootstrap . . .", "Reconnecting ...",
            "Final Packaging . . .", "Verifying . . .", "Device Programmed Successfully"}));
    EXPECT_FALSE(updater.running());
    EXPECT_EQ(updater.phase(), UpdatePhase::Verified);
    EXPECT_EQ(state.lastUpdateOutcome, UpdateOutcome::Programmed);
    EXPECT_EQ(model.state(Ctl::lblDisplay).foreColor, kColorGreen);
    // The label shows the checksum the unit reported, 0x1234, as four digits.
    EXPECT_EQ(model.text(Ctl::lblDeviceChk), "1234");
    EXPECT_TRUE(model.visible(Ctl::lblDeviceChk));
    EXPECT_TRUE(model.visible(Ctl::Label4_0));
    EXPECT_TRUE(view.boxes.empty());
    // The entry code never reached any control during the whole run.
    EXPECT_FALSE(view.codeShown);
}

// The held-back region of a malformed image ends with an end record of its own: sending the
// bootstrap again would start the region over for ever.
TEST_F(UpdaterTest, AnEndRecordInTheHeldBackRegionGivesUpInsteadOfGoingRound) {
    FirmwareImage image = oribelImage();
    // Block 3 becomes an end record, so the held-back region stops inside itself after block 2.
    putBlock(image, 3, 0x0000, 0x01);
    load(image);
    updater.flashRequest();
    // Seven acknowledges for programming mode and the erases, then four for blocks 0, 1, 7 and 8;
    // the eleventh is followed by the bootstrap.
    run("AAAAAAAAAAA");  // programming mode, six erases, four blocks: the bootstrap goes out
    run("EA");           // the first held-back block, then the end record in the region
    EXPECT_FALSE(updater.running());
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Error: Chip Program Error");
    EXPECT_EQ(state.lastUpdateOutcome, UpdateOutcome::Failed);
    const Bytes codes = port.writtenCodes();
    // The bootstrap went out once and the last frame is the held-back block, so the end record
    // wrote nothing.
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x15), 1);
    EXPECT_EQ(codes.back(), 0x12);
}

TEST_F(UpdaterTest, RecordsTheBytesSentTheDeviceChecksumAndTheVersionBeforeAndAfter) {
    load(oribelImage());
    // An identification received before the start supplies the version before the update.
    rx.receive(identWithVersion(1, "0412"));
    updater.flashRequest();
    EXPECT_TRUE(state.lastUpdate.shown);
    EXPECT_EQ(state.lastUpdate.versionBefore, "0412");
    // Blocks 0, 1, 7, 8, then 2 and 3 of the held-back region: 30 bytes of blocks, each in a
    // frame of six more and answered by six.
    EXPECT_EQ(state.lastUpdate.bytesTotal, 30u + 6u * 12u);
    EXPECT_EQ(state.lastUpdate.bytesSent, 0u);
    run("AAAAAAAAAAAAEAA");  // up to the checksum request
    // bytesSent reaches the total exactly when the last held-back block is acknowledged, before
    // the checksum is asked for.
    EXPECT_EQ(state.lastUpdate.bytesSent, state.lastUpdate.bytesTotal);
    EXPECT_FALSE(state.lastUpdate.deviceChecksum.has_value());
    run("CA");
    // The checksum is recorded from the 'C' reply; the following 'A' answers the finish command.
    EXPECT_EQ(state.lastUpdate.deviceChecksum, 0x1234);
    rx.receive(identWithVersion(1, "0413"));
    ASSERT_EQ(state.lastUpdateOutcome, UpdateOutcome::Programmed);
    EXPECT_EQ(state.lastUpdate.versionBefore, "0412");
    // The version after comes from the identification that confirms the update.
    EXPECT_EQ(state.lastUpdate.versionAfter, "0413");

    // Another unit answers: the record no longer speaks of it.
    act('J');
    // Another unit's serial clears the record, the device checksum included.
    EXPECT_FALSE(state.lastUpdate.shown);
    EXPECT_FALSE(state.lastUpdate.deviceChecksum.has_value());
}

TEST_F(UpdaterTest, SaldonCountsItsBlocksButNotItsPageEnds) {
    load(saldonImage());
    // Block lengths 5, 4 and 4, plus 12 for each of the three blocks, give 49; the page ends,
    // though sent, add nothing.
    updater.flashRequest();
    // Blocks 0, 2 and 5 of 2, 1 and 1 data bytes.
    EXPECT_EQ(state.lastUpdate.bytesTotal, 5u + 4u + 4u + 3u * 12u);
}

TEST_F(UpdaterTest, ChecksumRequestFlushesReceptionAndSuccessPausesThenPollsAtNineThousandSix) {
    load(oribelImage());
    updater.flashRequest();
    // kToVerify without its last acknowledge, so the next 'A' answers the last held-back block.
    run("AAAAAAAAAAAAEA");  // up to the last Final Packaging block
    port.clearCalls();

    act('A');
    // Before the checksum request, pending input is discarded and the threshold set to 8, the
    // length of a checksum reply with its two bytes.
    EXPECT_EQ(shape(port.calls),
              (std::vector<std::pair<Kind, int>>{
                  {Kind::Discard, 0}, {Kind::Threshold, 8}, {Kind::Write, 0x13}}));
    EXPECT_EQ(updater.phase(), UpdatePhase::Verifying);
    port.clearCalls();

    act('C');
    // The finish command goes out with the threshold back at 6, the length of a bare acknowledge.
    EXPECT_EQ(shape(port.calls),
              (std::vector<std::pair<Kind, int>>{{Kind::Threshold, 6}, {Kind::Write, 0x1F}}));
    EXPECT_EQ(updater.phase(), UpdatePhase::Finishing);
    port.clearCalls();

    act('A');
    // After the finish is acknowledged, the port waits 3000 ms and then reopens as at the start,
    // but at 9600.
    EXPECT_EQ(shape(port.calls), (std::vector<std::pair<Kind, int>>{{Kind::Pause, 3000},
                                                                    {Kind::Close, 0},
                                                                    {Kind::Pause, 500},
                                                                    {Kind::Threshold, 1},
                                                                    {Kind::Open, 9600}}));
    EXPECT_EQ(state.linkSpeed, LinkSpeed::B9600);
    EXPECT_TRUE(tmrPoll.active);
    EXPECT_EQ(tmrPoll.interval, 300ms);
    // Until the unit reports, the update is not over: nothing else may use the port.
    EXPECT_EQ(updater.phase(), UpdatePhase::Confirming);
    EXPECT_TRUE(updater.running());
    // The busy cursor and the locked controls stay until the unit reports.
    EXPECT_TRUE(model.busyCursor());
    for (Ctl c : {Ctl::mnuComSet, Ctl::cmdOpenHex, Ctl::cmdSend}) EXPECT_FALSE(model.enabled(c));

    // The first poll's reply shows a sound ORIBEL unit: the update is confirmed.
    port.clearCalls();
    poller.tick();
    // The poll's tick writes only its identification request, code 0x06.
    EXPECT_EQ(port.writtenCodes(), Bytes{0x06});
    port.clearCalls();
    act('I');
    // The confirming reply is judged without any write.
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(updater.phase(), UpdatePhase::Verified);
    EXPECT_EQ(state.lastUpdateOutcome, UpdateOutcome::Programmed);
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Device Programmed Successfully");
    EXPECT_TRUE(tmrPoll.active);
    EXPECT_FALSE(tmrGuard.active);
    EXPECT_FALSE(model.busyCursor());
    for (Ctl c :
         {Ctl::cmdRefresh, Ctl::cmdSend, Ctl::cmdCalibrate, Ctl::mnuComSet, Ctl::cmdOpenHex})
        EXPECT_TRUE(model.enabled(c)) << controlName(c);
    // The poll gives these back with its next tick.
    for (Ctl c : {Ctl::cmdFlashRqt, Ctl::cmdConfig, Ctl::Label8})
        EXPECT_FALSE(model.enabled(c)) << controlName(c);
}

TEST_F(UpdaterTest, SaldonSendsPageEndsAsTheirOwnCommandWithoutCountingThem) {
    load(saldonImage());
    updater.flashRequest();

    // Each page end follows its block's acknowledge with a 2000 ms guard and keeps the block count
    // and the bar where they were.
    std::vector<Step> steps = eraseSteps();
    const std::vector<Step> programming = {
        {'A', command(0x12, {0x00, 0x40, 0x00, 0x11, 0x22}), 500, "Programming Block 0 of 4", 0},
        {'A', kPageEndFrame, 2000, "Programming Block 0 of 4", 0},
        {'A', command(0x12, {0x00, 0x40, 0x80, 0x33}), 500, "Programming Block 1 of 4", 25},
        {'A', kPageEndFrame, 2000, "Programming Block 1 of 4", 25},
        {'A', command(0x12, {0x01, 0x40, 0x00, 0x44}), 500, "Programming Block 2 of 4", 50},
        {'A', kPageEndFrame, 2000, "Programming Block 2 of 4", 50},
        {'A', kBootstrapFrame, 1500, "Updating Bootstrap . . .", 75},
        // No held-back region: after the bootstrap SALDON goes straight to verification.
        {'E', kChecksumFrame, 3000, "Verifying . . .", 100},
        {'C', kFinishFrame, 1500, "Verifying . . .", 100},
        {'A', {}, 0, "Verifying . . .", 100},
        {'I', {}, 0, "Device Programmed Successfully", 100},
    };
    steps.insert(steps.end(), programming.begin(), programming.end());
    runSteps(steps);

    // A page end leaves the receive threshold as it is.
    for (std::size_t i = 1; i < port.calls.size(); ++i) {
        // The call before each page-end write must not be a threshold change.
        if (port.calls[i].kind == Kind::Write && port.calls[i].bytes[4] == 0x16) {
            EXPECT_NE(port.calls[i - 1].kind, Kind::Threshold);
        }
    }
    EXPECT_FALSE(updater.running());
    // The finish left the port at 9600.
    EXPECT_EQ(port.baud, 9600);
}

// What the first programming frame after the six erases is, for various first blocks.
struct FirstBlockCase {
    const char* name;
    std::function<void(FirmwareImage&)> build;
    Bytes frame;  // expected frame, or empty when the update must give up
    // Only the page-end case sets SALDON; all other cases run as ORIBEL.
    Family family = Family::Oribel;
};

TEST_F(UpdaterTest, FirstProgrammingFrameFollowsTheRecordTypesOfTheBlocks) {
    const std::vector<FirstBlockCase> cases = {
        {"data block", [](FirmwareImage& i) { putBlock(i, 0, 0x4000, 0x00, {0xAA}); },
         command(0x12, {0x00, 0x40, 0x00, 0xAA})},
        {"data block without data bytes", [](FirmwareImage& i) { putBlock(i, 0, 0x4000, 0x00); },
         command(0x12, {0x00, 0x40, 0x00})},
        {"segment 0x10 before an address below 0x4000 selects bank 0x11",
         [](FirmwareImage& i) {
             // Segment 0x1000 with a block below 0x4000 goes to bank 0x11; the next case places
             // the same segment's block at 0x4000 and gets bank 0x01.
             putBlock(i, 0, 0, 0x02, {0x10, 0x00});
             putBlock(i, 1, 0x2000, 0x00, {0xAA});
         },
         command(0x12, {0x11, 0x20, 0x00, 0xAA})},
        {"segment 0x10 before 0x4000 selects bank 0x01",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0, 0x02, {0x10, 0x00});
             putBlock(i, 1, 0x4000, 0x00, {0xAA});
         },
         command(0x12, {0x01, 0x40, 0x00, 0xAA})},
        {"segment 0x30 selects bank 0x03",
         [](FirmwareImage& i) {
             // Segment 0x3000 gives bank 0x03 from 0x4000.
             putBlock(i, 0, 0, 0x02, {0x30, 0x00});
             putBlock(i, 1, 0x4000, 0x00, {0xAA});
         },
         command(0x12, {0x03, 0x40, 0x00, 0xAA})},
        {"a segment after a segment is read as a segment; an unknown one keeps the bank",
         [](FirmwareImage& i) {
             // 0x2000 selects bank 0x02; 0x5000 is not a known segment and leaves bank 0x02 in
             // place.
             putBlock(i, 0, 0, 0x02, {0x20, 0x00});
             putBlock(i, 1, 0, 0x02, {0x50, 0x00});
             putBlock(i, 2, 0x4000, 0x00, {0xAA});
         },
         command(0x12, {0x02, 0x40, 0x00, 0xAA})},
        {"segment 0x00 returns to bank 0x00",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0, 0x02, {0x20, 0x00});
             // Segment 0x0000 after 0x2000 goes back to bank 0x00.
             putBlock(i, 1, 0, 0x02, {0x00, 0x00});
             putBlock(i, 2, 0x4000, 0x00, {0xAA});
         },
         command(0x12, {0x00, 0x40, 0x00, 0xAA})},
        {"the end record after a segment starts the bootstrap",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0, 0x02, {0x10, 0x00});
             // An end record right after a segment goes straight to the bootstrap.
             putBlock(i, 1, 0, 0x01);
         },
         kBootstrapFrame},
        {"a page end after a segment is sent as a page end",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0, 0x02, {0x10, 0x00});
             putBlock(i, 1, 0x4000, 0x00, {0x99});
             // Marked as a page end, the block's 0x99 data is not sent.
             i.blockIsPageEnd[1] = true;
         },
         kPageEndFrame, Family::Saldon},
        {"an unknown record type",
         [](FirmwareImage& i) { putBlock(i, 0, 0x4000, 0x04, {0xAA}); },
         {}},
        {"a block shorter than its head",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0x4000, 0x00);
             // Length 2 is shorter than the three head bytes.
             i.blockLength[0] = 2;
         },
         {}},
        {"a block too long for one frame",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0x4000, 0x00);
             // 250 head and data bytes plus six of framing make 256, beyond what one length byte
             // can hold.
             i.blockLength[0] = 250;
         },
         {}},
        {"a segment record without its segment byte",
         [](FirmwareImage& i) { putBlock(i, 0, 0, 0x02); },
         {}},
        {"a segment as the last block of the image",
         [](FirmwareImage& i) {
             putBlock(i, 0, 0, 0x02, {0x10, 0x00});
             // Resizing to one slot leaves the segment as the very last block, with no block after
             // it to address.
             i.imageBlocks.resize(1);
             i.blockLength.resize(1);
         },
         {}},
        {"a held-back region reaching the last of the 5001 blocks",
         [](FirmwareImage& i) {
             // 5002 slots, indexes 0 to 5001: the region from index 5000 runs into the last slot
             // and the update must give up there.
             i.imageBlocks.resize(5002);
             i.blockLength.resize(5002);
             putBlock(i, 0, 0xC000, 0x00, {0xAA});
             putBlock(i, 5000, 0, 0x02, {0x10, 0x00});
             putBlock(i, 5001, 0x4000, 0x00, {0xAA});
             i.oribelBlockAfterC000 = 5000;
         },
         {}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.clearCalls();
        view.boxes.clear();
        FirmwareImage image = emptyImage(c.family);
        // Every case starts from a fresh image with a count of three, which its build may change.
        image.imageBlockCount = 3;
        c.build(image);
        load(std::move(image));

        updater.flashRequest();
        ASSERT_TRUE(updater.running());
        // Seven acknowledges answer programming mode and the six erases, after which the first
        // programming frame goes out.
        run("AAAAAAA");
        const auto writes = port.writes();
        if (!c.frame.empty()) {
            // Eight writes: programming mode, six erases and the frame under test.
            ASSERT_EQ(writes.size(), 8u);
            EXPECT_EQ(writes.back(), c.frame);
            EXPECT_TRUE(updater.running());
            EXPECT_TRUE(view.boxes.empty());
            // Leave the run for the next case.
            endUpdate();
        } else {
            ASSERT_EQ(writes.size(), 7u);  // the programming mode and the six erases only
            EXPECT_FALSE(updater.running());
            EXPECT_FALSE(tmrGuard.active);
            EXPECT_EQ(model.text(Ctl::lblDisplay), "Error: Chip Program Error");
            ASSERT_EQ(view.boxes.size(), 1u);
            EXPECT_EQ(view.boxes[0].text, kEpromFailure);
        }
        // Each case must leave no update running, or the next flashRequest would be ignored.
        ASSERT_FALSE(updater.running());
    }
}

TEST_F(UpdaterTest, ProgressWithNothingToCountShowsAFullBar) {
    FirmwareImage image = emptyImage(Family::Oribel);
    putBlock(image, 0, 0x4000, 0x00, {0xAA});
    putBlock(image, 1, 0, 0x01);
    image.imageBlockCount = 2;
    image.oribelBlockC000 = 1;
    // oribelBlockC000 1 and oribelBlockAfterC000 3 hold back the only counted block, so the
    // display reads "of 0" and the bar must be full at 100.
    image.oribelBlockAfterC000 = 3;  // everything counted is held back: a scale of zero
    load(std::move(image));
    updater.flashRequest();
    run("AAAAAAA");
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Programming Block 0 of 0");
    EXPECT_EQ(model.value(Ctl::ProgressBar1), 100);
}

// The supervision table: every phase's retry and give-up, and the finish and its
// confirmation, reached through the device's replies (or their absence) from the start.
struct Scenario {
    std::string name;
    std::string script;
    Bytes codes;  // command codes written from cmdFlashRqt on, the polls aside
    std::string display;
    std::string message;  // the message box, empty for none
    UpdatePhase phase;    // where the update stands at the end of the script
};

// ORIBEL from the start to the checksum request.
const std::string kToVerify = "AAAAAAAAAAAAEAA";
// kToVerify traced: the first 'A' answers programming mode, six more the erases and four the
// blocks. The twelfth answers the bootstrap, and that answer is not acted on; the 'E' moves on to
// the held-back region, and its two blocks' acknowledges lead to the checksum request, 0x13.
const Bytes kCodesToVerify = {0x11, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x12,
                              0x12, 0x12, 0x12, 0x15, 0x12, 0x12, 0x13};

Bytes join(Bytes a, const Bytes& b) {
    // a is taken by value and returned with b appended, so joins can be nested on temporaries.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<Scenario> supervisionScenarios() {
    using P = UpdatePhase;
    const Bytes erases(6, 0x14);
    // What is written up to the first block: 0x11, six 0x14 and the first 0x12.
    const Bytes toFirstBlock = join(join({0x11}, erases), {0x12});
    // Verification waits through three expiries: the first repeats the request, the second only
    // shows "Checksum Reporting Error!  Retry ...", and the third gives up; a reply cut short, as
    // 'P', is still read on that last wait. A wrong checksum is asked for once more, and a second
    // wrong one ends with "Device Checksum Error!".
    const Bytes toFinish = join(kCodesToVerify, {0x1F});
    // After the finish, the first identification decides. A sound unit of the image's family
    // confirms, unless the finish was refused or not acknowledged. An EPROM-corrupted unit, a unit
    // of the other family, or ten poll ticks with no answer give not confirmed; nine ticks and
    // then 'I' still succeed.
    const std::string notConfirmed = "Programming not confirmed: the validator ";
    // Each step is repeated once after a lost acknowledge, or after any other reply, and given up
    // on the second. Programming mode has a chain of its own: repeated once, then erase block 1
    // sent as if acknowledged, then that erase once more, then "Device not responding". A lost
    // acknowledge of erase block 1 restarts that chain from programming mode.
    std::vector<Scenario> s = {
        {"programming mode never answered",
         "EEEE",
         {0x11, 0x11, 0x14, 0x14},
         "Error: Device not responding",
         kNotResponding,
         P::Idle},
        {"programming mode answered on the repeat",
         "EA",
         {0x11, 0x11, 0x14},
         "Erasing . . .",
         "",
         P::FirstErase},
        {"the forced start answered",
         "EEA",
         {0x11, 0x11, 0x14, 0x14},
         "Erasing . . .",
         "",
         P::Erasing},
        {"the last forced start answered",
         "EEEA",
         {0x11, 0x11, 0x14, 0x14, 0x14},
         "Initialization Error!  Retry ...",
         "",
         P::Erasing},
        {"erase block 1 unanswered runs the programming-mode chain",
         "AEEEE",
         {0x11, 0x14, 0x11, 0x14, 0x14},
         "Error: Device not responding",
         kNotResponding,
         P::Idle},
        {"one lost erase acknowledge is repeated", "AAAEAAAA",
         join(join({0x11}, Bytes(7, 0x14)), {0x12}), "Programming Block 0 of 5", "",
         P::Programming},
        {"one lost block acknowledge is repeated", "AAAAAAAE", join(toFirstBlock, {0x12}),
         "Programming Block 1 of 5", "", P::Programming},
        {"two lost block acknowledges", "AAAAAAAEE", join(toFirstBlock, {0x12}),
         "Error: Chip Program Error", kEpromFailure, P::Idle},
        {"a repeated block answered goes on", "AAAAAAAEA", join(toFirstBlock, {0x12, 0x12}),
         "Programming Block 2 of 5", "", P::Programming},
        // Any reply but the acknowledge counts as the step's time-out.
        {"another reply to programming mode repeats it",
         "N",
         {0x11, 0x11},
         "Initializing ...",
         "",
         P::ProgrammingMode},
        {"other replies through the programming-mode chain",
         "NNNN",
         {0x11, 0x11, 0x14, 0x14},
         "Error: Device not responding",
         kNotResponding,
         P::Idle},
        {"another reply to an erase repeats it",
         "AAAN",
         {0x11, 0x14, 0x14, 0x14, 0x14},
         "Chip Erase Error!  Retry ...",
         "",
         P::Erasing},
        {"two other replies to an erase",
         "AAANN",
         {0x11, 0x14, 0x14, 0x14, 0x14},
         "Error: Chip Erase Error (Block 3)",
         kEpromFailure,
         P::Idle},
        {"another reply after a repeated erase",
         "AAAEN",
         {0x11, 0x14, 0x14, 0x14, 0x14},
         "Error: Chip Erase Error (Block 3)",
         kEpromFailure,
         P::Idle},
        {"a time-out after another reply to an erase",
         "AAANE",
         {0x11, 0x14, 0x14, 0x14, 0x14},
         "Error: Chip Erase Error (Block 3)",
         kEpromFailure,
         P::Idle},
        {"another reply to a block repeats it", "AAAAAAAN", join(toFirstBlock, {0x12}),
         "Programming Block 1 of 5", "", P::Programming},
        {"two other replies to a block", "AAAAAAANN", join(toFirstBlock, {0x12}),
         "Error: Chip Program Error", kEpromFailure, P::Idle},
        // Verification.
        {"checksum matches", kToVerify + "CAI", toFinish, "Device Programmed Successfully", "",
         P::Verified},
        {"checksum differs once, then matches", kToVerify + "XCAI",
         join(kCodesToVerify, {0x13, 0x1F}), "Device Programmed Successfully", "", P::Verified},
        {"checksum differs twice", kToVerify + "XX", join(kCodesToVerify, {0x13}),
         "Device Checksum Error!", kProgramFailed, P::Verified},
        {"a reply too short for a checksum differs", kToVerify + "SCAI",
         join(kCodesToVerify, {0x13, 0x1F}), "Device Programmed Successfully", "", P::Verified},
        {"no checksum reply", kToVerify + "EEE", join(kCodesToVerify, {0x13}),
         "Error: Checksum Error", kProgramFailed, P::Idle},
        {"no checksum reply after the repeated request", kToVerify + "EE",
         join(kCodesToVerify, {0x13}), "Checksum Reporting Error!  Retry ...", "", P::Verifying},
        {"no checksum reply until after the repeated request", kToVerify + "ECAI",
         join(kCodesToVerify, {0x13, 0x1F}), "Device Programmed Successfully", "", P::Verified},
        {"a checksum reply cut short is read on the last retry", kToVerify + "EPEAI",
         join(kCodesToVerify, {0x13, 0x1F}), "Device Programmed Successfully", "", P::Verified},
        {"the reply to the repeated request after the finish is not the finish's answer",
         kToVerify + "ECCAI", join(kCodesToVerify, {0x13, 0x1F}), "Device Programmed Successfully",
         "", P::Verified},
        {"checksum differs, then silence", kToVerify + "XEE", join(kCodesToVerify, {0x13}),
         "Error: Checksum Error", kProgramFailed, P::Idle},
        // The finish and its confirmation by the first identification.
        {"the finish acknowledged, the unit not yet reported", kToVerify + "CA", toFinish,
         "Verifying . . .", "", P::Confirming},
        {"the finish refused and the unit corrupted", kToVerify + "CNK", toFinish,
         notConfirmed + "reports EPROM CORRUPTED", kNotConfirmed, P::Verified},
        {"the finish acknowledged but the unit corrupted", kToVerify + "CAK", toFinish,
         notConfirmed + "reports EPROM CORRUPTED", kNotConfirmed, P::Verified},
        {"the finish acknowledged but the unit of the other family", kToVerify + "CAW", toFinish,
         notConfirmed + "reports SALDON", kNotConfirmed, P::Verified},
        {"the finish refused by a sound unit", kToVerify + "CNI", toFinish,
         notConfirmed + "refused the finish command", kNotConfirmed, P::Verified},
        {"the finish unanswered by a sound unit", kToVerify + "CEI", toFinish,
         notConfirmed + "did not acknowledge the finish command", kNotConfirmed, P::Verified},
        {"the finish unanswered and the unit silent", kToVerify + "CE" + std::string(10, 'T'),
         toFinish, notConfirmed + "does not answer", kNotConfirmed, P::Verified},
        {"the finish acknowledged and the unit silent for a round of the poll",
         kToVerify + "CA" + std::string(10, 'T'), toFinish, notConfirmed + "does not answer",
         kNotConfirmed, P::Verified},
        {"the finish acknowledged and the unit found on the last speed",
         kToVerify + "CA" + std::string(9, 'T') + "I", toFinish, "Device Programmed Successfully",
         "", P::Verified},
    };
    // Erase blocks 2 to 6: b acknowledges bring erase b, and two expiries give it up, so the codes
    // are 0x11 and b + 1 erases, the lost one repeated once. Block 1 is left out because it runs
    // the programming-mode chain instead.
    for (int block = 2; block <= 6; ++block) {
        s.push_back({"two lost acknowledges of erase block " + std::to_string(block),
                     std::string(static_cast<std::size_t>(block), 'A') + "EE",
                     join({0x11}, Bytes(static_cast<std::size_t>(block) + 1, 0x14)),
                     "Error: Chip Erase Error (Block " + std::to_string(block) + ")", kEpromFailure,
                     P::Idle});
    }
    return s;
}

TEST_F(UpdaterTest, SupervisionRetriesOnceThenGivesUpWithTheStepsMessage) {
    for (const auto& sc : supervisionScenarios()) {
        SCOPED_TRACE(sc.name + " [" + sc.script + "]");
        port.clearCalls();
        view.boxes.clear();
        load(oribelImage());

        updater.flashRequest();
        ASSERT_TRUE(updater.running());
        run(sc.script);

        Bytes codes = port.writtenCodes();
        // The poll's identification requests, 0x06, are dropped, so the codes hold only the
        // update's own commands.
        std::erase(codes, std::uint8_t{0x06});
        EXPECT_EQ(codes, sc.codes);
        EXPECT_EQ(model.text(Ctl::lblDisplay), sc.display);
        EXPECT_EQ(updater.phase(), sc.phase);
        if (sc.message.empty()) {
            EXPECT_TRUE(view.boxes.empty());
        } else {
            ASSERT_EQ(view.boxes.size(), 1u);
            EXPECT_EQ(view.boxes[0].icon, MsgIcon::Critical);
            EXPECT_EQ(view.boxes[0].title, "Error");
            EXPECT_EQ(view.boxes[0].text, sc.message);
            // Every give-up with a box also turns the activity line red.
            EXPECT_EQ(model.state(Ctl::lblDisplay).foreColor, kColorLightRed);
        }

        if (updater.running()) {
            // The update always waits with a timer running: tmrGuard, or the poll while the
            // unit is asked to report after the finish.
            EXPECT_EQ(tmrGuard.active, sc.phase != UpdatePhase::Confirming);
            EXPECT_EQ(tmrPoll.active, sc.phase == UpdatePhase::Confirming);
            // No outcome is recorded while the update still runs.
            EXPECT_EQ(state.lastUpdateOutcome, UpdateOutcome::None);
            // End it for the next scenario.
            endUpdate();
        } else {
            EXPECT_FALSE(tmrGuard.active);
            EXPECT_TRUE(tmrPoll.active);
            EXPECT_FALSE(model.busyCursor());
            EXPECT_TRUE(model.enabled(Ctl::mnuComSet));
            EXPECT_TRUE(model.enabled(Ctl::cmdOpenHex));
            // The outcome follows from the scenario: the success text gives Programmed, the
            // not-confirmed box NotConfirmed, and anything else Failed, including a checksum
            // judged wrong twice, which ends in Verified.
            const UpdateOutcome outcome =
                sc.display == "Device Programmed Successfully" ? UpdateOutcome::Programmed
                : sc.message == kNotConfirmed                  ? UpdateOutcome::NotConfirmed
                                                               : UpdateOutcome::Failed;
            EXPECT_EQ(state.lastUpdateOutcome, outcome);
        }

        // Whatever happened, a new press starts the whole update from the beginning.
        port.clearCalls();
        // Whatever state the script left, a new press writes exactly the programming-mode frame
        // and resets the phase, outcome and activity line.
        updater.flashRequest();
        EXPECT_TRUE(updater.running());
        EXPECT_EQ(port.writes(), (std::vector<Bytes>{kProgramInitFrame}));
        EXPECT_EQ(updater.phase(), UpdatePhase::ProgrammingMode);
        EXPECT_EQ(state.lastUpdateOutcome, UpdateOutcome::None);
        EXPECT_EQ(model.text(Ctl::lblDisplay), "Initializing ...");
        EXPECT_EQ(model.state(Ctl::lblDisplay).foreColor, kColorBlack);
        endUpdate();
        ASSERT_FALSE(updater.running());
        // endUpdate may have raised a box of its own, which must not count in the next scenario.
        view.boxes.clear();
    }
}

TEST_F(UpdaterTest, ProgrammingModeChainShowsItsTextsAndForcesTheFirstErase) {
    load(oribelImage());
    updater.flashRequest();
    port.clearCalls();

    act('E');  // the command once more, with a fresh receive state
    EXPECT_EQ(updater.phase(), UpdatePhase::ProgrammingMode);
    EXPECT_EQ(port.writes(), (std::vector<Bytes>{kProgramInitFrame}));
    EXPECT_EQ(tmrGuard.interval, 1500ms);
    port.clearCalls();

    act('E');  // go on as if acknowledged: a short pause, input discarded, erase block 1
    EXPECT_EQ(updater.phase(), UpdatePhase::FirstErase);
    // A 100 ms pause, input discarded and the threshold set to 6 for an acknowledge, then erase
    // block 1.
    EXPECT_EQ(
        shape(port.calls),
        (std::vector<std::pair<Kind, int>>{
            {Kind::Pause, 100}, {Kind::Discard, 0}, {Kind::Threshold, 6}, {Kind::Write, 0x14}}));
    EXPECT_EQ(port.lastWrite(), kEraseBlock1Frame);
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Erasing . . .");
    EXPECT_TRUE(model.busyCursor());
    port.clearCalls();

    // The forced erase is repeated once, with the retry text.
    act('E');
    EXPECT_EQ(updater.phase(), UpdatePhase::FirstErase);
    EXPECT_EQ(port.writes(), (std::vector<Bytes>{kEraseBlock1Frame}));
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Initialization Error!  Retry ...");

    act('E');
    // Then the chain gives up, and the busy cursor goes with it.
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Error: Device not responding");
    EXPECT_FALSE(model.busyCursor());
    EXPECT_FALSE(updater.running());
}

// An interrupted update tells the technician whether the device still holds its old image.
TEST_F(UpdaterTest, EraseSentTellsWhetherTheDeviceLostItsImage) {
    load(oribelImage());
    EXPECT_FALSE(updater.eraseSent());
    updater.flashRequest();
    EXPECT_FALSE(updater.eraseSent());  // only the programming entry so far
    act('A');
    // The first acknowledge sends erase block 1, so from here the device may have lost its image.
    EXPECT_TRUE(updater.eraseSent());
    act('E');  // the erase's acknowledge lost: the entry chain starts over ...
    EXPECT_EQ(port.lastWrite(), kProgramInitFrame);
    EXPECT_TRUE(updater.eraseSent());  // ... but the erase has gone out
    while (updater.running() && tmrGuard.active) updater.guardExpired();
    EXPECT_TRUE(updater.eraseSent());  // a give-up does not undo it

    updater.flashRequest();  // a new update starts with nothing erased
    // The flag is reset by the start, not by the give-up.
    EXPECT_FALSE(updater.eraseSent());
}

TEST_F(UpdaterTest, ALostAcknowledgeRepeatsTheSameFrame) {
    load(oribelImage());
    updater.flashRequest();
    // Three acknowledges answer programming mode, erase 1 and erase 2, so erase 3 is the last
    // frame.
    run("AAA");
    EXPECT_EQ(port.lastWrite(), kEraseBlock3Frame);
    act('E');
    EXPECT_EQ(port.lastWrite(), kEraseBlock3Frame);
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Chip Erase Error!  Retry ...");
    // The repeat keeps the erase's 1500 ms guard.
    EXPECT_EQ(tmrGuard.interval, 1500ms);

    run("AAAAA");  // erases 4 to 6, blocks 0 and 1
    const Bytes block1 = command(0x12, {0x00, 0x80, 0x00, 0xB0, 0xB1});
    EXPECT_EQ(port.lastWrite(), block1);
    act('E');
    EXPECT_EQ(port.lastWrite(), block1);
    // "Reconnecting ..." is shown during the repeat, though the line ends on the block's text.
    EXPECT_TRUE(std::find(view.displays.begin(), view.displays.end(), "Reconnecting ...") !=
                view.displays.end());
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Programming Block 2 of 5");  // counted once more
    // The repeated block keeps its 500 ms guard.
    EXPECT_EQ(tmrGuard.interval, 500ms);
}

TEST_F(UpdaterTest, ALostPageEndIsRepeated) {
    load(saldonImage());
    updater.flashRequest();
    // Eight acknowledges: programming mode, six erases and block 0, whose answer brings the first
    // page end.
    run("AAAAAAAA");
    EXPECT_EQ(port.lastWrite(), kPageEndFrame);
    act('E');
    EXPECT_EQ(port.lastWrite(), kPageEndFrame);
    // A repeated page end leaves "Reconnecting ..." on the line and keeps the 2000 ms guard.
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Reconnecting ...");
    EXPECT_EQ(tmrGuard.interval, 2000ms);
    act('A');
    // Once acknowledged, the update goes on with the next block, at 0x4080.
    EXPECT_EQ(port.lastWrite(), command(0x12, {0x00, 0x40, 0x80, 0x33}));
}

TEST_F(UpdaterTest, AnOldRefreshRequestDoesNotSwallowTheChecksumReply) {
    load(oribelImage());
    state.requestPending = true;  // a Refresh whose reply never came
    updater.flashRequest();
    // No reply to the bootstrap command, which would clear the flag on the way.
    run("AAAAAAAAAAAEAA");
    // Eleven acknowledges, one fewer than kToVerify, leave the bootstrap unanswered, so the
    // pending request is still set when the checksum reply arrives, and that reply must still
    // reach the update.
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Verifying . . .");
    run("CAI");
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Device Programmed Successfully");
    EXPECT_FALSE(updater.running());
}

TEST_F(UpdaterTest, AfterTheUpdateFramesAreShownButNeverJudgedAgain) {
    load(oribelImage());
    updater.flashRequest();
    run(kToVerify + "CAI");
    port.clearCalls();

    // A configuration reply after a Refresh.
    state.requestPending = true;
    // A 0x20 reply clears the pending request and its first two data bytes show as the device
    // checksum, ABCD.
    rx.receive(reply(0x20, {0xAB, 0xCD, 0x00}));
    EXPECT_FALSE(state.requestPending);
    EXPECT_EQ(model.text(Ctl::lblDeviceChk), "ABCD");

    // Any other frame.
    rx.receive(reply(0x55, {0x00, 0x01}));
    // Any other frame's first two data bytes fill the label too.
    EXPECT_EQ(model.text(Ctl::lblDeviceChk), "0001");
    // Nothing is written and the result line stays, since the update no longer judges frames.
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Device Programmed Successfully");
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_EQ(updater.phase(), UpdatePhase::Verified);
}

TEST_F(UpdaterTest, AnIdentificationReplyDuringAnUpdateUnlocksNothing) {
    act('I');  // the poll found the unit: the device buttons are usable
    load(oribelImage());
    updater.flashRequest();

    // A reply to a poll sent just before the update started arrives late.
    act('I');
    // The poll still marks the hardware as found, but none of the locked controls come back while
    // the update runs.
    EXPECT_EQ(model.text(Ctl::Label7_0), "HARDWARE FOUND");
    const Ctl locked[] = {Ctl::cmdSend,     Ctl::cmdRefresh, Ctl::cmdConfig, Ctl::cmdCalibrate,
                          Ctl::cmdFlashRqt, Ctl::mnuComSet,  Ctl::cmdOpenHex};
    for (Ctl c : locked) EXPECT_FALSE(model.enabled(c)) << controlName(c);
    EXPECT_EQ(updater.phase(), UpdatePhase::ProgrammingMode);

    // Nor later, while the update programs.
    run("AAAAAAAA");
    act('I');
    for (Ctl c : locked) EXPECT_FALSE(model.enabled(c)) << controlName(c);
    EXPECT_TRUE(updater.running());
}

TEST_F(UpdaterTest, ANewUpdateStartsWithAClearActivityLine) {
    load(oribelImage());
    updater.flashRequest();
    run("AAAEE");  // given up at erase block 3
    ASSERT_EQ(model.text(Ctl::lblDisplay), "Error: Chip Erase Error (Block 3)");
    // 51 is the bar after the third erase.
    ASSERT_EQ(model.value(Ctl::ProgressBar1), 51);

    updater.flashRequest();
    run(kToVerify + "XX");  // a checksum shown, and judged wrong
    ASSERT_EQ(model.text(Ctl::lblDisplay), "Device Checksum Error!");
    ASSERT_EQ(model.value(Ctl::ProgressBar1), 100);
    ASSERT_TRUE(model.visible(Ctl::lblDeviceChk));

    updater.flashRequest();
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Initializing ...");
    EXPECT_EQ(model.state(Ctl::lblDisplay).foreColor, kColorBlack);
    // The bar, the checksum label and Label4_0 are reset along with the text.
    EXPECT_EQ(model.value(Ctl::ProgressBar1), 0);
    EXPECT_EQ(model.text(Ctl::lblDeviceChk), "");
    EXPECT_FALSE(model.visible(Ctl::lblDeviceChk));
    EXPECT_FALSE(model.visible(Ctl::Label4_0));
}

TEST_F(UpdaterTest, AnotherUnitClearsWhatTheLastUpdateLeftShown) {
    // What the last update left shown: a text, a full bar and the reported checksum 1234.
    auto activityShown = [this] {
        return !model.text(Ctl::lblDisplay).empty() && model.value(Ctl::ProgressBar1) == 100 &&
               model.text(Ctl::lblDeviceChk) == "1234" && model.visible(Ctl::lblDeviceChk);
    };
    struct Case {
        const char* name;
        std::string before;  // identification replies before the update
        std::string during;  // while it programs
        std::string after;   // and after it
        bool cleared;
    } cases[] = {
        {"the same unit", "I", "", "II", false},
        {"an EPROM-corrupted reply, which carries no serial number", "I", "", "K", false},
        {"another unit", "I", "", "IJ", true},
        {"another unit, then the first again", "I", "", "JI", true},
        {"another unit during the update changes nothing", "I", "J", "I", false},
        {"a unit that was corrupted reports its serial after the update", "K", "", "I", false},
    };
    // The cases run one after another on the same fixture; each flashRequest clears what the
    // previous case left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(oribelImage());
        run(c.before);
        updater.flashRequest();
        run(c.during);
        run(kToVerify + "CAI");
        ASSERT_EQ(state.lastUpdateOutcome, UpdateOutcome::Programmed);
        ASSERT_TRUE(activityShown());
        run(c.after);
        EXPECT_EQ(!activityShown(), c.cleared);
        if (c.cleared) {
            EXPECT_EQ(model.text(Ctl::lblDisplay), "");
            EXPECT_EQ(model.value(Ctl::ProgressBar1), 0);
            EXPECT_EQ(model.text(Ctl::lblDeviceChk), "");
            EXPECT_FALSE(model.visible(Ctl::lblDeviceChk));
            EXPECT_FALSE(model.visible(Ctl::Label4_0));
        }
    }

    // An EPROM-corrupted unit does not say who it is: after a give-up, the first unit that
    // does is taken as another one.
    run("K");
    // 'K' carries no serial, so after this give-up the first 'I' counts as another unit and clears
    // the line, while a further 'K' leaves it.
    updater.flashRequest();
    run("AAAEE");
    ASSERT_EQ(model.text(Ctl::lblDisplay), "Error: Chip Erase Error (Block 3)");
    run("K");
    EXPECT_EQ(model.text(Ctl::lblDisplay), "Error: Chip Erase Error (Block 3)");
    run("I");
    EXPECT_EQ(model.text(Ctl::lblDisplay), "");
}

TEST_F(UpdaterTest, ExpiriesWhileIdleDoNothing) {
    load(oribelImage());
    // A guard expiry and an acknowledge with no update running write nothing and start nothing.
    updater.guardExpired();
    EXPECT_TRUE(port.calls.empty());
    rx.receive(reply(0x99));
    EXPECT_TRUE(port.calls.empty());
    EXPECT_FALSE(updater.running());
}

}  // namespace
}  // namespace testing
}  // namespace tarnel
