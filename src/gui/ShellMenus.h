#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "FrmAbout.h"
#include "FrmSetting.h"
#include "HelpWindow.h"
#include "Tool.h"

class QMainWindow;
class QMenu;

namespace tarnel::gui {

// The main window's Settings menu (the working directory, shown in factory mode only) and its
// Help menu (the help file or the built-in help, and About), with the windows they open.
class ShellMenus : public QObject {
    Q_OBJECT
public:
    ShellMenus(QMainWindow& window, tarnel::Tool& tool, QString programDir);

    void setSettingsMenuVisible(bool visible);
    // mnuDirectory_Click: shows frmSetting when it is hidden, hides it when it is shown.
    void mnuDirectoryClick();
    // Opens frmSetting (created anew after it was closed), as a combine without a folder does.
    void showSettingWindow();
    // index_Click: the compiled help file in its viewer where both exist, else the built-in help.
    void indexClick();
    // About_Click.
    void aboutClick();

    [[nodiscard]] FrmSetting* settingWindow() const { return m_frmSetting; }
    [[nodiscard]] HelpWindow* helpWindow() const { return m_help; }
    [[nodiscard]] FrmAbout* aboutWindow() const { return m_frmAbout; }

private:
    QMainWindow& m_window;
    tarnel::Tool& m_tool;
    QString m_programDir;
    QMenu* m_mnuSettings = nullptr;
    QPointer<FrmSetting> m_frmSetting;
    QPointer<FrmAbout> m_frmAbout;
    QPointer<HelpWindow> m_help;
};

}  // namespace tarnel::gui
