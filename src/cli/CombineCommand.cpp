/*
 * Maps the FAMILY word to the oribel or saldon combiner and turns its outcome into output and an
 * exit code: on success the Gall.hex path goes to out, otherwise the combiner's message goes to
 * err.
 */
#include "CombineCommand.h"

#include "build/CombineParts.h"

namespace tarnel::cli {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitBadInput = 3;

}  // namespace

int runCombine(const std::string& family, const std::string& directory, std::ostream& out,
               std::ostream& err) {
    CombineOutcome outcome;
    if (family == "oribel") {
        outcome = CombineOribelParts(directory);
    } else if (family == "saldon") {
        outcome = CombineSaldonParts(directory);
    } else {
        err << "tarnel-cli combine: FAMILY must be oribel or saldon, not '" << family << "'\n";
        return kExitUsage;
    }
    if (outcome.combined()) {
        out << outcome.gallHex.string() << "\n";
        return kExitOk;
    }
    err << outcome.message << "\n";
    // Only a failed write of Gall.hex exits with 1; every other refusal counts as bad input.
    return outcome.status == CombineOutcome::Status::WriteFailed ? kExitFailed : kExitBadInput;
}

}  // namespace tarnel::cli
