#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace tarnel {

// FLASH.ini in the settings directory: line 1 "ComSetting=" and the port digit, line 2 the
// last HEX file, line 3 the last configuration file, line 4 the working directory.
class FlashIni {
public:
    using Lines = std::array<std::string, 4>;

    explicit FlashIni(std::filesystem::path programDir) : m_dir(std::move(programDir)) {}

    [[nodiscard]] std::filesystem::path path() const;

    struct StartPort {
        int port = 1;
        std::optional<std::string> writeError;  // the repair of line 1 failed
    };
    // The port at start-up. A missing or empty file, or an empty first line, is created or
    // rewritten as "ComSetting=1"; a port digit outside 1..6 falls back to 1 and line 1 is
    // rewritten.
    StartPort readComPort();
    // Rewrites line 1 whole as "ComSetting=" and the digit; every other byte stays.
    // Returns an error text on failure.
    std::optional<std::string> writeComPort(int port);

    // The first four lines; missing ones are empty.
    [[nodiscard]] Lines readLines() const;
    // Rewrites the first four lines, each ended by CR LF; whatever follows the fourth line in
    // the file stays byte for byte.
    std::optional<std::string> writeLines(const Lines& lines);

private:
    std::filesystem::path m_dir;
};

}  // namespace tarnel
