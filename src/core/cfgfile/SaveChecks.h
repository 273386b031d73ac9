#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tarnel {

// The panel texts a save writes as numbers (and the country code), as typed.
struct SaveEntries {
    static constexpr int kChannels = 20;
    static constexpr int kMdbChannels = 16;

    std::optional<std::string> batteryTimer;  // txtPower, while chkBattery is ticked
    std::string text1;                        // MDB country code
    std::string text2;                        // MDB scale
    std::string text3;                        // MDB decimal places
    std::array<std::string, kChannels> pulses;
    std::array<std::string, kChannels> vend;
    std::array<std::string, kMdbChannels> mdb;
};

// What the save's checks decided: the tidied texts, the messages shown on the way (the save
// goes on after them), the message that stops the save, and every number the file will hold.
struct SaveCheckResult {
    SaveEntries corrected;
    std::vector<std::string> notes;
    std::optional<std::string> stop;
    long long batteryTimer = 0;
    long long scale = 0;
    long long decimal = 0;
    std::array<long long, SaveEntries::kChannels> pulses{};
    std::array<long long, SaveEntries::kChannels> vend{};
    std::array<long long, SaveEntries::kMdbChannels> mdb{};
};

// The checks and tidying before a .cfg file is written, in their order: the battery timer
// (a bad one becomes 8 with a message), the country code, scale and decimal places (a bad one
// stops the save), then every channel box (empty becomes 0; a box that is no number from 0 to
// 255 stops the save). Every number is rounded, halves to even, before its range is checked.
[[nodiscard]] SaveCheckResult checkForSave(SaveEntries entries);

}  // namespace tarnel
