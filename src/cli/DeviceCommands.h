#pragma once

#include <QStringList>

// tarnel-cli commands that talk to a validator through the serial link.
int runIdentify(const QStringList& args);
int runFlash(const QStringList& args);
