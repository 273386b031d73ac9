#pragma once

#include <QStringList>

// tarnel-cli config ...: the validator's configuration through the serial link. `args` starts
// with the program name, then the subcommand ("read") and its options.
int runConfig(const QStringList& args);
