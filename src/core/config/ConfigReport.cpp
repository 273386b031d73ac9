/*
 * Turns a ConfigRecord into the two outputs of a configuration read: a one-line JSON object and a
 * column-aligned text report. Small helpers format arrays, coded words and bytes. The text report
 * takes its captions and words from config_text, so a code with no panel text appears as "code N
 * (no text)" instead of being dropped. Neither function changes the record, and each builds its
 * whole result in a string stream before returning it.
 */
#include "config/ConfigReport.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>

#include "config/ConfigText.h"
#include "image/ImageReport.h"

namespace tarnel {

namespace {

// Each element is cast to int so that one-byte values print as numbers, not characters: {1, 5, 10}
// gives "[1, 5, 10]", and an empty array gives "[]".
template <typename Array>
std::string jsonArray(const Array& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) out += ", ";
        out += std::to_string(static_cast<int>(values[i]));
    }
    return out + "]";
}

// The panel's word for a code, or the code itself when it has none.
std::string wordOr(std::optional<std::string_view> word, int code) {
    if (word) return std::string(*word);
    // A code missing from the table still reaches the report: interfaceType 7 reads "code 7 (no
    // text)".
    return "code " + std::to_string(code) + " (no text)";
}

std::string hexByte(std::uint8_t b) {
    // Five bytes hold "0x", two upper-case hex digits and the terminator, so 0x0A prints as
    // "0x0A".
    char text[5];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

}  // namespace

std::string configReportJson(const ConfigRecord& r) {
    std::ostringstream o;
    // The int() casts keep one-byte fields numeric in the output, while mdbCountryCode goes
    // through jsonString because it is text; the object ends with a line end.
    o << "{\"interfaceType\": " << r.interfaceType
      << ", \"channelSecurity\": " << jsonArray(r.channelSecurity)
      << ", \"channelEnable\": " << jsonArray(r.channelEnable)
      << ", \"pulseSetting\": " << r.pulseSetting
      << ", \"mdbCountryCode\": " << jsonString(r.mdbCountryCode)
      << ", \"mdbScale\": " << r.mdbScale << ", \"mdbDecimal\": " << int(r.mdbDecimal)
      << ", \"pulseRateFast\": " << int(r.pulseRateFast)
      << ", \"alwaysEnabled\": " << int(r.alwaysEnabled)
      << ", \"twoWayAcceptance\": " << int(r.twoWayAcceptance)
      << ", \"magSensor\": " << int(r.magSensor) << ", \"uvSensor\": " << int(r.uvSensor)
      << ", \"batteryMode\": " << int(r.batteryMode)
      << ", \"pullbackSecurity\": " << int(r.pullbackSecurity)
      << ", \"bezelMode\": " << int(r.bezelMode)
      << ", \"ventActiveHigh\": " << (r.ventActiveHigh ? "true" : "false")
      << ", \"alarmActiveHigh\": " << int(r.alarmActiveHigh)
      << ", \"enableActiveHigh\": " << int(r.enableActiveHigh)
      << ", \"stickyBill\": " << int(r.stickyBill)
      << ", \"channelPulses\": " << jsonArray(r.channelPulses)
      << ", \"channelValue\": " << jsonArray(r.channelValue)
      << ", \"mdbBase\": " << jsonArray(r.mdbBase) << ", \"batteryOffTimer\": " << r.batteryOffTimer
      << ", \"uvSensitivity\": " << int(r.uvSensitivity) << ", \"optionsA\": " << int(r.optionsA)
      << ", \"optionsB\": " << int(r.optionsB)
      << ", \"deviceReserved\": " << jsonArray(r.deviceReserved) << "}\n";
    return o.str();
}

std::string configReportText(const ConfigRecord& r) {
    namespace t = config_text;
    std::ostringstream o;
    // Pads each caption with spaces up to column 22 so the values line up. A caption of 22
    // characters or more gets no padding and runs straight into its value.
    auto line = [&o](std::string_view caption, const std::string& value) {
        o << caption;
        for (std::size_t i = caption.size(); i < 22; ++i) o << ' ';
        o << value << '\n';
    };
    line("Select Interface", wordOr(t::interfaceText(r.interfaceType), r.interfaceType));
    line("Enable Logic", std::string(t::enableLogicText(r.alwaysEnabled, r.enableActiveHigh)));
    line("Vent Line Output", std::string(t::signalText(r.ventActiveHigh)));
    line("Pulse per Dollar", wordOr(t::pulseSettingShown(r.pulseSetting), r.pulseSetting));
    line("Pulse Rate", std::string(t::pulseRateText(r.pulseRateFast)));
    line("Acceptance", std::string(t::acceptanceText(r.twoWayAcceptance)));
    line("Alarm Signal", std::string(t::signalText(r.alarmActiveHigh != 0)));
    line("Pull Back Detection", wordOr(t::pullbackText(r.pullbackSecurity), r.pullbackSecurity));
    line("Bezel Lights Pattern", wordOr(t::bezelShown(r.bezelMode), r.bezelMode));
    // Only the exact bit value 128 reads as hold; any other stored value, 0 included, is reported
    // as reject.
    line("Sticky Bill Option",
         std::string(r.stickyBill == options_b::kStickyBill ? t::kStickyHold : t::kStickyReject));
    line("Magnetic Detection", r.magSensor != 0 ? "on" : "off");
    line("UV Detection", r.uvSensor != 0 ? "on" : "off");
    line("UV sensitivity",
         r.uvSensitivity == 0
             ? "0 (shown as " + std::to_string(config_default::kUvSensitivityShownForZero) + ")"
             : std::to_string(r.uvSensitivity));
    // A timer of 0 means the battery option is off, whatever batteryMode holds. Otherwise only
    // mode 64 names the note-insertion wake-up, and any other value, 0 included, names the VMC
    // one.
    if (r.batteryOffTimer == 0) {
        line("Battery Version", "off");
    } else {
        line("Battery Version",
             std::string(r.batteryMode == options_a::kBatteryMode2 ? t::kBatteryMode2
                                                                   : t::kBatteryMode1) +
                 ", power off after " + std::to_string(r.batteryOffTimer) + " sec");
    }
    line("ISO Code", r.mdbCountryCode);
    line("Scaling Factor", std::to_string(r.mdbScale));
    line("Decimal Place", std::to_string(r.mdbDecimal));

    o << "Channel  Enabled  Security  Pulses  Value  MDB base\n";
    for (int ch = 1; ch <= ConfigRecord::kChannels; ++ch) {
        const auto i = static_cast<std::size_t>(ch - 1);
        char row[80];
        // mdbBase covers channels 1 to 16 only, so channels 17 to 20 leave the MDB column blank.
        const std::string mdb =
            ch <= ConfigRecord::kMdbChannels ? std::to_string(r.mdbBase[i]) : "";
        // The field widths line up under the header row. Security shows "H" for a set bit and "L"
        // for a clear one.
        std::snprintf(row, sizeof row, "%7d  %-7s  %-8s  %6d  %5d  %8s\n", ch,
                      channelIsSet(r.channelEnable, ch) ? "yes" : "no",
                      channelIsSet(r.channelSecurity, ch) ? "H" : "L", r.channelPulses[i],
                      r.channelValue[i], mdb.c_str());
        o << row;
    }

    line("Options byte A", hexByte(r.optionsA));
    line("Options byte B", hexByte(r.optionsB));
    // The reserved bytes are printed in array order and separated by single spaces.
    std::string reserved;
    for (std::uint8_t b : r.deviceReserved) {
        if (!reserved.empty()) reserved += ' ';
        reserved += hexByte(b);
    }
    line("Device reserved", reserved);
    return o.str();
}

}  // namespace tarnel
