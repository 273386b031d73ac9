/*
 * Declares the main window, which is at once a Qt main window and the core's tarnel::View. The
 * core reports each control's new state through controlChanged, and it asks for message boxes and
 * the busy cursor through the other two overrides. The window owns its MainModel by value and
 * reaches the tool through the ToolHost pointer. The build helpers assemble the panels and menus,
 * and m_controls keeps one widget slot for each Ctl value.
 */
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "ConfigPanelView.h"
#include "FrmCode.h"
#include "ToolHost.h"
#include "panel/ConfigPanel.h"
#include "ui/MainModel.h"

class QAction;
class QFormLayout;
class QGroupBox;
class QMenu;
class QToolButton;

namespace tarnel::gui {

class BatchProcess;
class UpdateGateView;
class UpdateResultView;
class FocusGuard;
class KeyHold;
class LogPane;
class ShellMenus;
class SideColumn;

// The main window: shows the model and turns clicks into calls of the tool's rules.
class FrmMain : public QMainWindow, public tarnel::View {
    Q_OBJECT
public:
    // home: the --home directory for the settings files, or empty for their usual place.
    explicit FrmMain(const QString& home, QWidget* parent = nullptr);
    ~FrmMain() override;

    // Dereferences m_host, which starts null, so it may be called only after the constructor has
    // set it; panel() has the same rule for m_panel.
    [[nodiscard]] tarnel::link::ToolHost& host() { return *m_host; }
    // The model is a member held by value, so this reference stays valid for as long as the window
    // does.
    [[nodiscard]] tarnel::MainModel& model() { return m_model; }
    [[nodiscard]] tarnel::ConfigPanel& panel() { return *m_panel; }
    // The Settings and Help menus and the windows they open.
    [[nodiscard]] ShellMenus& shell() { return *m_shell; }
    // The technician code window while it exists.
    [[nodiscard]] FrmCode* codeWindow() const { return m_frmCode; }
    // The activity log pane (closed until opened).
    [[nodiscard]] LogPane& logPane() { return *m_logPane; }

    // tarnel::View
    void controlChanged(tarnel::Ctl c, const tarnel::ControlState& state) override;
    tarnel::MsgResult messageBox(const tarnel::MessageBoxSpec& box) override;
    void setBusyCursor(bool busy) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildSoftwarePanel();
    QWidget* buildStatusWindow();
    QWidget* buildUpdateArea();
    QWidget* buildConfigArea();
    void buildMenus();
    void buildKeyboard();
    template <typename W>
    W* control(tarnel::Ctl c, W* widget);
    QLabel* label(tarnel::Ctl c, const QString& text = {});
    QFormLayout* identityForm(std::initializer_list<std::pair<const char*, tarnel::Ctl>> rows);
    QPushButton* button(tarnel::Ctl c, const QString& caption);
    void cmdOpenHexClick();
    void cmdSaveClick();
    void cmdLoadClick();
    std::optional<std::string> askForConfigFile(bool save);
    void cmdCodeClick();
    void syncComMenu();
    void styleLinkState();

    // Held by value and declared first, so it is built before any of the widgets and pointers
    // below.
    tarnel::MainModel m_model;
    tarnel::link::ToolHost* m_host = nullptr;
    // One slot per Ctl value (kControlCount in all); the braces start every slot as null.
    std::array<QWidget*, tarnel::kControlCount> m_controls{};
    // Six actions, all null until the menus are built.
    std::array<QAction*, 6> m_mnuCom1{};
    QMenu* m_mnuComSet = nullptr;
    bool m_busyCursor = false;
    ConfigPanelView* m_panelView = nullptr;
    tarnel::ConfigPanel* m_panel = nullptr;
    ShellMenus* m_shell = nullptr;
    // A QPointer turns null by itself when the FrmCode is destroyed, which is how codeWindow() can
    // return null once that window is gone.
    QPointer<FrmCode> m_frmCode;
    QWidget* m_serialCaption = nullptr;
    BatchProcess* m_batch = nullptr;
    UpdateGateView* m_gateView = nullptr;
    UpdateResultView* m_resultView = nullptr;
    SideColumn* m_side = nullptr;
    LogPane* m_logPane = nullptr;
    QToolButton* m_cmdLog = nullptr;
    FocusGuard* m_focusGuard = nullptr;
    KeyHold* m_keyHold = nullptr;
};

}  // namespace tarnel::gui
