#pragma once

#include <QDialog>

#include "settings/WorkingDirectory.h"

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace tarnel::gui {

// The working-directory window: shows the remembered port and files, and stores the folder
// that holds a build's part files.
class FrmSetting : public QDialog {
    Q_OBJECT
public:
    FrmSetting(tarnel::WorkingDirectory& rules, QWidget* parent = nullptr);

    // The folder selected in the chooser.
    [[nodiscard]] QString selectedFolder() const;
    void selectFolder(const QString& folder);

private:
    void formLoad();
    void cmdOkClick();

    tarnel::WorkingDirectory& m_rules;
    QString m_openedFolder;
    QFileSystemModel* m_folders = nullptr;
    QTreeView* m_dir1 = nullptr;
    QLabel* m_lblComm = nullptr;
    QLabel* m_lblFirm = nullptr;
    QLabel* m_lblSave = nullptr;
    QLabel* m_lblHex = nullptr;
    QLabel* m_lblChosen = nullptr;
};

}  // namespace tarnel::gui
