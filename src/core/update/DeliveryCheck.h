#pragma once

#include <cstdint>
#include <vector>

#include "image/FirmwareImage.h"
#include "image/HexFileCheck.h"
#include "image/LoadFailure.h"

namespace tarnel {

// Whether an update of `image`, built from `file`, would leave the validator holding what
// the file defines. Fails, naming the record and the first address concerned, when
//  - a data byte lies outside the family's flash, or an address is defined twice;
//  - the update would write into the resident parts, beyond the flash, with a bank byte the
//    device does not have, or to another address than the file gives the byte;
//  - a byte the file puts into programmed memory would not be there at the end: never
//    written, cleared again (the bootstrap command, a page written a second time), or the
//    update gives up before it.
// Bytes in the resident parts are left to the device and need not arrive.
[[nodiscard]] LoadStep checkDelivery(const HexFileContent& file, const FirmwareImage& image);

// The validator's flash after a replayed update of `image` (acknowledged throughout), byte by
// byte from linear address 0: the byte the update leaves there, or -1 where it leaves the
// device's own content. Writes the device would not take (resident part, unknown bank, beyond
// the flash) are dropped, as the device drops them.
[[nodiscard]] std::vector<std::int16_t> flashAfterUpdate(const FirmwareImage& image);

}  // namespace tarnel
