/*
 * Creates a uniquely named directory under the system temporary directory when built and deletes
 * it, with everything in it, when destroyed, so each test works in an empty directory of its own.
 * Files are written and read whole, in binary mode, by names relative to it.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace tarnel::testing {

// A fresh directory removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random_device draws are joined so that tests running at the same time are unlikely
        // to pick the same name.
        m_path = std::filesystem::temp_directory_path() /
                 ("tarnel-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Copying is removed so that two objects never delete the same directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    void write(const std::string& name, const std::string& content) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any later read.
        std::ofstream(m_path / name, std::ios::binary) << content;
    }
    [[nodiscard]] std::string read(const std::string& name) const {
        std::ifstream in(m_path / name, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    [[nodiscard]] bool exists(const std::string& name) const {
        return std::filesystem::exists(m_path / name);
    }

private:
    std::filesystem::path m_path;
};

}  // namespace tarnel::testing
