/*
 * Drives the real main window offscreen against a simulator process and checks what the technician
 * reads: the status bar, the reason line, the row markings, the checksum labels, the progress bar
 * and the dialogs. Each slot starts a SimProcess with its own arguments, builds FrmMain on the
 * simulator's home folder, and then waits by polling labels until the link or the update has
 * settled. Dialogs are answered by timers that fire inside the event loop, because the clicks and
 * close calls that open them block until they are dismissed. The helpers find widgets by object
 * name, so the checks follow what is on screen.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "FrmMain.h"
#include "SimProcess.h"

using tarnel::gui::FrmMain;

namespace {

// Both samples sit under the source tree given at build time by TARNEL_SOURCE_DIR. kOribel matches
// the ORIBEL simulators, and kSaldon is the matching image for the SALDON row.
const QString kOribel = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/oribel-demo.hex");
const QString kSaldon = QStringLiteral(TARNEL_SOURCE_DIR "/assets/samples/saldon-demo.hex");

// When the label is absent, this returns a marker that names it, so a failed comparison prints the
// missing object name instead of dereferencing null.
QString labelText(const QWidget& w, const char* name) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// A missing label counts as not shown. isHidden reads the label's own hidden state, not whether a
// parent is visible.
bool labelShown(const QWidget& w, const char* name) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l && !l->isHidden();
}

// Reads the dynamic "differs" property the window sets on a marked row. Any widget type is
// accepted, and a missing widget or an unset property reads as false.
bool differs(const QWidget& w, const char* name) {
    auto* l = w.findChild<QWidget*>(QString::fromLatin1(name));
    return l && l->property("differs").toBool();
}

// Returns null when no push button has that name.
QPushButton* buttonOf(const QWidget& w, const char* name) {
    return w.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The bar reports its finished state as text in the dynamic "look" property, which the tests
// compare with "succeeded" and "failed".
QString barLook(const QWidget& w) {
    return w.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->property("look").toString();
}

// Answers the next modal dialog from the event loop once it is the active window.
void answerNextModal(std::function<void(QWidget*)> answer) {
    // The timer is heap-allocated and deletes itself through deleteLater after answering. It
    // therefore outlives this call, and the caller can go on to open the dialog.
    auto* timer = new QTimer;
    timer->setInterval(20);
    // Polling every 20 ms catches a modal that opens late. The isActiveWindow check waits until
    // the dialog has focus, so the answer's clicks and keys reach it. answer is captured by value,
    // so it stays valid after the caller's copy is gone.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isActiveWindow()) {
            // The timer stops before answer runs, so an answer that arms another answerNextModal
            // starts a fresh timer instead of firing this one again.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// Clicks OK on every message box that shows, keeping their texts.
class BoxCloser {
public:
    // The member timer runs for the closer's whole lifetime and stops when the closer is
    // destroyed. Every message box that becomes the active modal while the closer is in scope is
    // recorded and dismissed with OK.
    BoxCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // qobject_cast returns null for other kinds of modal and when there is no modal, so
            // those ticks do nothing.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_timer.start(20);
    }
    // The texts of the boxes, in the order they were closed.
    QStringList texts;

private:
    QTimer m_timer;
};

// Maps COM1 to the given device path in the home folder's ports.ini, which is the port the window
// then reports as "COM 1". A failing QVERIFY here returns only from this helper.
void writePorts(const QString& home, const QString& device) {
    QFile ports(home + QStringLiteral("/ports.ini"));
    QVERIFY(ports.open(QIODevice::WriteOnly));
    ports.write(("COM1=" + device + "\n").toUtf8());
}

}  // namespace

// What the technician reads at a glance on the real window, offscreen, against tarnel-sim.
class TrustWindowTest : public QObject {
    Q_OBJECT

private slots:
    void statusBarShowsTheFoundDevice() {
        // With the simulator answering, the status bar must reach "connected" within 5 s and then
        // show the port name, the simulator's link path and 9600 baud.
        SimProcess sim({"--family", "oribel"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblLinkState"), QStringLiteral("connected"), 5000);
        QCOMPARE(labelText(w, "lblPortName"), QStringLiteral("COM 1"));
        QCOMPARE(labelText(w, "lblPortDevice"), sim.linkPath());
        QCOMPARE(labelText(w, "lblPortSpeed"), QStringLiteral("9600 baud"));
        QVERIFY(w.statusBar()->isVisible());
    }

    void statusBarShowsASilentLineBeingSearched() {
        // With --silent the simulator never answers, so the window stays in its search state.
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        // The spy is attached before show, so the first poll ticks are counted too. Waiting for
        // four ticks means the search has run for several polls before the label is read.
        QSignalSpy polls(w.findChild<QTimer*>(QStringLiteral("tmrPoll")), &QTimer::timeout);
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 4, 5000);
        // The state reads like "searching 19200". mid(10) skips "searching " (10 characters), so
        // the speed label must read "19200 baud".
        const QString state = labelText(w, "lblLinkState");
        QVERIFY2(QRegularExpression(QStringLiteral("^searching (9600|19200|38400)$"))
                     .match(state)
                     .hasMatch(),
                 qPrintable(state));
        // The speed tried is the one shown beside it.
        QCOMPARE(labelText(w, "lblPortSpeed"), state.mid(10) + QStringLiteral(" baud"));
        QCOMPARE(labelText(w, "lblPortDevice"), sim.linkPath());
    }

    // The box and the status bar name the port and its device and the real reason; the
    // status bar's error goes once the device answers on that port.
    void statusBarShowsAMissingPortUntilTheDeviceAnswers() {
        // No simulator runs yet. The temporary home holds only ports.ini, which points COM1 at a
        // path that does not exist.
        QTemporaryDir home;
        const QString device = home.filePath(QStringLiteral("adapter"));
        writePorts(home.path(), device);
        QString boxText;
        // The answer is armed before the window exists, so the error box is caught whenever it
        // opens after the window starts.
        answerNextModal([&](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            QVERIFY(box);
            boxText = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        FrmMain w(home.path());
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), 3000);
        QCOMPARE(boxText, "Communication Port error! COM 1 (" + device +
                              "): does not exist\nThe serial port may be in used by other "
                              "application(s) or a hardware conflict exists.");
        // After the box is dismissed, the status bar keeps the short reason, and the speed label
        // stays hidden.
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblLinkState"),
                                  QStringLiteral("port error: does not exist"), 2000);
        QCOMPARE(labelText(w, "lblPortName"), QStringLiteral("COM 1"));
        QCOMPARE(labelText(w, "lblPortDevice"), device);
        QVERIFY(!labelShown(w, "lblPortSpeed"));

        // The adapter is plugged in: a validator appears at that path.
        SimProcess sim({"--family", "oribel"});
        QVERIFY(sim.ready());
        // The link makes the missing path exist and lead to the simulator. The 8 s timeout leaves
        // room for the window to try COM1 again and find the device there.
        QVERIFY(QFile::link(sim.linkPath(), device));
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblLinkState"), QStringLiteral("connected"), 8000);
        QVERIFY(!labelText(w, "lblLinkState").contains(QStringLiteral("error")));
    }

    // Each row pairs simulator arguments and an optional image with the expected reason line and
    // the rows expected to be marked. An empty image loads nothing, and an empty reason means
    // flashing must be allowed.
    void disabledReasonForEachGatingCase_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("no image") << QStringList{"--family", "oribel"} << QString()
                                  << "No image loaded" << QStringList{"Label7_1"};
        QTest::newRow("other family")
            << QStringList{"--family", "saldon"} << kOribel
            << "Image is ORIBEL, validator is SALDON" << QStringList{"Label6_0", "Label6_4"};
        // --restriction 5 gives the unit a restriction code of 5, while the expected text reports
        // code 0 for the image.
        QTest::newRow("restricted unit")
            << QStringList{"--family", "oribel", "--restriction", "5"} << kOribel
            << "Restricted unit: image restriction code 0, unit 5" << QStringList{"Label10"};
        // A silent simulator is never identified, so no row is marked and only the reason applies.
        QTest::newRow("no validator") << QStringList{"--family", "oribel", "--silent"} << kOribel
                                      << "No validator connected" << QStringList{};
        QTest::newRow("usable") << QStringList{"--family", "saldon"} << kSaldon << QString()
                                << QStringList{};
    }
    void disabledReasonForEachGatingCase() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, image);
        QFETCH(QString, reason);
        QFETCH(QStringList, marked);
        SimProcess sim(simArgs);
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        // The image is chosen through the software panel directly, so no file dialog opens.
        if (!image.isEmpty()) {
            QCOMPARE(w.host().tool().softwarePanel().chosen(image.toStdString()),
                     tarnel::SoftwarePanel::OpenHex::Loaded);
        }
        QSignalSpy polls(w.findChild<QTimer*>(QStringLiteral("tmrPoll")), &QTimer::timeout);
        // Five poll ticks give the window time to identify the simulator and compare it with the
        // image before the reason is read.
        QTRY_VERIFY_WITH_TIMEOUT(polls.count() >= 5, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblUpdateReason"), reason, 3000);
        // The reason label is shown only when the reason is non-empty, and the flash button is
        // enabled only when it is empty.
        QCOMPARE(labelShown(w, "lblUpdateReason"), !reason.isEmpty());
        QCOMPARE(buttonOf(w, "cmdFlashRqt")->isEnabled(), reason.isEmpty());
        // All four candidate rows are checked both ways: a listed row must be marked and every
        // other row must not be. A marked row also carries the reason as its tooltip.
        for (const char* row : {"Label7_1", "Label6_0", "Label6_4", "Label10"}) {
            QCOMPARE(differs(w, row), marked.contains(QLatin1String(row)));
            if (differs(w, row))
                QCOMPARE(w.findChild<QWidget*>(QLatin1String(row))->toolTip(), reason);
        }
    }

    // Green bar, green bold line with the versions, the checksums compared, the time taken.
    void successEndsGreenWithTheVersionsAndTheChecksumsCompared() {
        // --version 0001 makes the simulator report 0001 as its current version, which shows in
        // Label6_7.
        SimProcess sim({"--family", "oribel", "--image", kOribel, "--version", "0001"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label6_7"), QStringLiteral("0001"), 5000);
        // Loading through the tool must identify the image before the flash button can enable.
        QVERIFY(w.host().tool().loadHexImage(kOribel.toStdString()).identified());
        QTRY_VERIFY_WITH_TIMEOUT(buttonOf(w, "cmdFlashRqt")->isEnabled(), 3000);
        // Label6_3 shows the image's version. It must be non-empty and different from 0001, so the
        // result line can show a change.
        const QString newVersion = labelText(w, "Label6_3").trimmed();
        QVERIFY(!newVersion.isEmpty() && newVersion != QStringLiteral("0001"));

        buttonOf(w, "cmdFlashRqt")->click();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblUpdateReason"), QStringLiteral("Update running"),
                                  1000);
        // The time label first shows the elapsed time with " left" added for the remaining
        // estimate. Its elapsed part must start with "Elapsed 0:".
        QTRY_VERIFY_WITH_TIMEOUT(labelText(w, "lblUpdateTime").contains(QStringLiteral(" left")),
                                 5000);
        QVERIFY(labelText(w, "lblUpdateTime").startsWith(QStringLiteral("Elapsed 0:")));
        // The 20 s timeout bounds the whole simulated update.
        QTRY_VERIFY_WITH_TIMEOUT(!w.host().tool().updating(), 20000);
        QCOMPARE(labelText(w, "lblDisplay"), QStringLiteral("Device Programmed Successfully"));
        QTRY_COMPARE_WITH_TIMEOUT(barLook(w), QStringLiteral("succeeded"), 1000);
        auto* display = w.findChild<QLabel*>(QStringLiteral("lblDisplay"));
        // The palette colour is checked first, and the painted pixels are checked next, because a
        // palette entry alone does not prove what was drawn.
        QCOMPARE(display->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        // As drawn: inside the scroll area a label paints with the Text role.
        const QImage drawn = display->grab().toImage();
        // Counts pixels that are exactly RGB 0,128,0. One is enough, because antialiased edges
        // blend into other colours.
        int greenPixels = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                greenPixels += drawn.pixelColor(x, y) == QColor(0, 128, 0) ? 1 : 0;
        QVERIFY(greenPixels > 0);
        // If Label6_3 reads "0002", the result line must be "Version 0001 -> 0002".
        QCOMPARE(labelText(w, "lblUpdateResult"), "Version 0001 -> " + newVersion);
        QVERIFY(labelShown(w, "lblUpdateResult"));
        // Labelled and compared: "Device checksum D430 - file D430 (match)".
        QCOMPARE(QStringList({labelText(w, "Label4_0"), labelText(w, "lblDeviceChk"),
                              labelText(w, "lblChecksumFile")})
                     .join(' '),
                 "Device checksum " + labelText(w, "lblHexChk") + " - file " +
                     labelText(w, "lblHexChk") + " (match)");
        // Within 1 s of the end, the time label switches from "Elapsed" to "Took ".
        QTRY_VERIFY_WITH_TIMEOUT(labelText(w, "lblUpdateTime").startsWith(QStringLiteral("Took ")),
                                 1000);
    }

    void failureEndsRedWithTheChecksumsThatDiffer() {
        // "--wrong-checksum always" makes the simulator report a device checksum that does not
        // match the file's.
        SimProcess sim({"--family", "oribel", "--image", kOribel, "--wrong-checksum", "always"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblLinkState"), QStringLiteral("connected"), 5000);
        QVERIFY(w.host().tool().loadHexImage(kOribel.toStdString()).identified());
        QTRY_VERIFY_WITH_TIMEOUT(buttonOf(w, "cmdFlashRqt")->isEnabled(), 3000);
        // The closer is created just before the click, so the error box shown during the update is
        // dismissed and recorded instead of holding the test up.
        BoxCloser closer;
        buttonOf(w, "cmdFlashRqt")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.host().tool().updating(), 20000);
        QCOMPARE(labelText(w, "lblDisplay"), QStringLiteral("Device Checksum Error!"));
        QTRY_COMPARE_WITH_TIMEOUT(barLook(w), QStringLiteral("failed"), 1000);
        bool ok = false;
        // The file checksum is shown as hex and is parsed back as base 16.
        const int file = labelText(w, "lblHexChk").toInt(&ok, 16);
        QVERIFY(ok);
        // The expected device checksum is the file checksum plus one, wrapped to 16 bits and
        // printed as four uppercase hex digits: file D430 gives D431, and file FFFF gives 0000.
        QCOMPARE(labelText(w, "lblDeviceChk"),
                 QStringLiteral("%1").arg((file + 1) & 0xFFFF, 4, 16, QChar('0')).toUpper());
        QCOMPARE(labelText(w, "lblChecksumFile"),
                 "- file " + labelText(w, "lblHexChk") + QStringLiteral(" (differs)"));
        // A failed update shows no version result line.
        QVERIFY(!labelShown(w, "lblUpdateResult"));
        // At least one message box must have appeared during the failure.
        QTRY_VERIFY_WITH_TIMEOUT(!closer.texts.isEmpty(), 3000);
    }

    // "File not found!" names the file, and the dialog comes back in the folder typed into.
    void missingFileIsNamedAndTheDialogReturnsToItsFolder() {
        // No device is needed here. The panel first loads kOribel, so a current file exists before
        // the dialog opens.
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QVERIFY(w.host().tool().softwarePanel().chosen(kOribel.toStdString()) ==
                tarnel::SoftwarePanel::OpenHex::Loaded);
        // The missing file sits in a different temporary folder from the loaded image, so
        // returning to that folder is distinguishable from staying where the image was.
        QTemporaryDir elsewhere;
        const QString missing = elsewhere.filePath(QStringLiteral("NOPE.HEX"));
        QString boxText;
        QString secondFolder;
        int dialogs = 0;
        // Each answer arms the next one before acting, because accept or click can open the next
        // modal at once. The chain runs in this order: the first file dialog gets the missing path
        // and is accepted, the "File not found!" box is recorded and closed, and the second file
        // dialog records its folder and is rejected, which ends the chain.
        std::function<void(QWidget*)> step = [&](QWidget* m) {
            if (auto* box = qobject_cast<QMessageBox*>(m)) {
                boxText = box->text();
                answerNextModal(step);
                box->button(QMessageBox::Ok)->click();
            } else if (auto* dlg = qobject_cast<QFileDialog*>(m); dlg && ++dialogs == 1) {
                answerNextModal(step);
                // Clearing the selection in the dialog's views makes the typed name the one that
                // is accepted, not a highlighted entry.
                for (auto* view : dlg->findChildren<QAbstractItemView*>()) view->clearSelection();
                dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(missing);
                static_cast<QDialog*>(dlg)->accept();
            } else if (dlg) {
                secondFolder = dlg->directory().absolutePath();
                static_cast<QDialog*>(dlg)->reject();
            }
        };
        answerNextModal(step);
        buttonOf(w, "cmdOpenHex")->click();
        // The click returns only after the whole chain has ended, because each modal runs its own
        // event loop. By then both file dialogs have been counted.
        QCOMPARE(dialogs, 2);
        QCOMPARE(boxText, "File not found!\n" + missing);
        // QFileInfo gives the absolute form of the temporary path, to match the dialog's
        // absolutePath.
        QCOMPARE(secondFolder, QFileInfo(elsewhere.path()).absoluteFilePath());
    }

    // The question whether to quit during an update goes away when the update ends; the
    // window stays to show the result.
    void quitQuestionClosesItselfWhenTheUpdateEnds() {
        SimProcess sim({"--family", "oribel", "--image", kOribel});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "lblLinkState"), QStringLiteral("connected"), 5000);
        QVERIFY(w.host().tool().loadHexImage(kOribel.toStdString()).identified());
        QTRY_VERIFY_WITH_TIMEOUT(buttonOf(w, "cmdFlashRqt")->isEnabled(), 3000);
        buttonOf(w, "cmdFlashRqt")->click();
        // The answer is armed after the update has started and before close. The quit question
        // that close opens is therefore the modal it catches.
        bool asked = false;
        bool updatingWhileAsked = false;
        answerNextModal([&](QWidget* m) {
            // The answer does not dismiss the question. The window closes it itself when the
            // update ends, and that is what lets close return.
            asked = m->objectName() == QStringLiteral("quitDuringUpdate");
            updatingWhileAsked = w.host().tool().updating();
        });
        QVERIFY(!w.close());  // returns once the question has gone
        QVERIFY(asked);
        QVERIFY(updatingWhileAsked);
        // When close returns, the update has ended, the window is still shown, and no modal is
        // left open.
        QVERIFY(!w.host().tool().updating());
        QVERIFY(w.isVisible());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
};

QTEST_MAIN(TrustWindowTest)
#include "TrustWindowTest.moc"
