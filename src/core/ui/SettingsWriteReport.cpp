/*
 * Reports the first failed settings write of the run in a warning box; later failures, and any
 * success, change nothing.
 */
#include "ui/SettingsWriteReport.h"

namespace tarnel {

void SettingsWriteReport::check(const std::optional<std::string>& error) {
    if (!error || m_reported) return;
    m_reported = true;
    m_model.messageBox({MsgIcon::Warning, MsgButtons::Ok, "Settings Not Saved",
                        "The settings could not be saved: " + *error +
                            "\n\nTarnel keeps working, but the settings it could not save are "
                            "lost when it closes. Further failures are not reported again until "
                            "the next start."});
}

}  // namespace tarnel
