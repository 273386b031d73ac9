#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "DeviceCommands.h"
#include "DeviceOptions.h"
#include "HexInfo.h"

namespace {

constexpr int kExitUsage = 2;

int usageError(const tarnel::cli::CommandSpec& command, const std::string& error) {
    std::fprintf(stderr, "tarnel-cli %s: %s\nusage: tarnel-cli %s\nTry 'tarnel-cli %s --help'.\n",
                 std::string(command.name).c_str(), error.c_str(),
                 std::string(command.synopsis).c_str(), std::string(command.name).c_str());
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
        std::printf("tarnel-cli %s\n", TARNEL_CLI_VERSION);
        return 0;
    }
    const CommandSpec* command = findCommand(args[0]);
    if (command == nullptr) {
        std::fprintf(stderr, "tarnel-cli: unknown command %s\n%s", args[0].c_str(),
                     generalUsage().c_str());
        return kExitUsage;
    }
    const ParsedArguments parsed = parseArguments(*command, std::span(args).subspan(1));
    if (!parsed.arguments) return usageError(*command, parsed.error);
    const Arguments& arguments = *parsed.arguments;
    if (arguments.help) {
        std::fputs(commandUsage(*command).c_str(), stdout);
        return 0;
    }

    // hex-info needs no event loop or Qt: it starts as fast as the file can be read.
    if (command->name == "hex-info")
        return tarnel::runHexInfo(arguments.positionals.front(), arguments.has("json"),
                                  arguments.has("blocks"), std::cout, std::cerr);

    const DeviceOptionsResult options = deviceOptionsFrom(arguments);
    if (!options.options) return usageError(*command, options.error);
    QCoreApplication app(argc, argv);
    if (command->name == "identify") return runIdentify(*options.options);
    return runFlash(*options.options);
}
