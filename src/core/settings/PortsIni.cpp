/*
 * Turns the text of ports.ini into a map from port number to device name. parsePortsIni cuts the
 * text at each LF and hands every line to parseLine. parseLine accepts only the COMn=DEVICE shape
 * and stores it, so a later line for a port overwrites an earlier one.
 */
#include "settings/PortsIni.h"

namespace tarnel {

namespace {

bool isBlank(char c) {
    // CR counts as a blank, so a CR LF line end is trimmed away.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// "COM" n "=" device, blanks allowed around each part.
void parseLine(std::string_view line, std::map<int, std::string>& out) {
    line = trimmed(line);
    if (line.size() < 3) return;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    if (upper(line[0]) != 'C' || upper(line[1]) != 'O' || upper(line[2]) != 'M') return;
    line = trimmed(line.substr(3));
    // Only one digit is taken. "COM12=x" leaves "2=x", whose first character is not '=', so the
    // line is ignored.
    if (line.empty() || line.front() < '1' || line.front() > '6') return;
    const int port = line.front() - '0';
    line = trimmed(line.substr(1));
    if (line.empty() || line.front() != '=') return;
    // Example: " com 3 = /dev/ttyUSB0 " stores "/dev/ttyUSB0" for port 3. Blanks inside the device
    // name stay.
    const std::string_view device = trimmed(line.substr(1));
    if (!device.empty()) out[port] = std::string(device);
}

}  // namespace

std::map<int, std::string> parsePortsIni(std::string_view text) {
    std::map<int, std::string> out;
    while (!text.empty()) {
        const auto end = text.find('\n');
        parseLine(text.substr(0, end), out);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace tarnel
