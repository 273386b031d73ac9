#pragma once

#include <ostream>
#include <string>

namespace tarnel::cli {

// `tarnel-cli hex-info FILE [--json] [--blocks]`: loads a HEX file as the Load HEX button does
// and prints what the software panel would show. Returns the exit code: 0 when the file was
// loaded (an unknown family included), 3 when it cannot be read or is refused ("FILE: HEX file
// not loaded: ..." on `err`).
[[nodiscard]] int runHexInfo(const std::string& path, bool json, bool blocks, std::ostream& out,
                             std::ostream& err);

}  // namespace tarnel::cli
