#pragma once

#include <ostream>
#include <string>

namespace tarnel::cli {

// `tarnel-cli combine oribel|saldon DIR`: combines the family's part files in DIR into
// DIR/Gall.hex as the build buttons do, without running the batch file. Prints the path of the
// file written. Returns the exit code: 0 written; 3 the folder or a part file is missing,
// unreadable or refused (the message on err); 1 Gall.hex could not be written; 2 a family other
// than oribel or saldon.
[[nodiscard]] int runCombine(const std::string& family, const std::string& directory,
                             std::ostream& out, std::ostream& err);

}  // namespace tarnel::cli
