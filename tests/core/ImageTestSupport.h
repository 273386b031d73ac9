#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/FirmwareImage.h"
#include "image/HexLoader.h"

namespace tarnel::testing {

// Sixteen bytes of a line counting up from first; at 0x4000 the first byte is the family code.
inline std::vector<std::uint8_t> line16(std::uint8_t first) {
    std::vector<std::uint8_t> b(16);
    for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

// Loads a file that must be identified as the given family.
inline FirmwareImage loadAs(Family family, const std::string& text) {
    FirmwareImage image;
    const auto outcome = analyseHexImage(text, image);
    EXPECT_TRUE(outcome.identified()) << outcome.message;
    EXPECT_EQ(image.family, family);
    return image;
}

}  // namespace tarnel::testing
