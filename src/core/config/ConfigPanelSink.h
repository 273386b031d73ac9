#pragma once

#include <optional>
#include <string>

#include "config/ConfigRecord.h"

namespace tarnel {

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
};

}  // namespace tarnel
