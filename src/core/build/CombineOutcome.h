#pragma once

#include <filesystem>
#include <string>

namespace tarnel {

// How a combine ended: the combined text and the file written, or the message that stopped it.
// Nothing is written unless the status is Combined.
struct CombineOutcome {
    enum class Status {
        Combined,
        NoWorkingDirectory,  // the working directory is not an existing folder
        PartMissing,         // a part file is not there ("Can't find GDATA01.HEX")
        PartUnreadable,      // a part file is there but cannot be read as a file
        PartRefused,         // a part's text cannot be combined; partName and line say where
        WriteFailed,         // Gall.hex could not be written; an older one is left as it was
    };

    Status status = Status::PartRefused;
    std::string message;            // the text for the message box (OK button); empty when Combined
    std::string partName;           // the part concerned ("GMAIN.HEX"), empty when none
    int line = 0;                   // the line of that part, from 1; 0 when none
    std::string text;               // the combined text when Combined
    std::filesystem::path gallHex;  // the file written when Combined from files

    [[nodiscard]] bool combined() const { return status == Status::Combined; }
};

}  // namespace tarnel
