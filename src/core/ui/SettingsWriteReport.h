#pragma once

#include <optional>
#include <string>

#include "ui/MainModel.h"

namespace tarnel {

// Tells the technician that a settings file could not be written: once per run, at the first
// failure, so that a read-only settings directory does not raise a message box per click.
class SettingsWriteReport {
public:
    explicit SettingsWriteReport(MainModel& model) : m_model(model) {}

    // The outcome of a settings write: an error text, or nothing when it was written.
    void check(const std::optional<std::string>& error);
    [[nodiscard]] bool reported() const { return m_reported; }

private:
    MainModel& m_model;
    bool m_reported = false;
};

}  // namespace tarnel
