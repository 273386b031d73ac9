/*
 * Runs the main window against the simulator to check the log pane, the keyboard paths and the
 * layout at small and large sizes. Static helpers find widgets by object name, load an image
 * through the real file dialog, filter log entries by kind and walk the tab order.
 * answerNextModal, from ModalAnswer, answers the dialogs whose opening clicks block.
 * ActivityRecorder sits between the model and the window so that every activity line is captured
 * as it is shown and can be compared with what the log kept. Several checks wait on the host's
 * busy flag, because the window takes no input while it is busy.
 */
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "ElidedLabel.h"
#include "FrmMain.h"
#include "LogPane.h"
#include "ModalAnswer.h"
#include "SimProcess.h"

using namespace tarnel::gui;
using tarnel::testing::answerNextModal;

namespace {

// The sample image loaded and flashed by the tests below.
const QString kOribelImage = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");

// Every text the activity line shows, in order, passed on to the window.
class ActivityRecorder : public tarnel::View {
public:
    // The recorder installs itself as the model's view in the constructor and restores the window
    // in the destructor, so it sits between them only while it lives. Copying is deleted, so the
    // window is restored exactly once.
    explicit ActivityRecorder(FrmMain& w) : m_w(w) { w.model().setView(this); }
    ~ActivityRecorder() override { m_w.model().setView(&m_w); }
    ActivityRecorder(const ActivityRecorder&) = delete;
    ActivityRecorder& operator=(const ActivityRecorder&) = delete;

    // Only lblDisplay changes are recorded. An empty text or a repeat of the last text is skipped,
    // but m_last also takes empty texts. So "A", "A", "", "B" gives [A, B], and "A", "", "A" gives
    // [A, A]. Every change is still passed on, so the window keeps drawing.
    void controlChanged(tarnel::Ctl c, const tarnel::ControlState& state) override {
        const QString text = QString::fromStdString(state.text);
        if (c == tarnel::Ctl::lblDisplay) {
            if (!text.isEmpty() && text != m_last) texts << text;
            m_last = text;
        }
        m_w.controlChanged(c, state);
    }
    // Message boxes and the busy cursor go straight to the window.
    tarnel::MsgResult messageBox(const tarnel::MessageBoxSpec& box) override {
        return m_w.messageBox(box);
    }
    void setBusyCursor(bool busy) override { m_w.setBusyCursor(busy); }

    QStringList texts;

private:
    FrmMain& m_w;
    // The previous lblDisplay text, including an empty one, which decides whether the next text
    // counts as a repeat.
    QString m_last;
};

}  // namespace

// The log pane, the keyboard and the layout at small and large sizes, on the real window.
class WindowUsabilityTest : public QObject {
    Q_OBJECT

private:
    // Returns null when no child of that type has the name. The helpers below dereference the
    // result directly.
    template <typename T>
    static T* named(QObject* parent, const char* name) {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }
    static QString labelText(FrmMain& w, const char* name) {
        return named<QLabel>(&w, name)->text();
    }
    // The answer is armed before the click, because the click blocks until the dialog closes. The
    // window is then made active again, so that later key presses reach it.
    static void loadImage(FrmMain& w, const QString& path) {
        answerNextModal([path](QWidget* m) {
            auto* dlg = qobject_cast<QFileDialog*>(m);
            QVERIFY(dlg);
            // Clearing the views' selection makes the typed path the one that is accepted.
            for (auto* view : dlg->findChildren<QAbstractItemView*>()) view->clearSelection();
            named<QLineEdit>(dlg, "fileNameEdit")->setText(path);
            static_cast<QDialog*>(dlg)->accept();
        });
        named<QPushButton>(&w, "cmdOpenHex")->click();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // Entries of the given kind, in log order.
    static QStringList logTexts(FrmMain& w, tarnel::LogKind kind) {
        QStringList out;
        for (const auto& e : w.logPane().log().entries())
            if (e.kind == kind) out << QString::fromStdString(e.text);
        return out;
    }
    // The widget fully shown in the window: not clipped by a scroll area or the window edge.
    static bool wholeInView(QWidget* widget) {
        // The visible region's bounding rectangle equals the whole rectangle only when no part is
        // clipped or covered. A hidden widget fails the first test.
        return widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
    }
    // Records the focused widget's name before each Tab, so the first name is start's and up to
    // presses names are returned. The walk stops early with "<no focus>" if nothing holds the
    // focus.
    static QStringList tabCycle(FrmMain& w, QWidget* start, int presses) {
        start->setFocus(Qt::TabFocusReason);
        QStringList names;
        for (int i = 0; i < presses; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused) {
                names << QStringLiteral("<no focus>");
                break;
            }
            names << focused->objectName();
            // A busy pause of the line takes no keys: press when the window takes them.
            (void)QTest::qWaitFor([&w] { return !w.host().busy(); }, 2000);
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        return names;
    }

private slots:
    // The log pane starts closed. cmdLog opens it and checks the View menu's action, and
    // triggering that action closes it again.
    void logPaneIsClosedAndOpensFromTheMenuAndTheButton() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.logPane().isVisible());
        auto* toggle = named<QAction>(&w, "mnuActivityLog");
        QVERIFY(named<QMenu>(&w, "mnuView")->actions().contains(toggle));
        named<QToolButton>(&w, "cmdLog")->click();
        QVERIFY(w.logPane().isVisible());
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QVERIFY(!w.logPane().isVisible());
    }

    void logPaneReceivesTheActivityLinesInOrder() {
        // --serial fixes the serial number that the unit log entry must name.
        SimProcess sim({"--family", "oribel", "--serial", "SN00000042", "--image", kOribelImage});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        // "HARDWARE FOUND" in Label7_0 shows the simulator has been identified.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        loadImage(w, kOribelImage);
        QTRY_VERIFY_WITH_TIMEOUT(named<QPushButton>(&w, "cmdFlashRqt")->isEnabled(), 3000);
        named<QToolButton>(&w, "cmdLog")->click();

        // Activity lines logged while identifying and loading are counted, so only the lines of
        // the update are compared.
        const auto before = logTexts(w, tarnel::LogKind::Activity).size();
        // The recorder is installed after loading and before the click, so it sees exactly the
        // update's display texts.
        ActivityRecorder recorder(w);
        named<QPushButton>(&w, "cmdFlashRqt")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.host().tool().updating(), 20000);
        QCOMPARE(labelText(w, "lblDisplay"), QStringLiteral("Device Programmed Successfully"));
        // More than five lines shows the update produced a sequence, not a single message.
        QVERIFY(recorder.texts.size() > 5);
        QCOMPARE(logTexts(w, tarnel::LogKind::Activity).mid(before), recorder.texts);

        // The pane shows the same lines, each with its time.
        const QStringList shown = named<QPlainTextEdit>(&w, "txtLog")->toPlainText().split('\n');
        QStringList shownActivity;
        // A pane line reads like "12:34:56.789  activity  Erasing", with two spaces around the
        // kind. The capture is the text after them.
        const QRegularExpression activityLine(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  activity  (.*)$"));
        for (const QString& line : shown)
            if (auto m = activityLine.match(line); m.hasMatch()) shownActivity << m.captured(1);
        QCOMPARE(shownActivity.mid(before), recorder.texts);
        // The open pane shows the newest line.
        auto* logBar = named<QPlainTextEdit>(&w, "txtLog")->verticalScrollBar();
        // A scroll bar at its maximum means the newest line is in view. maximum > 0 makes sure
        // there was something to scroll.
        QTRY_COMPARE(logBar->value(), logBar->maximum());
        QVERIFY(logBar->maximum() > 0);

        // The port it started on and the unit it found came first.
        const auto& entries = w.logPane().log().entries();
        // The very first log entry is the port the window started on, such as "COM 1
        // (/path/to/link)".
        QCOMPARE(entries.front().kind, tarnel::LogKind::Port);
        QCOMPARE(QString::fromStdString(entries.front().text),
                 QStringLiteral("COM 1 (%1)").arg(sim.linkPath()));
        const QStringList units = logTexts(w, tarnel::LogKind::Unit);
        QVERIFY(!units.isEmpty());
        QVERIFY2(units.first().startsWith(
                     QStringLiteral("Validator identified: ORIBEL, serial SN00000042")),
                 qPrintable(units.first()));

        // Saved whole; a folder in the way leaves nothing behind.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("log.txt"));
        // saveTo returns no value on success and a value on failure, as the two checks show. The
        // saved file must equal the log text byte for byte.
        QVERIFY(!w.logPane().saveTo(file));
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll().toStdString(), w.logPane().log().text());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
        // Saving onto a directory fails, and the folder afterwards holds only the earlier log.txt,
        // with no partial file.
        QVERIFY(w.logPane().saveTo(dir.filePath(QStringLiteral("taken"))).has_value());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("log.txt")});

        // The copy button puts the same full text on the clipboard.
        named<QPushButton>(&w, "cmdCopyLog")->click();
        QCOMPARE(QApplication::clipboard()->text().toStdString(), w.logPane().log().text());
    }

    void framesAndMessageBoxesGoIntoTheLog() {
        SimProcess sim({"--family", "oribel"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        // No frame entries are logged until chkFrames is checked.
        QVERIFY(logTexts(w, tarnel::LogKind::Frame).isEmpty());
        named<QCheckBox>(&w, "chkFrames")->setChecked(true);
        // The identify poll and its reply, in the trace's form.
        QTRY_VERIFY_WITH_TIMEOUT(logTexts(w, tarnel::LogKind::Frame).size() >= 4, 3000);
        // Each frame line must have seconds with three decimals, a direction, the 9600 speed, then
        // 27 and at least one two-digit uppercase hex byte.
        const QStringList frames = logTexts(w, tarnel::LogKind::Frame);
        const QRegularExpression traceForm(
            QStringLiteral("^\\d+\\.\\d{3} (TX|RX) 9600 27( [0-9A-F]{2})+$"));
        for (const QString& f : frames) QVERIFY2(traceForm.match(f).hasMatch(), qPrintable(f));
        // Both a sent and a received frame must be present.
        QVERIFY(frames.filter(QStringLiteral(" TX ")).size() >= 1);
        QVERIFY(frames.filter(QStringLiteral(" RX ")).size() >= 1);
        named<QCheckBox>(&w, "chkFrames")->setChecked(false);
        // After unchecking, a 700 ms wait must add no frame entries.
        const auto count = logTexts(w, tarnel::LogKind::Frame).size();
        QTest::qWait(700);
        QCOMPARE(logTexts(w, tarnel::LogKind::Frame).size(), count);

        // A message box raised through the model is logged as "[icon] title: text".
        tarnel::MessageBoxSpec box{tarnel::MsgIcon::Warning, tarnel::MsgButtons::Ok, "Tarnel",
                                   "Shown to the technician"};
        // The answer is armed first, because messageBox blocks until the box closes.
        answerNextModal(
            [](QWidget* m) { qobject_cast<QMessageBox*>(m)->button(QMessageBox::Ok)->click(); });
        w.model().messageBox(box);
        QCOMPARE(logTexts(w, tarnel::LogKind::Message).last(),
                 QStringLiteral("[warning] Tarnel: Shown to the technician"));
    }

    void everyButtonAndMenuHasAMnemonic() {
        SimProcess sim({"--family", "oribel"});
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        // Opening the configuration panel makes its buttons visible for the checks below.
        named<QPushButton>(&w, "cmdConfig")->click();
        // An ampersand followed by a character that is neither another ampersand nor whitespace.
        // "Co&mmunication" matches, while a literal "&&" does not.
        const QRegularExpression mnemonic(QStringLiteral("&[^&\\s]"));
        for (QAction* menu : w.menuBar()->actions())
            QVERIFY2(mnemonic.match(menu->text()).hasMatch(), qPrintable(menu->text()));
        QVERIFY(w.menuBar()->actions().first()->text() == QStringLiteral("Co&mmunication"));
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            // Option buttons and check boxes of the pages are reached by tab and arrows.
            if (qobject_cast<QCheckBox*>(b) || b->inherits("QRadioButton")) continue;
            if (b->text().isEmpty() || b->objectName() == QStringLiteral("cmdCorner")) continue;
            // The per-channel buttons show their channel's setting ("L", "H") as caption.
            if (b->objectName().contains(QRegularExpression(QStringLiteral("_\\d+$")))) continue;
            // Hidden buttons are skipped unless their name starts with "cmd", so command buttons
            // on pages not shown still need a mnemonic.
            if (!b->isVisibleTo(&w) && !b->objectName().startsWith(QStringLiteral("cmd"))) continue;
            QVERIFY2(mnemonic.match(b->text()).hasMatch(),
                     qPrintable(b->objectName() + QStringLiteral(": ") + b->text()));
        }
    }

    // Each row pairs a key sequence with one of the four effect names handled at the end of the
    // test.
    void shortcutsDoWhatTheySay_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Ctrl+O loads a HEX file") << "Ctrl+O"
                                                 << "hex dialog";
        QTest::newRow("Ctrl+L opens the log") << "Ctrl+L"
                                              << "log open";
        QTest::newRow("Alt+Y opens the log") << "Alt+Y"
                                             << "log open";
        QTest::newRow("Alt+L loads a HEX file") << "Alt+L"
                                                << "hex dialog";
        QTest::newRow("Alt+C opens the configuration") << "Alt+C"
                                                       << "panel open";
        QTest::newRow("Ctrl+Q exits") << "Ctrl+Q"
                                      << "closed";
    }
    void shortcutsDoWhatTheySay() {
        QFETCH(QString, keys);
        QFETCH(QString, effect);
        SimProcess sim({"--family", "oribel"});
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        // The window must be active, or the key sequence would not reach its shortcuts.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString dialogTitle;
        // Only the rows that open the HEX dialog arm an answer. It records the title and rejects
        // the dialog, which lets keySequence return.
        if (effect == QStringLiteral("hex dialog")) {
            answerNextModal([&](QWidget* m) {
                dialogTitle = m->windowTitle();
                static_cast<QDialog*>(m)->reject();
            });
        }
        QTest::keySequence(&w, QKeySequence(keys));
        if (effect == QStringLiteral("hex dialog")) {
            QTRY_COMPARE(dialogTitle, QStringLiteral("Tarnel - Load Hex File"));
        } else if (effect == QStringLiteral("log open")) {
            QTRY_VERIFY(w.logPane().isVisible());
        } else if (effect == QStringLiteral("panel open")) {
            QTRY_VERIFY(named<QWidget>(&w, "tbsOptions")->isVisible());
        } else {
            // Any remaining effect is "closed": the window must be hidden.
            QTRY_VERIFY(!w.isVisible());
        }
    }

    // Every reply is read after a 20 ms pause that takes no input; keys typed meanwhile wait.
    void keysTypedDuringThePollsBusyPausesAreAllKept() {
        SimProcess sim({"--family", "oribel"});
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        // A long path means many keys, so typing spans several polls.
        const QString typed = QStringLiteral("/service/firmware/releases/2026/oribel-demo.hex");
        QString got;
        int pausesHit = 0;
        answerNextModal([&](QWidget* m) {
            auto* edit = named<QLineEdit>(m, "fileNameEdit");
            edit->clear();
            // Typed over a few polls, so some keys fall into the pauses.
            for (QChar c : typed) {
                // pausesHit counts keys sent while the host is busy. It is only reported, because
                // how many fall into a pause depends on timing.
                if (w.host().busy()) ++pausesHit;
                QTest::keyClick(edit, c.toLatin1());
                QTest::qWait(15);
            }
            (void)QTest::qWaitFor([&] { return edit->text().size() >= typed.size(); }, 2000);
            got = edit->text();
            static_cast<QDialog*>(m)->reject();
        });
        named<QPushButton>(&w, "cmdOpenHex")->click();
        // Every character must arrive, in order.
        QCOMPARE(got, typed);
        qInfo("%d keys typed during a busy pause", pausesHit);
    }

    void tabFollowsTheReadingOrderAndSkipsReadOnlyFields() {
        SimProcess sim({"--family", "oribel", "--image", kOribelImage});
        FrmMain w(sim.home());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        loadImage(w, kOribelImage);
        QTRY_VERIFY_WITH_TIMEOUT(named<QPushButton>(&w, "cmdFlashRqt")->isEnabled(), 3000);
        auto* open = named<QPushButton>(&w, "cmdOpenHex");
        // The left column top to bottom, then the configuration side.
        const QStringList closed{"cmdOpenHex", "cmdFlashRqt", "cmdLog", "cmdConfig", "cmdOpenHex"};
        QCOMPARE(tabCycle(w, open, int(closed.size())), closed);
        // Text4 takes focus only by click, so Tab passes it by.
        QVERIFY(named<QLineEdit>(&w, "Text4")->focusPolicy() == Qt::ClickFocus);

        named<QPushButton>(&w, "cmdConfig")->click();
        QTRY_VERIFY(named<QWidget>(&w, "tbsOptions")->isVisible());
        // The walk starts only once cmdRefresh is enabled, because a disabled button would not
        // take the focus.
        QTRY_VERIFY(named<QPushButton>(&w, "cmdRefresh")->isEnabled());
        // The open panel (cmdConfig gives way to cmdConfigClose): its button rows left to right,
        // the tabs, then the page from the top.
        const QStringList panelRow{"cmdRefresh",   "cmdSend",    "cmdSave",    "cmdLoad",
                                   "cmdCode",      "tbsOptions", "cmdDefault", "cmdConfigClose",
                                   "lstInterface", "lstEnable"};
        QCOMPARE(tabCycle(w, named<QPushButton>(&w, "cmdRefresh"), int(panelRow.size())), panelRow);
        // A whole round never stops on a read-only field.
        const QStringList round = tabCycle(w, open, 200);
        QVERIFY(!round.contains(QStringLiteral("Text4")));
        QVERIFY(!round.contains(QStringLiteral("txtLog")));
    }

    void duringAnUpdateNoEditingFieldKeepsTheFocus() {
        SimProcess sim({"--family", "oribel", "--image", kOribelImage});
        FrmMain w(sim.home());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        loadImage(w, kOribelImage);
        QTRY_VERIFY_WITH_TIMEOUT(named<QPushButton>(&w, "cmdFlashRqt")->isEnabled(), 3000);
        named<QPushButton>(&w, "cmdConfig")->click();
        auto* serial = named<QLineEdit>(&w, "txtSerial");
        serial->show();  // factory mode shows it; here it only has to take the focus
        // MouseFocusReason gives the field the focus as a click would.
        serial->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), serial);

        named<QPushButton>(&w, "cmdFlashRqt")->click();
        // updating is already true right after the click.
        QVERIFY(w.host().tool().updating());
        // While the update runs, the focus moves off the editing field to cmdLog and goes back
        // there if the field is clicked again.
        QTRY_COMPARE(QApplication::focusWidget(), named<QWidget>(&w, "cmdLog"));
        // Clicking back into it does not keep the focus there either.
        serial->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), named<QWidget>(&w, "cmdLog"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.host().tool().updating(), 20000);
        // After the update, the field keeps the focus again. The 50 ms wait lets any pending focus
        // move happen before the check.
        serial->setFocus(Qt::MouseFocusReason);
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), serial);
    }

    void at800x600TheProgressStaysInViewAndTheColumnScrolls() {
        SimProcess sim({"--family", "oribel", "--image", kOribelImage});
        // A path long enough to need eliding.
        QTemporaryDir deep;
        // A deeply nested folder and a long file name make the path too wide for the label.
        const QString folder =
            deep.filePath(QStringLiteral("service/firmware/oribel/releases/2026/validated"));
        QVERIFY(QDir().mkpath(folder));
        const QString image = folder + QStringLiteral("/oribel-demo-with-a-long-name.hex");
        QVERIFY(QFile::copy(kOribelImage, image));

        FrmMain w(sim.home());
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        auto* column = named<QWidget>(&w, "sideColumn");
        // The column's width is taken before loading, so any widening by the long path shows.
        const int columnWidth = column->width();
        loadImage(w, image);
        // The title carries the file name only, not the folder.
        QCOMPARE(w.windowTitle(), QStringLiteral("Tarnel - oribel-demo-with-a-long-name.hex"));
        QVERIFY(!w.windowIcon().isNull());
        auto* path = named<ElidedLabel>(&w, "lblHexFile");
        QCOMPARE(path->text(), image);
        QCOMPARE(path->toolTip(), image);
        // The text and the tooltip keep the full path, while the drawn text is elided with the
        // ellipsis character U+2026.
        QVERIFY(path->shownText().contains(QChar(0x2026)));
        QCOMPARE(column->width(), columnWidth);  // the long path did not widen the layout

        // The progress bar, the display line and the flash button must stay whole with the log
        // both closed and open. The 100 ms wait lets the layout settle.
        for (bool logOpen : {false, true}) {
            w.logPane().setVisible(logOpen);
            QTest::qWait(100);
            auto* bar = named<QProgressBar>(&w, "ProgressBar1");
            QVERIFY2(wholeInView(bar), logOpen ? "log open" : "log closed");
            QVERIFY(wholeInView(named<QLabel>(&w, "lblDisplay")));
            QVERIFY(wholeInView(named<QPushButton>(&w, "cmdFlashRqt")));
            // Inside the window's client area, not under its edge.
            const QRect inWindow(bar->mapTo(&w, QPoint(0, 0)), bar->size());
            QVERIFY(w.rect().contains(inWindow));
            // The panels above scroll within the column instead.
            auto* scroll = named<QScrollArea>(&w, "sideScroll");
            // A maximum above zero shows the panels above now scroll inside the column.
            QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
            const QString shot =
                QDir::temp().filePath(logOpen ? QStringLiteral("tarnel-800x600-log.png")
                                              : QStringLiteral("tarnel-800x600.png"));
            // The screenshots go to the temporary folder so the layout can be looked at. A failed
            // save fails the test.
            QVERIFY(w.grab().save(shot));
        }
    }

    void theControlTheKeyboardReachesIsScrolledIntoView() {
        SimProcess sim({"--family", "oribel"});
        FrmMain w(sim.home());
        w.resize(800, 600);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        named<QPushButton>(&w, "cmdConfig")->click();
        QTRY_VERIFY(named<QWidget>(&w, "tbsOptions")->isVisible());
        // The central widget must be a scroll area, because its viewport decides what counts as in
        // view.
        auto* area = qobject_cast<QAbstractScrollArea*>(w.centralWidget());
        QVERIFY(area);
        // A control counts as in view when its whole rectangle, mapped into viewport coordinates,
        // fits in the viewport.
        const auto inView = [area](QWidget* c) {
            const QRect r(c->mapTo(area->viewport(), QPoint(0, 0)), c->size());
            return area->viewport()->rect().contains(r);
        };
        // The far right of the button row, then the top of the panel again.
        for (const char* name : {"cmdConfigClose", "cmdRefresh"}) {
            // Focusing the far-right close button must scroll the area right, and focusing
            // cmdRefresh must bring the top of the panel back. TabFocusReason moves the focus as
            // the keyboard would.
            auto* target = named<QWidget>(&w, name);
            target->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY2(inView(target), name);
        }
    }

    void atLargeSizesTheColumnsShareTheWidth() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int width : {1100, 1280, 1600, 1920}) {
            // After each resize, 50 ms lets the layout settle.
            w.resize(width, 900);
            QTest::qWait(50);
            const int column = named<QWidget>(&w, "sideColumn")->width();
            // The side column must stay between 340 and 520 pixels, and the central area must keep
            // at least half the width, for example at least 960 of 1920.
            QVERIFY2(column >= 340 && column <= 520, qPrintable(QString::number(column)));
            QVERIFY2(w.centralWidget()->width() >= width / 2,
                     qPrintable(QString::number(w.centralWidget()->width())));
        }
    }
};

QTEST_MAIN(WindowUsabilityTest)
#include "WindowUsabilityTest.moc"
