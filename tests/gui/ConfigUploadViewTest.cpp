/*
 * Exercises the configuration panel's Send, Save, Load and Default buttons in the main window
 * against a simulator whose configuration comes from configArgs. Modal dialogs block inside the
 * click that opens them, so they are answered from a timer armed before the click;
 * answerFileDialog also checks the dialog's name, title and filters before typing a path and
 * accepting. Tests wait for the device and the filled panel before editing. One test reads a Send
 * back through Refresh, and another checks the trace to prove a refused Send wrote nothing.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "FrmMain.h"
#include "SimProcess.h"
#include "protocol/TraceFile.h"

using namespace tarnel::gui;

// Sending, saving and loading the configuration in the real window, offscreen, on a virtual
// validator over a pseudo-terminal.
class ConfigUploadViewTest : public QObject {
    Q_OBJECT

private:
    template <typename W>
    static W* find(FrmMain& w, const QString& name) {
        return w.findChild<W*>(name);
    }
    static QPushButton* button(FrmMain& w, const char* name) {
        return find<QPushButton>(w, QString::fromLatin1(name));
    }
    static QComboBox* list(FrmMain& w, const char* name) {
        return find<QComboBox>(w, QString::fromLatin1(name));
    }
    static QString shownText(QComboBox* box) {
        // A -1 index means no item is shown, so the placeholder text is returned.
        return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
    }
    static void choose(QComboBox* box, const QString& item) {
        const int index = box->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        box->setCurrentIndex(index);
        emit box->activated(index);  // what the technician's pick raises
    }
    static void waitForDevice(FrmMain& w) {
        QTRY_VERIFY_WITH_TIMEOUT(w.host().tool().state().linkFound, 5000);
    }
    // Opening the panel while the device answers reads its configuration into it.
    static void openPanel(FrmMain& w) {
        button(w, "cmdConfig")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.host().tool().state().panelBuilt, std::int16_t(2), 5000);
    }
    // Answers the next modal dialog from the event loop.
    static void answerNextModal(std::function<void(QWidget*)> answer) {
        // exec runs a nested event loop inside the click, so the answer must come from a timer
        // event handled there; the timer stops and deletes itself at the first modal it finds, so
        // one call answers one dialog.
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                timer->stop();
                timer->deleteLater();
                answer(modal);
            }
        });
        timer->start();
    }
    // The configuration file dialog, checked and answered with a path.
    static void answerFileDialog(const QString& title, const QStringList& filters,
                                 const QString& path, bool* seen) {
        // Captures by value because the lambda runs after this function has returned; the seen
        // flag must outlive the dialog.
        answerNextModal([=](QWidget* modal) {
            auto* dlg = qobject_cast<QFileDialog*>(modal);
            // A failed check returns from the lambda before seen is set, so the caller's
            // QVERIFY(seen) reports it.
            QVERIFY(dlg);
            QCOMPARE(dlg->objectName(), QStringLiteral("dlgDialog1"));
            QCOMPARE(dlg->windowTitle(), title);
            QCOMPARE(dlg->nameFilters(), filters);
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(path);
            static_cast<QDialog*>(dlg)->accept();
            *seen = true;
        });
    }
    // Enable=1-8 leaves Check1_13 unticked and Check1_0 ticked, and country, scale and decimal
    // fill Text1 to Text3, the start state the tests edit from.
    static QStringList configArgs() {
        return {"--family", "saldon",       "--serial", "SN00000042",  "--config", "interface=0",
                "--config", "options-a=0",  "--config", "options-b=8", "--config", "enable=1-8",
                "--config", "country=0840", "--config", "scale=100",   "--config", "decimal=2"};
    }

private slots:
    void aValueEditedInThePanelIsSentAndComesBackFromTheDevice() {
        SimProcess sim(configArgs());
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.resize(1280, 800);
        w.show();
        waitForDevice(w);
        openPanel(w);
        QCOMPARE(shownText(list(w, "lstPulseRate")), QStringLiteral("Slow Pulse Rate"));
        QCOMPARE(shownText(list(w, "lstBezel")), QStringLiteral("Stay ON"));

        // Three edits of different kinds: a list pick, a channel tick and a security button.
        choose(list(w, "lstPulseRate"), QStringLiteral("Fast Pulse Rate"));
        find<QCheckBox>(w, QStringLiteral("Check1_13"))->click();
        button(w, "cmdButton1_5")->click();
        auto* status = find<QLabel>(w, QStringLiteral("lblUploadStatus"));
        auto* progress = find<QProgressBar>(w, QStringLiteral("ProgressBar2"));
        QVERIFY(status && progress);
        QVERIFY(status->isVisible());
        button(w, "cmdSend")->click();
        // The status and 50 % progress show as soon as the click returns, and Send stays disabled
        // until the upload ends with DONE and 100 %.
        QCOMPARE(status->text(), QStringLiteral("   PROCESSING ..."));
        QCOMPARE(progress->value(), 50);
        QVERIFY(!button(w, "cmdSend")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("   DONE"), 5000);
        QCOMPARE(progress->value(), 100);
        QVERIFY(button(w, "cmdApply")->isEnabled());

        // Read back from the device: the edits are there, the rest as it was.
        QTRY_VERIFY_WITH_TIMEOUT(button(w, "cmdRefresh")->isEnabled(), 5000);
        button(w, "cmdRefresh")->click();
        // The Refresh reply rebuilds the panel, and panelBuilt reaches 2 again once it is filled.
        QTRY_COMPARE_WITH_TIMEOUT(w.host().tool().state().panelBuilt, std::int16_t(2), 5000);
        QCOMPARE(shownText(list(w, "lstPulseRate")), QStringLiteral("Fast Pulse Rate"));
        QVERIFY(find<QCheckBox>(w, QStringLiteral("Check1_13"))->isChecked());
        QVERIFY(find<QCheckBox>(w, QStringLiteral("Check1_0"))->isChecked());
        QCOMPARE(button(w, "cmdButton1_5")->text(), QStringLiteral("H"));
        QCOMPARE(shownText(list(w, "lstBezel")), QStringLiteral("Stay ON"));
        QCOMPARE(find<QLineEdit>(w, QStringLiteral("Text1"))->text(), QStringLiteral("0840"));
    }

    void aFailedCheckIsShownAndNothingIsSent() {
        SimProcess sim(configArgs());
        QVERIFY(sim.ready());
        const QString tracePath = sim.filePath(QStringLiteral("trace.txt"));
        tarnel::TraceFile trace;  // outlives the window, which writes to it
        QVERIFY(!trace.open(tracePath.toStdString(), {}));
        FrmMain w(sim.home());
        w.host().setTrace(&trace);
        w.show();
        waitForDevice(w);
        openPanel(w);
        choose(list(w, "lstInterface"), QStringLiteral("MDB (NAMA)"));
        find<QCheckBox>(w, QStringLiteral("chkBattery"))->click();
        auto* power = find<QLineEdit>(w, QStringLiteral("txtPower"));
        QVERIFY(power->isVisible() && power->isEnabled());
        // The field is cleared first so the typed 300 replaces it, a value above the 255 limit the
        // message names.
        power->setText(QString());
        QTest::keyClicks(power, QStringLiteral("300"));

        QString shown;
        // Armed before the click because the message box opens inside it; shown stays empty until
        // the box is answered.
        answerNextModal([&shown](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = box->text();
            box->accept();
        });
        button(w, "cmdSend")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 5000);
        QCOMPARE(shown, QStringLiteral("Battery OFF timer can't be less than 1 second or higher "
                                       "than 255 seconds."));
        QTest::qWait(700);  // two polls go by
        QFile lines(tracePath);
        QVERIFY(lines.open(QIODevice::ReadOnly));
        const QByteArray all = lines.readAll();
        // No frame starting with these bytes may appear, and the status label stays empty because
        // the upload never started.
        QVERIFY2(!all.contains("27 03 63 9D 21"), "a configuration write went out");
        QCOMPARE(find<QLabel>(w, QStringLiteral("lblUploadStatus"))->text(), QString());
    }

    void saveAndLoadUseTheirDialogsAndBringTheValuesBack() {
        SimProcess sim(configArgs());
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        waitForDevice(w);
        openPanel(w);
        const QString path = sim.filePath(QStringLiteral("kept.cfg"));

        bool seen = false;
        answerFileDialog(
            QStringLiteral("Tarnel Save Config"),
            {QStringLiteral("Tarnel Config Files (*.cfg)"), QStringLiteral("All Files (*.*)")},
            path, &seen);
        button(w, "cmdSave")->click();
        QVERIFY(seen);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file uses CRLF line ends, and the test fixes its line count.
        QCOMPARE(file.readAll().count("\r\n"), 114);
        file.close();
        QFile settings(sim.filePath(QStringLiteral("FLASH.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        // Index 2 is the third CRLF line of FLASH.ini, after the port setting and the hex path,
        // and it keeps the last configuration path.
        QCOMPARE(QString::fromUtf8(settings.readAll()).split(QStringLiteral("\r\n")).value(2),
                 path);

        // Both edits differ from the saved file: the pulse rate changes, and Check1_2, ticked by
        // enable=1-8, is unticked, so Load must restore both.
        choose(list(w, "lstPulseRate"), QStringLiteral("Fast Pulse Rate"));
        find<QCheckBox>(w, QStringLiteral("Check1_2"))->click();
        seen = false;
        answerFileDialog(
            QStringLiteral("Tarnel - Load Configuration"),
            {QStringLiteral("Tarnel Config File (*.cfg)"), QStringLiteral("All files (*.*)")}, path,
            &seen);
        button(w, "cmdLoad")->click();
        QVERIFY(seen);
        QCOMPARE(shownText(list(w, "lstPulseRate")), QStringLiteral("Slow Pulse Rate"));
        QVERIFY(find<QCheckBox>(w, QStringLiteral("Check1_2"))->isChecked());
    }

    void defaultValuesFillThePanel() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        button(w, "cmdConfig")->click();
        // No device is needed: Default fills the panel itself, turns Parallel back into Pulse and
        // counts as a change, so Apply is enabled.
        choose(list(w, "lstInterface"), QStringLiteral("Parallel"));
        button(w, "cmdDefault")->click();
        QCOMPARE(shownText(list(w, "lstInterface")), QStringLiteral("Pulse"));
        QCOMPARE(list(w, "lstBezel")->count(), 4);
        QCOMPARE(find<QLineEdit>(w, QStringLiteral("Text2"))->text(), QStringLiteral("100"));
        QVERIFY(button(w, "cmdApply")->isEnabled());
    }
};

QTEST_MAIN(ConfigUploadViewTest)
#include "ConfigUploadViewTest.moc"
