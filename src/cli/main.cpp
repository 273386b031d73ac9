#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "ConfigCommands.h"
#include "DeviceCommands.h"
#include "HexInfo.h"

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  tarnel-cli identify  --port PORT [--json]\n"
    "  tarnel-cli hex-info  FILE [--json] [--blocks]\n"
    "  tarnel-cli flash     FILE --port PORT [--trace TRACEFILE]\n"
    "  tarnel-cli config read --port PORT [--json] [--trace TRACEFILE]\n"
    "PORT is a device path (/dev/ttyUSB0, a pty) or a port number 1..6 mapped as in the\n"
    "window (ports.ini beside the program). Exit codes: 0 success, 1 the device or operation\n"
    "failed, 2 usage error, 3 bad input file.\n";

// hex-info needs no event loop or Qt: it starts as fast as the file can be read.
int hexInfo(int argc, char* argv[]) {
    std::string file;
    bool json = false;
    bool blocks = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--blocks") == 0) {
            blocks = true;
        } else if (argv[i][0] == '-' || !file.empty()) {
            std::fprintf(stderr, "hex-info: unexpected argument %s\n%s", argv[i], kUsage);
            return 2;
        } else {
            file = argv[i];
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "hex-info: FILE is required\n%s", kUsage);
        return 2;
    }
    return tarnel::runHexInfo(file, json, blocks, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    if (command == "hex-info") return hexInfo(argc, argv);

    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeAt(1);  // the parser sees "tarnel-cli --port ..."
    if (command == "identify") return runIdentify(args);
    if (command == "flash") return runFlash(args);
    if (command == "config") return runConfig(args);
    std::fprintf(stderr, "unknown command %s\n%s", command.c_str(), kUsage);
    return 2;
}
