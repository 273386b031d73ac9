#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/ConfigRecord.h"

namespace tarnel {

// The upload checks run on the panel: the message of the first check that failed, or the MDB
// decimal places they read. The in-place corrections are made on the panel either way.
struct UploadCheckOutcome {
    std::optional<std::string> message;
    std::uint8_t mdbDecimal = 0;
};

// What the configuration transfer needs from the configuration panel model; the panel model
// implements it and the tool is given it with Tool::setConfigPanel.
class ConfigPanelSink {
public:
    virtual ~ConfigPanelSink() = default;

    // FillPanel: builds the panel and shows the shared ConfigRecord in it. Called when a
    // configuration reply has been decoded while panelBuilt is below 1 (the transfer then sets
    // panelBuilt to 2).
    virtual void fillPanel() = 0;

    // Refresh, before it asks the device: hides ConfigFrame, tbsOptions, cmdConfigClose,
    // cmdDefault, both pages and frmAdvance1..3, shows cmdConfig, and empties the nine lists.
    // panelBuilt is the transfer's to set.
    virtual void closeForRefresh() = 0;

    // ReadPanel: reads the controls into `record` (a copy of ConfigRecord, serialNumber
    // included). A box that cannot be stored (not a number, outside its field's range) gives
    // the message naming it; the transfer then discards the copy and the record stays as it was.
    [[nodiscard]] virtual std::optional<std::string> readPanel(ConfigRecord& record) = 0;

    // The end of Apply: every editClicks entry (0..22) and channelClicks entry (0..20) back to 1.
    virtual void resetClickCounters() = 0;

    // The checks before an upload, on the texts the panel shows (cmdSend).
    [[nodiscard]] virtual UploadCheckOutcome checkForUpload() = 0;
};

}  // namespace tarnel
