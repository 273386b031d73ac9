// The decoders of the device's replies: the identification reply (the poll) and the
// configuration reply (the configuration codec), fed arbitrary frames; and records of arbitrary
// values within their domains through the configuration write frame.
//
// Properties: an identification reply is read exactly as its bytes say, and one too short to
// hold its fields changes nothing; a configuration reply too short to decode leaves the record
// as it was; decode(build(record)) gives the record back; a decoded reply goes back to the
// device as it was read, every byte the record holds included; building twice is building once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Fakes.h"
#include "FuzzInput.h"
#include "ToolState.h"
#include "config/ConfigCodec.h"
#include "device/Poller.h"
#include "protocol/Frame.h"
#include "protocol/SerialLink.h"
#include "ui/TextEncoding.h"

namespace {

using namespace tarnel;
using tarnel::fuzz::FuzzInput;

// Every field a configuration reply sets, and the text the panel would read back.
bool sameDecodedFields(const ConfigRecord& a, const ConfigRecord& b) {
    return a.interfaceType == b.interfaceType && a.channelSecurity == b.channelSecurity &&
           a.channelEnable == b.channelEnable && a.pulseSetting == b.pulseSetting &&
           a.mdbCountryCode == b.mdbCountryCode && a.mdbScale == b.mdbScale &&
           a.mdbDecimal == b.mdbDecimal && a.pulseRateFast == b.pulseRateFast &&
           a.alwaysEnabled == b.alwaysEnabled && a.twoWayAcceptance == b.twoWayAcceptance &&
           a.magSensor == b.magSensor && a.uvSensor == b.uvSensor &&
           a.batteryMode == b.batteryMode && a.pullbackSecurity == b.pullbackSecurity &&
           a.bezelMode == b.bezelMode && a.ventActiveHigh == b.ventActiveHigh &&
           a.alarmActiveHigh == b.alarmActiveHigh && a.enableActiveHigh == b.enableActiveHigh &&
           a.stickyBill == b.stickyBill && a.channelPulses == b.channelPulses &&
           a.channelValue == b.channelValue && a.mdbBase == b.mdbBase &&
           a.batteryOffTimer == b.batteryOffTimer && a.uvSensitivity == b.uvSensitivity &&
           a.optionsA == b.optionsA && a.optionsB == b.optionsB &&
           a.deviceReserved == b.deviceReserved;
}

// The write frame as the device receives it: offsets 0..97 and the check byte, read back as
// a reply would be.
std::vector<std::uint8_t> asReceived(const ConfigFrameBody& body) {
    std::vector<std::uint8_t> frame(body.begin(), body.end());
    frame.push_back(xorOf(std::span(frame).subspan(1)));
    return frame;
}

void identification(FuzzInput& in) {
    testing::FakePort port;
    testing::FakeTimer poll;
    ToolState state;
    MainModel model;
    SerialLink link(port, poll, state, model);
    Poller poller(link, state, model);

    const std::uint8_t setup = in.byte();
    const std::string typedSerial = setup & 1 ? "TYPED" : "";
    model.setText(Ctl::txtSerial, typedSerial);
    state.deviceIdentity = {"OLD", "OLDCOUNTRY", "OLDSOFTWAR", "OLDV"};
    state.noReplyCount = 2;
    state.statusFlags = status::kDeviceMissing;

    const auto frame = in.bytes(in.byte());
    const DeviceIdentity before = state.deviceIdentity;
    const bool read = poller.identificationReply(frame);
    if (frame.size() < 45) {
        FUZZ_CHECK(!read && state.noReplyCount == 2 && !state.linkFound &&
                       state.statusFlags == status::kDeviceMissing,
                   "a reply too short to hold its fields changes nothing");
        return;
    }
    FUZZ_CHECK(read && state.noReplyCount == 0 && state.linkFound &&
                   (state.statusFlags & status::kDeviceMissing) == 0,
               "a whole identification reply finds the device");
    const auto text = [&](std::size_t at, std::size_t n) {
        return std::string(frame.begin() + static_cast<std::ptrdiff_t>(at),
                           frame.begin() + static_cast<std::ptrdiff_t>(at + n));
    };
    const DeviceIdentity& id = state.deviceIdentity;
    if (frame[5] == 0x99) {
        FUZZ_CHECK(state.deviceHealth == DeviceHealth::EpromCorrupted &&
                       state.deviceFamily == Family::Unknown && state.deviceIdCode == 0,
                   "family 0x99 is an EPROM-corrupted unit without a code");
        FUZZ_CHECK(id.serialNumber == before.serialNumber && id.country == before.country &&
                       id.software == before.software && id.version == before.version,
                   "an EPROM-corrupted unit's reply leaves the identity as it was");
        return;
    }
    const Family family = frame[5] == 1   ? Family::Oribel
                          : frame[5] == 2 ? Family::Saldon
                                          : Family::Unknown;
    FUZZ_CHECK(state.deviceFamily == family, "byte 5 is the family");
    FUZZ_CHECK(state.deviceIdCode == frame[6] &&
                   (state.deviceHealth == DeviceHealth::Restricted) == (frame[6] >= 1),
               "byte 6 is the restriction code");
    std::string serial = text(7, 10);
    serial.erase(serial.find_last_not_of(' ') + 1);
    FUZZ_CHECK(id.serialNumber == serial, "the serial number is bytes 7..16 without blanks after");
    FUZZ_CHECK(
        id.country == text(20, 10) && id.software == text(30, 10) && id.version == text(40, 4),
        "country, software and version are bytes 20..29, 30..39, 40..43 as sent");
    FUZZ_CHECK(model.text(Ctl::Label6_5) == latin1ToUtf8(id.country) &&
                   model.text(Ctl::Label6_8) == latin1ToUtf8(serial),
               "the status window shows the bytes as characters");
    FUZZ_CHECK(
        model.text(Ctl::txtSerial) == (typedSerial.empty() ? latin1ToUtf8(serial) : typedSerial),
        "a typed serial number is never overwritten");
}

void configurationReply(FuzzInput& in) {
    const auto reply = in.bytes(in.byte() % 2 ? 98 + in.byte() % 46 : in.byte() % 98);
    ConfigRecord record;
    record.mdbCountryCode = "0840";
    record.serialNumber = "12345678";
    const ConfigRecord before = record;
    if (DecodeConfigReply(reply, record) == ConfigReplyStatus::Incomplete) {
        FUZZ_CHECK(reply.size() < 98, "a reply that reaches offset 97 is decoded");
        FUZZ_CHECK(sameDecodedFields(record, before), "a short reply leaves the record as it was");
        return;
    }
    FUZZ_CHECK(reply.size() >= 98, "a reply shorter than 98 bytes is not decoded");

    ConfigRecord built = record;
    const ConfigFrameBody body = BuildConfigFrame(built);
    // What the record holds goes back as it was read: the bytes of every field, the options
    // bytes (no group modified) and the device's reserved bytes. The timer goes back in whole
    // seconds, and with no battery time there is no battery mode.
    for (std::size_t at = 6; at <= 87; ++at) {
        if (at == 77 || at == 78 || at == 19) continue;
        if (body[at] != reply[at])
            std::fprintf(stderr, "offset %zu: sent %02X, read %02X\n", at, body[at], reply[at]);
        FUZZ_CHECK(body[at] == reply[at], "a decoded reply is sent back as it was read");
    }
    const int units = reply[77] << 8 | reply[78];
    const int sentUnits = body[77] << 8 | body[78];
    FUZZ_CHECK(sentUnits == units - units % 38, "the timer goes back in whole seconds");
    const std::uint8_t battery = units < 38 ? 0 : reply[19] & 0x60;
    FUZZ_CHECK(body[19] == ((reply[19] & ~0x60) | battery),
               "options byte A goes back as read, the battery mode with a battery time only");

    ConfigRecord again;
    again.serialNumber = record.serialNumber;
    FUZZ_CHECK(DecodeConfigReply(asReceived(body), again) == ConfigReplyStatus::Decoded,
               "a built frame decodes");
    ConfigRecord twice = again;
    const ConfigFrameBody rebuilt = BuildConfigFrame(twice);
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (rebuilt[at] != body[at])
            std::fprintf(stderr, "offset %zu: %02X, first built %02X\n", at, rebuilt[at], body[at]);
    }
    FUZZ_CHECK(rebuilt == body, "building a decoded frame again gives it back");
}

// A record of values within their domains: what the panel reader can put there.
ConfigRecord recordOf(FuzzInput& in) {
    ConfigRecord r;
    r.interfaceType = in.byte();
    for (auto& b : r.channelSecurity) b = in.byte();
    for (auto& b : r.channelEnable) b = in.byte();
    r.pulseSetting = in.byte();
    r.mdbCountryCode.clear();
    for (int i = 0; i < 4; ++i) r.mdbCountryCode += static_cast<char>('0' + in.byte() % 10);
    r.mdbScale = static_cast<std::uint16_t>(in.byte() << 8 | in.byte());
    r.mdbDecimal = in.byte();
    const std::uint8_t a = in.byte();
    const std::uint8_t b = in.byte();
    r.pulseRateFast = a & 0x01;
    r.alwaysEnabled = a & 0x02;
    r.twoWayAcceptance = a & 0x04;
    r.magSensor = a & 0x08;
    r.uvSensor = a & 0x10;
    r.pullbackSecurity = b & 0x03;
    r.bezelMode = b & 0x0C;
    r.ventActiveHigh = (b & 0x10) != 0;
    r.alarmActiveHigh = b & 0x20;
    r.enableActiveHigh = b & 0x40;
    r.stickyBill = b & 0x80;
    for (auto& v : r.channelPulses) v = in.byte();
    for (auto& v : r.channelValue) v = in.byte();
    for (auto& v : r.mdbBase) v = in.byte();
    // 1..255 s with the battery option on (mode 32 or 64), else 0 and no mode.
    const std::uint8_t timer = in.byte();
    r.batteryOffTimer = timer;
    r.batteryMode = timer == 0 ? 0 : (a & 0x20 ? 0x20 : 0x40);
    r.uvSensitivity = in.byte();
    for (auto& v : r.deviceReserved) v = in.byte();
    // Whatever the device last reported, every group has been edited.
    r.optionsA = in.byte();
    r.optionsB = in.byte();
    r.fieldModified.fill(true);
    const auto serial = in.bytes(in.byte() % 11);
    r.serialNumber.assign(serial.begin(), serial.end());
    return r;
}

void recordRoundTrip(FuzzInput& in) {
    ConfigRecord record = recordOf(in);
    const ConfigFrameBody body = BuildConfigFrame(record);
    const std::uint8_t head[] = {0x27, 0x03, 0x63, 0x9D, 0x21, 0x62};
    FUZZ_CHECK(std::equal(std::begin(head), std::end(head), body.begin()),
               "the write frame starts 27 03 63 9D 21 62");
    const std::string& serial = record.serialNumber;
    for (std::size_t i = 0; i < 10; ++i) {
        const bool fromText = i < 8 ? i < serial.size() : serial.size() == 10;
        FUZZ_CHECK(body[88 + i] == (fromText ? static_cast<std::uint8_t>(serial[i]) : 0x20),
                   "the serial number's characters, or spaces, at 88..97");
    }
    ConfigRecord decoded;
    decoded.fieldModified.fill(true);
    FUZZ_CHECK(DecodeConfigReply(asReceived(body), decoded) == ConfigReplyStatus::Decoded,
               "a built frame decodes");
    FUZZ_CHECK(sameDecodedFields(decoded, record), "decode(build(record)) gives the record back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    switch (in.byte() % 3) {
        case 0:
            identification(in);
            break;
        case 1:
            configurationReply(in);
            break;
        default:
            recordRoundTrip(in);
            break;
    }
    return 0;
}
