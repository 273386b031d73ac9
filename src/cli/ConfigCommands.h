#pragma once

#include "DeviceOptions.h"

namespace tarnel::cli {

// tarnel-cli config read: the validator's configuration through the serial link, printed and
// with --save written to a .cfg file.
int runConfigRead(const tarnel::cli::DeviceOptions& options);
// tarnel-cli config write: a .cfg file through the panel's checks into the validator.
int runConfigWrite(const tarnel::cli::DeviceOptions& options);

}  // namespace tarnel::cli
