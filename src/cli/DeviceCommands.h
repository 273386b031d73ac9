#pragma once

#include "DeviceOptions.h"

namespace tarnel::cli {

// tarnel-cli commands that talk to a validator through the serial link.
int runIdentify(const tarnel::cli::DeviceOptions& options);
int runFlash(const tarnel::cli::DeviceOptions& options);

}  // namespace tarnel::cli
