#pragma once

#include <cstdint>

#include "image/FirmwareImage.h"
#include "image/HexLoader.h"
#include "image/HexRecordDecoder.h"
#include "image/LoadFailure.h"

namespace tarnel {

// The SALDON analysis: 128-byte flash pages in up to four banks (type 02 segments 0x1000,
// 0x2000, 0x3000 select banks 1..3). Each page with data becomes its data block(s) followed by
// one page-end block, which the update sends as command 0x16; a page entered without data
// becomes a blank-page block (one 0xFF at the page's last address) and a page-end block.
// Records below 0x4000 and the first bank's region from 0xF600 up stay out of the blocks but
// count in the checksum; every extended address record and the end record get a block.
//
// Where a record does not continue the page's open block at the next address (after a blank
// line or a gap inside the page), the open block is closed and the record opens a block of
// its own, so every data byte goes to the address it belongs at. The page keeps one page-end
// block after its last data block, and a page with data is always closed by its page end
// before an address record, the end record or data of another page (a restart at 0x4000
// included) follows. imageBlockCount counts data and page-end blocks in pairs
// and each such extra data block once more: it stays the number of program frames announced.
//
// Fills the block tables and imageBlockCount; leaves the data bytes' sum in imageChecksum.
[[nodiscard]] LoadStep analyseSaldonImage(HexRecordDecoder& decoder, FirmwareImage& image,
                                          const LoadProgress& progress);

// The sum of all data records' bytes modulo 65536; there is no fill term.
[[nodiscard]] std::int32_t finishSaldonChecksum(std::int32_t dataSum);

}  // namespace tarnel
