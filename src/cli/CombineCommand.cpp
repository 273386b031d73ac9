#include "CombineCommand.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "build/CombineParts.h"

namespace tarnel {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadInput = 3;

constexpr const char* kCombineUsage =
    "usage: tarnel-cli combine oribel|saldon DIR\n"
    "Combines GMAIN.HEX and GDATA01.HEX (oribel) or GMAIN.HEX and GDATA01.HEX to GDATA03.HEX\n"
    "(saldon) in DIR into DIR/Gall.hex and prints its path. Exit codes: 0 written, 1 Gall.hex\n"
    "could not be written, 2 usage error, 3 a part file is missing or cannot be combined.\n";

}  // namespace

int runCombine(const std::string& family, const std::string& directory, std::ostream& out,
               std::ostream& err) {
    CombineOutcome outcome;
    if (family == "oribel") {
        outcome = CombineOribelParts(directory);
    } else if (family == "saldon") {
        outcome = CombineSaldonParts(directory);
    } else {
        err << "combine: the family is oribel or saldon, not " << family << "\n" << kCombineUsage;
        return kExitUsage;
    }
    if (outcome.combined()) {
        out << outcome.gallHex.string() << "\n";
        return kExitOk;
    }
    err << outcome.message << "\n";
    return outcome.status == CombineOutcome::Status::WriteFailed ? kExitFailed : kExitBadInput;
}

int combineCommand(int argc, char* argv[], std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            out << kCombineUsage;
            return kExitOk;
        }
        args.emplace_back(argv[i]);
    }
    if (args.size() != 2) {
        err << "combine: FAMILY and DIR are required, nothing else\n" << kCombineUsage;
        return kExitUsage;
    }
    return runCombine(args[0], args[1], out, err);
}

}  // namespace tarnel
