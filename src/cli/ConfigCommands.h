#pragma once

#include "DeviceOptions.h"

// tarnel-cli config read: the validator's configuration through the serial link.
int runConfigRead(const tarnel::cli::DeviceOptions& options);
