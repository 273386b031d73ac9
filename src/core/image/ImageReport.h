#pragma once

#include <string>
#include <string_view>

#include "image/FirmwareImage.h"

namespace tarnel {

// What hex-info prints about an image: the software panel's fields, the block count and the
// region marks, and on request every block up to the last one written.

// A JSON string literal of bytes in the single-byte character set (Latin-1): quotes and
// backslashes escaped, control characters as \u00XX, bytes from 0x80 up as UTF-8.
[[nodiscard]] std::string jsonString(std::string_view latin1);

// One JSON object with the tool's variable names (family, country, software, version,
// imageIdCode, imageChecksum, imageBlockCount, oribelBlockC000, oribelBlockAfterC000,
// oribelBlockF600 and, with blocks, the array "blocks"), followed by a line end.
[[nodiscard]] std::string imageReportJson(const FirmwareImage& image, bool withBlocks);

// The same for a person: MACHINE, COUNTRY, SOFTWARE, VERSION, CHECKSUM as the panel shows them,
// then the block count, the marks and, with blocks, one line per block.
[[nodiscard]] std::string imageReportText(const FirmwareImage& image, bool withBlocks);

}  // namespace tarnel
