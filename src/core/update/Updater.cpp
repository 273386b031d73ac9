#include "update/Updater.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "device/Poller.h"
#include "image/HexText.h"
#include "protocol/Frame.h"
#include "update/EraseMap.h"

namespace tarnel {

namespace {

using namespace std::chrono_literals;

// How long each command may wait for its reply.
constexpr std::chrono::milliseconds kCommandGuard = 1500ms;  // programming mode, erase, bootstrap
constexpr std::chrono::milliseconds kBlockGuard = 500ms;
constexpr std::chrono::milliseconds kPageEndGuard = 2000ms;
constexpr std::chrono::milliseconds kChecksumGuard = 3000ms;
// The device finishes writing after the last command before it answers polls again.
constexpr std::chrono::milliseconds kProgrammedPause = 3000ms;
constexpr std::chrono::milliseconds kRestartPause = 100ms;

constexpr int kAckReplyLength = 6;
constexpr int kChecksumReplyLength = 8;

// updateStep: 1 programming mode sent, 2..7 erase block 1..6 sent, 7 programming, 8 verifying.
constexpr int kStepIdle = 0;
constexpr int kStepInit = 1;
constexpr int kStepProgram = 7;
constexpr int kStepVerify = 8;

// guardCase: 0..3 the programming-mode chain, 5..9 erase block 2..6, 10 a block,
// a page end or the bootstrap, 11 the checksum.
constexpr int kGuardInitFirst = 0;
constexpr int kGuardInitSecond = 1;
constexpr int kGuardForcedStart = 2;
constexpr int kGuardLastChance = 3;
constexpr int kGuardEraseFirst = 5;
constexpr int kGuardEraseLast = 9;
constexpr int kGuardBlock = 10;
constexpr int kGuardChecksum = 11;

constexpr std::array<int, 6> kEraseProgress = {17, 34, 51, 68, 84, 100};

// Block layout: 0 address high | 1 address low | 2 record type | 3.. data.
constexpr std::size_t kTypeAt = 2;
constexpr std::size_t kSegmentAt = 3;
constexpr int kHeadBytes = 3;
// Command 0x12 is the block plus six bytes, and LEN is one byte.
constexpr int kMaxBlockLength = frame::kMaxLength - 6;

constexpr std::uint8_t kRecordData = 0x00;
constexpr std::uint8_t kRecordEnd = 0x01;
constexpr std::uint8_t kRecordSegment = 0x02;

constexpr std::uint8_t kBankLowWindow = 0x11;  // 0x10000..0x13FFF seen at 0xC000
constexpr std::uint8_t kBankOne = 0x01;
constexpr std::uint16_t kWindowStart = 0x4000;

constexpr std::string_view kEpromFailure =
    "EPROM failure. Make sure the device is connected and uninterrupted during the process.";
constexpr std::string_view kProgramFailed = "Program failed. Press 'Update' to re-program.";
constexpr std::string_view kNotResponding =
    "Make sure the device is turned ON and connected to the ZIVeva port.";
constexpr std::string_view kNoEntryCode =
    "The programming entry code is not set: add EntryCode= and its eight hexadecimal digits "
    "to Tarnel.ini in the program directory.";

// A share of ProgressBar1; a scale of zero means there is nothing left to count.
int progressOf(double done, double scale) {
    if (scale == 0.0) return 100;
    const double share = done / scale;
    if (!(share < 100.0)) return 100;
    return share <= 0.0 ? 0 : static_cast<int>(std::lround(share));
}

}  // namespace

bool Updater::isOribel() const {
    return m_state.imagePanelFamily == Family::Oribel;
}
bool Updater::isSaldon() const {
    return m_state.imagePanelFamily == Family::Saldon;
}

bool Updater::blockInRange(std::int32_t block) const {
    const FirmwareImage& image = m_state.image;
    return block >= 0 && block < FirmwareImage::kMaxBlocks &&
           static_cast<std::size_t>(block) < image.imageBlocks.size() &&
           static_cast<std::size_t>(block) < image.blockLength.size();
}

bool Updater::isPageEnd(std::int32_t block) const {
    const auto& marks = m_state.image.blockIsPageEnd;
    return block >= 0 && static_cast<std::size_t>(block) < marks.size() &&
           marks[static_cast<std::size_t>(block)];
}

std::uint16_t Updater::blockAddress(std::int32_t block) const {
    if (!blockInRange(block)) return 0;
    const auto k = static_cast<std::size_t>(block);
    if (m_state.image.blockLength[k] < 2) return 0;
    const auto& bytes = m_state.image.imageBlocks[k];
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

void Updater::setDisplay(std::string_view text) {
    m_model.setText(Ctl::lblDisplay, std::string(text));
}

// The controls that would talk to the port on their own are locked while an update runs.
void Updater::setPortControlsEnabled(bool enabled) {
    for (Ctl c : {Ctl::mnuComSet, Ctl::cmdOpenHex}) m_model.setEnabled(c, enabled);
}

void Updater::showBlockCaption(std::int32_t announced) {
    setDisplay("Programming Block " + std::to_string(m_blocksSent) + " of " +
               std::to_string(announced));
    m_model.setValue(Ctl::ProgressBar1, progressOf(m_blocksSent, m_progressScale));
}

// --- commands ---------------------------------------------------------------------------

void Updater::sendProgramInit() {
    m_link.send(frame::kProgramInit, m_sessionCode, kAckReplyLength);
    m_updateStep = kStepInit;
    m_nextBlock = 0;
    m_bank = 0;
    m_blocksSent = 0;
    m_tmrGuard.start(kCommandGuard);
    m_mainImageDone = false;
}

// 0x14: bank, address high, address low.
void Updater::sendEraseBlock(std::uint32_t linearAddress) {
    const EraseTarget target = eraseTarget(linearAddress);
    const std::uint8_t params[] = {target.bank, static_cast<std::uint8_t>(target.address >> 8),
                                   static_cast<std::uint8_t>(target.address & 0xFF)};
    m_link.send(frame::kEraseBlock, params, kAckReplyLength);
    m_eraseSent = true;
}

// 0x12: bank, the block's address (bytes 0 and 1), then its data bytes (3 .. length - 1).
void Updater::sendProgramBlock(std::int32_t block) {
    const auto k = static_cast<std::size_t>(block);
    const auto& bytes = m_state.image.imageBlocks[k];
    const int length = m_state.image.blockLength[k];
    std::vector<std::uint8_t> params;
    params.reserve(static_cast<std::size_t>(length));
    params.push_back(m_bank);
    params.push_back(bytes[0]);
    params.push_back(bytes[1]);
    params.insert(params.end(), bytes.begin() + kHeadBytes, bytes.begin() + length);
    m_link.send(frame::kProgramBlock, params, kAckReplyLength);
}

void Updater::sendPageEnd() {
    m_link.send(frame::kPageEnd);
}

void Updater::sendBootstrapUpdate() {
    m_link.send(frame::kBootstrap, {}, kAckReplyLength);
}

// Anything still waiting belongs to earlier commands and must not be taken for the checksum.
void Updater::requestChecksum() {
    m_link.port().discardInput();
    m_rx.clear();
    m_link.send(frame::kChecksum, {}, kChecksumReplyLength);
}

// Verification waits for the checksum reply under its own guard.
void Updater::askForChecksum() {
    requestChecksum();
    m_guardCase = kGuardChecksum;
    m_updateStep = kStepVerify;
    m_tmrGuard.start(kChecksumGuard);
}

void Updater::sendFinish() {
    m_link.send(frame::kFinish, {}, kAckReplyLength);
}

// Goes on as if the programming-mode command had been acknowledged.
void Updater::restartErase() {
    m_updateStep = kStepInit;
    m_mainImageDone = false;
    m_rx.setReplyCode(frame::kAck);
    m_link.port().pause(kRestartPause);
    m_link.port().discardInput();
    m_nextBlock = 0;
    m_bank = 0;
    step({}, true);
}

// --- start ------------------------------------------------------------------------------

void Updater::flashRequest() {
    if (m_running) return;
    if (!m_entryCode) {
        m_model.messageBox({MsgIcon::Critical, MsgButtons::Ok, "Error", std::string(kNoEntryCode)});
        return;
    }
    if ((!isOribel() && !isSaldon()) || m_state.image.imageBlocks.empty()) return;
    m_sessionCode = *m_entryCode;
    m_running = true;
    m_eraseSent = false;
    m_state.lastUpdateOutcome = UpdateOutcome::None;

    m_tmrPoll.stop();
    for (Ctl c : {Ctl::cmdFlashRqt, Ctl::Label8, Ctl::cmdConfig, Ctl::cmdSend, Ctl::cmdRefresh,
                  Ctl::cmdCalibrate})
        m_model.setEnabled(c, false);
    setPortControlsEnabled(false);
    m_state.statusFlags |= status::kUpdateRunning | status::kDeviceMissing;
    // A Refresh or Calibrate reply that never came must not swallow the checksum reply.
    m_state.requestPending = false;
    m_repeatUnanswered = false;

    m_guardCase = kGuardInitFirst;
    m_rx.setRetryDone(false);
    m_rx.setResyncAllowed(true);

    const FirmwareImage& image = m_state.image;
    const std::int32_t heldBack = image.oribelBlockAfterC000 - image.oribelBlockC000;
    m_progressScale = static_cast<double>(image.imageBlockCount - heldBack) / 100.0;

    m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
    setDisplay("Initializing ...");
    m_model.setText(Ctl::lblDeviceChk, "");
    m_model.setVisible(Ctl::lblDeviceChk, false);

    m_checksumRetried = false;
    sendProgramInit();
    m_bootstrapPhase = false;

    if (isOribel()) {
        m_link.openPort19200();
    } else {
        m_link.openPort38400();
    }
}

void Updater::leaveVerification() {
    if (!m_running) m_updateStep = kStepIdle;
}

// --- AdvanceUpdate ----------------------------------------------------------------------

void Updater::advanceUpdate(std::span<const std::uint8_t> frame) {
    if (m_rx.replyCode() == frame::kIdentify) return;
    const bool acknowledged = m_rx.replyCode() == frame::kAck;
    if (m_updateStep >= kStepInit && m_updateStep <= kStepProgram) {
        if (acknowledged) {
            m_repeatUnanswered = false;
        } else if (m_repeatUnanswered) {
            // The reply header cleared retryDone, but this step has already been repeated.
            m_rx.setRetryDone(true);
        }
    }
    step(frame, acknowledged);
}

void Updater::step(std::span<const std::uint8_t> frame, bool acknowledged) {
    if (m_updateStep < kStepInit || m_updateStep > kStepVerify) {
        m_state.requestPending = false;
        return;
    }
    if (m_updateStep == kStepVerify) {
        verify(frame);
        return;
    }

    m_tmrGuard.stop();
    if (!acknowledged) {
        // Any other reply means the command was not taken: handle it like its time-out,
        // so the update never waits without a timer.
        m_state.requestPending = false;
        expire();
        return;
    }
    if (m_updateStep > kStepInit) m_guardCase = m_updateStep + 3;

    if (m_updateStep < kStepProgram) {
        eraseStep();
    } else {
        programStep();
    }
}

void Updater::eraseStep() {
    const auto index = static_cast<std::size_t>(m_updateStep - kStepInit);
    sendEraseBlock(kEraseBlocks[index]);
    m_tmrGuard.start(kCommandGuard);
    if (m_updateStep == kStepInit) {
        setDisplay("Erasing . . .");
        m_model.setBusyCursor(true);
        for (Ctl c : {Ctl::cmdRefresh, Ctl::cmdSend, Ctl::cmdCalibrate})
            m_model.setEnabled(c, false);
    }
    m_model.setValue(Ctl::ProgressBar1, kEraseProgress[index]);
    ++m_updateStep;
}

void Updater::programStep() {
    const FirmwareImage& image = m_state.image;
    bool verifying = false;

    if (isSaldon()) {
        if (!m_bootstrapPhase && isPageEnd(m_nextBlock)) {
            // A page end is not a block of the image: no caption, no count.
            sendPageEnd();
            m_tmrGuard.start(kPageEndGuard);
            ++m_nextBlock;
            return;
        }
        if (m_bootstrapPhase) m_mainImageDone = true;
        if (m_mainImageDone) {
            startVerification();
            verifying = true;
        } else {
            showBlockCaption(image.imageBlockCount);
        }
    } else if (isOribel()) {
        const std::int32_t heldBack = image.oribelBlockAfterC000 - image.oribelBlockC000;
        if (m_mainImageDone) {
            if (m_nextBlock < image.oribelBlockF600 - 1) {
                setDisplay("Final Packaging . . .");
                m_progressScale = static_cast<double>(heldBack) / 100.0;
                const std::int32_t packed = m_blocksSent - (image.imageBlockCount - heldBack);
                m_model.setValue(Ctl::ProgressBar1,
                                 packed >= 0 ? progressOf(packed, m_progressScale) : 100);
            } else {
                startVerification();
                verifying = true;
            }
        } else {
            // The 0xC000 region goes last, after the bootstrap.
            if (m_nextBlock >= image.oribelBlockC000 && m_nextBlock < image.oribelBlockAfterC000)
                m_nextBlock = image.oribelBlockAfterC000;
            showBlockCaption(image.imageBlockCount - heldBack);
        }
    }

    ++m_blocksSent;
    if (verifying) return;
    sendFromNextBlock();
}

// Sends block nextBlock by its record type. A segment block only sets the bank; the
// block after it is handled in the same turn, whatever its own type.
void Updater::sendFromNextBlock() {
    const FirmwareImage& image = m_state.image;
    bool afterSegment = false;
    for (;;) {
        if (!blockInRange(m_nextBlock)) {
            giveUp("Error: Chip Program Error", kEpromFailure);
            return;
        }
        if (afterSegment && isSaldon() && !m_bootstrapPhase && isPageEnd(m_nextBlock)) {
            sendPageEnd();
            m_tmrGuard.start(kPageEndGuard);
            ++m_nextBlock;
            return;
        }
        const auto k = static_cast<std::size_t>(m_nextBlock);
        const int length = image.blockLength[k];
        const auto& block = image.imageBlocks[k];
        if (length < kHeadBytes || length > kMaxBlockLength) {
            giveUp("Error: Chip Program Error", kEpromFailure);
            return;
        }

        switch (block[kTypeAt]) {
            case kRecordData:
                if (isOribel() && m_bank == kBankLowWindow &&
                    blockAddress(m_nextBlock) >= kWindowStart)
                    m_bank = kBankOne;
                sendProgramBlock(m_nextBlock);
                m_tmrGuard.start(kBlockGuard);
                ++m_nextBlock;
                return;

            case kRecordSegment: {
                if (length <= static_cast<int>(kSegmentAt)) {
                    giveUp("Error: Chip Program Error", kEpromFailure);
                    return;
                }
                const std::uint8_t segment = block[kSegmentAt];
                ++m_nextBlock;
                switch (segment) {
                    case 0x00:
                        m_bank = 0x00;
                        break;
                    case 0x10:
                        m_bank =
                            blockAddress(m_nextBlock) < kWindowStart ? kBankLowWindow : kBankOne;
                        break;
                    case 0x20:
                        m_bank = 0x02;
                        break;
                    case 0x30:
                        m_bank = 0x03;
                        break;
                    default:
                        break;
                }
                afterSegment = true;
                continue;
            }

            case kRecordEnd:
                // The bootstrap's acknowledge is not waited for: the guard's expiry goes on.
                m_updateStep = kStepIdle;
                m_nextBlock = image.oribelBlockC000 + 1;
                m_bank = 0;
                setDisplay("Updating Bootstrap . . .");
                sendBootstrapUpdate();
                m_bootstrapPhase = true;
                m_mainImageDone = true;
                m_tmrGuard.start(kCommandGuard);
                return;

            default:
                giveUp("Error: Chip Program Error", kEpromFailure);
                return;
        }
    }
}

// --- verification -----------------------------------------------------------------------

void Updater::startVerification() {
    m_rx.setRetryDone(false);
    m_repeatUnanswered = false;
    m_model.setValue(Ctl::ProgressBar1, 100);
    setDisplay("Verifying . . .");
    m_model.setVisible(Ctl::lblDeviceChk, true);
    m_model.setVisible(Ctl::Label4_0, true);
    askForChecksum();
}

// Checksum reply: bytes 5 and 6, high byte first. Its reply code is not checked.
void Updater::verify(std::span<const std::uint8_t> frame) {
    if (frame.size() < 2) return;
    m_tmrGuard.stop();
    const std::uint8_t high = frame.size() > 5 ? frame[5] : 0;
    const std::uint8_t low = frame.size() > 6 ? frame[6] : 0;
    m_deviceChecksum = high * 256 + low;
    m_model.setText(Ctl::lblDeviceChk, checksumText(m_deviceChecksum));

    if (m_state.requestPending) {
        m_state.requestPending = false;
        return;
    }
    // Once the update has ended, later frames are only shown, never judged again.
    if (!m_running) return;

    if (m_deviceChecksum != m_state.image.imageChecksum) {
        if (!m_checksumRetried) {
            m_checksumRetried = true;
            askForChecksum();
            return;
        }
        endVerification(false);
    } else {
        endVerification(true);
    }
}

void Updater::endVerification(bool programmed) {
    // The update is over before any message box can let other events in.
    m_running = false;
    m_state.lastUpdateOutcome = programmed ? UpdateOutcome::Programmed : UpdateOutcome::Failed;
    if (programmed) {
        setDisplay("Device Programmed Successfully");
        sendFinish();
        m_link.port().pause(kProgrammedPause);
    } else {
        m_model.setForeColor(Ctl::lblDisplay, kColorLightRed);
        setDisplay("Device Checksum Error!");
        m_model.messageBox(
            {MsgIcon::Critical, MsgButtons::Ok, "Error", std::string(kProgramFailed)});
    }
    m_model.setBusyCursor(false);
    for (Ctl c : {Ctl::cmdRefresh, Ctl::cmdSend, Ctl::cmdCalibrate}) m_model.setEnabled(c, true);
    setPortControlsEnabled(true);
    m_link.openPort9600();
    if (!m_tmrPoll.isActive()) m_tmrPoll.start(Poller::kPollInterval);
    m_state.requestPending = false;
}

// --- supervision ------------------------------------------------------------------------

void Updater::guardExpired() {
    if (!m_running) return;
    expire();
}

void Updater::expire() {
    switch (m_guardCase) {
        case kGuardInitFirst:
            m_guardCase = kGuardInitSecond;
            sendProgramInit();
            m_rx.setFrameStarted(false);
            return;

        case kGuardInitSecond:
            m_guardCase = kGuardForcedStart;
            restartErase();
            return;

        case kGuardForcedStart:
            m_guardCase = kGuardLastChance;
            restartErase();
            if (m_running) setDisplay("Initialization Error!  Retry ...");
            return;

        case kGuardLastChance:
            giveUp("Error: Device not responding", kNotResponding);
            return;

        case kGuardBlock:
            setDisplay("Reconnecting ...");
            if (!m_rx.retryDone()) {
                m_rx.setRetryDone(true);
                m_repeatUnanswered = true;
                m_updateStep = kStepProgram;
                --m_nextBlock;
                step({}, true);
            } else {
                giveUp("Error: Chip Program Error", kEpromFailure);
            }
            return;

        case kGuardChecksum:
            if (!m_checksumRetried) {
                m_checksumRetried = true;
                askForChecksum();
                return;
            }
            setDisplay("Checksum Reporting Error!  Retry ...");
            if (!m_rx.retryDone()) {
                m_rx.setRetryDone(true);
                m_updateStep = kStepVerify;
                // Bytes that arrived without completing a frame are taken as the reply;
                // with none the timer keeps running.
                if (m_rx.replyCode() != frame::kIdentify && m_rx.buffer().size() >= 2) {
                    const std::vector<std::uint8_t> held = m_rx.buffer();
                    m_rx.clear();
                    verify(held);
                }
            } else {
                giveUp("Error: Checksum Error", kProgramFailed);
            }
            return;

        default:
            if (m_guardCase >= kGuardEraseFirst && m_guardCase <= kGuardEraseLast) {
                setDisplay("Chip Erase Error!  Retry ...");
                if (!m_rx.retryDone()) {
                    m_rx.setRetryDone(true);
                    m_repeatUnanswered = true;
                    m_updateStep = m_guardCase - 3;
                    step({}, true);
                } else {
                    giveUp(
                        "Error: Chip Erase Error (Block " + std::to_string(m_guardCase - 3) + ")",
                        kEpromFailure);
                }
            }
            return;
    }
}

void Updater::giveUp(std::string_view text, std::string_view message) {
    m_tmrGuard.stop();
    m_model.setForeColor(Ctl::lblDisplay, kColorLightRed);
    setDisplay(text);
    // The update is over before the message box can let other events in.
    m_guardCase = kGuardInitFirst;
    m_updateStep = kStepIdle;
    m_running = false;
    m_state.lastUpdateOutcome = UpdateOutcome::Failed;
    m_model.messageBox({MsgIcon::Critical, MsgButtons::Ok, "Error", std::string(message)});
    m_model.setBusyCursor(false);
    if (!m_tmrPoll.isActive()) m_tmrPoll.start(Poller::kPollInterval);
    setPortControlsEnabled(true);
}

}  // namespace tarnel
