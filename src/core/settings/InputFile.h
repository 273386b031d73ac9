#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarnel {

// A file read whole, or why it was not.
struct InputFile {
    std::optional<std::string> text;
    std::string error;  // why not, without the file's name: "not a regular file but a FIFO"
};

// Reads a file the technician gives the tool. Only a regular file is read (a FIFO, device or
// directory is refused before it is opened, and the open never waits for a writer), and only
// up to maxBytes: a larger file is refused from its size alone, one that grows while it is
// read when it passes the bound. `limitNote` says where the bound comes from.
[[nodiscard]] InputFile readInputFile(const std::filesystem::path& path, std::int64_t maxBytes,
                                      std::string_view limitNote = {});

}  // namespace tarnel
