/*
 * Implements the activity log dock. The main window passes model changes and message boxes in, and
 * the pane records them in an ActivityLog with the time of day. After each run of changes it also
 * records the tool's shared state, and while "Show frames" is on it records the host's frame
 * trace. The log's listener appends every entry it accepts to a read-only text view. Zero-delay
 * timers put off scrolling and state reads until Qt has handled the current events, and flags keep
 * each of these to one pending call.
 */
#include "LogPane.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ToolHost.h"
#include "settings/AtomicFile.h"

namespace tarnel::gui {

namespace {

// Local time of day to the millisecond; the date is not recorded.
tarnel::LogTime now() {
    const QTime t = QTime::currentTime();
    return {t.hour(), t.minute(), t.second(), t.msec()};
}

}  // namespace

LogPane::LogPane(tarnel::link::ToolHost& host, QWidget* parent)
    : QDockWidget(QStringLiteral("Activity log"), parent), m_host(host) {
    setObjectName(QStringLiteral("logPane"));
    // Only closable: the pane cannot float or move, and it stays in the bottom area.
    setFeatures(QDockWidget::DockWidgetClosable);
    setAllowedAreas(Qt::BottomDockWidgetArea);

    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(6, 2, 6, 6);
    m_view = new QPlainTextEdit;
    m_view->setObjectName(QStringLiteral("txtLog"));
    m_view->setReadOnly(true);
    m_view->setFocusPolicy(Qt::ClickFocus);  // read-only: no tab stop
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view keeps as many lines as the log allows and drops the oldest lines beyond that.
    m_view->setMaximumBlockCount(int(tarnel::ActivityLog::kMaxEntries));
    m_view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_view->setMinimumHeight(kMinHeightPx - 50);
    v->addWidget(m_view, 1);

    auto* row = new QHBoxLayout;
    m_chkFrames = new QCheckBox(QStringLiteral("Show &frames"));
    m_chkFrames->setObjectName(QStringLiteral("chkFrames"));
    m_chkFrames->setToolTip(
        QStringLiteral("Add every frame sent and received, as the command line's --trace writes "
                       "it"));
    connect(m_chkFrames, &QCheckBox::toggled, this, &LogPane::setFramesShown);
    row->addWidget(m_chkFrames);
    row->addStretch(1);
    auto* copy = new QPushButton(QStringLiteral("Co&py"));
    copy->setObjectName(QStringLiteral("cmdCopyLog"));
    copy->setToolTip(QStringLiteral("Copy the whole log to the clipboard"));
    connect(copy, &QPushButton::clicked, this, &LogPane::cmdCopyLogClick);
    row->addWidget(copy);
    auto* save = new QPushButton(QStringLiteral("Save lo&g..."));
    save->setObjectName(QStringLiteral("cmdSaveLog"));
    save->setToolTip(QStringLiteral("Save the whole log to a text file"));
    connect(save, &QPushButton::clicked, this, &LogPane::cmdSaveLogClick);
    row->addWidget(save);
    v->addLayout(row);
    setWidget(body);

    // Every entry the log accepts reaches the view through append.
    m_log.setListener([this](const tarnel::LogEntry& e) { append(e); });
    connect(m_view->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        // Deferred so the bar's value reflects the scroll that was just made. Following resumes
        // only at the bottom: with a value of 80 out of a maximum of 100 it stops, and at 100 it
        // resumes.
        QTimer::singleShot(0, this, [this] {
            const QScrollBar* bar = m_view->verticalScrollBar();
            m_follow = bar->value() >= bar->maximum();
        });
    });
    toggleViewAction()->setText(QStringLiteral("Activit&y log"));
    // The button beside the progress takes this text, mnemonic and all.
    toggleViewAction()->setIconText(QStringLiteral("Activit&y log"));
    toggleViewAction()->setObjectName(QStringLiteral("mnuActivityLog"));
    toggleViewAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    // Opened first at a quarter of the window's height: the window's own controls keep the rest.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            // Opened on the newest line.
            m_follow = true;
            QTimer::singleShot(0, this, [this] {
                m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
            });
        }
        auto* window = qobject_cast<QMainWindow*>(parentWidget());
        // m_sized limits the resize to the first opening; later openings keep whatever height the
        // technician left.
        if (!visible || m_sized || !window) return;
        m_sized = true;
        // For example, an 800 px window gives 200 px, and a 400 px window gives 100 px, which is
        // raised to 140.
        window->resizeDocks({this}, {std::max(kMinHeightPx, window->height() / 4)}, Qt::Vertical);
    });
    // Records the state as it stands when the pane is built.
    scheduleStateCheck();
}

LogPane::~LogPane() {
    // The frame listener captures this pane, so it is cleared before the pane goes away.
    m_host.setFrameListener({});
}

void LogPane::append(const tarnel::LogEntry& entry) {
    m_view->appendPlainText(QString::fromStdString(tarnel::logLine(entry)));
    // Follows the newest line unless the technician scrolled up to read; once the view has
    // laid the new line out.
    if (!m_follow || m_scrollPending) return;
    // Many appends in one pass of the event loop share a single scroll.
    m_scrollPending = true;
    QTimer::singleShot(0, this, [this] {
        m_scrollPending = false;
        if (m_follow) m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum());
    });
}

void LogPane::controlChanged(tarnel::Ctl c, const tarnel::ControlState& state) {
    m_log.controlChanged(now(), c, state);
    // Each control change schedules a state read, and scheduleStateCheck merges them into one
    // read.
    scheduleStateCheck();
}

void LogPane::messageShown(const tarnel::MessageBoxSpec& box) {
    m_log.messageShown(now(), box);
}

// A change of the shared state shows as a run of control changes: the state is read once the
// run is over, so an identification is logged whole.
void LogPane::scheduleStateCheck() {
    if (m_stateCheckPending) return;
    m_stateCheckPending = true;
    QTimer::singleShot(0, this, [this] {
        m_stateCheckPending = false;
        const auto& state = m_host.tool().state();
        // The device name is looked up for the state's own port at the moment of the read.
        m_log.stateSeen(now(), state, m_host.deviceFor(state.comPort).toStdString());
    });
}

void LogPane::setFramesShown(bool shown) {
    // When this is called from code, the box is updated too. Its toggled signal calls back here
    // once with the same value, and this check stops it from going further.
    if (m_chkFrames->isChecked() != shown) m_chkFrames->setChecked(shown);
    m_log.setFramesShown(shown);
    if (shown) {
        m_host.setFrameListener(
            [this](const std::string& line) { m_log.frameTraced(now(), line); });
    } else {
        m_host.setFrameListener({});
    }
}

std::optional<std::string> LogPane::saveTo(const QString& path) {
    // Returns nothing on success, or the reason the write failed.
    return tarnel::writeFileAtomically(path.toStdString(), m_log.text());
}

void LogPane::cmdSaveLogClick() {
    // The proposed name carries the local time to the second, so saves made in different seconds
    // propose different names.
    const QString name =
        QStringLiteral("tarnel-log-%1.txt")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QFileDialog dlg(this, QStringLiteral("Tarnel - Save Log"), QDir::home().filePath(name),
                    QStringLiteral("Text file (*.txt);;All files (*)"));
    dlg.setObjectName(QStringLiteral("dlgSaveLog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // A cancelled dialog, or one with no file chosen, saves nothing and shows no message.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const QString path = dlg.selectedFiles().first();
    if (const auto error = saveTo(path)) {
        const tarnel::MessageBoxSpec box{
            tarnel::MsgIcon::Warning, tarnel::MsgButtons::Ok, "Tarnel",
            "The log was not saved to " + path.toStdString() + ": " + *error};
        // The failure message is recorded in the log itself before the box is shown.
        messageShown(box);
        QMessageBox::warning(this, QString::fromStdString(box.title),
                             QString::fromStdString(box.text));
    }
}

void LogPane::cmdCopyLogClick() {
    // Copies the log's own text, not the view's contents.
    QApplication::clipboard()->setText(QString::fromStdString(m_log.text()));
}

}  // namespace tarnel::gui
