#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel {

// The channel boxes the upload checks: only the first group whose box of channel 2 is shown.
enum class ChannelGroup { None, Pulse, Vend, MdbBase };

// The panel texts the checks before an upload read, as typed. A box that is not checked is left
// out: the serial number while txtSerial is hidden, the battery timer while chkBattery is clear,
// and a value the technician can neither see nor reach that still holds what the device
// reported (it goes back as it was read).
struct UploadEntries {
    std::optional<std::string> serial;        // txtSerial
    std::optional<std::string> batteryTimer;  // txtPower
    ChannelGroup channelGroup = ChannelGroup::None;
    std::vector<std::string> channelBoxes;   // the group's boxes, channel 1 first
    std::optional<std::string> countryCode;  // Text1
    std::string scale;                       // Text2
    std::string decimal;                     // Text3
};

// What the checks decided: the texts with the in-place corrections made so far, and either the
// message of the first check that failed or the MDB decimal places read from Text3.
struct UploadCheckResult {
    UploadEntries corrected;
    std::optional<std::string> message;
    std::uint8_t mdbDecimal = 0;
};

// The checks before an upload, in their order: serial number, battery timer, one group of
// channel boxes, MDB country code, scale and decimal places. Each number is rounded (halves to
// even) before its range is checked, so the value checked is the value sent.
[[nodiscard]] UploadCheckResult checkUpload(UploadEntries entries);

// The MDB country code as the frame carries it: 3 or 4 ASCII digits once the blanks around
// them are gone, 3 digits taking a leading "0". Nothing for any other text.
[[nodiscard]] std::optional<std::string> countryCodeDigits(std::string_view text);

// Every character a printable ASCII one (the frame carries the serial number byte by byte).
[[nodiscard]] bool isPrintableAscii(std::string_view text);

}  // namespace tarnel
