#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "image/FirmwareImage.h"

namespace tarnel {

// The two stretches of a load the activity line names: "Loading . . ." while the file is
// split into records, "Analysing . . ." while the family's analysis builds the blocks.
enum class LoadPhase { Loading, Analysing };

// How a load ended. Failed carries one line for the technician; record numbers in it count
// from 1 (the line number in a file with one record per line), recordIndex from 0.
struct HexLoadOutcome {
    enum class Status { Identified, UnknownFamily, Failed };
    Status status = Status::Failed;
    std::string message;
    int recordIndex = -1;  // the record the failure lies in, -1 when none

    [[nodiscard]] bool identified() const { return status == Status::Identified; }
};

// Percent of the phase done, 0..100, rising; called a few dozen times per phase at most,
// so a window can repaint and keep its timers running during the load.
using LoadProgress = std::function<void(LoadPhase phase, int percent)>;

// The loader's own reading of a whole Intel HEX file: splits it into records, finds the family
// code at address 0x4000, runs the ORIBEL or SALDON analysis and finishes the checksum and
// identity, taking a malformed file as literally as the rules of the block image do.
// `image` is replaced only when the family is identified; on UnknownFamily or Failed it is
// left exactly as it was. A file to program goes through loadFirmwareImage, which checks the
// file before and the image after this.
[[nodiscard]] HexLoadOutcome analyseHexImage(std::string_view fileText, FirmwareImage& image,
                                             const LoadProgress& progress = {});

}  // namespace tarnel
