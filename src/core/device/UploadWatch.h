#pragma once

namespace tarnel {

// What the identification poll tells a configuration upload that waits for the device: the
// silent ticks that may end it, each identification request that goes out, and each reply.
class UploadWatch {
public:
    virtual ~UploadWatch() = default;
    // A tick found the device silent for the third time in a row; true ends the tick there
    // (no speed change, no identification request).
    virtual bool deviceMissingTick() = 0;
    // The tick's identification request went out, at the line's current speed.
    virtual void identifySent() = 0;
    // An identification reply was taken (the poll has shown it and enabled the device buttons).
    virtual void identified() = 0;
};

}  // namespace tarnel
