#pragma once

#include <cstdint>
#include <optional>

#include "image/FirmwareImage.h"
#include "image/HexLoader.h"
#include "image/HexRecordDecoder.h"
#include "image/LoadFailure.h"

namespace tarnel {

// The ORIBEL analysis: one 128 KiB image sent in blocks of up to 240 data bytes.
// A new block starts at every address gap, after a blank record (once per run of blanks), at
// every record of another type (which gets a block of its own), at the first record at or above
// 0xC000 and, two indices on, at the first record at or above 0xF600 arriving while a block is
// open. Fills the block tables, imageBlockCount, imageByteCount and the region marks; leaves
// the running sum of the data records' bytes in imageChecksum for finishOribelChecksum.
[[nodiscard]] LoadStep analyseOribelImage(HexRecordDecoder& decoder, FirmwareImage& image,
                                          const LoadProgress& progress);

// The 16-bit sum of the 128 KiB image with every byte the file leaves out taken as 0xFF:
// ((0x20000 - byteCount) * 255 + dataSum) mod 65536. Empty when a file defines so many bytes
// that the sum turns negative or leaves 32 bits.
[[nodiscard]] std::optional<std::int32_t> finishOribelChecksum(std::int32_t dataSum,
                                                               std::int32_t byteCount);

}  // namespace tarnel
