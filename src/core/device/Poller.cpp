/*
 * Runs the identification poll. Each tick counts one more silent period, and after three in a row
 * it clears what was shown about the device, disables its buttons and moves the line to the next
 * speed. The tick then recomputes the restriction-code and family mismatch bits of statusFlags,
 * gates the update button on them, and sends a fresh identification request. A reply that is long
 * enough resets the silent count, stores and shows family, health and identity, and re-enables the
 * device buttons unless an update is running. An UploadWatch, when one is set, hears of each
 * missing tick, request and reply.
 */
#include "device/Poller.h"

#include <string>

#include "protocol/Frame.h"
#include "ui/LinkCondition.h"
#include "ui/TextEncoding.h"

namespace tarnel {

namespace {

constexpr std::uint8_t kFamilyOribel = 1;
constexpr std::uint8_t kFamilySaldon = 2;
// The family byte that marks a device with a corrupted EPROM; such a reply is read for no
// restriction code or identity.
constexpr std::uint8_t kFamilyEpromCorrupted = 0x99;

// Identification reply: 5 family | 6 restriction code | 7..16 serial number |
// 20..29 country | 30..39 software | 40..43 version.
constexpr std::size_t kFamilyAt = 5;
constexpr std::size_t kRestrictionAt = 6;
constexpr std::size_t kSerialAt = 7;
constexpr std::size_t kCountryAt = 20;
constexpr std::size_t kSoftwareAt = 30;
constexpr std::size_t kVersionAt = 40;

// Copies length bytes starting at at as characters. The caller keeps at + length within the frame;
// the 45-byte minimum covers every field up to the version, which ends at 44.
std::string textAt(std::span<const std::uint8_t> frame, std::size_t at, std::size_t length) {
    return std::string(frame.begin() + static_cast<std::ptrdiff_t>(at),
                       frame.begin() + static_cast<std::ptrdiff_t>(at + length));
}

std::string trimRight(std::string s) {
    // Drops trailing spaces only; an all-space text gives npos + 1 = 0 and becomes empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

}  // namespace

void Poller::sendIdentify() {
    m_link.send(frame::kIdentify, {}, kIdentReplyLength);
}

void Poller::tick() {
    // The update-running bit is cleared on every tick.
    m_state.statusFlags &= static_cast<std::uint8_t>(~status::kUpdateRunning);
    ++m_state.noReplyCount;

    // The count reaches 3 on the third tick with no reply in between; any reply sets it back to 0.
    if (m_state.noReplyCount > 2) {
        for (Ctl c : {Ctl::Label6_4, Ctl::Label6_5, Ctl::Label6_6, Ctl::Label6_7, Ctl::Label6_8})
            m_model.setText(c, "");
        m_state.linkFound = false;
        m_state.deviceFamily.reset();
        m_state.deviceIdentity = {};
        m_model.setText(Ctl::Label7_0, "DISCONNECTED");
        // A serial number the technician typed (factory mode) outlives the device.
        if (!m_state.serialTyped) m_model.setText(Ctl::txtSerial, "");
        for (Ctl c : {Ctl::cmdCalibrate, Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdFlashRqt})
            m_model.setEnabled(c, false);
        // When the upload ends the tick here, the count stays above 2 and kDeviceMissing is not
        // set, so the next tick takes this branch again.
        if (m_upload && m_upload->deviceMissingTick()) return;
        m_state.statusFlags |= status::kDeviceMissing;
        m_state.noReplyCount = 0;
        showLinkCondition(m_state, m_model);
        // Speeds are tried in a cycle, one step per three silent ticks: 9600, then 19200, then
        // 38400, then back to 9600.
        switch (m_state.linkSpeed) {
            case LinkSpeed::B9600:
                m_link.openPort19200();
                break;
            case LinkSpeed::B19200:
                m_link.openPort38400();
                break;
            case LinkSpeed::B38400:
                m_link.openPort9600();
                break;
        }
    }

    // A device code of 0 never counts as a mismatch, whatever the image's code.
    const bool idMismatch =
        m_state.deviceIdCode != 0 && m_state.deviceIdCode != m_state.image.imageIdCode;
    // An EPROM-corrupted device takes an image of either family.
    const bool familyMismatch = m_state.deviceHealth != DeviceHealth::EpromCorrupted &&
                                m_state.imagePanelFamily != m_state.deviceFamily;
    auto setBit = [this](std::uint8_t bit, bool on) {
        m_state.statusFlags = on ? (m_state.statusFlags | bit)
                                 : (m_state.statusFlags & static_cast<std::uint8_t>(~bit));
    };
    setBit(status::kIdCodeMismatch, idMismatch);
    setBit(status::kFamilyMismatch, familyMismatch);

    // Any status bit left set, including one set by the steps above, keeps the flash request off.
    if (m_state.statusFlags != 0) {
        m_model.setEnabled(Ctl::cmdFlashRqt, false);
        m_model.setEnabled(Ctl::Label8, false);
    } else {
        m_model.setEnabled(Ctl::cmdFlashRqt, true);
        m_model.setEnabled(Ctl::cmdConfig, true);
        m_model.setEnabled(Ctl::Label8, true);
    }
    sendIdentify();
    if (m_upload) m_upload->identifySent();
}

bool Poller::identificationReply(std::span<const std::uint8_t> frame) {
    // A reply cut short cannot be read; the device will be asked again.
    if (frame.size() < static_cast<std::size_t>(kIdentReplyLength)) return false;
    m_state.noReplyCount = 0;

    const std::uint8_t family = frame[kFamilyAt];
    if (family == kFamilyEpromCorrupted) {
        m_state.deviceFamily = Family::Unknown;
        m_state.deviceHealth = DeviceHealth::EpromCorrupted;
        // With the code set to 0, the next tick reports no restriction mismatch for this device.
        m_state.deviceIdCode = 0;
        m_model.setText(Ctl::Label6_4, familyText(Family::Unknown));
        m_model.setText(Ctl::Label10, healthText(m_state.deviceHealth));
    } else {
        m_state.deviceFamily = family == kFamilyOribel   ? Family::Oribel
                               : family == kFamilySaldon ? Family::Saldon
                                                         : Family::Unknown;
        m_state.deviceIdCode = frame[kRestrictionAt];
        // Any restriction code of 1 or more marks the device as restricted.
        m_state.deviceHealth =
            m_state.deviceIdCode >= 1 ? DeviceHealth::Restricted : DeviceHealth::Normal;
        m_model.setText(Ctl::Label6_4, familyText(*m_state.deviceFamily));
        m_model.setText(Ctl::Label10, healthText(m_state.deviceHealth));
        DeviceIdentity& id = m_state.deviceIdentity;
        // Only the serial number loses its trailing spaces; the other fields keep their full
        // width.
        id.serialNumber = trimRight(textAt(frame, kSerialAt, 10));
        id.country = textAt(frame, kCountryAt, 10);
        id.software = textAt(frame, kSoftwareAt, 10);
        id.version = textAt(frame, kVersionAt, 4);
        const std::string serial = latin1ToUtf8(id.serialNumber);
        // A serial number already in the box, whether typed or from an earlier reply, is kept; the
        // status row always shows the device's own.
        if (m_model.text(Ctl::txtSerial).empty()) m_model.setText(Ctl::txtSerial, serial);
        m_model.setText(Ctl::Label6_8, serial);
        m_model.setText(Ctl::Label6_5, latin1ToUtf8(id.country));
        m_model.setText(Ctl::Label6_6, latin1ToUtf8(id.software));
        m_model.setText(Ctl::Label6_7, latin1ToUtf8(id.version));
    }

    m_state.statusFlags &= static_cast<std::uint8_t>(~status::kDeviceMissing);
    m_state.linkFound = true;
    m_model.setText(Ctl::Label7_0, "HARDWARE FOUND");
    showLinkCondition(m_state, m_model);
    // A late reply to a poll sent before an update started must not unlock the buttons
    // that the update locked; its ending gives them back.
    if (!updateRunning(m_state.updatePhase)) {
        for (Ctl c : {Ctl::cmdSend, Ctl::cmdRefresh, Ctl::cmdConfig, Ctl::cmdCalibrate})
            m_model.setEnabled(c, true);
    }
    if (m_upload) m_upload->identified();
    return true;
}

}  // namespace tarnel
