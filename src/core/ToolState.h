#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Ports.h"
#include "config/ConfigRecord.h"
#include "image/FirmwareImage.h"
#include "update/UpdatePhase.h"
#include "update/UpdateRecord.h"

namespace tarnel {

// Bits of statusFlags; the update button is usable only while the byte is 0.
namespace status {
inline constexpr std::uint8_t kNoImageLoaded = 0x01;
inline constexpr std::uint8_t kDeviceMissing = 0x02;
inline constexpr std::uint8_t kIdCodeMismatch = 0x04;
inline constexpr std::uint8_t kUpdateRunning = 0x08;
inline constexpr std::uint8_t kFamilyMismatch = 0x10;
}  // namespace status

// How the validator reports its health; the status window shows it under the identity.
enum class DeviceHealth { Normal, Restricted, EpromCorrupted };

// The identity texts of the last identification reply, as the device sent them
// (the serial number without trailing blanks).
struct DeviceIdentity {
    std::string serialNumber;
    std::string country;
    std::string software;
    std::string version;
};

// How the last update ended, as the activity line tells it. NotConfirmed: the checksum
// matched, but the finish was not acknowledged or the device did not then report a sound
// unit of the image's family.
enum class UpdateOutcome { None, Programmed, NotConfirmed, Failed };

// The state the main window's rules share, owned once and passed by reference.
// Rules read these fields; the captions only show them.
struct ToolState {
    std::uint8_t statusFlags = 0;
    int comPort = 1;
    LinkSpeed linkSpeed = LinkSpeed::B9600;
    std::int16_t noReplyCount = 0;
    std::uint16_t deviceIdCode = 0;
    bool requestPending = false;
    // 0 normal, 1 advanced or factory, 2 channel mode.
    std::int16_t advancedMode = 0;
    FirmwareImage image;

    // The family the software panel shows (empty before any load). After a load of an
    // unknown family it is Unknown while `image` still holds the previous image.
    std::optional<Family> imagePanelFamily;
    // The family the status window shows (empty while no device answers); an
    // EPROM-corrupted device shows Unknown.
    std::optional<Family> deviceFamily;
    DeviceHealth deviceHealth = DeviceHealth::Normal;
    DeviceIdentity deviceIdentity;
    // The device answered since the last three silent polls ("HARDWARE FOUND").
    bool linkFound = false;
    UpdateOutcome lastUpdateOutcome = UpdateOutcome::None;
    // The volume, device checksum and versions of the update in hand or the last one.
    UpdateRecord lastUpdate;
    // What the update in hand waits for; Idle or Verified while none runs.
    UpdatePhase updatePhase = UpdatePhase::Idle;
    // The chosen port could not be opened; cleared when a frame arrives or a port is chosen.
    bool portFailed = false;

    // Configuration: the record, the last configuration reply as received, and whether the
    // panel has been built from a reply since it was last closed (below 1: build it from the
    // next reply; 2: built).
    ConfigRecord configRecord;
    std::vector<std::uint8_t> configReplyBytes;
    std::int16_t panelBuilt = 0;
    // The record holds a configuration the attached device reported: set by a decoded
    // configuration reply, cleared when the poll loses the device. Without it an upload reads
    // the device's configuration first, so that what no control edits goes back as read.
    bool deviceConfigRead = false;
    // The serial number in txtSerial was typed by the technician (factory mode): neither a
    // disconnection nor an identification reply replaces it.
    bool serialTyped = false;

    // The shell: the folder that holds a build's part files (FLASH.ini line 4, without a
    // trailing separator), and whether the factory code opened factory mode, which alone shows
    // the Settings menu (advancedMode is 1 in advanced and in factory mode alike).
    std::string workingDirectory;
    bool factoryMode = false;
};

[[nodiscard]] constexpr const char* healthText(DeviceHealth h) {
    return h == DeviceHealth::Restricted       ? "RESTRICTED UNIT"
           : h == DeviceHealth::EpromCorrupted ? "EPROM CORRUPTED"
                                               : "";
}

}  // namespace tarnel
