/*
 * Entry point of tarnel-cli. It answers general help and version first, then joins a command
 * group's first word with its subcommand into one command name, looks that command up and parses
 * the remaining words against it. hex-info and combine run straight away, without Qt. Every other
 * command first turns its arguments into device options, and only then creates a QCoreApplication
 * and runs. Usage mistakes exit with kExitUsage (2); help and version exit with 0.
 */
#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "BuildInfo.h"
#include "CombineCommand.h"
#include "CommandLine.h"
#include "ConfigCommands.h"
#include "DeviceCommands.h"
#include "DeviceOptions.h"
#include "HexInfo.h"

namespace {

constexpr int kExitUsage = 2;

// Prints "tarnel-cli NAME: ERROR", the command's synopsis and a --help hint on stderr. It returns
// the usage exit code, so callers can return its result directly.
int usageError(const tarnel::cli::CommandSpec& command, const std::string& error) {
    const std::string name(command.name);
    std::fprintf(stderr, "tarnel-cli %s: %s\nusage: tarnel-cli %s\nTry 'tarnel-cli %s --help'.\n",
                 name.c_str(), error.c_str(), tarnel::cli::synopsis(command).c_str(), name.c_str());
    return kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace tarnel::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(generalUsage().c_str(), stderr);
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(generalUsage().c_str(), stdout);
        return 0;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        std::printf("tarnel-cli %s\n", tarnel::build::kVersionText);
        return 0;
    }

    // "config read": a group's first word and its subcommand name one command.
    std::size_t nameWords = 1;
    std::string name = args[0];
    if (isCommandGroup(name)) {
        // A group word with nothing after it, or followed by an option, has no subcommand. Only
        // --help or -h in that place prints the group's usage on stdout and succeeds.
        if (args.size() < 2 || args[1].starts_with('-')) {
            if (args.size() >= 2 && (args[1] == "--help" || args[1] == "-h")) {
                std::fputs(generalUsage(name).c_str(), stdout);
                return 0;
            }
            std::fprintf(stderr, "tarnel-cli %s: a subcommand is required\n%s", name.c_str(),
                         generalUsage(name).c_str());
            return kExitUsage;
        }
        // For example, "config" "read" becomes the name "config read", and both words are skipped
        // before parsing.
        name += " " + args[1];
        nameWords = 2;
    }
    const CommandSpec* command = findCommand(name);
    if (command == nullptr) {
        std::fprintf(stderr, "tarnel-cli: unknown command %s\n%s", name.c_str(),
                     generalUsage().c_str());
        return kExitUsage;
    }
    // parseArguments sees only the words after the one or two words of the command name.
    const ParsedArguments parsed = parseArguments(*command, std::span(args).subspan(nameWords));
    if (!parsed.arguments) return usageError(*command, parsed.error);
    const Arguments& arguments = *parsed.arguments;
    if (arguments.help) {
        std::fputs(commandUsage(*command).c_str(), stdout);
        return 0;
    }

    // hex-info needs no event loop or Qt: it starts as fast as the file can be read.
    if (command->name == "hex-info")
        return runHexInfo(arguments.positionals.front(), arguments.has("json"),
                          arguments.has("blocks"), std::cout, std::cerr);

    if (command->name == "combine") {
        const std::string& family = arguments.positionals[0];
        // The family is checked here, and the comparison is case-sensitive, so "Oribel" is
        // refused.
        if (family != "oribel" && family != "saldon")
            return usageError(*command, "FAMILY must be oribel or saldon, not '" + family + "'");
        return runCombine(family, arguments.positionals[1], std::cout, std::cerr);
    }

    const DeviceOptionsResult options = deviceOptionsFrom(arguments);
    if (!options.options) return usageError(*command, options.error);
    // Created only after the options are valid, so usage errors never build it; it lives until
    // main returns, which covers the run call.
    QCoreApplication app(argc, argv);
    if (command->name == "identify") return runIdentify(*options.options);
    if (command->name == "config read") return runConfigRead(*options.options);
    if (command->name == "config write") return runConfigWrite(*options.options);
    // Any command not matched above runs as a flash.
    return runFlash(*options.options);
}
