/*
 * Turns the tool's message-box description into a modal QMessageBox and turns the pressed button
 * back into the tool's result.
 */
#include "ShellMessage.h"

#include <QMessageBox>

namespace tarnel::gui {

tarnel::MsgResult showToolMessage(QWidget* parent, const tarnel::MessageBoxSpec& box) {
    QMessageBox mb(parent);
    mb.setWindowTitle(QString::fromStdString(box.title));
    mb.setText(QString::fromStdString(box.text));
    // Any icon other than Critical or Warning shows as Information.
    mb.setIcon(box.icon == tarnel::MsgIcon::Critical  ? QMessageBox::Critical
               : box.icon == tarnel::MsgIcon::Warning ? QMessageBox::Warning
                                                      : QMessageBox::Information);
    mb.setStandardButtons(box.buttons == tarnel::MsgButtons::OkCancel
                              ? QMessageBox::Ok | QMessageBox::Cancel
                              : QMessageBox::Ok);
    // Every answer other than Ok, such as Cancel, is reported as Cancel.
    return mb.exec() == QMessageBox::Ok ? tarnel::MsgResult::Ok : tarnel::MsgResult::Cancel;
}

}  // namespace tarnel::gui
