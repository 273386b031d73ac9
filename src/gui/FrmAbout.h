#pragma once

#include <QDialog>

#include "help/SystemInfo.h"

namespace tarnel::gui {

// The About window: product name, version and logo, and the system information tool.
class FrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

    // Reads the machine-wide registry for reading only; nothing where there is none.
    [[nodiscard]] static tarnel::RegistryReader systemRegistry();

private:
    void cmdInfoClick();
};

}  // namespace tarnel::gui
