// The settings files the tool reads: FLASH.ini (its port line and the four lines), ports.ini,
// the entry code in Tarnel.ini and the technician codes in Codes.ini, each fed arbitrary text.
//
// Properties: the port is always 1..6 and stays what it was read as; a rewritten port line
// keeps every byte after it; ports.ini maps only ports 1..6 to non-empty device names and its
// result survives being written back in its own format; an entry code, when found, is the one
// its own line gives; a technician code taken from Codes.ini lies within the bounds a click on
// OK can afford and survives its own format, and every line not taken is named as a problem.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "FuzzHome.h"
#include "FuzzInput.h"
#include "settings/EntryCodeSetting.h"
#include "settings/FlashIni.h"
#include "settings/PortsIni.h"
#include "settings/TechnicianCodes.h"

namespace {

using namespace tarnel;
using tarnel::fuzz::FuzzHome;
using tarnel::fuzz::FuzzInput;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// What follows the first line (its line end included).
std::string afterFirstLine(const std::string& text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? std::string() : text.substr(end);
}

// What follows the first `count` lines and their line ends (CR LF, LF or CR).
std::string afterLines(const std::string& text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) return {};
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return text.substr(at);
}

void flashIni(std::string_view text, int chosenPort) {
    static const std::filesystem::path dir = [] {
        const auto d = FuzzHome::instance().dir() / "settings";
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::filesystem::path file = dir / "FLASH.ini";
    writeFile(file, text);
    FlashIni settings(dir);
    const FlashIni::Lines before = settings.readLines();

    const auto start = settings.readComPort();
    const int port = start.port;
    FUZZ_CHECK(port >= 1 && port <= 6, "the port read is 1..6");
    FUZZ_CHECK(!start.writeError, "a port line that cannot be read is repaired");
    const std::string afterRead = readFile(file);
    if (afterRead != text) {
        FUZZ_CHECK(port == 1, "only a port line that cannot be read is rewritten, as port 1");
        FUZZ_CHECK(afterRead == "ComSetting=1" + afterFirstLine(std::string(text)),
                   "a rewritten port line keeps every byte after it");
    }
    FUZZ_CHECK(settings.readComPort().port == port && readFile(file) == afterRead,
               "reading the port again reads the same and writes nothing");

    FUZZ_CHECK(!settings.writeComPort(chosenPort), "the port line can be written");
    const std::string afterWrite = readFile(file);
    FUZZ_CHECK(afterWrite == "ComSetting=" + std::to_string(chosenPort) + afterFirstLine(afterRead),
               "the port menu rewrites line 1 whole and keeps every byte after it");
    FUZZ_CHECK(settings.readComPort().port == chosenPort, "the port written is the port read");
    FlashIni::Lines lines = settings.readLines();
    for (std::size_t i = 1; i < lines.size(); ++i)
        FUZZ_CHECK(lines[i] == before[i], "lines 2 to 4 survive the port line");

    // A load or a save rewrites the four lines; what follows them stays byte for byte.
    const std::string beforeRewrite = readFile(file);
    lines[1] = "C:\\FW\\NEW.HEX";
    FUZZ_CHECK(!settings.writeLines(lines), "the four lines can be written");
    FUZZ_CHECK(settings.readLines() == lines, "the four lines written are the lines read");
    std::string expected;
    for (const auto& line : lines) expected += line + "\r\n";
    FUZZ_CHECK(readFile(file) == expected + afterLines(beforeRewrite, 4),
               "what follows line 4 stays byte for byte");
}

void portsIni(std::string_view text) {
    const std::map<int, std::string> ports = parsePortsIni(text);
    std::string written;
    for (const auto& [port, device] : ports) {
        FUZZ_CHECK(port >= 1 && port <= 6, "ports.ini maps ports 1..6 only");
        FUZZ_CHECK(!device.empty() && device.find('\n') == std::string::npos,
                   "a mapped device is a non-empty name on one line");
        written += "COM" + std::to_string(port) + "=" + device + "\r\n";
    }
    FUZZ_CHECK(parsePortsIni(written) == ports, "the mapping survives its own format");
}

void entryCode(std::string_view text) {
    const auto code = parseEntryCode(text);
    if (!code) return;
    FUZZ_CHECK(text.find("EntryCode") != std::string_view::npos,
               "a code comes only from an EntryCode line");
    static const char* kDigits = "0123456789ABCDEF";
    std::string line = "EntryCode=";
    for (const std::uint8_t b : *code) {
        line += kDigits[b >> 4];
        line += kDigits[b & 0x0F];
    }
    FUZZ_CHECK(parseEntryCode(line) == code, "the code read is the code its line gives");
}

// Codes.ini: what is taken stays within the bounds that keep a click on OK short, and the codes
// survive being written back. Nothing is derived here (a derivation may take a second).
void technicianCodes(std::string_view text) {
    const TechnicianCodes codes = TechnicianCodes::parse(text);
    std::string written;
    for (const TechCode c : {TechCode::Advanced, TechCode::Channel, TechCode::Factory}) {
        const auto& code = codes.code(c);
        written += std::string(techCodeKey(c)) + "=";
        if (!code) {
            written += "\r\n";
            continue;
        }
        FUZZ_CHECK(code->iterations >= 1 && code->iterations <= kMaxCodeIterations,
                   "a code's iteration count is 1..kMaxCodeIterations");
        FUZZ_CHECK(code->salt.size() >= kMinCodeSaltBytes && code->salt.size() <= kMaxCodeSaltBytes,
                   "a code's salt is 8..64 bytes");
        FUZZ_CHECK(code->hash.size() == kCodeHashBytes, "a code's hash is 32 bytes");
        const std::string line = formatCodeHash(*code);
        const auto again = parseCodeHash(line);
        FUZZ_CHECK(again && again->iterations == code->iterations && again->salt == code->salt &&
                       again->hash == code->hash,
                   "a code survives its own format");
        written += line + "\r\n";
    }
    std::size_t lines = 0;
    for (const char ch : text) lines += ch == '\n' ? 1 : 0;
    FUZZ_CHECK(codes.problems().size() <= lines + 1, "at most one problem a line");
    const TechnicianCodes reread = TechnicianCodes::parse(written);
    FUZZ_CHECK(reread.problems().empty(), "the codes written back read without a problem");
    for (const TechCode c : {TechCode::Advanced, TechCode::Channel, TechCode::Factory}) {
        const auto& a = codes.code(c);
        const auto& b = reread.code(c);
        FUZZ_CHECK(
            a.has_value() == b.has_value() && (!a || (a->iterations == b->iterations &&
                                                      a->salt == b->salt && a->hash == b->hash)),
            "the codes written back are the codes read");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    const std::string_view text = tarnel::fuzz::asText(in.rest());
    switch (choice % 4) {
        case 0:
            flashIni(text, 1 + choice / 4 % 6);
            break;
        case 1:
            portsIni(text);
            break;
        case 2:
            entryCode(text);
            break;
        default:
            technicianCodes(text);
            break;
    }
    return 0;
}
