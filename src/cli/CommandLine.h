#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::cli {

// One option of tarnel-cli: its name, the name of its value (empty for a flag) and its help.
struct OptionSpec {
    std::string_view name;
    std::string_view valueName;
    std::string_view help;
};

// One command: its name ("flash", "config read"), its arguments, what it does, and the options
// it takes.
struct CommandSpec {
    std::string_view name;
    std::string_view arguments;
    std::string_view summary;
    std::vector<std::string_view> options;
    std::size_t positionals = 0;                // how many FILE arguments it takes (all required)
    std::string_view positionalNames = "FILE";  // what they are, for the messages
};

// The arguments after the command name, sorted into options and FILE arguments.
struct Arguments {
    std::map<std::string, std::string, std::less<>> options;  // a flag maps to ""
    std::vector<std::string> positionals;
    bool help = false;

    [[nodiscard]] bool has(std::string_view name) const { return options.contains(name); }
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
};

// The arguments, or the usage error in words.
struct ParsedArguments {
    std::optional<Arguments> arguments;
    std::string error;
};

[[nodiscard]] const CommandSpec* findCommand(std::string_view name);
// The first word of commands with subcommands ("config").
[[nodiscard]] bool isCommandGroup(std::string_view name);
// "flash FILE --port PORT ...".
[[nodiscard]] std::string synopsis(const CommandSpec& command);

// Options as `--name VALUE` or `--name=VALUE`; `--` ends the options; `--help` or `-h`
// anywhere before it asks for the command's usage and wins over every error.
[[nodiscard]] ParsedArguments parseArguments(const CommandSpec& command,
                                             std::span<const std::string> args);

// The whole usage (or a group's commands only), and one command's usage with its options
// explained.
[[nodiscard]] std::string generalUsage(std::string_view group = {});
[[nodiscard]] std::string commandUsage(const CommandSpec& command);

}  // namespace tarnel::cli
