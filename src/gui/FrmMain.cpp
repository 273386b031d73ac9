/*
 * Builds the main window and keeps it in step with the tool's control model. The left dock column
 * holds the software and validator panels above the update area, and the central scrollable area
 * holds the configuration panel. Each widget the model drives is stored in m_controls under its
 * Ctl and named after it. The constructor builds the widgets, then creates the ToolHost and
 * attaches views, log pane, menus and shell to it, replays every control state and starts the tool
 * last. After that, controlChanged applies state to widgets, button clicks call into the tool, and
 * an application-wide event filter blocks input while the host is busy.
 */
#include "FrmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>
#include <tuple>

#include "BatchProcess.h"
#include "ConnectionStatusBar.h"
#include "ElidedLabel.h"
#include "FocusGuard.h"
#include "KeyHold.h"
#include "LogPane.h"
#include "MainScrollArea.h"
#include "QuitDuringUpdate.h"
#include "SettingsLocation.h"
#include "ShellMenus.h"
#include "SideColumn.h"
#include "UpdateGateView.h"
#include "UpdateResultView.h"
#include "ui/LinkCondition.h"
#include "ui/WindowTitle.h"

namespace tarnel::gui {

using tarnel::Ctl;

namespace {

// The model's texts are UTF-8.
QString utf8(const std::string& s) {
    // The explicit length keeps bytes past an embedded NUL and avoids a second scan for the
    // string's end.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Colours arrive with red in the low byte.
QColor fromBgr(std::uint32_t bgr) {
    // For example, 0x123456 gives red 0x56, green 0x34 and blue 0x12, and 0x0000FF is pure red.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// A grey caption that is not entered in m_controls, so the model never changes it.
QLabel* caption(const QString& text) {
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("color:#555; font-size:9pt;"));
    return l;
}

}  // namespace

FrmMain::FrmMain(const QString& home, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    // Before any hex file is loaded, the title is built from an empty file name; controlChanged
    // rebuilds it when lblHexFile changes.
    setWindowTitle(utf8(tarnel::mainWindowTitle({})));
    setWindowIcon(QIcon(QStringLiteral(":/images/tarnel-logo.png")));
    // From here on, controlChanged checks m_logPane, m_focusGuard, m_mnuComSet, m_shell and each
    // widget for null, because most of them are created only further down.
    m_model.setView(this);

    auto* central = new QWidget;
    auto* columns = new QHBoxLayout(central);
    auto* left = new QVBoxLayout;
    left->addWidget(buildSoftwarePanel());
    left->addWidget(buildStatusWindow());
    left->addStretch(1);
    auto* leftColumn = new QWidget;
    leftColumn->setLayout(left);
    m_side = new SideColumn(leftColumn, buildUpdateArea(), this);
    addDockWidget(Qt::LeftDockWidgetArea, m_side);
    auto* right = new QVBoxLayout;
    right->addWidget(buildConfigArea());
    right->addStretch(1);
    columns->addLayout(right, 1);

    // The host comes after the build calls because the lines below need m_panelView, m_gateView,
    // m_resultView, m_cmdLog and the registered controls those calls create.
    m_host = new tarnel::link::ToolHost(m_model, home, this);
    m_panel = &m_host->tool().configPanel();
    m_panelView->attach(*m_panel);
    setStatusBar(new ConnectionStatusBar(*m_host, this));
    // The gate view reaches the main controls through this lookup into m_controls rather than
    // holding its own pointers.
    m_gateView->attach(m_host->tool(), m_model,
                       [this](Ctl c) { return m_controls[static_cast<std::size_t>(c)]; });
    // The bar registered as ProgressBar1 in buildUpdateArea, cast back to its real type.
    m_resultView->attach(m_host->tool(),
                         static_cast<QProgressBar*>(m_controls[std::size_t(Ctl::ProgressBar1)]));
    m_logPane = new LogPane(*m_host, this);
    addDockWidget(Qt::BottomDockWidgetArea, m_logPane);
    // The pane starts hidden; giving cmdLog the dock's toggle action makes that button show and
    // switch the pane.
    m_logPane->hide();
    m_cmdLog->setDefaultAction(m_logPane->toggleViewAction());
    // buildMenus needs m_logPane's toggle action and m_host's port-to-device mapping, so it runs
    // only after both exist.
    buildMenus();
    // The compiled help is a read-only asset: it stays in the program directory whatever --home.
    m_shell =
        new ShellMenus(*this, m_host->tool(), tarnel::link::SettingsLocation::programDirectory());
    m_batch = new BatchProcess(m_host->tool().partImageBuild(), this);
    // The callback uses m_shell, which is why it is installed only after the shell is created
    // above.
    m_host->tool().partImageBuild().setWorkingDirectoryWindow(
        [this] { m_shell->showSettingWindow(); });
    // cmdCode belongs to the panel view, not to m_controls, so it is fetched through the view.
    connect(static_cast<QPushButton*>(m_panelView->widget(tarnel::Pc::cmdCode)),
            &QPushButton::clicked, this, &FrmMain::cmdCodeClick);

    // Show every state the tool set before the window existed.
    for (std::size_t i = 0; i < tarnel::kControlCount; ++i)
        controlChanged(static_cast<Ctl>(i), m_model.state(static_cast<Ctl>(i)));
    // Scrolled only now: the area measures the content as it first shows (the panel closed),
    // not with every control it hides before the window is shown.
    auto* scroll = new MainScrollArea(central);
    setCentralWidget(scroll);
    scroll->setBeside(m_side);
    // The tab order refers to every button and the panel view's widgets, so it can only be set
    // once all of them exist. m_keyHold and m_focusGuard are also created there, so the checks run
    // before this point found them null.
    buildKeyboard();
    // Installed on the application, so the filter sees events for every widget and dialog, not
    // only this window.
    qApp->installEventFilter(this);
    move(0, 0);
    // The client area the window is laid out for, below the menu bar.
    resize(1100, 720 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

    // The tool starts only after the whole window is wired, so its first updates find every
    // widget. The port check mark is then taken from its state.
    m_host->tool().start();
    syncComMenu();
}

// The panel model lives as long as the tool; its view goes first.
FrmMain::~FrmMain() {
    m_panel->setView(nullptr);
}

// Every control the model drives carries its documented name and is found by it.
template <typename W>
W* FrmMain::control(Ctl c, W* widget) {
    // Registering a second widget under the same Ctl replaces the first in m_controls.
    const std::string_view name = tarnel::controlName(c);
    widget->setObjectName(QString::fromLatin1(name.data(), qsizetype(name.size())));
    m_controls[static_cast<std::size_t>(c)] = widget;
    return widget;
}

QLabel* FrmMain::label(Ctl c, const QString& text) {
    return control(c, new QLabel(text));
}

QPushButton* FrmMain::button(Ctl c, const QString& text) {
    return control(c, new QPushButton(text));
}

// Captions beside fixed-width values: identity texts keep their padding visible.
QFormLayout* FrmMain::identityForm(std::initializer_list<std::pair<const char*, Ctl>> rows) {
    // Each row's value label uses the fixed-width system font and is at least 140 pixels wide, so
    // padded identity texts line up. The caption itself is not registered.
    auto* form = new QFormLayout;
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const auto& [text, c] : rows) {
        auto* value = label(c);
        value->setFont(mono);
        value->setMinimumWidth(140);
        form->addRow(caption(QString::fromLatin1(text)), value);
    }
    return form;
}

QWidget* FrmMain::buildSoftwarePanel() {
    auto* frame = new QGroupBox(QStringLiteral("Software"));
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* v = new QVBoxLayout(frame);
    auto* load = button(Ctl::cmdOpenHex, QStringLiteral("&Load HEX file"));
    load->setToolTip(QStringLiteral("Click here to load the firmware file."));
    connect(load, &QPushButton::clicked, this, &FrmMain::cmdOpenHexClick);
    v->addWidget(load);
    // Factory mode: combine a build's part files into Gall.hex and load it.
    auto* buildRow = new QHBoxLayout;
    // Each button captures its own family by value, so the two buttons start the part-image build
    // for different families.
    for (auto [c, text, family] :
         {std::tuple{Ctl::cmdOribelHex, "&Oribel Hex", tarnel::Family::Oribel},
          std::tuple{Ctl::cmdSaldonHex, "Saldo&n Hex", tarnel::Family::Saldon}}) {
        auto* b = button(c, QString::fromLatin1(text));
        b->setToolTip(QStringLiteral("Click here to compile hex."));
        connect(b, &QPushButton::clicked, this,
                [this, family] { m_host->tool().partImageBuild().start(family); });
        buildRow->addWidget(b);
    }
    v->addLayout(buildRow);
    // An ElidedLabel for the file path; controlChanged gives it the full text through setFullText.
    auto* file = control(Ctl::lblHexFile, new ElidedLabel);
    file->setStyleSheet(QStringLiteral("font-size:9pt;"));
    v->addWidget(file);
    auto* error = label(Ctl::lblHexError);
    error->setWordWrap(true);
    v->addWidget(error);
    auto* status = label(Ctl::Label7_1);
    status->setStyleSheet(QStringLiteral("font-weight:bold;"));
    v->addWidget(status);
    v->addLayout(identityForm({{"MACHINE", Ctl::Label6_0},
                               {"COUNTRY", Ctl::Label6_1},
                               {"SOFTWARE", Ctl::Label6_2},
                               {"VERSION", Ctl::Label6_3},
                               {"CHECKSUM", Ctl::lblHexChk}}));
    return frame;
}

QWidget* FrmMain::buildStatusWindow() {
    auto* frame = new QGroupBox(QStringLiteral("Validator"));
    frame->setObjectName(QStringLiteral("Frame3"));
    auto* v = new QVBoxLayout(frame);
    auto* state = label(Ctl::Label7_0);
    state->setAlignment(Qt::AlignCenter);
    state->setMinimumHeight(30);
    v->addWidget(state);
    auto* identity = identityForm({{"MACHINE", Ctl::Label6_4},
                                   {"COUNTRY", Ctl::Label6_5},
                                   {"SOFTWARE", Ctl::Label6_6},
                                   {"VERSION", Ctl::Label6_7},
                                   {"SERIAL NO.", Ctl::Label6_8}});
    // The serial number's caption goes with it: factory mode edits the number in txtSerial.
    m_serialCaption = identity->labelForField(m_controls[static_cast<std::size_t>(Ctl::Label6_8)]);
    v->addLayout(identity);
    auto* warning = label(Ctl::Label10);
    warning->setAlignment(Qt::AlignCenter);
    warning->setStyleSheet(QStringLiteral("color:#b00000; font-weight:bold;"));
    v->addWidget(warning);
    // Read-only, but click focus lets the technician select and copy the byte. It is also left out
    // of tab navigation.
    auto* text4 = control(Ctl::Text4, new QLineEdit);
    text4->setReadOnly(true);
    text4->setFocusPolicy(Qt::ClickFocus);
    text4->setMaximumWidth(60);
    text4->setToolTip(QStringLiteral("Byte 5 of the last reply"));
    auto* row = new QHBoxLayout;
    row->addWidget(caption(QStringLiteral("Last reply")));
    row->addWidget(text4);
    row->addStretch(1);
    v->addLayout(row);
    return frame;
}

QWidget* FrmMain::buildUpdateArea() {
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* flash = button(Ctl::cmdFlashRqt, QStringLiteral("&UPDATE FIRMWARE"));
    flash->setMinimumHeight(36);
    connect(flash, &QPushButton::clicked, this, [this] { m_host->tool().flashRequest(); });
    row->addWidget(flash, 1);
    // The symbol is fixed here: controlChanged never sets Label8's text, so only its enabled state
    // shows, green when enabled and grey when disabled.
    auto* symbol = label(Ctl::Label8, QString(QChar(0x25C4)));
    symbol->setStyleSheet(
        QStringLiteral("QLabel { color:#207020; font-size:16pt; } "
                       "QLabel:disabled { color:#c8c8c8; }"));
    symbol->setToolTip(QStringLiteral("Lit when the loaded image fits the validator"));
    row->addWidget(symbol);
    v->addLayout(row);
    m_gateView = new UpdateGateView;
    v->addWidget(m_gateView);
    m_resultView = new UpdateResultView(this);
    auto* display = label(Ctl::lblDisplay);
    display->setMinimumHeight(22);
    // Bold by its font: a style sheet would override the colour the model sets.
    QFont bold = display->font();
    bold.setBold(true);
    display->setFont(bold);
    v->addWidget(display);
    auto* bar = control(Ctl::ProgressBar1, new QProgressBar);
    bar->setRange(0, 100);
    bar->setValue(0);
    v->addWidget(bar);
    v->addWidget(m_resultView->timeLine());
    auto* chkRow = new QHBoxLayout;
    chkRow->addWidget(label(Ctl::Label4_0));
    auto* chk = label(Ctl::lblDeviceChk);
    chk->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    chkRow->addWidget(chk);
    chkRow->addWidget(m_resultView->checksumFile());
    chkRow->addStretch(1);
    // The button gets its text and action later in the constructor, from the log pane's toggle
    // action.
    m_cmdLog = new QToolButton;
    m_cmdLog->setObjectName(QStringLiteral("cmdLog"));
    m_cmdLog->setToolButtonStyle(Qt::ToolButtonTextOnly);
    chkRow->addWidget(m_cmdLog);
    v->addLayout(chkRow);
    v->addWidget(m_resultView->resultLine());
    return box;
}

QWidget* FrmMain::buildConfigArea() {
    auto* box = new QGroupBox(QStringLiteral("Configuration"));
    box->setObjectName(QStringLiteral("ConfigArea"));
    auto* v = new QVBoxLayout(box);
    auto* open = button(Ctl::cmdConfig, QStringLiteral("Open &Configuration Panel"));
    open->setToolTip(QStringLiteral("Click here to open / close configuration panel."));
    connect(open, &QPushButton::clicked, this, [this] { m_panel->cmdConfigClick(); });
    v->addWidget(open, 0, Qt::AlignLeft);
    auto* refresh = button(Ctl::cmdRefresh, QStringLiteral("&Refresh"));
    connect(refresh, &QPushButton::clicked, this,
            [this] { m_host->tool().configTransfer().refresh(); });
    auto* apply = button(Ctl::cmdApply, QStringLiteral("&Apply"));
    connect(apply, &QPushButton::clicked, this,
            [this] { (void)m_host->tool().configTransfer().apply(); });
    auto* calibrate = button(Ctl::cmdCalibrate, QStringLiteral("Cali&brate"));
    connect(calibrate, &QPushButton::clicked, this,
            [this] { m_host->tool().configTransfer().calibrate(); });
    auto* send = button(Ctl::cmdSend, QStringLiteral("S&end"));
    connect(send, &QPushButton::clicked, this, [this] { m_host->tool().configUpload().send(); });
    auto* serial = control(Ctl::txtSerial, new QLineEdit);
    // The ten-character limit matches the validator's {0,10}, so paste and typing are held to the
    // same bound.
    serial->setMaxLength(10);
    serial->setMaximumWidth(160);
    // The frame carries the serial number byte by byte: printable ASCII only.
    serial->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x7E]{0,10}")), serial));
    // textEdited fires only for the technician's edits, not for setText, so the model's own
    // updates from controlChanged are not sent back to the tool.
    connect(serial, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_host->tool().serialEdited(t.toStdString()); });
    auto* status = label(Ctl::lblUploadStatus);
    status->setStyleSheet(QStringLiteral("font-weight:bold;"));
    status->setMinimumWidth(130);
    auto* progress = control(Ctl::ProgressBar2, new QProgressBar);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setMaximumWidth(160);
    // The view takes these widgets into its panel and also provides cmdSave, cmdLoad and cmdCode,
    // which are connected below and in the constructor.
    m_panelView = new ConfigPanelView({refresh, apply, send, calibrate, serial, status, progress});
    connect(static_cast<QPushButton*>(m_panelView->widget(tarnel::Pc::cmdSave)),
            &QPushButton::clicked, this, &FrmMain::cmdSaveClick);
    connect(static_cast<QPushButton*>(m_panelView->widget(tarnel::Pc::cmdLoad)),
            &QPushButton::clicked, this, &FrmMain::cmdLoadClick);
    v->addWidget(m_panelView);
    return box;
}

namespace {

// "Name (*.a)|*.a|All (*.*)|*.*" as the dialog's filters: the names, which carry the patterns.
QString dialogFilter(std::string_view pairs) {
    // For example, "Config (*.cfg)|*.cfg|All (*.*)|*.*" splits into four parts. Indices 0 and 2
    // give "Config (*.cfg);;All (*.*)". With an odd count, the final name is kept.
    const QStringList parts = QString::fromUtf8(pairs.data(), qsizetype(pairs.size())).split('|');
    QStringList names;
    for (qsizetype i = 0; i < parts.size(); i += 2) names << parts[i];
    return names.join(QStringLiteral(";;"));
}

}  // namespace

// dlgDialog1 in its save or open role; the chosen path as the dialog returns it, or nothing
// when the technician cancels.
std::optional<std::string> FrmMain::askForConfigFile(bool save) {
    using Files = tarnel::ConfigFiles;
    const auto start = m_host->tool().configFiles().dialogStart();
    QFileDialog dlg(this, utf8(std::string(save ? Files::kSaveTitle : Files::kLoadTitle)),
                    QString::fromStdString(start.string()),
                    dialogFilter(save ? Files::kSaveFilter : Files::kLoadFilter));
    dlg.setObjectName(QStringLiteral("dlgDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::AnyFile);  // a missing file is told by the load
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dlg.selectedFiles();
    // An accepted dialog with no selection yields an empty path rather than nothing, so the save
    // or load still runs and reports it.
    return chosen.isEmpty() ? std::string() : chosen.first().toStdString();
}

void FrmMain::cmdSaveClick() {
    // The outcome of the save is not used here.
    if (const auto path = askForConfigFile(true)) (void)m_host->tool().configFiles().save(*path);
}

void FrmMain::cmdLoadClick() {
    if (const auto path = askForConfigFile(false)) (void)m_host->tool().configFiles().load(*path);
}

void FrmMain::buildMenus() {
    m_mnuComSet = menuBar()->addMenu(QStringLiteral("Co&mmunication"));
    m_mnuComSet->setObjectName(QStringLiteral("mnuComSet"));
    m_mnuComSet->setToolTipsVisible(true);  // each port shows the device it maps to
    // Ports 1 to 6 are stored at indices 0 to 5 of m_mnuCom1.
    for (int i = 1; i <= 6; ++i) {
        auto* a = m_mnuComSet->addAction(QStringLiteral("COM %1").arg(i));
        a->setObjectName(QStringLiteral("mnuCom1_%1").arg(i));
        a->setCheckable(true);
        a->setToolTip(m_host->deviceFor(i));
        m_mnuCom1[std::size_t(i - 1)] = a;
        // A checkable action flips its own check mark when triggered; syncComMenu then resets
        // every mark from the port the tool actually holds, so a refused choice does not stay
        // checked.
        connect(a, &QAction::triggered, this, [this, i] {
            m_host->tool().selectComPort(i);
            syncComMenu();
        });
    }
    m_mnuComSet->addSeparator();
    auto* exitAction = m_mnuComSet->addAction(QStringLiteral("E&xit"));
    exitAction->setObjectName(QStringLiteral("exit"));
    exitAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Also on the window: the shortcut holds while an update disables the menu.
    addAction(exitAction);
    // Exit goes through closeEvent, so it gets the same confirmation during an update as the
    // window's close button.
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    auto* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    // This is the same toggle action that cmdLog uses, so the menu entry and the button stay in
    // agreement.
    view->addAction(m_logPane->toggleViewAction());
}

// Ctrl+O, the reading order of the tab key, and no editing field holding the focus while an
// update runs.
void FrmMain::buildKeyboard() {
    auto* openHex = new QAction(QStringLiteral("Load HEX file"), this);
    openHex->setObjectName(QStringLiteral("actOpenHex"));
    openHex->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(openHex, &QAction::triggered, this, [this] {
        // Only a button the model has enabled and shown is clicked, so the shortcut cannot get
        // round the model's disabling.
        auto* load = static_cast<QPushButton*>(m_controls[std::size_t(Ctl::cmdOpenHex)]);
        if (load->isEnabled() && load->isVisible()) load->click();
    });
    addAction(openHex);
    const auto at = [this](Ctl c) { return m_controls[std::size_t(c)]; };
    const auto pc = [this](tarnel::Pc c) { return m_panelView->widget(c); };
    QWidget* const order[] = {at(Ctl::cmdOpenHex),
                              at(Ctl::cmdOribelHex),
                              at(Ctl::cmdSaldonHex),
                              at(Ctl::cmdFlashRqt),
                              m_cmdLog,
                              at(Ctl::cmdConfig),
                              at(Ctl::cmdRefresh),
                              at(Ctl::cmdApply),
                              at(Ctl::cmdSend),
                              at(Ctl::cmdCalibrate),
                              at(Ctl::txtSerial),
                              pc(tarnel::Pc::cmdSave),
                              pc(tarnel::Pc::cmdLoad),
                              pc(tarnel::Pc::cmdCode),
                              pc(tarnel::Pc::tbsOptions),
                              pc(tarnel::Pc::cmdDefault),
                              pc(tarnel::Pc::cmdConfigClose)};
    // Each widget is chained to the next: 17 entries give 16 setTabOrder calls, from cmdOpenHex
    // through to cmdConfigClose.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    // KeyHold depends on the host's busy state, while FocusGuard depends on whether an update is
    // running and is given m_cmdLog.
    m_keyHold = new KeyHold([this] { return m_host->busy(); }, this);
    m_focusGuard = new FocusGuard([this] { return m_host->tool().updating(); }, m_cmdLog, this);
}

void FrmMain::syncComMenu() {
    // A port outside 1 to 6, such as 0, leaves every entry unchecked.
    const int port = m_host->tool().state().comPort;
    for (int i = 1; i <= 6; ++i) m_mnuCom1[std::size_t(i - 1)]->setChecked(i == port);
}

// The log pane and the focus guard see every change, including those for controls that have no
// widget here.
void FrmMain::controlChanged(Ctl c, const tarnel::ControlState& state) {
    if (m_logPane) m_logPane->controlChanged(c, state);
    if (m_focusGuard) m_focusGuard->check();
    // The two menu controls are not in m_controls, so they are handled here and return early.
    if (c == Ctl::mnuComSet) {
        if (m_mnuComSet) m_mnuComSet->setEnabled(state.enabled);
        return;
    }
    if (c == Ctl::mnuSettings) {
        if (m_shell) m_shell->setSettingsMenuVisible(state.visible);
        return;
    }
    QWidget* w = m_controls[static_cast<std::size_t>(c)];
    // A Ctl with no registered widget is ignored after logging.
    if (!w) return;
    w->setEnabled(state.enabled);
    w->setVisible(state.visible);
    if (c == Ctl::Label6_8 && m_serialCaption) m_serialCaption->setVisible(state.visible);
    // The window title follows the loaded hex file's name.
    if (auto* path = qobject_cast<ElidedLabel*>(w)) {
        path->setFullText(utf8(state.text));
        if (c == Ctl::lblHexFile) setWindowTitle(utf8(tarnel::mainWindowTitle(state.text)));
    } else if (auto* l = qobject_cast<QLabel*>(w); l && c != Ctl::Label8) {
        l->setText(utf8(state.text));
        if (c == Ctl::lblDisplay || c == Ctl::lblHexError) {
            // Inside the scroll area a label draws with the Text role, elsewhere WindowText.
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, fromBgr(state.foreColor));
            p.setColor(QPalette::Text, fromBgr(state.foreColor));
            l->setPalette(p);
        }
        if (c == Ctl::Label7_0) styleLinkState();
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // The text is set only when it differs, because setText would move the cursor to the end
        // while the technician is typing.
        if (e->text() != utf8(state.text)) e->setText(utf8(state.text));
    } else if (auto* b = qobject_cast<QProgressBar*>(w)) {
        b->setValue(state.value);
    } else if (auto* p = qobject_cast<QPushButton*>(w); p && !state.text.empty()) {
        p->setText(utf8(state.text));
    }
}

// The badge's colour follows the condition the core publishes as Label7_0's value.
void FrmMain::styleLinkState() {
    struct Look {
        tarnel::LinkCondition condition;
        const char* name;
        const char* background;
    };
    static constexpr Look kLooks[] = {
        {tarnel::LinkCondition::Disconnected, "disconnected", "#9a9a9a"},
        {tarnel::LinkCondition::Found, "found", "#2e8b57"},
        {tarnel::LinkCondition::Restricted, "restricted", "#c27c0e"},
        {tarnel::LinkCondition::EpromCorrupted, "eprom-corrupted", "#b22222"},
        {tarnel::LinkCondition::PortError, "port-error", "#b22222"},
    };
    // Called from controlChanged only after Label7_0 has been registered, so the cast finds a
    // label.
    auto* l = static_cast<QLabel*>(m_controls[static_cast<std::size_t>(Ctl::Label7_0)]);
    const auto condition = static_cast<tarnel::LinkCondition>(m_model.value(Ctl::Label7_0));
    // A value matching no entry falls back to the first entry, the grey disconnected look.
    const Look* look = &kLooks[0];
    for (const Look& candidate : kLooks)
        if (candidate.condition == condition) look = &candidate;
    l->setProperty("linkCondition", QString::fromLatin1(look->name));
    l->setStyleSheet(QStringLiteral("background:%1; color:white; font-weight:bold; "
                                    "border-radius:4px; padding:4px;")
                         .arg(QLatin1String(look->background)));
}

// The message is logged before the box blocks in exec. Any icon other than Critical or Warning
// shows as Information, and any button set other than OkCancel shows Ok only.
tarnel::MsgResult FrmMain::messageBox(const tarnel::MessageBoxSpec& box) {
    if (m_logPane) m_logPane->messageShown(box);
    QMessageBox mb(this);
    mb.setWindowTitle(utf8(box.title));
    mb.setText(utf8(box.text));
    mb.setIcon(box.icon == tarnel::MsgIcon::Critical  ? QMessageBox::Critical
               : box.icon == tarnel::MsgIcon::Warning ? QMessageBox::Warning
                                                      : QMessageBox::Information);
    mb.setStandardButtons(box.buttons == tarnel::MsgButtons::OkCancel
                              ? QMessageBox::Ok | QMessageBox::Cancel
                              : QMessageBox::Ok);
    // Anything other than Ok, such as Cancel or closing the box, counts as Cancel.
    return mb.exec() == QMessageBox::Ok ? tarnel::MsgResult::Ok : tarnel::MsgResult::Cancel;
}

void FrmMain::setBusyCursor(bool busy) {
    // Repeated calls with the same value do nothing, so each setOverrideCursor is matched by
    // exactly one restoreOverrideCursor.
    if (busy == m_busyCursor) return;
    m_busyCursor = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

// cmdCode shows the code window when it is hidden (created anew after OK closed it), and
// hides it otherwise.
void FrmMain::cmdCodeClick() {
    if (m_frmCode && m_frmCode->isVisible()) {
        m_frmCode->hide();
        return;
    }
    if (!m_frmCode) {
        m_frmCode = new FrmCode(this);
        // The result of the code check is discarded here; the code is passed on as UTF-8 bytes.
        connect(m_frmCode, &FrmCode::codeEntered, this, [this](const QString& code) {
            (void)m_host->tool().technicianModes().codeOk(code.toUtf8().toStdString());
        });
    }
    m_frmCode->show();
    m_frmCode->raise();
    m_frmCode->activateWindow();
}

void FrmMain::cmdOpenHexClick() {
    // The dialog is opened again for as long as the panel answers AskAgain; any other answer, a
    // cancel or an empty selection ends the loop.
    for (;;) {
        // The dialog opens in the last file's folder. Handing it the file itself would have
        // it select that name once the folder has been read, replacing a name typed meanwhile.
        const QFileInfo start(
            QString::fromStdString(m_host->tool().softwarePanel().dialogStart().string()));
        QFileDialog dlg(this, QStringLiteral("Tarnel - Load Hex File"),
                        start.isDir() ? start.filePath() : start.absolutePath(),
                        QStringLiteral("Hex file (*.hex *.HEX);;All files (*)"));
        dlg.setObjectName(QStringLiteral("dlgDialog2"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::AnyFile);
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
        const auto outcome =
            m_host->tool().softwarePanel().chosen(dlg.selectedFiles().first().toStdString(),
                                                  dlg.directory().absolutePath().toStdString());
        if (outcome != tarnel::SoftwarePanel::OpenHex::AskAgain) return;
    }
}

void FrmMain::closeEvent(QCloseEvent* event) {
    // Closing while no update runs is always accepted; during an update it goes ahead only if the
    // technician confirms.
    if (m_host->tool().updating() &&
        !confirmQuitDuringUpdate(this, [this] { return m_host->tool().updating(); })) {
        event->ignore();
        return;
    }
    event->accept();
}

// During a busy pause the window paints but takes no input, like the device's pauses demand;
// keys wait for the pause's end instead of being lost, as typed-ahead keys wait for a busy
// program.
bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // While KeyHold still holds keys, new keys join it even after the host stops being busy, so
    // they cannot overtake keys that are already waiting.
    if (keyEvent && m_keyHold && m_keyHold->holding()) {
        m_keyHold->hold(watched, *static_cast<QKeyEvent*>(event));
        return true;
    }
    if (m_host && m_host->busy()) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Keys are swallowed even before KeyHold exists, and are then dropped.
                if (m_keyHold) m_keyHold->hold(watched, *static_cast<QKeyEvent*>(event));
                return true;
            // Mouse presses, releases and double-clicks are dropped rather than held. Paint, move
            // and all other events pass through.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                return true;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tarnel::gui
