/*
 * Builds the main window's Settings and Help menus and opens the windows behind them. Each window
 * is created on first use, parented to the main window and held through a QPointer, which goes
 * null when the window is destroyed. A later click reuses a window that still exists and makes a
 * new one once it is gone. The Settings menu starts hidden, and the caller shows it through
 * setSettingsMenuVisible.
 */
#include "ShellMenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>

#include "help/CompiledHelp.h"

namespace tarnel::gui {

ShellMenus::ShellMenus(QMainWindow& window, tarnel::Tool& tool, QString programDir)
    : QObject(&window), m_window(window), m_tool(tool), m_programDir(std::move(programDir)) {
    setObjectName(QStringLiteral("shellMenus"));

    m_mnuSettings = window.menuBar()->addMenu(QStringLiteral("Sett&ings"));
    m_mnuSettings->setObjectName(QStringLiteral("mnuSettings"));
    auto* mnuDirectory = m_mnuSettings->addAction(QStringLiteral("&Working Directory"));
    mnuDirectory->setObjectName(QStringLiteral("mnuDirectory"));
    connect(mnuDirectory, &QAction::triggered, this, &ShellMenus::mnuDirectoryClick);

    auto* mnuHelp = window.menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    auto* index = mnuHelp->addAction(QStringLiteral("&Content and Index"));
    index->setObjectName(QStringLiteral("index"));
    index->setShortcut(QKeySequence::HelpContents);
    connect(index, &QAction::triggered, this, &ShellMenus::indexClick);
    auto* about = mnuHelp->addAction(QStringLiteral("&About"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &ShellMenus::aboutClick);

    setSettingsMenuVisible(false);
}

void ShellMenus::setSettingsMenuVisible(bool visible) {
    m_mnuSettings->menuAction()->setVisible(visible);
}

void ShellMenus::mnuDirectoryClick() {
    // A second click on the menu item closes the window that the first click opened.
    if (m_frmSetting && m_frmSetting->isVisible()) {
        m_frmSetting->hide();
        return;
    }
    showSettingWindow();
}

void ShellMenus::showSettingWindow() {
    // The working directory is read only when the window is made; a window that is still alive
    // keeps the directory it was first given.
    if (!m_frmSetting) m_frmSetting = new FrmSetting(m_tool.workingDirectory(), &m_window);
    m_frmSetting->show();
    m_frmSetting->raise();
    m_frmSetting->activateWindow();
}

void ShellMenus::indexClick() {
    // Asks for a compiled-help launch, finding each viewer name through the executable search
    // path; a name that is not found yields nullopt.
    const auto launch = tarnel::compiledHelpLaunch(
        m_programDir.toStdString(), tarnel::compiledHelpViewers(),
        [](std::string_view name) -> std::optional<std::filesystem::path> {
            const QString found = QStandardPaths::findExecutable(
                QString::fromUtf8(name.data(), qsizetype(name.size())));
            if (found.isEmpty()) return std::nullopt;
            return std::filesystem::path(found.toStdString());
        });
    if (launch) {
        QStringList arguments;
        for (const auto& a : launch->arguments) arguments << QString::fromStdString(a);
        // Returns only if the viewer process started; no launch, or a failed start, falls through
        // to the built-in help window.
        if (QProcess::startDetached(QString::fromStdString(launch->program.string()), arguments))
            return;
    }
    if (!m_help) m_help = new HelpWindow(&m_window);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void ShellMenus::aboutClick() {
    if (!m_frmAbout) m_frmAbout = new FrmAbout(&m_window);
    m_frmAbout->show();
    m_frmAbout->raise();
    m_frmAbout->activateWindow();
}

}  // namespace tarnel::gui
