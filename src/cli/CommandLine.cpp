/*
 * Describes tarnel-cli's commands and options in two constant tables and drives both argument
 * parsing and usage text from them. findCommand picks a CommandSpec by its full name, including
 * two-word names such as "config read". parseArguments then checks each argument against that
 * command's option list and positional count and returns either Arguments or an error sentence.
 * generalUsage and commandUsage format the same tables, so a new entry here is parsed and
 * documented alike.
 */
#include "CommandLine.h"

#include <algorithm>
#include <array>

namespace tarnel::cli {

namespace {

// Help texts may span lines with '\n'; optionLines indents each continuation to the help column,
// so the text itself needs no leading spaces.
constexpr std::array<OptionSpec, 8> kOptions{{
    {"port", "PORT",
     "the validator's line: a device path (/dev/ttyUSB0, a pty) or a\n"
     "port number 1..6, mapped through ports.ini in the program directory"},
    {"json", "", "print one JSON object on stdout"},
    {"blocks", "", "also list every block of the image"},
    {"trace", "TRACEFILE",
     "write every frame to TRACEFILE (a new or regular file, never a link):\n"
     "time, direction, speed and bytes in hex, the entry code hidden"},
    {"timeout", "S", "seconds to wait for the validator to answer (default 10)"},
    {"save", "FILE.cfg",
     "also write the configuration to FILE.cfg, as the window's \"Save Config\n"
     "to Disk\" writes it after a Refresh"},
    {"home", "DIR",
     "the directory of FLASH.ini, Tarnel.ini and ports.ini (default: the\n"
     "program directory, or ~/.config/Tarnel for an installed copy)"},
    {"help", "", "this command's usage"},
}};

// Each command's option list decides which options parseArguments accepts and which commandUsage
// prints. "help" is listed only so that its line appears, since --help is caught before this list
// is consulted. positionals is the exact number of non-option arguments required.
const std::array<CommandSpec, 6> kCommands{{
    {"identify",
     "--port PORT [--json] [--timeout S] [--home DIR]",
     "Finds the validator (trying 9600, 19200 and 38400 baud) and prints its identity.",
     {"port", "json", "timeout", "home", "help"},
     0},
    {"hex-info",
     "FILE [--json] [--blocks]",
     "Loads the Intel HEX image FILE as the window's \"Load HEX file\" does and prints what\n"
     "the software panel would show.",
     {"json", "blocks", "help"},
     1},
    {"flash",
     "FILE --port PORT [--trace TRACEFILE] [--timeout S] [--home DIR]",
     "Writes the Intel HEX image FILE into the validator, as the window's \"UPDATE FIRMWARE\"\n"
     "does. Progress goes to stderr: a bar on a terminal, otherwise a line per tenth.",
     {"port", "trace", "timeout", "home", "help"},
     1},
    {"config read",
     "--port PORT [--json] [--save FILE.cfg] [--trace TRACEFILE] [--timeout S] [--home DIR]",
     "Identifies the validator, reads its configuration and prints it: one setting a line,\n"
     "or with --json one object with the record's field names.",
     {"port", "json", "save", "trace", "timeout", "home", "help"},
     0},
    {"config write",
     "FILE.cfg --port PORT [--trace TRACEFILE] [--timeout S] [--home DIR]",
     "Identifies the validator, reads its configuration, loads the configuration file\n"
     "FILE.cfg over it as the window's \"Load Config from Disk\" does (in advanced mode, so\n"
     "every setting the file carries is taken), runs the checks of \"Send\" and sends it.\n"
     "Succeeds only when the validator confirms it; a value that fails a check is told\n"
     "and nothing is sent.",
     {"port", "trace", "timeout", "home", "help"},
     1},
    {"combine",
     "oribel|saldon DIR",
     "Combines the part files of a build in DIR (GMAIN.HEX and GDATA01.HEX; for saldon also\n"
     "GDATA02.HEX and GDATA03.HEX) into DIR/Gall.hex, as the window's build buttons do without\n"
     "running the batch file, and prints its path. Every part is checked first; a part that\n"
     "cannot be combined is refused with its file and line (exit code 3), and nothing is\n"
     "written.",
     {"help"},
     2,
     "FAMILY and DIR"},
}};

constexpr std::string_view kExitCodes =
    "Exit codes: 0 success, 1 the device or operation failed, 2 usage error, 3 bad input file,\n"
    "130 interrupted (Ctrl-C, SIGTERM or SIGHUP).\n";

// Linear search by exact name, giving nullptr for an unknown name, including the empty name that
// parseArguments passes for a single-dash argument.
const OptionSpec* findOption(std::string_view name) {
    const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                                 [&](const OptionSpec& o) { return o.name == name; });
    return it == kOptions.end() ? nullptr : &*it;
}

bool takes(const CommandSpec& command, std::string_view name) {
    return std::find(command.options.begin(), command.options.end(), name) != command.options.end();
}

bool isHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

std::string optionLines(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::string_view name : names) {
        const OptionSpec* option = findOption(name);
        if (option == nullptr) continue;
        std::string head = "  --" + std::string(option->name);
        if (!option->valueName.empty()) {
            head += ' ';
            head += option->valueName;
        }
        // Pads the "--name VALUE" head to 20 columns, or to one space past it when longer: "
        // --port PORT" has 13 characters and gets 7 spaces.
        head.resize(std::max<std::size_t>(head.size() + 1, 20), ' ');
        std::string help(option->help);
        // Each line break of the help gets 20 spaces after it, so continuation lines start under
        // the first; the search resumes just past the break and finds the next one beyond the
        // inserted spaces.
        for (std::size_t at = help.find('\n'); at != std::string::npos;
             at = help.find('\n', at + 1)) {
            help.insert(at + 1, 20, ' ');
        }
        out += head + help + "\n";
    }
    return out;
}

}  // namespace

// A flag that was given yields an empty string; an absent option yields nullopt.
std::optional<std::string> Arguments::value(std::string_view name) const {
    const auto it = options.find(name);
    if (it == options.end()) return std::nullopt;
    return it->second;
}

// Matches the whole name, so a two-word command must be looked up as "config read", not as
// "config".
const CommandSpec* findCommand(std::string_view name) {
    const auto it = std::find_if(kCommands.begin(), kCommands.end(),
                                 [&](const CommandSpec& c) { return c.name == name; });
    return it == kCommands.end() ? nullptr : &*it;
}

ParsedArguments parseArguments(const CommandSpec& command, std::span<const std::string> args) {
    // Help is looked for only before the first "--", so a FILE named "-h" after "--" is still a
    // file.
    const auto optionsEnd = std::find(args.begin(), args.end(), "--");
    if (std::any_of(args.begin(), optionsEnd, isHelp)) {
        Arguments help;
        help.help = true;
        return {help, {}};
    }

    Arguments out;
    bool optionsOver = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Once "--" has been seen, every argument is positional, including a further "--"; a lone
        // "-" is positional too. A positional beyond the command's count is refused at once.
        if (optionsOver || arg == "-" || !arg.starts_with('-')) {
            if (out.positionals.size() == command.positionals)
                return {std::nullopt, "unexpected argument '" + arg + "'"};
            out.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsOver = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        // For "--port=3" equals is 6 and the name is the 4 characters from index 2, "port";
        // without '=' the name runs to the end. A single-dash argument such as "-x" gets an empty
        // name and is reported as an unknown option.
        const std::string name =
            arg.starts_with("--") ? arg.substr(2, equals == std::string::npos ? equals : equals - 2)
                                  : std::string();
        const OptionSpec* option = findOption(name);
        // The message stops at '=', so "--foo=bar" is reported as "unknown option --foo".
        if (option == nullptr) return {std::nullopt, "unknown option " + arg.substr(0, equals)};
        if (!takes(command, name))
            return {std::nullopt,
                    "option --" + name + " does not apply to " + std::string(command.name)};
        if (out.has(name)) return {std::nullopt, "option --" + name + " is given twice"};
        if (option->valueName.empty()) {
            if (equals != std::string::npos)
                return {std::nullopt, "option --" + name + " takes no value"};
            out.options[name] = "";
        } else if (equals != std::string::npos) {
            out.options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size() && !args[i + 1].starts_with("--")) {
            out.options[name] = args[++i];
        } else {
            return {std::nullopt,
                    "option --" + name + " needs a value (" + std::string(option->valueName) + ")"};
        }
    }
    // Missing positionals are found only after every argument is read; for combine the message is
    // "FAMILY and DIR are required".
    if (out.positionals.size() < command.positionals)
        return {std::nullopt, std::string(command.positionalNames) +
                                  (command.positionals > 1 ? " are required" : " is required")};
    return {std::move(out), {}};
}

// True only when the name is a strict prefix of a command and is followed there by a space:
// "config" is a group, while "conf" and the empty name are not.
bool isCommandGroup(std::string_view name) {
    return !name.empty() &&
           std::any_of(kCommands.begin(), kCommands.end(), [&](const CommandSpec& c) {
               return c.name.size() > name.size() && c.name.starts_with(name) &&
                      c.name[name.size()] == ' ';
           });
}

std::string synopsis(const CommandSpec& command) {
    return std::string(command.name) + " " + std::string(command.arguments);
}

std::string generalUsage(std::string_view group) {
    std::string out = "usage:\n";
    for (const CommandSpec& command : kCommands) {
        if (!group.empty() && !command.name.starts_with(std::string(group) + " ")) continue;
        // The arguments line up after the longest command name.
        std::string name(command.name);
        name.resize(std::max<std::size_t>(name.size() + 1, 12), ' ');
        out += "  tarnel-cli " + name + std::string(command.arguments) + "\n";
    }
    // A group's usage stops at its commands and points to their --help, leaving out the options
    // and exit codes.
    if (!group.empty())
        return out + "Try 'tarnel-cli " + std::string(group) + " SUBCOMMAND --help'.\n";
    out += "  tarnel-cli --version\n  tarnel-cli [COMMAND] --help\n\noptions:\n";
    std::vector<std::string_view> all;
    for (const OptionSpec& option : kOptions) all.push_back(option.name);
    out += optionLines(all);
    // Its text starts at column 20 to match the option lines.
    out += "  --                end of the options: what follows is a FILE\n\n";
    out += kExitCodes;
    return out;
}

std::string commandUsage(const CommandSpec& command) {
    std::string out = "usage: tarnel-cli " + synopsis(command) + "\n\n" +
                      std::string(command.summary) + "\n\noptions:\n" +
                      optionLines(command.options);
    // Commands without positionals, such as identify and config read, omit the "--" line because
    // there is nothing for it to introduce.
    if (command.positionals > 0)
        out += "  --                end of the options: what follows is " +
               std::string(command.positionalNames) + "\n";
    out += "\n";
    out += kExitCodes;
    return out;
}

}  // namespace tarnel::cli
