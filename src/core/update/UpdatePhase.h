#pragma once

#include <string_view>

namespace tarnel {

// What a firmware update is waiting for. Each phase has one row in the updater's table:
// the guard time it arms, what an expiry does, and the texts of a retry and a give-up.
enum class UpdatePhase {
    Idle,             // no update ran, or the last one gave up
    ProgrammingMode,  // 0x11 sent: waits for its acknowledge
    FirstErase,       // erase block 1 sent, still under the programming-mode chain
    Erasing,          // erase block 2..6 sent
    Programming,      // an image block sent
    PageEnd,          // a SALDON page end (0x16) sent
    Bootstrap,        // 0x15 sent: its acknowledge is not waited for, the expiry goes on
    Verifying,        // 0x13 sent: waits for the device's checksum
    Finishing,        // 0x1F sent: waits for its acknowledge
    Confirming,       // back at 9600 and polling: waits for the first identification
    Verified,         // ended after the checksum was judged; later frames show as a checksum
};

// From cmdFlashRqt until the outcome is decided: nothing else may talk to the port.
[[nodiscard]] constexpr bool updateRunning(UpdatePhase p) {
    return p != UpdatePhase::Idle && p != UpdatePhase::Verified;
}

[[nodiscard]] constexpr std::string_view phaseName(UpdatePhase p) {
    switch (p) {
        case UpdatePhase::Idle:
            return "Idle";
        case UpdatePhase::ProgrammingMode:
            return "ProgrammingMode";
        case UpdatePhase::FirstErase:
            return "FirstErase";
        case UpdatePhase::Erasing:
            return "Erasing";
        case UpdatePhase::Programming:
            return "Programming";
        case UpdatePhase::PageEnd:
            return "PageEnd";
        case UpdatePhase::Bootstrap:
            return "Bootstrap";
        case UpdatePhase::Verifying:
            return "Verifying";
        case UpdatePhase::Finishing:
            return "Finishing";
        case UpdatePhase::Confirming:
            return "Confirming";
        case UpdatePhase::Verified:
            return "Verified";
    }
    return "?";
}

}  // namespace tarnel
