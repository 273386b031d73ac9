#pragma once

#include <string>

#include "config/ConfigRecord.h"

namespace tarnel {

// What `config read` prints about a configuration record.

// One JSON object on one line with the record's field names: bit-value fields as their value
// in the options byte, ventActiveHigh as true/false, the bitmaps as their three bytes in frame
// order, per-channel fields as arrays from channel 1, mdbCountryCode as its text, optionsA,
// optionsB and deviceReserved included; followed by a line end.
[[nodiscard]] std::string configReportJson(const ConfigRecord& record);

// The same for a person: one setting a line with the panel's captions and words, then one line
// per channel, then the bytes the device keeps for itself.
[[nodiscard]] std::string configReportText(const ConfigRecord& record);

}  // namespace tarnel
