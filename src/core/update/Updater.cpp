#include "update/Updater.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "image/HexText.h"
#include "protocol/Frame.h"
#include "update/EraseMap.h"

namespace tarnel {

namespace {

using namespace std::chrono_literals;

// The device finishes writing after the finish command before it answers polls again.
constexpr std::chrono::milliseconds kProgrammedPause = 3000ms;
constexpr std::chrono::milliseconds kRestartPause = 100ms;

constexpr int kAckReplyLength = 6;
constexpr int kChecksumReplyLength = 8;

constexpr int kEraseBlockCount = static_cast<int>(kEraseBlocks.size());
constexpr std::array<int, kEraseBlockCount> kEraseProgress = {17, 34, 51, 68, 84, 100};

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
constexpr std::string_view kNotConfirmed =
    "Programming could not be confirmed. Press 'Update' to re-program.";
constexpr std::string_view kNoEntryCode =
    "The programming entry code is not set: add EntryCode= and its eight hexadecimal digits "
    "to Tarnel.ini in the program directory.";
constexpr std::string_view kNotConfirmedPrefix = "Programming not confirmed: ";

// Command 0x12 carries the block's bytes (the bank in place of its type byte) in a frame of
// six more; each is answered by a six-byte acknowledge.
constexpr std::size_t kBlockWireOverhead = 6 + kAckReplyLength;

// What the image's blocks put on the wire, as the update sends them: the data blocks up to
// the end record, without SALDON's page ends (a bare command) and, of ORIBEL's held-back
// region, only what goes before the 0xF600 mark.
std::size_t wireBytesOf(const FirmwareImage& image) {
    std::size_t total = 0;
    const std::size_t count = std::min(image.imageBlocks.size(), image.blockLength.size());
    for (std::size_t k = 0; k < count; ++k) {
        const int length = image.blockLength[k];
        if (length < kHeadBytes || image.imageBlocks[k].size() <= kTypeAt) continue;
        const std::uint8_t type = image.imageBlocks[k][kTypeAt];
        if (type == kRecordEnd) break;
        if (type != kRecordData) continue;
        const auto index = static_cast<std::int32_t>(k);
        if (image.family == Family::Saldon && k < image.blockIsPageEnd.size() &&
            image.blockIsPageEnd[k])
            continue;
        if (image.family == Family::Oribel && index >= image.oribelBlockC000 &&
            index < image.oribelBlockAfterC000 && index >= image.oribelBlockF600 - 1)
            continue;
        total += static_cast<std::size_t>(length) + kBlockWireOverhead;
    }
    return total;
}

// A share of ProgressBar1; a scale of zero means there is nothing left to count.
int progressOf(double done, double scale) {
    if (scale == 0.0) return 100;
    const double share = done / scale;
    if (!(share < 100.0)) return 100;
    return share <= 0.0 ? 0 : static_cast<int>(std::lround(share));
}

}  // namespace

// One row per phase: the guard it arms, what its expiry does, and the texts of a retry and
// a give-up ("#" stands for the erase block).
struct UpdatePhaseRow {
    enum class Expiry {
        None,
        // Programming mode and erase block 1: the command once more, then erase block 1 sent
        // as if acknowledged, then that once more with the retry text, then give up.
        EntryChain,
        // The same command once more with the retry text; give up when that goes unanswered.
        RepeatOnce,
        // Ask for the checksum once more; then, with the retry text, take the bytes of a
        // reply under way as the reply; give up when nothing more comes.
        ChecksumChain,
        // The finish went unanswered: back to polling all the same, unconfirmed.
        FinishUnanswered,
        // No identification within a round of the poll: the update is not confirmed.
        NotConfirmed,
    };

    UpdatePhase phase;
    std::chrono::milliseconds guard;
    Expiry onExpiry;
    std::string_view retryText;
    std::string_view giveUpText;
    std::string_view giveUpMessage;
};

namespace {

using Row = UpdatePhaseRow;
using P = UpdatePhase;
using R = UpdatePhaseRow::Expiry;

// The confirmation waits on the poll rather than on tmrGuard, so the pauses before it do not
// count: a whole round of the three speeds, three polls at each (about 4.5 s with the
// reopening pauses), and with no identification by the next tick the update is not
// confirmed.
constexpr int kConfirmTicks = 9;

constexpr std::array kPhases = {
    Row{P::Idle, 0ms, R::None, "", "", ""},
    Row{P::ProgrammingMode, 1500ms, R::EntryChain, "Initialization Error!  Retry ...",
        "Error: Device not responding", kNotResponding},
    Row{P::FirstErase, 1500ms, R::EntryChain, "Initialization Error!  Retry ...",
        "Error: Device not responding", kNotResponding},
    Row{P::Erasing, 1500ms, R::RepeatOnce, "Chip Erase Error!  Retry ...",
        "Error: Chip Erase Error (Block #)", kEpromFailure},
    Row{P::Programming, 500ms, R::RepeatOnce, "Reconnecting ...", "Error: Chip Program Error",
        kEpromFailure},
    Row{P::PageEnd, 2000ms, R::RepeatOnce, "Reconnecting ...", "Error: Chip Program Error",
        kEpromFailure},
    // The expiry is the way on: the held-back region is sent as the repeat of this step.
    Row{P::Bootstrap, 1500ms, R::RepeatOnce, "Reconnecting ...", "Error: Chip Program Error",
        kEpromFailure},
    Row{P::Verifying, 3000ms, R::ChecksumChain, "Checksum Reporting Error!  Retry ...",
        "Error: Checksum Error", kProgramFailed},
    Row{P::Finishing, 1500ms, R::FinishUnanswered, "", "", ""},
    Row{P::Confirming, 0ms, R::NotConfirmed, "",
        "Programming not confirmed: the validator does not answer", kNotConfirmed},
    Row{P::Verified, 0ms, R::None, "", "", ""},
};

const Row& row(UpdatePhase phase) {
    return kPhases[static_cast<std::size_t>(phase)];
}

constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < kPhases.size(); ++i)
        if (static_cast<std::size_t>(kPhases[i].phase) != i) return false;
    return true;
}
static_assert(rowsInOrder() && kPhases.size() == static_cast<std::size_t>(P::Verified) + 1,
              "one row per phase, in the order of UpdatePhase");

// What each ending restores. Every ending stops tmrGuard, sets the mouse pointer back,
// unlocks the Com menu and Load HEX file, and leaves the poll running.
struct EndingRow {
    UpdateOutcome outcome;
    UpdatePhase phaseAfter;     // Verified once the checksum was judged, else Idle
    std::uint32_t color;        // of lblDisplay
    bool reopensAt9600;         // the confirmation has reopened already; a give-up leaves
                                // the line to the poll's speed search
    bool enablesDeviceButtons;  // cmdRefresh, cmdSend, cmdCalibrate; otherwise the next
                                // identification reply gives them back
};

constexpr EndingRow kProgrammedEnding{.outcome = UpdateOutcome::Programmed,
                                      .phaseAfter = P::Verified,
                                      .color = kColorGreen,
                                      .reopensAt9600 = false,
                                      .enablesDeviceButtons = true};
constexpr EndingRow kNotConfirmedEnding{.outcome = UpdateOutcome::NotConfirmed,
                                        .phaseAfter = P::Verified,
                                        .color = kColorLightRed,
                                        .reopensAt9600 = false,
                                        .enablesDeviceButtons = false};
constexpr EndingRow kChecksumFailedEnding{.outcome = UpdateOutcome::Failed,
                                          .phaseAfter = P::Verified,
                                          .color = kColorLightRed,
                                          .reopensAt9600 = true,
                                          .enablesDeviceButtons = true};
constexpr EndingRow kGaveUpEnding{.outcome = UpdateOutcome::Failed,
                                  .phaseAfter = P::Idle,
                                  .color = kColorLightRed,
                                  .reopensAt9600 = false,
                                  .enablesDeviceButtons = false};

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
    m_nextBlock = 0;
    m_bank = 0;
    m_blocksSent = 0;
    enter(UpdatePhase::ProgrammingMode);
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
    m_state.lastUpdate.bytesSent += params.size() + kBlockWireOverhead;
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

void Updater::sendFinish() {
    m_link.send(frame::kFinish, {}, kAckReplyLength);
}

// --- phases -----------------------------------------------------------------------------

void Updater::enter(UpdatePhase phase) {
    m_state.updatePhase = phase;
    const auto guard = row(phase).guard;
    if (guard > 0ms) m_tmrGuard.start(guard);
}

bool Updater::retryAvailable() const {
    return !m_repeated || m_rx.headersSeen() != m_headersAtRepeat;
}

void Updater::markRepeated() {
    m_repeated = true;
    m_headersAtRepeat = m_rx.headersSeen();
}

// --- start ------------------------------------------------------------------------------

void Updater::flashRequest() {
    if (running()) return;
    if (!m_entryCode) {
        m_model.messageBox({MsgIcon::Critical, MsgButtons::Ok, "Error", std::string(kNoEntryCode)});
        return;
    }
    if ((!isOribel() && !isSaldon()) || m_state.image.imageBlocks.empty()) return;
    m_sessionCode = *m_entryCode;
    m_family = *m_state.imagePanelFamily;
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

    m_entryLevel = 0;
    m_repeated = false;
    m_rx.allowResyncOnce();

    const FirmwareImage& image = m_state.image;
    const std::int32_t heldBack = image.oribelBlockAfterC000 - image.oribelBlockC000;
    m_progressScale = static_cast<double>(image.imageBlockCount - heldBack) / 100.0;

    showActivityOfThisUpdate();

    m_checksumRetried = false;
    m_bootstrapSent = false;
    sendProgramInit();

    if (isOribel()) {
        m_link.openPort19200();
    } else {
        m_link.openPort38400();
    }
}

// The activity line, progress bar and device checksum start afresh and speak of the unit
// that answers now.
void Updater::showActivityOfThisUpdate() {
    m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
    setDisplay("Initializing ...");
    m_model.setValue(Ctl::ProgressBar1, 0);
    m_model.setText(Ctl::lblDeviceChk, "");
    m_model.setVisible(Ctl::lblDeviceChk, false);
    m_model.setVisible(Ctl::Label4_0, false);
    m_activityShown = true;
    m_activityUnit.reset();
    m_state.lastUpdate = UpdateRecord{};
    m_state.lastUpdate.shown = true;
    m_state.lastUpdate.bytesTotal = wireBytesOf(m_state.image);
    // An EPROM-corrupted unit does not report its serial number.
    if (m_state.linkFound && m_state.deviceHealth != DeviceHealth::EpromCorrupted) {
        m_activityUnit = m_state.deviceIdentity.serialNumber;
        m_state.lastUpdate.versionBefore = m_state.deviceIdentity.version;
    }
}

void Updater::clearActivity() {
    m_activityShown = false;
    m_activityUnit.reset();
    m_state.lastUpdate = UpdateRecord{};
    m_model.setForeColor(Ctl::lblDisplay, kColorBlack);
    setDisplay("");
    m_model.setValue(Ctl::ProgressBar1, 0);
    m_model.setText(Ctl::lblDeviceChk, "");
    m_model.setVisible(Ctl::lblDeviceChk, false);
    m_model.setVisible(Ctl::Label4_0, false);
}

// --- AdvanceUpdate ----------------------------------------------------------------------

void Updater::advanceUpdate(std::span<const std::uint8_t> frame) {
    if (m_rx.replyCode() == frame::kIdentify) return;
    const bool ack = m_rx.replyCode() == frame::kAck;
    switch (phase()) {
        case UpdatePhase::Idle:
        case UpdatePhase::Bootstrap:
        case UpdatePhase::Confirming:
            // Not acted on: the bootstrap's acknowledge is not waited for, and the
            // confirmation waits for an identification.
            m_state.requestPending = false;
            return;
        case UpdatePhase::Verifying:
        case UpdatePhase::Verified:
            verify(frame);
            return;
        case UpdatePhase::Finishing:
            // A checksum reply answers a checksum request that went out before the finish
            // (the repeat of one answered late), not the finish: its guard keeps running.
            if (m_rx.replyCode() == frame::kChecksum) return;
            finishAnswered(ack ? FinishReply::Acknowledged : FinishReply::Refused);
            return;
        case UpdatePhase::ProgrammingMode:
        case UpdatePhase::FirstErase:
        case UpdatePhase::Erasing:
        case UpdatePhase::Programming:
        case UpdatePhase::PageEnd:
            break;
    }

    m_tmrGuard.stop();
    if (ack) {
        m_repeated = false;
        acknowledged();
        return;
    }
    // Any other reply means the command was not taken: handle it like its time-out, so the
    // update never waits without a timer. A refusal of a repeated command is no sign of a
    // device that has come back.
    if (m_repeated) m_headersAtRepeat = m_rx.headersSeen();
    m_state.requestPending = false;
    expire();
}

// The command of the phase was acknowledged: the next one goes out.
void Updater::acknowledged() {
    switch (phase()) {
        case UpdatePhase::ProgrammingMode:
            eraseStep(1);
            return;
        case UpdatePhase::FirstErase:
            eraseStep(2);
            return;
        case UpdatePhase::Erasing:
            if (m_eraseBlock < kEraseBlockCount) {
                eraseStep(m_eraseBlock + 1);
            } else {
                programStep();
            }
            return;
        case UpdatePhase::Programming:
        case UpdatePhase::PageEnd:
            programStep();
            return;
        default:
            return;
    }
}

void Updater::eraseStep(int block) {
    const auto index = static_cast<std::size_t>(block - 1);
    sendEraseBlock(kEraseBlocks[index]);
    m_eraseBlock = block;
    enter(block == 1 ? UpdatePhase::FirstErase : UpdatePhase::Erasing);
    if (block == 1) {
        setDisplay("Erasing . . .");
        m_model.setBusyCursor(true);
        for (Ctl c : {Ctl::cmdRefresh, Ctl::cmdSend, Ctl::cmdCalibrate})
            m_model.setEnabled(c, false);
    }
    m_model.setValue(Ctl::ProgressBar1, kEraseProgress[index]);
}

void Updater::programStep() {
    const FirmwareImage& image = m_state.image;
    bool verifying = false;

    if (isSaldon()) {
        if (!m_bootstrapSent && isPageEnd(m_nextBlock)) {
            // A page end is not a block of the image: no caption, no count.
            sendPageEnd();
            enter(UpdatePhase::PageEnd);
            ++m_nextBlock;
            return;
        }
        if (m_bootstrapSent) {
            startVerification();
            verifying = true;
        } else {
            showBlockCaption(image.imageBlockCount);
        }
    } else if (isOribel()) {
        const std::int32_t heldBack = image.oribelBlockAfterC000 - image.oribelBlockC000;
        if (m_bootstrapSent) {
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
            giveUp(row(UpdatePhase::Programming));
            return;
        }
        if (afterSegment && isSaldon() && !m_bootstrapSent && isPageEnd(m_nextBlock)) {
            sendPageEnd();
            enter(UpdatePhase::PageEnd);
            ++m_nextBlock;
            return;
        }
        const auto k = static_cast<std::size_t>(m_nextBlock);
        const int length = image.blockLength[k];
        const auto& block = image.imageBlocks[k];
        if (length < kHeadBytes || length > kMaxBlockLength) {
            giveUp(row(UpdatePhase::Programming));
            return;
        }

        switch (block[kTypeAt]) {
            case kRecordData:
                if (isOribel() && m_bank == kBankLowWindow &&
                    blockAddress(m_nextBlock) >= kWindowStart)
                    m_bank = kBankOne;
                sendProgramBlock(m_nextBlock);
                enter(UpdatePhase::Programming);
                ++m_nextBlock;
                return;

            case kRecordSegment: {
                if (length <= static_cast<int>(kSegmentAt)) {
                    giveUp(row(UpdatePhase::Programming));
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
                // A second end record, in the held-back region, would send the bootstrap again
                // and start the region over, for ever: such an image cannot be sent.
                if (m_bootstrapSent) {
                    giveUp(row(UpdatePhase::Programming));
                    return;
                }
                // The bootstrap's acknowledge is not waited for: the guard's expiry goes on.
                m_nextBlock = image.oribelBlockC000 + 1;
                m_bank = 0;
                setDisplay("Updating Bootstrap . . .");
                sendBootstrapUpdate();
                m_bootstrapSent = true;
                enter(UpdatePhase::Bootstrap);
                return;

            default:
                giveUp(row(UpdatePhase::Programming));
                return;
        }
    }
}

// --- verification, finish and confirmation ----------------------------------------------

void Updater::startVerification() {
    m_repeated = false;
    m_model.setValue(Ctl::ProgressBar1, 100);
    setDisplay("Verifying . . .");
    m_model.setVisible(Ctl::lblDeviceChk, true);
    m_model.setVisible(Ctl::Label4_0, true);
    askForChecksum();
}

void Updater::askForChecksum() {
    requestChecksum();
    enter(UpdatePhase::Verifying);
}

// Checksum reply: bytes 5 and 6, high byte first. Its reply code is not checked.
void Updater::verify(std::span<const std::uint8_t> frame) {
    if (frame.size() < 2) return;
    m_tmrGuard.stop();
    const std::uint8_t high = frame.size() > 5 ? frame[5] : 0;
    const std::uint8_t low = frame.size() > 6 ? frame[6] : 0;
    const std::int32_t deviceChecksum = high * 256 + low;
    m_model.setText(Ctl::lblDeviceChk, checksumText(deviceChecksum));
    m_state.lastUpdate.deviceChecksum = deviceChecksum;

    if (m_state.requestPending) {
        m_state.requestPending = false;
        return;
    }
    // Once the checksum has been judged, later frames are only shown.
    if (phase() != UpdatePhase::Verifying) return;

    if (deviceChecksum == m_state.image.imageChecksum) {
        startFinishing();
    } else if (!m_checksumRetried) {
        m_checksumRetried = true;
        askForChecksum();
    } else {
        finish(Ending::ChecksumFailed, "Device Checksum Error!", kProgramFailed);
    }
}

void Updater::startFinishing() {
    m_finishReply = FinishReply::Unanswered;
    sendFinish();
    enter(UpdatePhase::Finishing);
}

// Back at 9600 with polling on; the first identification then tells how the unit came out.
void Updater::finishAnswered(FinishReply reply) {
    m_tmrGuard.stop();
    m_finishReply = reply;
    if (reply == FinishReply::Acknowledged) m_link.port().pause(kProgrammedPause);
    m_link.openPort9600();
    m_confirmTicks = 0;
    enter(UpdatePhase::Confirming);
}

void Updater::pollTicked() {
    if (phase() != UpdatePhase::Confirming) return;
    if (++m_confirmTicks > kConfirmTicks) expire();
}

void Updater::identificationReply() {
    if (phase() == UpdatePhase::Confirming) {
        confirm();
        return;
    }
    if (running() || !m_activityShown) return;
    // Such a reply carries no serial number.
    if (m_state.deviceHealth == DeviceHealth::EpromCorrupted) return;
    if (m_activityUnit == m_state.deviceIdentity.serialNumber) return;
    clearActivity();
}

// Programmed only when the finish was acknowledged and the unit now reports itself sound
// and of the image's family.
void Updater::confirm() {
    std::string problem;
    if (m_state.deviceHealth == DeviceHealth::EpromCorrupted) {
        problem = std::string("the validator reports ") + healthText(m_state.deviceHealth);
    } else {
        m_activityUnit = m_state.deviceIdentity.serialNumber;
        m_state.lastUpdate.versionAfter = m_state.deviceIdentity.version;
        const Family reported = m_state.deviceFamily.value_or(Family::Unknown);
        if (reported != m_family) {
            problem = std::string("the validator reports ") + familyText(reported);
        } else if (m_finishReply == FinishReply::Refused) {
            problem = "the validator refused the finish command";
        } else if (m_finishReply == FinishReply::Unanswered) {
            problem = "the validator did not acknowledge the finish command";
        }
    }
    if (problem.empty()) {
        finish(Ending::Programmed, "Device Programmed Successfully", {});
    } else {
        finish(Ending::NotConfirmed, std::string(kNotConfirmedPrefix) + problem, kNotConfirmed);
    }
}

// --- supervision ------------------------------------------------------------------------

void Updater::guardExpired() {
    if (!running()) return;
    expire();
}

void Updater::expire() {
    const Row& r = row(phase());
    switch (r.onExpiry) {
        case R::None:
            return;

        case R::EntryChain:
            expireEntryChain(r);
            return;

        case R::RepeatOnce:
            setDisplay(r.retryText);
            if (!retryAvailable()) {
                giveUp(r);
                return;
            }
            markRepeated();
            m_tmrGuard.stop();
            if (phase() == UpdatePhase::Erasing) {
                eraseStep(m_eraseBlock);
            } else {
                // The unacknowledged block again; after the bootstrap, the way on.
                --m_nextBlock;
                programStep();
            }
            return;

        case R::ChecksumChain:
            if (!m_checksumRetried) {
                m_checksumRetried = true;
                askForChecksum();
                return;
            }
            setDisplay(r.retryText);
            if (!retryAvailable()) {
                giveUp(r);
                return;
            }
            markRepeated();
            // Bytes that arrived without completing a frame are taken as the reply; with
            // none the timer keeps running.
            if (m_rx.replyCode() != frame::kIdentify && m_rx.buffer().size() >= 2) {
                const std::vector<std::uint8_t> held = m_rx.buffer();
                m_rx.clear();
                verify(held);
            }
            return;

        case R::FinishUnanswered:
            finishAnswered(FinishReply::Unanswered);
            return;

        case R::NotConfirmed:
            finish(Ending::NotConfirmed, r.giveUpText, r.giveUpMessage);
            return;
    }
}

void Updater::expireEntryChain(const Row& r) {
    switch (m_entryLevel) {
        case 0:
            m_entryLevel = 1;
            sendProgramInit();
            m_rx.clear();  // a half-received reply is dropped
            return;
        case 1:
            m_entryLevel = 2;
            restartErase();
            return;
        case 2:
            m_entryLevel = 3;
            restartErase();
            setDisplay(r.retryText);
            return;
        default:
            giveUp(r);
            return;
    }
}

// Goes on as if the programming-mode command had been acknowledged.
void Updater::restartErase() {
    m_rx.setReplyCode(frame::kAck);
    m_link.port().pause(kRestartPause);
    m_link.port().discardInput();
    m_nextBlock = 0;
    m_bank = 0;
    m_tmrGuard.stop();
    eraseStep(1);
}

void Updater::giveUp(const Row& r) {
    std::string text(r.giveUpText);
    if (const auto at = text.find('#'); at != std::string::npos)
        text.replace(at, 1, std::to_string(m_eraseBlock));
    finish(Ending::GaveUp, text, r.giveUpMessage);
}

// Every ending comes here. What each one restores is its row in the table above.
void Updater::finish(Ending ending, std::string_view text, std::string_view message) {
    const EndingRow& e = ending == Ending::Programmed       ? kProgrammedEnding
                         : ending == Ending::NotConfirmed   ? kNotConfirmedEnding
                         : ending == Ending::ChecksumFailed ? kChecksumFailedEnding
                                                            : kGaveUpEnding;
    m_tmrGuard.stop();
    // The update is over before a message box can let other events in.
    m_state.updatePhase = e.phaseAfter;
    m_state.lastUpdateOutcome = e.outcome;
    m_model.setForeColor(Ctl::lblDisplay, e.color);
    setDisplay(text);
    if (!message.empty())
        m_model.messageBox({MsgIcon::Critical, MsgButtons::Ok, "Error", std::string(message)});
    m_model.setBusyCursor(false);
    if (e.enablesDeviceButtons) {
        for (Ctl c : {Ctl::cmdRefresh, Ctl::cmdSend, Ctl::cmdCalibrate})
            m_model.setEnabled(c, true);
    }
    setPortControlsEnabled(true);
    if (e.reopensAt9600) m_link.openPort9600();
    if (!m_tmrPoll.isActive()) m_tmrPoll.start(SerialLink::kPollInterval);
    m_state.requestPending = false;
}

}  // namespace tarnel
