/*
 * Runs the main window offscreen against simulated validators and checks what the technician sees:
 * identity labels, the link badge, button states, FLASH.ini, file dialogs, the firmware update's
 * captions and port errors. DisplayRecorder sits between the model and the window, forwarding
 * every call and keeping each new lblDisplay text, so the update test can check the order of
 * captions that change too fast to sample. Modal dialogs are answered through answerNextModal,
 * armed before the click or window construction that opens them. Port tests write their own
 * ports.ini to map COM numbers to paths.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "FrmMain.h"
#include "ModalAnswer.h"
#include "SimProcess.h"

using namespace tarnel::gui;
using tarnel::testing::answerNextModal;

// Passes every change of the model on to the window and keeps the texts the activity line
// showed, in order.
class DisplayRecorder : public tarnel::View {
public:
    // Takes over as the model's view and gives the window back on destruction, so it must be
    // destroyed before the window; declared after it, it is. Copies are deleted because each copy
    // would reset the view.
    explicit DisplayRecorder(FrmMain& w) : m_w(w) { w.model().setView(this); }
    ~DisplayRecorder() override { m_w.model().setView(&m_w); }
    DisplayRecorder(const DisplayRecorder&) = delete;
    DisplayRecorder& operator=(const DisplayRecorder&) = delete;

    void controlChanged(tarnel::Ctl c, const tarnel::ControlState& state) override {
        const QString text = QString::fromStdString(state.text);
        // A text equal to the last kept one is skipped, so a caption repeated across updates
        // counts once; e.g. Erasing, Erasing, Programming Block 0 keeps two entries.
        if (c == tarnel::Ctl::lblDisplay && (texts.isEmpty() || texts.back() != text))
            texts << text;
        m_w.controlChanged(c, state);
    }
    tarnel::MsgResult messageBox(const tarnel::MessageBoxSpec& box) override {
        return m_w.messageBox(box);
    }
    void setBusyCursor(bool busy) override { m_w.setBusyCursor(busy); }

    QStringList texts;

private:
    FrmMain& m_w;
};

// The real window, offscreen, on a virtual validator's pseudo-terminal.
class FrmMainTest : public QObject {
    Q_OBJECT

private:
    static QString labelText(FrmMain& w, const char* name) {
        auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label yields a text naming it, so the comparison fails with the name visible
        // instead of dereferencing null.
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    static QPushButton* buttonOf(FrmMain& w, const char* name) {
        return w.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    static void typeFileName(QWidget* modal, const QString& path) {
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Tarnel - Load Hex File"));
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // The dialog starts on the last file and selects it once it has read the folder; a
        // selection would win over the typed name.
        for (auto* view : dlg->findChildren<QAbstractItemView*>()) view->clearSelection();
        edit->setText(path);
        // The typed name is taken only because the selection was cleared above.
        static_cast<QDialog*>(dlg)->accept();
    }

private slots:
    void findsValidatorAndShowsItsIdentity() {
        SimProcess sim({"--family", "oribel", "--serial", "SN00000042", "--country", "EURO",
                        "--software", "ORB-STD-01", "--version", "0412", "--restriction", "3"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        QCOMPARE(labelText(w, "Label6_4"), QStringLiteral("ORIBEL"));
        // The country label shows the code padded with spaces to ten characters.
        QCOMPARE(labelText(w, "Label6_5"), QStringLiteral("EURO      "));
        QCOMPARE(labelText(w, "Label6_8"), QStringLiteral("SN00000042"));
        QCOMPARE(labelText(w, "Label10"), QStringLiteral("RESTRICTED UNIT"));
        // The badge keeps its caption and takes the colour of the restriction.
        QCOMPARE(w.findChild<QLabel*>("Label7_0")->property("linkCondition").toString(),
                 QStringLiteral("restricted"));
        QVERIFY(buttonOf(w, "cmdRefresh")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdFlashRqt")->isEnabled());  // no image loaded yet

        // Start-up wrote the default port, and the Com menu shows it.
        QFile ini(sim.filePath("FLASH.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Before any file is loaded FLASH.ini holds only the port setting, with no line end.
        QCOMPARE(ini.readAll(), QByteArray("ComSetting=1"));
        QVERIFY(w.findChild<QAction*>("mnuCom1_1")->isChecked());
        QVERIFY(!w.findChild<QAction*>("mnuCom1_2")->isChecked());
        QCOMPARE(w.findChild<QTimer*>("tmrPoll")->interval(), 300);
    }

    void silentValidatorShowsDisconnectedAndDisablesDeviceButtons() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        // Three unanswered polls declare the device missing; wait for them to be sent.
        QSignalSpy polls(w.findChild<QTimer*>(QStringLiteral("tmrPoll")), &QTimer::timeout);
        w.show();
        // Counting from show, four timeouts leave room for the three unanswered polls before the
        // badge is read.
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 4, 5000);
        QCOMPARE(labelText(w, "Label7_0"), QStringLiteral("DISCONNECTED"));
        QVERIFY(!buttonOf(w, "cmdSend")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdCalibrate")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdFlashRqt")->isEnabled());
    }

    void validatorThatGoesAwayShowsDisconnected() {
        // Held by pointer so the simulator can be stopped while the window still runs; the model
        // labels are cleared on disconnect.
        auto sim = std::make_unique<SimProcess>(QStringList{"--family", "saldon"});
        QVERIFY(sim->ready());
        FrmMain w(sim->home());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        sim->stop();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("DISCONNECTED"), 5000);
        QCOMPARE(labelText(w, "Label6_4"), QString());
    }

    void loadedImageEnablesUpdateOnlyForTheMatchingValidator() {
        SimProcess sim({"--family", "oribel"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);

        const QString oribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");
        // Armed before the click, since the dialog opens inside it.
        answerNextModal([oribel](QWidget* m) { typeFileName(m, oribel); });
        buttonOf(w, "cmdOpenHex")->click();
        QCOMPARE(labelText(w, "Label6_0"), QStringLiteral("ORIBEL"));
        QCOMPARE(labelText(w, "Label7_1"), QStringLiteral("SOFTWARE LOADED"));
        QCOMPARE(labelText(w, "lblHexFile"), oribel);
        QCOMPARE(labelText(w, "lblHexChk").size(), 4);
        QCOMPARE(labelText(w, "lblDisplay"), QString());
        // Update becomes enabled only after the loaded image and the found unit are of the same
        // family, which may take a poll.
        QTRY_VERIFY_WITH_TIMEOUT(buttonOf(w, "cmdFlashRqt")->isEnabled(), 3000);
        QFile ini(sim.filePath("FLASH.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // After a load FLASH.ini holds the port setting, the hex path and two empty lines, each
        // ended by CRLF.
        QCOMPARE(ini.readAll(), ("ComSetting=1\r\n" + oribel + "\r\n\r\n\r\n").toUtf8());

        const QString saldon = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/saldon-demo.hex");
        answerNextModal([saldon](QWidget* m) { typeFileName(m, saldon); });
        buttonOf(w, "cmdOpenHex")->click();
        QCOMPARE(labelText(w, "Label6_0"), QStringLiteral("SALDON"));
        QTRY_VERIFY_WITH_TIMEOUT(!buttonOf(w, "cmdFlashRqt")->isEnabled(), 3000);
    }

    void updateFirmwareRunsToSuccessAndPollingResumes() {
        const QString image = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");
        SimProcess sim({"--family", "oribel", "--image", image});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 5000);
        answerNextModal([image](QWidget* m) { typeFileName(m, image); });
        buttonOf(w, "cmdOpenHex")->click();
        QTRY_VERIFY_WITH_TIMEOUT(buttonOf(w, "cmdFlashRqt")->isEnabled(), 3000);

        auto* comMenu = w.findChild<QMenu*>(QStringLiteral("mnuComSet"));
        QVERIFY(comMenu);
        // Created after the image is loaded, so only the update's captions are recorded.
        DisplayRecorder recorder(w);
        buttonOf(w, "cmdFlashRqt")->click();
        // Nothing else may talk to the port while the update runs.
        QVERIFY(!comMenu->isEnabled());
        QVERIFY(!buttonOf(w, "cmdOpenHex")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdRefresh")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.host().tool().updating(), 20000);
        QCOMPARE(labelText(w, "lblDisplay"), QStringLiteral("Device Programmed Successfully"));

        // The activity line went through the update's captions in order, counting the blocks
        // up from 0 one by one.
        QStringList kinds;
        // Block captions must count 0, 1, 2 in order, and a run of them counts as one kind; e.g.
        // "Programming Block 0 of 3" and "Programming Block 1 of 3" give one entry and leave
        // nextBlock at 2.
        int nextBlock = 0;
        const QRegularExpression blockCaption(QStringLiteral("^Programming Block (\\d+) of \\d+$"));
        for (const QString& text : recorder.texts) {
            const auto match = blockCaption.match(text);
            if (match.hasMatch()) {
                QCOMPARE(match.captured(1).toInt(), nextBlock++);
                if (kinds.isEmpty() || kinds.back() != QStringLiteral("Programming Block"))
                    kinds << QStringLiteral("Programming Block");
            } else {
                kinds << text;
            }
        }
        QVERIFY(nextBlock > 1);
        QCOMPARE(kinds, (QStringList{"Initializing ...", "Erasing . . .", "Programming Block",
                                     "Updating Bootstrap . . .", "Reconnecting ...",
                                     "Final Packaging . . .", "Verifying . . .",
                                     "Device Programmed Successfully"}));
        // The checksum read from the device must equal the file's.
        QCOMPARE(labelText(w, "lblDeviceChk"), labelText(w, "lblHexChk"));
        QTRY_VERIFY_WITH_TIMEOUT(comMenu->isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(buttonOf(w, "cmdRefresh")->isEnabled(), 3000);
        // Polling resumes after the pause and finds the identity the new flash holds.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label6_6"), labelText(w, "Label6_2"), 8000);
        QCOMPARE(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"));
    }

    void portErrorTurnsTheBadgeRedWhileItsBoxIsOpen() {
        QTemporaryDir home;
        QFile ports(home.filePath(QStringLiteral("ports.ini")));
        QVERIFY(ports.open(QIODevice::WriteOnly));
        // COM1 points at a path that does not exist, so opening the port fails at start-up.
        ports.write("COM1=" + home.filePath(QStringLiteral("no-such-tty")).toUtf8() + "\n");
        ports.close();
        QString conditionDuringBox;
        // The badge is read while the box is still open, before OK lets the window go on.
        answerNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Critical Error"));
            auto* badge = m->parentWidget()->findChild<QLabel*>(QStringLiteral("Label7_0"));
            QVERIFY(badge);
            conditionDuringBox = badge->property("linkCondition").toString();
            box->button(QMessageBox::Ok)->click();
        });
        FrmMain w(home.path());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!conditionDuringBox.isEmpty(), 5000);
        QCOMPARE(conditionDuringBox, QStringLiteral("port-error"));
        QCOMPARE(labelText(w, "Label7_0"), QStringLiteral("DISCONNECTED"));
    }

    void missingFileAsksAgainAndCancelEnds() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        const QString missing = sim.filePath("NOPE.HEX");
        int dialogs = 0;
        // Missing file -> "File not found!" -> OK -> the dialog again -> cancelled.
        std::function<void(QWidget*)> step = [&](QWidget* m) {
            if (auto* box = qobject_cast<QMessageBox*>(m)) {
                QCOMPARE(box->text(), "File not found!\n" + missing);
                QCOMPARE(box->windowTitle(), QStringLiteral("Open File Error"));
                // The next answer is armed before OK is clicked, because the click returns into
                // the code that opens the file dialog again.
                answerNextModal(step);
                box->button(QMessageBox::Ok)->click();
            } else if (++dialogs == 1) {
                answerNextModal(step);
                typeFileName(m, missing);
            } else {
                static_cast<QDialog*>(m)->reject();
            }
        };
        answerNextModal(step);
        buttonOf(w, "cmdOpenHex")->click();
        // One dialog with the typed name, one cancelled; the software badge keeps its prompt.
        QCOMPARE(dialogs, 2);
        QCOMPARE(labelText(w, "Label7_1"), QStringLiteral("^ Click to load Software"));
    }

    // The port error box names the port, its device and the real reason, never "No error".
    void portThatCannotOpenSaysWhyInItsMessageBox() {
        QTemporaryDir home;
        const QString adapter = home.filePath(QStringLiteral("adapter"));
        QFile ports(home.filePath(QStringLiteral("ports.ini")));
        QVERIFY(ports.open(QIODevice::WriteOnly));
        // adapter is never created, so the box must name the missing device.
        ports.write(("COM1=" + adapter + "\n").toUtf8());
        ports.close();
        QString title, text;
        answerNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        FrmMain w(home.path());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 3000);
        QCOMPARE(title, QStringLiteral("Critical Error"));
        QCOMPARE(text, "Communication Port error! COM 1 (" + adapter +
                           "): does not exist\nThe serial port may be in used by other "
                           "application(s) or a hardware conflict exists.");
        QVERIFY(!buttonOf(w, "cmdSend")->isEnabled());
    }

    // A second window on the port of the first is refused at once; the first keeps it.
    void secondWindowOnOnePortIsRefusedAsBusy() {
        SimProcess sim({"--family", "oribel"});
        QVERIFY(sim.ready());
        FrmMain first(sim.home());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(first, "Label7_0"), QStringLiteral("HARDWARE FOUND"),
                                  5000);
        QString text;
        answerNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box);
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // Both windows share one home and one link; the message names this process's pid, as both
        // windows run in it.
        FrmMain second(sim.home());
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 3000);
        QVERIFY2(text.startsWith("Communication Port error! COM 1 (" + sim.linkPath() +
                                 "): port busy: used by another Tarnel (process " +
                                 QString::number(QCoreApplication::applicationPid()) + ")\n"),
                 qPrintable(text));
        QCOMPARE(labelText(second, "Label7_0"), QStringLiteral("DISCONNECTED"));
        // Waits one second so the first window goes on polling and shows it still holds the unit.
        QTest::qWait(1000);
        QCOMPARE(labelText(first, "Label7_0"), QStringLiteral("HARDWARE FOUND"));
    }

    // Choosing another port in the Com menu lets the old one go and holds the new one.
    void comMenuSwitchLetsTheOldPortGoAndHoldsTheNewOne() {
        SimProcess oribel({"--family", "oribel"});
        SimProcess saldon({"--family", "saldon"});
        QVERIFY(oribel.ready() && saldon.ready());
        QFile ports(oribel.filePath(QStringLiteral("ports.ini")));
        QVERIFY(ports.open(QIODevice::Append));
        // Adds COM2 for the saldon unit next to the oribel one in the same ports.ini.
        ports.write(("COM2=" + saldon.linkPath() + "\n").toUtf8());
        ports.close();
        FrmMain w(oribel.home());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label6_4"), QStringLiteral("ORIBEL"), 5000);
        // Triggering the action switches the port without the menu being shown.
        w.findChild<QAction*>(QStringLiteral("mnuCom1_2"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label6_4"), QStringLiteral("SALDON"), 5000);

        // The port of the oribel unit is free for another window now ...
        QTemporaryDir home;
        QFile other(home.filePath(QStringLiteral("ports.ini")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(("COM1=" + oribel.linkPath() + "\n").toUtf8());
        other.close();
        // Should the first window not have let the port go yet, the new window's box would
        // wait for ever: close any box it shows, so the test fails instead of hanging.
        QStringList early;
        // Every 20 ms it records and closes any message box, so an early refusal shows up in early
        // rather than blocking the test.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&early] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                early << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        closer.start(20);
        FrmMain next(home.path());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(next, "Label6_4"), QStringLiteral("ORIBEL"), 5000);
        closer.stop();
        QVERIFY2(early.isEmpty(), qPrintable(early.join(QStringLiteral(" | "))));

        // ... and the saldon unit's is held.
        QString text;
        answerNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box);
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        // A window given the saldon home tries the port the first window now holds, so it must be
        // refused as busy.
        FrmMain refused(saldon.home());
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 3000);
        QVERIFY2(text.contains(": port busy: used by another Tarnel"), qPrintable(text));
    }
};

// Creates the QApplication and runs each private slot in order; the moc include is needed because
// the Q_OBJECT classes are defined in this file.
QTEST_MAIN(FrmMainTest)
#include "FrmMainTest.moc"
