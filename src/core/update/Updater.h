#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Ports.h"
#include "ToolState.h"
#include "protocol/ReceivePath.h"
#include "protocol/SerialLink.h"
#include "ui/MainModel.h"

namespace tarnel {

// The 4-byte code the device requires before it accepts erase and write commands.
using EntryCode = std::array<std::uint8_t, 4>;

// Writes the loaded image into the device's flash: programming mode, six erases, the
// blocks, the bootstrap, the held-back 0xC000 region, and checksum verification, each
// step supervised by tmrGuard with one retry.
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

    // A configuration upload leaves the verification step of a finished update, so that
    // later frames are no longer shown as a device checksum.
    void leaveVerification();

    // An update is between cmdFlashRqt and its success or give-up.
    [[nodiscard]] bool running() const { return m_running; }
    [[nodiscard]] int updateStep() const { return m_updateStep; }
    // The last update has sent an erase command: the device no longer holds a whole image.
    [[nodiscard]] bool eraseSent() const { return m_eraseSent; }
    [[nodiscard]] int guardCase() const { return m_guardCase; }

private:
    // One run of AdvanceUpdate; `acknowledged` is false for any reply but 0x99.
    void step(std::span<const std::uint8_t> frame, bool acknowledged);
    void eraseStep();
    void programStep();
    void sendFromNextBlock();
    void startVerification();
    void verify(std::span<const std::uint8_t> frame);
    void endVerification(bool programmed);
    // The supervision decision for the current guardCase.
    void expire();
    void giveUp(std::string_view text, std::string_view message);
    void restartErase();

    void sendProgramInit();
    void sendEraseBlock(std::uint32_t linearAddress);
    void sendProgramBlock(std::int32_t block);
    void sendPageEnd();
    void sendBootstrapUpdate();
    void requestChecksum();
    void askForChecksum();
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

    bool m_running = false;
    bool m_eraseSent = false;
    int m_updateStep = 0;
    int m_guardCase = 0;
    std::int32_t m_nextBlock = 0;
    std::int32_t m_blocksSent = 0;
    double m_progressScale = 0.0;
    std::uint8_t m_bank = 0;  // saldonBank: the bank byte of command 0x12
    bool m_mainImageDone = false;
    bool m_bootstrapPhase = false;
    bool m_checksumRetried = false;
    std::int32_t m_deviceChecksum = 0;
    // The last command was a repeat that no acknowledge has answered yet: a second
    // failure of the same step gives up even though a reply header has arrived.
    bool m_repeatUnanswered = false;
};

}  // namespace tarnel
