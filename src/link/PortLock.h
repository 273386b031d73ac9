#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarnel::link {

// An advisory lock that keeps every other Tarnel off a port for as long as this one uses
// it, across the close-and-reopen of a speed change. One lock file per device, named after
// its canonical path, holding the holder's process id.
class PortLock {
public:
    // Another process holds the port; its id when the lock file tells it.
    struct HeldElsewhere {
        std::optional<long> pid;
    };

    // Lock files in the system's lock directory, else the user's runtime directory, else /tmp.
    PortLock() : PortLock(defaultDirectory()) {}
    explicit PortLock(std::filesystem::path directory) : m_directory(std::move(directory)) {}
    ~PortLock() { release(); }
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock for this canonical device path, letting go of one held for another.
    // Where no lock file can be made at all the port is used unguarded (nullopt too).
    [[nodiscard]] std::optional<HeldElsewhere> acquire(const std::string& canonicalDevice);
    void release();

    [[nodiscard]] bool held() const { return m_fd >= 0; }
    [[nodiscard]] const std::string& device() const { return m_device; }
    [[nodiscard]] const std::filesystem::path& directory() const { return m_directory; }

    // "/dev/ttyUSB0" -> "tarnel-%2Fdev%2FttyUSB0.lock": '%' and '/' escaped, so distinct
    // paths never share a file.
    [[nodiscard]] static std::string fileNameFor(const std::string& canonicalDevice);
    [[nodiscard]] static std::filesystem::path defaultDirectory();

private:
    std::filesystem::path m_directory;
    std::filesystem::path m_path;
    std::string m_device;
    int m_fd = -1;
};

}  // namespace tarnel::link
