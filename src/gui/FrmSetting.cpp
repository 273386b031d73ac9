/*
 * Implements the working-directory dialog. On opening, formLoad asks WorkingDirectory::open for
 * the four remembered values and the current folder, fills the labels and selects that folder in a
 * tree that lists only folders. The label under the tree follows the tree's current item. The OK
 * button passes the chosen folder to WorkingDirectory::accept, and the dialog deletes itself
 * whenever it closes.
 */
#include "FrmSetting.h"

#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include "ShellMessage.h"

namespace tarnel::gui {

namespace {

QString fromPath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The object name makes a widget findable by name, for example with findChild.
QLabel* named(const char* name, const QString& text = {}) {
    auto* l = new QLabel(text);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A remembered value: selectable, and a long path wraps instead of widening the window.
QLabel* value(const char* name) {
    auto* l = named(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setWordWrap(true);
    l->setMinimumWidth(320);
    l->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; }"));
    return l;
}

}  // namespace

FrmSetting::FrmSetting(tarnel::WorkingDirectory& rules, QWidget* parent)
    : QDialog(parent), m_rules(rules) {
    setObjectName(QStringLiteral("frmSetting"));
    setWindowTitle(QStringLiteral("Tarnel 3.6 - Settings"));
    // The dialog frees itself when it closes, so a caller must not keep a pointer to it after
    // closing it.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* remembered = new QGridLayout;
    // The value column takes all the spare width, so the captions stay as narrow as their text.
    remembered->setColumnStretch(1, 1);
    // Each row pairs its caption with the address of the member that will hold its value label;
    // the loop below fills those members. The rows and valueNames must stay in the same order,
    // four entries each.
    const std::pair<QLabel*, QLabel**> rows[] = {
        {named("Label2", QStringLiteral("Communication Port")), &m_lblComm},
        {named("Label3", QStringLiteral("Firmware Directory")), &m_lblFirm},
        {named("Label5", QStringLiteral("Save Configuration Directory")), &m_lblSave},
        {named("Label4", QStringLiteral("Compile Hex Directory")), &m_lblHex},
    };
    const char* valueNames[] = {"lblComm", "lblFirm", "lblSave", "lblHex"};
    for (int i = 0; i < 4; ++i) {
        *rows[i].second = value(valueNames[i]);
        remembered->addWidget(rows[i].first, i, 0, Qt::AlignTop);
        remembered->addWidget(*rows[i].second, i, 1);
    }

    m_folders = new QFileSystemModel(this);
    // Folders and drives only, without the "." and ".." entries.
    m_folders->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot);
    // An empty root path makes the model list from the top of the file system, so any drive can be
    // reached.
    m_folders->setRootPath(QString());
    m_dir1 = new QTreeView;
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setModel(m_folders);
    // Hides every column after the name, such as size and date.
    for (int column = 1; column < m_folders->columnCount(); ++column) m_dir1->hideColumn(column);
    m_dir1->setHeaderHidden(true);
    m_dir1->setMinimumSize(420, 260);
    m_lblChosen = named("lblChosen");
    m_lblChosen->setWordWrap(true);
    m_lblChosen->setStyleSheet(QStringLiteral("QLabel { color: #404040; }"));
    connect(m_dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { m_lblChosen->setText(selectedFolder()); });
    // The folders load in the background: show the chosen one once its parent has been read.
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, [this] {
        // The current index can be set before its parent folder has finished loading. Scrolling
        // again on each load brings it into view once its row exists.
        if (m_dir1->currentIndex().isValid())
            m_dir1->scrollTo(m_dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });

    auto* cmdOk = new QPushButton(QStringLiteral("Enter &Setting"));
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setToolTip(QStringLiteral("Click here to enter working directory."));
    cmdOk->setDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &FrmSetting::cmdOkClick);
    auto* cmdCancel = new QPushButton(QStringLiteral("&Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(
        QStringLiteral("Click here to cancel and go back to Tarnel 3.0 main menu."));
    // With delete-on-close, Cancel closes and frees the dialog without calling accept.
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(remembered);
    v->addSpacing(8);
    v->addWidget(named("Label1", QStringLiteral("Select working directory for Compile Hex.")));
    v->addWidget(m_dir1, 1);
    v->addWidget(m_lblChosen);
    v->addLayout(buttons);

    // Runs last because it fills the labels and the tree built above.
    formLoad();
}

void FrmSetting::formLoad() {
    const auto opened = m_rules.open();
    m_lblComm->setText(QString::fromStdString(opened.lblComm));
    m_lblFirm->setText(QString::fromStdString(opened.lblFirm));
    m_lblSave->setText(QString::fromStdString(opened.lblSave));
    m_lblHex->setText(QString::fromStdString(opened.lblHex));
    m_openedFolder = fromPath(opened.folder);
    // If the folder cannot be found in the model, nothing is selected, and selectedFolder still
    // falls back to m_openedFolder.
    selectFolder(m_openedFolder);

    // The dialog is sized first so that rect() has its final size before it is centred on the
    // screen.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString FrmSetting::selectedFolder() const {
    const QModelIndex current = m_dir1->currentIndex();
    // With no current item, this returns the folder that open() reported, so pressing OK at once
    // stores that same folder again.
    return current.isValid() ? QDir::toNativeSeparators(m_folders->filePath(current))
                             : m_openedFolder;
}

void FrmSetting::selectFolder(const QString& folder) {
    // The model's index() expects "/" separators. An empty or unknown path gives an invalid index,
    // and then the tree and the label are left as they were.
    const QModelIndex index = m_folders->index(QDir::fromNativeSeparators(folder));
    if (!index.isValid()) return;
    m_dir1->setCurrentIndex(index);
    m_dir1->expand(index);
    m_dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
    m_lblChosen->setText(folder);
}

// Only line 4 is stored; the window closes once it is, and stays open on a failure.
void FrmSetting::cmdOkClick() {
    const auto accepted = m_rules.accept(selectedFolder().toStdString());
    // The message is shown for both outcomes, and it is shown before the dialog closes.
    showToolMessage(this, accepted.message);
    if (accepted.saved) close();
}

}  // namespace tarnel::gui
