/*
 * Qt Test suite that drives the real main window against a silent simulated validator. It types
 * technician codes into the code window and checks which tabs, buttons and menus each mode
 * reveals. Each slot builds its own SimProcess and FrmMain, so no state passes between tests.
 * Helpers find widgets by object name, and answerNextBox must be armed before the click that opens
 * a modal box, because that click does not return until the box is closed. The factory test also
 * stages a working directory with FLASH.ini, a batch file and two hex parts, then waits for the
 * combined Gall.hex to be built and loaded.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>
#include <functional>

#include "FrmMain.h"
#include "ShellMenus.h"
#include "SimProcess.h"
#include "TechnicianCodeFixture.h"
#include "image/HexFileBuilder.h"

using namespace tarnel::gui;

using tarnel::testing::fixtureTechnicianCode;

// The technician code window and the factory build buttons on the real main window,
// offscreen, beside a silent virtual validator.
class ModesWindowTest : public QObject {
    Q_OBJECT

private:
    template <typename T>
    static T* named(QObject* parent, const char* name) {
        // findChild searches all descendants by object name. A null parent yields null instead of
        // a call, so a lookup inside a window that is not open simply returns null.
        return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static QPushButton* button(QObject* parent, const char* name) {
        return named<QPushButton>(parent, name);
    }
    static QString code(const char* name) {
        // Codes come from the shared fixture rather than being written out in the tests.
        return QString::fromStdString(fixtureTechnicianCode(name));
    }
    // Answers the next modal box from the event loop, handing it to a check first.
    static void answerNextBox(std::function<void(QMessageBox*)> check,
                              QMessageBox::StandardButton answer = QMessageBox::Ok) {
        // The timer has no parent and polls every 20 ms, because the box runs its own nested event
        // loop while the click that opened it is still blocked.
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, check, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Ticks before the box appears do nothing, so arming the timer early is harmless.
            if (!box) return;
            // Stopping and scheduling deletion on the first hit means each call answers exactly
            // one box.
            timer->stop();
            timer->deleteLater();
            check(box);
            // The chosen answer must be a button the box actually shows, since the result of
            // button() is clicked without a check.
            box->button(answer)->click();
        });
        timer->start();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        // On failure QVERIFY returns from this helper only. The test is marked failed, but the
        // calling slot keeps running.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static void openPanel(FrmMain& w) {
        button(&w, "cmdConfig")->click();
        QVERIFY(named<QTabBar>(&w, "tbsOptions")->isVisible());
    }
    static FrmCode* openCodeWindow(FrmMain& w) {
        button(&w, "cmdCode")->click();
        // cmdCode toggles the window, showing it when hidden and hiding it when shown.
        // codeWindow() becomes null once a code has been submitted.
        return w.codeWindow();
    }
    static void typeCode(FrmMain& w, const QString& typed) {
        FrmCode* frmCode = openCodeWindow(w);
        QVERIFY(frmCode && frmCode->isVisible());
        QTest::keyClicks(frmCode->txtCode(), typed);
        // Return activates cmdCodeOk because it is the window's default button.
        QTest::keyClick(frmCode->txtCode(), Qt::Key_Return);  // the default button
    }

private slots:
    void theDefaultAdvancedCodeShowsTheAdvancedPage() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        openPanel(w);
        // In normal mode only the first options tab exists and calibration stays hidden.
        QVERIFY(!button(&w, "cmdCalibrate")->isVisible());
        auto* tabs = named<QTabBar>(&w, "tbsOptions");
        QCOMPARE(tabs->count(), 1);

        FrmCode* frmCode = openCodeWindow(w);
        QVERIFY(frmCode);
        QCOMPARE(frmCode->windowTitle(), QStringLiteral("Tarnel  Tech ID"));
        QCOMPARE(named<QLabel>(frmCode, "lblCode")->text(), QStringLiteral("Enter Code"));
        QVERIFY(button(frmCode, "cmdCodeOk")->isDefault());
        QCOMPARE(button(frmCode, "cmdCodeOk")->text(), QStringLiteral("&OK"));
        QCOMPARE(button(frmCode, "cmdCancelCode")->text(), QStringLiteral("&Cancel"));
        const QString advanced = code("advanced");
        QVERIFY(!advanced.isEmpty());
        // Typing the code in upper case checks that the code is accepted regardless of case.
        QTest::keyClicks(frmCode->txtCode(), advanced.toUpper());
        QCOMPARE(frmCode->txtCode()->echoMode(), QLineEdit::Password);
        // Password echo shows one asterisk per typed character, so the display length equals the
        // code length.
        QCOMPARE(frmCode->txtCode()->displayText(), QString(advanced.size(), QLatin1Char('*')));
        QTest::keyClick(frmCode->txtCode(), Qt::Key_Return);

        // The window closes through the event loop, so this polls until codeWindow() is null.
        QTRY_VERIFY(!w.codeWindow());
        QCOMPARE(w.host().tool().state().advancedMode, std::int16_t(1));
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Advanced Options"));
        tabs->setCurrentIndex(1);
        QVERIFY(named<QWidget>(&w, "picOptions_1")->isVisible());
        QVERIFY(named<QWidget>(&w, "lstAcceptance")->isVisible());
        QVERIFY(!named<QWidget>(&w, "Shape11")->isVisible());
        QVERIFY(button(&w, "cmdCalibrate")->isVisible());
        // The advanced page reveals calibration but not the factory build button.
        QVERIFY(!button(&w, "cmdOribelHex")->isVisible());
    }

    // Cancel keeps the window but never the typed code; OK closes it for good.
    void theBoxIsEmptiedWheneverTheWindowHides() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        openPanel(w);
        FrmCode* first = openCodeWindow(w);
        QTest::keyClicks(first->txtCode(), QStringLiteral("secret"));
        // Cancel hides the window and clears the box.
        button(first, "cmdCancelCode")->click();
        QVERIFY(!first->isVisible());
        QVERIFY(first->txtCode()->text().isEmpty());
        // Reopening after cancel returns the same window object, not a new one.
        QCOMPARE(openCodeWindow(w), first);
        QVERIFY(first->isVisible());
        QVERIFY(first->txtCode()->text().isEmpty());
        button(&w, "cmdCode")->click();  // shown: the button hides it
        QVERIFY(!first->isVisible());

        QString said;
        // Armed before typing, since pressing Return on an unknown code raises a blocking box.
        answerNextBox([&](QMessageBox* box) { said = box->text(); });
        typeCode(w, QStringLiteral("no such thing"));
        QCOMPARE(said, QStringLiteral("No such code, return to normal mode"));
        QTRY_VERIFY(!w.codeWindow());
        FrmCode* next = openCodeWindow(w);
        QVERIFY(next);
        QVERIFY(next->txtCode()->text().isEmpty());
        // After an unknown code the panel stays in normal mode, with one tab and the first page
        // showing.
        QCOMPARE(named<QTabBar>(&w, "tbsOptions")->count(), 1);
        QVERIFY(named<QWidget>(&w, "picOptions_0")->isVisible());
    }

    // Factory mode: the build button starts the batch file in the working directory, and after
    // the confirmation the parts become Gall.hex, loaded into the software panel.
    void theOribelButtonCombinesAndLoadsGallHex() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QDir home(sim.home());
        QVERIFY(home.mkdir(QStringLiteral("build")));
        const QString work = home.filePath(QStringLiteral("build"));
        writeFile(home.filePath(QStringLiteral("FLASH.ini")),
                  "ComSetting=1\r\n\r\n\r\n" + work.toUtf8() + "\r\n");
        QFile tarnelIni(home.filePath(QStringLiteral("Tarnel.ini")));
        QVERIFY(tarnelIni.open(QIODevice::Append));
        // BatchRunner=sh lets GO.BAT run under a POSIX shell.
        tarnelIni.write("\r\nBatchRunner=sh\r\n");
        tarnelIni.close();
        // The batch file only tells where it ran.
        writeFile(work + QStringLiteral("/GO.BAT"), "pwd > ran-in.txt\n");
        const QByteArray identity =
            QByteArray(1, '\1') + "EURO      COMBINED  4.6c" + QByteArray(1, '\0');
        tarnel::HexFileBuilder main;
        // The identity is written from 0x4000 as a 16-byte record followed by a 9-byte record at
        // 0x4010. That covers the first 25 bytes of the 26-byte array, so the final zero is not
        // written.
        main.data(0x4000, std::span(reinterpret_cast<const std::uint8_t*>(identity.data()), 16));
        main.data(0x4010,
                  std::span(reinterpret_cast<const std::uint8_t*>(identity.data()) + 16, 9));
        main.end();
        tarnel::HexFileBuilder data;
        data.data(0x0100, {0x12, 0x34});
        data.end();
        writeFile(work + QStringLiteral("/GMAIN.HEX"), QByteArray::fromStdString(main.text()));
        writeFile(work + QStringLiteral("/GDATA01.HEX"), QByteArray::fromStdString(data.text()));

        FrmMain w(sim.home());
        w.show();
        QVERIFY(!button(&w, "cmdOribelHex")->isVisible());
        // Outside factory mode both the build button and the settings menu are hidden.
        QVERIFY(!w.findChild<QMenu*>(QStringLiteral("mnuSettings"))->menuAction()->isVisible());
        openPanel(w);
        typeCode(w, code("factory"));
        QTRY_VERIFY(!w.codeWindow());
        QVERIFY(button(&w, "cmdOribelHex")->isVisible());
        QVERIFY(button(&w, "cmdSaldonHex")->isVisible());
        QVERIFY(w.findChild<QMenu*>(QStringLiteral("mnuSettings"))->menuAction()->isVisible());
        QVERIFY(named<QLineEdit>(&w, "txtSerial")->isVisible());

        // Recorded so the test can check later that running the batch file does not move the
        // process's working directory.
        const QString before = QDir::currentPath();
        QString confirmation;
        // Armed before the click, because the confirmation box blocks the build until it is
        // answered.
        answerNextBox([&](QMessageBox* box) { confirmation = box->text(); });
        button(&w, "cmdOribelHex")->click();
        QCOMPARE(confirmation,
                 QStringLiteral("HEX codes compiling. Click OK button to combine them."));
        const QString gall = work + QStringLiteral("/Gall.hex");
        // Allows up to 5 s for the batch file to run and the parts to be combined.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(gall), 5000);
        QTRY_COMPARE(named<QLabel>(&w, "lblHexFile")->text(), gall);
        QCOMPARE(named<QLabel>(&w, "Label6_0")->text(), QStringLiteral("ORIBEL"));
        // The process's current directory is unchanged after the batch run.
        QCOMPARE(QDir::currentPath(), before);
        QFile ran(work + QStringLiteral("/ran-in.txt"));
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // Both paths are canonicalised because pwd may report a symlink-resolved form of the
        // temporary directory.
        QCOMPARE(QDir(QString::fromUtf8(ran.readAll().trimmed())).canonicalPath(),
                 QDir(work).canonicalPath());
    }

    void withoutAWorkingDirectoryTheSettingsWindowOpens() {
        SimProcess sim({"--family", "saldon", "--silent"});
        writeFile(QDir(sim.home()).filePath(QStringLiteral("FLASH.ini")),
                  "ComSetting=1\r\n\r\n\r\n\r\n");
        FrmMain w(sim.home());
        w.show();
        // Factory mode is applied directly through the tool instead of typing the code.
        w.host().tool().technicianModes().applyCode(tarnel::TechCode::Factory);
        button(&w, "cmdSaldonHex")->click();
        // Without a working directory the build button opens the settings window instead of
        // building. The window becomes visible through the event loop, hence the polling check.
        QVERIFY(w.shell().settingWindow());
        QTRY_VERIFY(w.shell().settingWindow()->isVisible());
    }
};

QTEST_MAIN(ModesWindowTest)
#include "ModesWindowTest.moc"
