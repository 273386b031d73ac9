#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/FirmwareImage.h"

namespace tarnel {

// One command an update sends to the device, in the order it sends them.
struct UpdateCommand {
    enum class Kind { Erase, Write, PageEnd, Bootstrap };
    Kind kind = Kind::Erase;
    std::uint8_t bank = 0;
    std::uint16_t address = 0;
    std::int32_t block = -1;             // Write: the image block it carries
    std::span<const std::uint8_t> data;  // Write: the block's data bytes
};

// The commands an update of `image` sends when the device acknowledges every one of them,
// and where it would give up instead of reaching the checksum request.
struct UpdateReplay {
    std::vector<UpdateCommand> commands;
    std::optional<std::int32_t> stopBlock;  // the block the update gives up at
    std::string stopReason;                 // why: "is empty" and the like
};

// Walks the block image as the update does: the six erases; the blocks from 0 on, a segment
// block setting the bank byte for the block after it (0x00 -> 0x00, 0x10 -> 0x01, or 0x11 for
// a block below 0x4000, 0x20 -> 0x02, 0x30 -> 0x03), an ORIBEL data block at 0x4000 or above
// turning bank 0x11 into 0x01, SALDON page ends sent as such; ORIBEL holds the 0xC000 region
// (blocks oribelBlockC000 .. oribelBlockAfterC000 - 1) back. The end record's block sends the
// bootstrap command; then ORIBEL sends the blocks from oribelBlockC000 up to
// oribelBlockF600 - 2 ("Final Packaging") and both families ask for the checksum. An empty
// block, one too long for a frame, a type other than 00, 01 and 02, or running off the table
// gives up ("Error: Chip Program Error").
[[nodiscard]] UpdateReplay replayUpdate(const FirmwareImage& image);

}  // namespace tarnel
