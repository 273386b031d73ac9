#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

// A property every input must keep. When it does not, the target aborts and libFuzzer keeps
// the input that broke it.
#define FUZZ_CHECK(condition, what)                                                          \
    do {                                                                                     \
        if (!(condition)) {                                                                  \
            std::fprintf(stderr, "property broken: %s\n  (%s) at %s:%d\n", what, #condition, \
                         __FILE__, __LINE__);                                                \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace tarnel::fuzz {

// Reads a fuzz input front to back; past its end every read gives zeros or nothing.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_data(data, size) {}

    [[nodiscard]] bool empty() const { return m_at >= m_data.size(); }
    [[nodiscard]] std::size_t remaining() const { return m_data.size() - m_at; }

    std::uint8_t byte() { return empty() ? 0 : m_data[m_at++]; }

    // Up to `count` bytes, fewer at the end of the input.
    std::span<const std::uint8_t> bytes(std::size_t count) {
        const std::size_t n = count < remaining() ? count : remaining();
        const auto out = m_data.subspan(m_at, n);
        m_at += n;
        return out;
    }

    // Everything not read yet.
    std::span<const std::uint8_t> rest() { return bytes(remaining()); }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_at = 0;
};

inline std::string_view asText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace tarnel::fuzz
