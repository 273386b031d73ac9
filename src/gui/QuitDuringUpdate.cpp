/*
 * Asks, in a modal warning, whether to quit during a firmware update, and answers No by itself
 * once the update ends.
 */
#include "QuitDuringUpdate.h"

#include <QMessageBox>
#include <QTimer>

namespace tarnel::gui {

bool confirmQuitDuringUpdate(QWidget* parent, const std::function<bool()>& updating) {
    constexpr int kCheckMs = 100;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarnel"),
                    QStringLiteral("A firmware update is running. Leaving now may leave "
                                   "the validator without working firmware.\nQuit anyway?"),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("quitDuringUpdate"));
    box.setDefaultButton(QMessageBox::No);
    // Checks the caller's flag every 100 ms while the box runs its own event loop; when the flag
    // turns false, the box closes as No.
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &box, [&] {
        if (!updating()) box.done(QMessageBox::No);
    });
    check.start(kCheckMs);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace tarnel::gui
