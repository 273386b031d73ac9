#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tarnel::fuzz {

// A program directory of its own for this process: Tarnel.ini with the factory entry code and
// the two small firmware files of fuzz/images. Removed when the process ends.
class FuzzHome {
public:
    static const FuzzHome& instance() {
        static const FuzzHome home;
        return home;
    }

    [[nodiscard]] const std::filesystem::path& dir() const { return m_dir; }
    [[nodiscard]] std::filesystem::path image(bool saldon) const {
        return m_dir / (saldon ? "saldon-small.hex" : "oribel-small.hex");
    }
    // The text of a file under the source tree's fuzz/ folder.
    [[nodiscard]] static std::string sourceFile(const std::string& relative) {
        std::ifstream in(std::string(TARNEL_SOURCE_DIR "/fuzz/") + relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    FuzzHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarnel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_dir = pattern;
        write("Tarnel.ini", "EntryCode=5AA53CC3\r\n");
        write("oribel-small.hex", sourceFile("images/oribel-small.hex"));
        write("saldon-small.hex", sourceFile("images/saldon-small.hex"));
        s_dir = m_dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_dir, ignored);
        });
    }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(m_dir / name, std::ios::binary);
        out << text;
        if (!out) std::abort();
    }

    std::filesystem::path m_dir;
    static inline std::filesystem::path s_dir;
};

}  // namespace tarnel::fuzz
