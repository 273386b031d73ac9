#pragma once

#include <cstdint>
#include <string>

namespace tarnel::sim {

inline constexpr std::uint8_t kFamilyOribel = 1;
inline constexpr std::uint8_t kFamilySaldon = 2;
inline constexpr std::uint8_t kFamilyCorrupted = 0x99;

// What the validator says about itself in its identification reply. Texts are exactly as long
// as their fields (serial, country and software 10 bytes, version 4), space padded.
struct DeviceIdentity {
    std::uint8_t family = kFamilyOribel;
    std::uint8_t restriction = 0;
    std::string serial = "TS00000001";
    std::string country = "SIMULATION";
    std::string software = "TARNEL SIM";
    std::string version = "1.00";
};

}  // namespace tarnel::sim
