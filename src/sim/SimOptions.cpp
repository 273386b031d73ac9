/*
 * Turns the simulator's command-line arguments into a SimOptions value and builds its help text.
 * parseOptions walks the arguments once, left to right. Each option takes its value from after '='
 * in the same argument or from the next argument, and the first bad option ends parsing with a
 * message in ParsedOptions::error. A repeated scalar option keeps its last value, fault rules
 * accumulate, and configuration changes apply in command-line order. helpText fills a placeholder
 * in the fixed usage text with the setting names that DeviceConfiguration lists.
 */
#include "SimOptions.h"

#include <algorithm>

#include "NumberText.h"

namespace tarnel::sim {

namespace {

// Reads exactly eight hex digits as four bytes, two digits per byte in order: "0A1B2C3D" gives
// {0x0A, 0x1B, 0x2C, 0x3D}. Any other length, or any pair that is not two hex digits, gives
// nullopt.
std::optional<std::array<std::uint8_t, 4>> parseEntryCode(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::array<std::uint8_t, 4> code{};
    for (std::size_t i = 0; i < code.size(); ++i) {
        unsigned value = 0;
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, value, 16);
        // from_chars stops at the first non-hex character, so the pair "AG" would parse as 0x0A
        // with end one short. The end check rejects that pair instead of accepting the partial
        // value.
        if (error != std::errc{} || end != first + 2) return std::nullopt;
        code[i] = static_cast<std::uint8_t>(value);
    }
    return code;
}

}  // namespace

// Returns as soon as it sees --help, ignoring any arguments after it, and on the first error, in
// both cases with options left empty. options is filled only after every argument has been
// accepted.
ParsedOptions parseOptions(std::span<const std::string_view> arguments) {
    ParsedOptions result;
    SimOptions options;
    // Stores the message and returns a copy of result, whose options are still empty, so each
    // caller can write `return fail(...)`.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> inlineValue;
        // Only the first '=' splits the argument: "--config=a=b" gives the name "--config" and the
        // value "a=b".
        if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // Prefers the inline value. Otherwise it consumes the next argument by advancing i, so the
        // for loop skips it, even when that argument starts with "--". It returns nullopt when no
        // argument is left.
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        // Accepts a value of at most width characters and pads a shorter one with spaces, so "AB"
        // with width 4 becomes "AB  ". An empty inline value ("--serial=") becomes all spaces.
        auto text = [&](std::string& field, std::size_t width) -> bool {
            const auto v = value();
            if (!v || v->size() > width) return false;
            field = std::string(*v);
            field.resize(width, ' ');
            return true;
        };
        // FaultPlan::parseRule decides what a valid CODE:N[:COUNT] text is. A rule is appended
        // only when it parses, and any number of rules may accumulate.
        auto faultRule = [&](FaultKind kind) -> bool {
            const auto v = value();
            const auto rule = v ? FaultPlan::parseRule(kind, *v) : std::nullopt;
            if (rule) options.faults.push_back(*rule);
            return rule.has_value();
        };
        // Names the option as written before any '=', and serves as the shared prefix of the error
        // messages below.
        const std::string bad = "bad or missing value for " + std::string(name);
        // These options never consume the next argument. Giving one of them a value with '=' is an
        // error rather than being ignored.
        static constexpr std::string_view kFlags[] = {"--help",
                                                      "-h",
                                                      "--eprom-corrupted",
                                                      "--silent",
                                                      "--ack-after-switch",
                                                      "--ack-immediately",
                                                      "--wire-time",
                                                      "--verbose",
                                                      "-v",
                                                      "--log-epoch"};
        if (inlineValue &&
            std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags))
            return fail(std::string(name) + " takes no value");

        if (name == "--help" || name == "-h") {
            result.helpRequested = true;
            return result;
        } else if (name == "--family") {
            const auto v = value();
            if (!v) return fail(bad);
            if (*v == "oribel") {
                options.identity.family = kFamilyOribel;
            } else if (*v == "saldon") {
                options.identity.family = kFamilySaldon;
            } else if (const auto code = parseUnsigned(*v); code && *code <= 0xFF) {
                options.identity.family = static_cast<std::uint8_t>(*code);
            } else {
                return fail(bad + " (oribel, saldon or a code 0..255)");
            }
        } else if (name == "--eprom-corrupted") {
            options.epromCorrupted = true;
        } else if (name == "--restriction") {
            const auto v = value();
            const auto code = v ? parseUnsigned(*v) : std::nullopt;
            if (!code || *code > 0xFF) return fail(bad + " (0..255)");
            options.identity.restriction = static_cast<std::uint8_t>(*code);
        } else if (name == "--serial") {
            if (!text(options.identity.serial, 10)) return fail(bad + " (up to 10 characters)");
        } else if (name == "--country") {
            if (!text(options.identity.country, 10)) return fail(bad + " (up to 10 characters)");
        } else if (name == "--software") {
            if (!text(options.identity.software, 10)) return fail(bad + " (up to 10 characters)");
        } else if (name == "--version") {
            if (!text(options.identity.version, 4)) return fail(bad + " (up to 4 characters)");
        } else if (name == "--image" || name == "--link" || name == "--dump") {
            const auto v = value();
            if (!v || v->empty()) return fail(bad);
            std::string& field = name == "--image"  ? options.imagePath
                                 : name == "--link" ? options.linkPath
                                                    : options.dumpPath;
            field = std::string(*v);
        } else if (name == "--listen") {
            const auto v = value();
            const auto baud = v ? parseUnsigned(*v) : std::nullopt;
            // Only the three listed speeds are accepted: 4800 or 57600 fail even though they are
            // valid numbers.
            if (!baud || (*baud != 9600 && *baud != 19200 && *baud != 38400))
                return fail(bad + " (9600, 19200 or 38400)");
            options.protocol.listenBaud = static_cast<int>(*baud);
        } else if (name == "--silent") {
            options.protocol.silent = true;
        } else if (name == "--ack-after-switch") {
            // --ack-after-switch and --ack-immediately set the same field, so whichever comes last
            // wins.
            options.protocol.ackAfterSwitch = true;
        } else if (name == "--ack-immediately") {
            options.protocol.ackAfterSwitch = false;
        } else if (name == "--entry-code") {
            const auto v = value();
            const auto code = v ? parseEntryCode(*v) : std::nullopt;
            if (!code) return fail(bad + " (8 hexadecimal digits)");
            options.protocol.entryCode = *code;
        } else if (name == "--wire-time") {
            options.protocol.wireTime = true;
        } else if (name == "--delay-ms") {
            const auto v = value();
            const auto ms = v ? parseUnsigned(*v) : std::nullopt;
            // The cap of 60000 ms keeps the extra reply delay at one minute or less. 0 is allowed.
            if (!ms || *ms > 60'000) return fail(bad + " (0..60000)");
            options.protocol.replyDelay = std::chrono::milliseconds(*ms);
        } else if (name == "--drop-reply") {
            if (!faultRule(FaultKind::DropReply)) return fail(bad + " (CODE:N[:COUNT])");
        } else if (name == "--corrupt-reply") {
            if (!faultRule(FaultKind::CorruptReply)) return fail(bad + " (CODE:N[:COUNT])");
        } else if (name == "--nak") {
            if (!faultRule(FaultKind::NotAcknowledge)) return fail(bad + " (CODE:N[:COUNT])");
        } else if (name == "--silent-after") {
            if (!faultRule(FaultKind::SilentFrom)) return fail(bad + " (CODE:N)");
        } else if (name == "--wrong-checksum") {
            const auto v = value();
            // Comparing an empty optional with a string is false, so a missing value reaches the
            // error branch just as an unknown word does.
            if (v == "once") {
                options.wrongChecksum = WrongChecksum::Once;
            } else if (v == "always") {
                options.wrongChecksum = WrongChecksum::Always;
            } else {
                return fail(bad + " (once or always)");
            }
        } else if (name == "--config-hex" || name == "--config") {
            const auto v = value();
            if (!v) return fail(bad);
            // Both setters change the same configuration object and return error text on failure,
            // so these options build on one another in the order given.
            const auto error = name == "--config-hex" ? options.configuration.setHex(*v)
                                                      : options.configuration.setNamed(*v);
            if (error) return fail(std::string(name) + ": " + *error);
        } else if (name == "--verbose" || name == "-v") {
            options.verbose = true;
        } else if (name == "--log-epoch") {
            // --log-epoch turns on verbose logging by itself, so it needs no --verbose alongside
            // it.
            options.verbose = true;
            options.logEpoch = true;
        } else {
            // Quotes the whole argument, including any "=value", since name has already lost that
            // part.
            return fail("unknown option " + std::string(arguments[i]));
        }
    }
    result.options = std::move(options);
    return result;
}

// Returns the usage text with the line holding @CONFIG_NAMES@ replaced by one indented line per
// configuration setting name.
std::string helpText() {
    std::string text = R"(Usage: tarnel-sim [options]

A virtual ORIBEL or SALDON banknote validator on a pseudo-terminal. The first line on
stdout is the device path the tool opens (e.g. /dev/pts/7). SIGINT or SIGTERM ends it.

Device:
  --family oribel|saldon|CODE  family code of the identification reply (default oribel;
                               CODE 0..255 gives an unknown family)
  --eprom-corrupted            report family 0x99 (EPROM corrupted) until an update finishes
  --restriction N              restriction code 0..255 (default 0)
  --serial S, --country S, --software S (up to 10 characters), --version S (up to 4)
                               identity texts, space padded
  --image FILE.hex             preload flash from an Intel HEX file (records 00, 01, 02, 04);
                               its bytes in the resident regions are the device's boot code
                               (default: the factory boot code at 0x0F600..0x0FFFF that every
                               sample build of scripts/make-samples.py carries)
  --entry-code HEX8            the 4 bytes that command 0x11 must carry (default: the
                               factory code)

Configuration (kept for the whole run; a valid 0x21 write replaces it, 0x20 reports it):
  --config-hex HEX             the 93 stored bytes, frame offsets 5..97 (hex digits, spaces
                               or colons between bytes allowed)
  --config NAME=VALUE          change one setting of the stored configuration (repeatable;
                               these and --config-hex apply in command-line order):
@CONFIG_NAMES@
                               Without either, the device reports a factory configuration:
                               Pulse interface, bills 1-8 enabled, country 0001, scale 100.
  Calibrate requests (0x02) are acknowledged and counted; --verbose logs each one.

Line:
  --link PATH                  also make PATH a symbolic link to the device (removed at exit);
                               an old link there is replaced, any other file is refused
  --listen 9600|19200|38400    speed of normal mode (default 9600); the line starts there
  --silent                     never answer
  --ack-after-switch           (default) the acknowledge of 0x11 waits until the tool's side
                               has changed (reopened or set to another speed) and stands at the
                               programming speed, then goes out at that speed
  --ack-immediately            the acknowledge of 0x11 goes out at once at the old speed; a
                               tool that closes its port right after sending loses it and must
                               send 0x11 again at the programming speed
  --wire-time                  each byte takes 10/baud seconds both ways: a reply reaches the
                               tool (command + reply) x 10/baud after the command's first byte
  --delay-ms MS                extra delay before every reply

Faults (repeatable; CODE in decimal or 0x hex, N counts that command's frames from 1):
  --drop-reply CODE:N[:COUNT]    execute but lose the reply to commands N..N+COUNT-1
  --corrupt-reply CODE:N[:COUNT] invert the reply's last byte before the check byte (the
                                 acknowledge code, the checksum's low byte, ...)
  --nak CODE:N[:COUNT]           refuse the command: not executed, reply code 0x98
  --silent-after CODE:N          from the Nth command CODE on, answer nothing at all
  --wrong-checksum once|always   report checksum + 1 (the first time, or every time)

Output:
  --dump FILE                  write the flash at exit: 128 KiB (0x00000..0x1FFFF) when the
                               device's layout is ORIBEL, 256 KiB (four banks) otherwise
  --verbose, -v                log frames and decisions to stderr (the entry code masked)
  --log-epoch                  as --verbose, but each line carries the wall-clock time
                               (CLOCK_REALTIME, seconds since 1970) instead of the seconds
                               since the start, to line the log up with other programs
  --help, -h                   this text

Speeds: the device answers only while the tool's side of the line is set to the speed it
listens at; bytes at another speed are dropped. After 0x11 with the right entry code it listens
at 19200 (ORIBEL) or 38400 (SALDON); a device of unknown family (EPROM corrupted) accepts
either and lays its flash out as ORIBEL at 19200, SALDON at 38400. A wrong entry code gets no
reply. Programming ends with 0x1F (acknowledged; identity then read from flash at 0x4000:
family, country 0x4001, software 0x400B, version 0x4015, restriction 0x4019), with an identify
or a new 0x11 at the listening speed (the 0x11 then starts programming afresh), or after 10 s
without a programming command; ending without 0x1F after anything was erased or written leaves
the device EPROM corrupted. Bytes the tool has not read
when it closes its side are lost, as on a real port.

Flash addresses (bank, address -> linear):
  write 0x12:  00 -> addr, 01 and 11 -> 0x10000+addr, 02 -> 0x20000+addr, 03 -> 0x30000+addr
  erase 0x14:  the 16 KiB block at the same place, except bank 11: 0x10000+((addr+0x4000) mod
               0x10000), so 11/C000 erases 0x10000..0x13FFF
  Resident regions are write-protected and never erased: ORIBEL 0x00000..0x03FFF and
  0x0F600..0x0FFFF; SALDON 0x0000..0x3FFF of each bank and 0x0F600..0x0FFFF.

Checksum (0x13, reply 27 08 08 F8 13 HI LO check), 16-bit sums of what the device stores:
  ORIBEL: all bytes 0x00000..0x1FFFF, erased bytes 0xFF. Writes land byte by byte; 0x15
          (bootstrap) clears 0x0C000..0x0F5FF, which the update then rewrites.
  SALDON: the resident bytes it was built with (the factory boot code, or the ones --image
          defines), plus every 128-byte page written since 0x11:
          a page is programmed whole (bytes not written read 0xFF) and counts all 128 bytes,
          so it equals the image checksum of a file that defines whole pages.
  Both equal the tool's image checksum after a correct transfer when the file holds the
  device's resident content: the factory boot code, or what --image supplied.
)";
    std::string names;
    const std::string list = DeviceConfiguration::settingNames();
    // Splits the newline-separated list into lines. A missing final newline is handled by clamping
    // npos to the list size, so the last name is not lost.
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = std::min(list.find('\n', start), list.size());
        // Thirty-one spaces line each name up with the description column of the option table
        // above.
        names += std::string(31, ' ') + list.substr(start, end - start) + "\n";
        start = end + 1;
    }
    // Drops the last newline, because the placeholder's own line already ends with one.
    names.pop_back();
    const std::string placeholder = "@CONFIG_NAMES@";
    text.replace(text.find(placeholder), placeholder.size(), names);
    return text;
}

}  // namespace tarnel::sim
