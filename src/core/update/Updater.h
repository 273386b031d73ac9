#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Ports.h"
#include "ToolState.h"
#include "protocol/EntryCode.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"
#include "update/UpdatePhase.h"

namespace tarnel {

// One row of the update's phase table (Updater.cpp).
struct UpdatePhaseRow;

// Writes the loaded image into the device's flash: programming mode, six erases, the
// blocks, the bootstrap, the held-back 0xC000 region, checksum verification, the finish
// command and its confirmation by the next identification. Each phase is supervised by
// tmrGuard; every ending goes through finish(), which restores what an ending restores.
class Updater {
public:
    Updater(SerialLink& link, ReceivePath& rx, Timer& tmrPoll, Timer& tmrGuard, ToolState& state,
            MainModel& model)
        : m_link(link),
          m_rx(rx),
          m_tmrPoll(tmrPoll),
          m_tmrGuard(tmrGuard),
          m_state(state),
          m_model(model) {}

    // The entry code comes from the settings; without one the update is refused.
    void setEntryCode(std::optional<EntryCode> code) { m_entryCode = code; }

    // cmdFlashRqt_Click. Refused while an update runs and when no ORIBEL or SALDON image
    // is loaded (the button is disabled then anyway).
    void flashRequest();
    // AdvanceUpdate for every complete frame that is not an identification reply.
    void advanceUpdate(std::span<const std::uint8_t> frame);
    // tmrGuard_Timer.
    void guardExpired();
    // After each poll tick: the confirmation waits a round of the poll's speeds.
    void pollTicked();
    // Every identification reply the poll could read. The first one after the finish
    // confirms the update; one from another unit clears what the last update left shown.
    void identificationReply();

    // From cmdFlashRqt until the outcome is decided.
    [[nodiscard]] bool running() const { return updateRunning(phase()); }
    [[nodiscard]] UpdatePhase phase() const { return m_state.updatePhase; }
    // The last update has sent an erase command: the device no longer holds a whole image.
    [[nodiscard]] bool eraseSent() const { return m_eraseSent; }

private:
    // How an update ends; each has one row of what it restores.
    enum class Ending { Programmed, NotConfirmed, ChecksumFailed, GaveUp };
    // How the device answered the finish command.
    enum class FinishReply { Acknowledged, Refused, Unanswered };

    // Sets the phase and arms its guard.
    void enter(UpdatePhase phase);
    void acknowledged();
    void eraseStep(int block);
    void programStep();
    void sendFromNextBlock();
    void startVerification();
    void askForChecksum();
    void verify(std::span<const std::uint8_t> frame);
    void startFinishing();
    void finishAnswered(FinishReply reply);
    void confirm();
    void expire();
    void expireEntryChain(const UpdatePhaseRow& row);
    void restartErase();
    void giveUp(const UpdatePhaseRow& row);
    void finish(Ending ending, std::string_view text, std::string_view message);

    // A step is sent once more at most, until the device shows it is back: an acknowledge,
    // or the start of any reply that is not a refusal of the repeated command.
    [[nodiscard]] bool retryAvailable() const;
    void markRepeated();

    void showActivityOfThisUpdate();
    void clearActivity();

    void sendProgramInit();
    void sendEraseBlock(std::uint32_t linearAddress);
    void sendProgramBlock(std::int32_t block);
    void sendPageEnd();
    void sendBootstrapUpdate();
    void requestChecksum();
    void sendFinish();

    [[nodiscard]] bool isOribel() const;
    [[nodiscard]] bool isSaldon() const;
    [[nodiscard]] bool blockInRange(std::int32_t block) const;
    [[nodiscard]] bool isPageEnd(std::int32_t block) const;
    [[nodiscard]] std::uint16_t blockAddress(std::int32_t block) const;
    void showBlockCaption(std::int32_t announced);
    void setDisplay(std::string_view text);
    void setPortControlsEnabled(bool enabled);

    SerialLink& m_link;
    ReceivePath& m_rx;
    Timer& m_tmrPoll;
    Timer& m_tmrGuard;
    ToolState& m_state;
    MainModel& m_model;
    std::optional<EntryCode> m_entryCode;
    EntryCode m_sessionCode{};
    Family m_family = Family::Unknown;  // of the image this update writes

    // Programming-mode chain: 0 first command, 1 repeated, 2 forced erase, 3 last chance.
    int m_entryLevel = 0;
    int m_eraseBlock = 0;  // the erase block (1..6) whose acknowledge is awaited
    bool m_eraseSent = false;
    std::int32_t m_nextBlock = 0;
    std::int32_t m_blocksSent = 0;
    double m_progressScale = 0.0;
    std::uint8_t m_bank = 0;  // saldonBank: the bank byte of command 0x12
    // The end record was reached and 0x15 sent (mainImageDone and bootstrapPhase): the main
    // pass is over, what follows is the held-back region and the verification.
    bool m_bootstrapSent = false;
    bool m_checksumRetried = false;
    FinishReply m_finishReply = FinishReply::Unanswered;
    int m_confirmTicks = 0;

    // The step in hand was repeated, and how many reply headers the receive path had seen.
    bool m_repeated = false;
    std::uint32_t m_headersAtRepeat = 0;

    // What the last update left on the activity line, progress bar and device checksum,
    // and the serial number of the unit it speaks of (none when the unit did not say).
    bool m_activityShown = false;
    std::optional<std::string> m_activityUnit;
};

}  // namespace tarnel
