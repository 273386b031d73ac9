/*
 * Qt Test suite for the shell's secondary windows on the real main window — about box, help,
 * settings and scrolling — beside a silent simulated validator. Each slot creates its own
 * SimProcess and FrmMain, and helpers look up widgets and actions by object name. answerNextBox is
 * armed before any click that raises a modal box, answering it with OK after recording what it
 * showed. The settings tests read FLASH.ini back byte for byte to check which line changes and
 * that a failed write keeps the window open. The scrolling test checks how bar values map to
 * content offsets in 40-pixel steps across several window sizes.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>
#include <functional>

#include "FrmMain.h"
#include "MainScrollArea.h"
#include "ShellMenus.h"
#include "SimProcess.h"

using namespace tarnel::gui;

// The shell's windows on the real main window, offscreen, beside a silent virtual validator.
class ShellWindowsTest : public QObject {
    Q_OBJECT

private:
    // Answers the next modal box from the event loop with OK, handing it to a check first.
    static void answerNextBox(std::function<void(QMessageBox*)> check) {
        // Same polling pattern as the mode tests: a parentless 20 ms timer that answers the first
        // modal QMessageBox it finds and then deletes itself.
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, check] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer->stop();
            timer->deleteLater();
            check(box);
            // Always answers with OK, so only boxes that show an OK button can be handled.
            box->button(QMessageBox::Ok)->click();
        });
        timer->start();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        // A missing or unreadable file reads as "<missing>", so a comparison fails with a visible
        // value instead of an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    template <typename T>
    static T* named(QWidget* parent, const char* name) {
        return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static QAction* action(FrmMain& w, const char* name) {
        // Searching from the main window also finds actions that live in its menus.
        return w.findChild<QAction*>(QString::fromLatin1(name));
    }

private slots:
    void aboutShowsNameVersionAndLogo() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        action(w, "About")->trigger();
        FrmAbout* about = w.shell().aboutWindow();
        QVERIFY(about);
        QVERIFY(about->isVisible());
        QCOMPARE(about->objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(named<QLabel>(about, "lblTitle")->text(), QStringLiteral("Tarnel"));
        QCOMPARE(named<QLabel>(about, "lblVersion")->text(), QStringLiteral("Version 4.6c"));
        // A non-null pixmap shows that the logo image was loaded.
        QVERIFY(!named<QLabel>(about, "picIcon")->pixmap().isNull());
        QCOMPARE(named<QPushButton>(about, "cmdInfo")->text(), QStringLiteral("&System Info"));
        QCOMPARE(named<QPushButton>(about, "cmdExit")->text(), QStringLiteral("&OK"));

        named<QPushButton>(about, "cmdExit")->click();
        // OK closes the about window and the shell drops it; aboutWindow() turns null through the
        // event loop.
        QTRY_VERIFY(!w.shell().aboutWindow());
    }

    void systemInfoWithoutTheToolShowsThatItIsUnavailable() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        action(w, "About")->trigger();
        QString text;
        // Armed before the click, since the unavailable notice is a blocking box.
        answerNextBox([&text](QMessageBox* box) { text = box->text(); });
        named<QPushButton>(w.shell().aboutWindow(), "cmdInfo")->click();
        QCOMPARE(text, QStringLiteral("System Information Is Unavailable At This Time"));
    }

    void helpWithoutTheHelpFileOpensTheBuiltInHelpAndFindsAWord() {
        SimProcess sim({"--family", "oribel", "--silent"});
        // Precondition: no help file exists, so the built-in help must open.
        QVERIFY(!QFileInfo::exists(sim.filePath("tarnel3.chm")));
        FrmMain w(sim.home());
        w.show();
        action(w, "index")->trigger();
        HelpWindow* help = w.shell().helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->objectName(), QStringLiteral("frmHelp"));
        auto* contents = named<QListWidget>(help, "lstContents");
        // The contents list holds at least eight pages, with "Getting started" first and shown on
        // opening.
        QVERIFY(contents->count() >= 8);
        QCOMPARE(contents->item(0)->text(), QStringLiteral("Getting started"));
        QVERIFY(help->browser()->toPlainText().contains(QStringLiteral("ORIBEL and SALDON")));

        // Choosing a page in the contents shows it.
        contents->setCurrentRow(4);
        QVERIFY(help->browser()->toPlainText().contains(
            QStringLiteral("Error: Chip Erase Error (Block n)")));

        // The search lists the pages that hold the word and opens the first with it marked.
        auto* search = named<QLineEdit>(help, "txtSearch");
        // Typing alone updates the results list; no Return is needed to search.
        QTest::keyClicks(search, QStringLiteral("dialout"));
        auto* results = named<QListWidget>(help, "lstResults");
        QVERIFY(results->isVisible());
        QCOMPARE(results->count(), 2);  // the page's title and the text around the word
        QCOMPARE(results->item(0)->text(),
                 QStringLiteral("Connecting a validator and choosing a port"));
        QVERIFY(results->item(1)->text().contains(QStringLiteral("group dialout")));
        // Return opens the first matching page with the word selected and marked by exactly one
        // extra selection.
        QTest::keyClick(search, Qt::Key_Return);
        QVERIFY(help->browser()->source().path().endsWith(QStringLiteral("02-connecting.html")));
        QCOMPARE(help->browser()->textCursor().selectedText(), QStringLiteral("dialout"));
        QCOMPARE(help->browser()->extraSelections().size(), 1);

        // setText triggers the search as well; with no match the list holds a single notice line.
        search->setText(QStringLiteral("zeppelin"));
        QCOMPARE(results->count(), 1);
        QCOMPARE(results->item(0)->text(), QStringLiteral("Nothing found for \"zeppelin\"."));
    }

    // A help file without any viewer for it falls back to the built-in help as well.
    void helpFileWithoutAViewerOpensTheBuiltInHelp() {
        SimProcess sim({"--family", "oribel", "--silent"});
        // The help file exists but holds only four bytes, so only the lack of a viewer can send
        // help to the built-in window.
        writeFile(sim.filePath("tarnel3.chm"), "ITSF");
        QTemporaryDir emptyPath;
        const QByteArray oldPath = qgetenv("PATH");
        // PATH points at an empty directory, so no viewer program can be found.
        qputenv("PATH", emptyPath.path().toUtf8());
        FrmMain w(sim.home());
        w.show();
        action(w, "index")->trigger();
        // PATH is restored before any check, so a failing check cannot leave it emptied for the
        // tests after it.
        qputenv("PATH", oldPath);
        QVERIFY(w.shell().helpWindow());
        QVERIFY(w.shell().helpWindow()->isVisible());
    }

    // OK reads FLASH.ini again: a port chosen while the window was open stays, only line 4
    // changes. The menu is there in factory mode alone, and a second click hides the window.
    void settingsWindowWritesOnlyLineFour() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QFile ports(sim.filePath("ports.ini"));
        QVERIFY(ports.open(QIODevice::Append));
        // Maps COM2 to the simulator's link so that port 2 can be selected below.
        ports.write(("COM2=" + sim.linkPath() + "\n").toUtf8());
        ports.close();
        // FLASH.ini lines: port number, firmware path, save path and an empty working directory.
        writeFile(sim.filePath("FLASH.ini"),
                  "ComSetting=1\r\n/hex/old.hex\r\n/cfg/shop.cfg\r\n\r\n");
        QVERIFY(QDir(sim.home()).mkdir(QStringLiteral("build")));
        const QString build = sim.filePath("build");

        FrmMain w(sim.home());
        w.show();
        auto* mnuSettings = w.findChild<QMenu*>(QStringLiteral("mnuSettings"));
        QVERIFY(mnuSettings);
        QVERIFY(!mnuSettings->menuAction()->isVisible());
        w.host().tool().setFactoryMode(true);
        // The settings menu follows factory mode at once, with no restart.
        QVERIFY(mnuSettings->menuAction()->isVisible());

        action(w, "mnuDirectory")->trigger();
        FrmSetting* setting = w.shell().settingWindow();
        QVERIFY(setting);
        QVERIFY(setting->isVisible());
        QCOMPARE(setting->windowTitle(), QStringLiteral("Tarnel 3.6 - Settings"));
        QCOMPARE(named<QLabel>(setting, "lblComm")->text(), QStringLiteral("# 1"));
        QCOMPARE(named<QLabel>(setting, "lblFirm")->text(), QStringLiteral("/hex/old.hex"));
        QCOMPARE(named<QLabel>(setting, "lblSave")->text(), QStringLiteral("/cfg/shop.cfg"));
        QCOMPARE(named<QLabel>(setting, "lblHex")->text(), QDir(sim.home()).absolutePath());
        QCOMPARE(setting->selectedFolder(), QDir(sim.home()).absolutePath());
        QCOMPARE(named<QPushButton>(setting, "cmdOk")->toolTip(),
                 QStringLiteral("Click here to enter working directory."));

        // The menu action toggles the same window: a second trigger hides it and a third shows it
        // again.
        action(w, "mnuDirectory")->trigger();
        QVERIFY(!setting->isVisible());
        action(w, "mnuDirectory")->trigger();
        QVERIFY(setting->isVisible());

        action(w, "mnuCom1_2")->trigger();
        // Choosing a port rewrites FLASH.ini immediately; its first 14 bytes are "ComSetting=2"
        // plus CRLF.
        QCOMPARE(readFile(sim.filePath("FLASH.ini")).left(14), QByteArray("ComSetting=2\r\n"));

        setting->selectFolder(build);
        QCOMPARE(setting->selectedFolder(), build);
        QString said;
        answerNextBox([&said](QMessageBox* box) { said = box->text(); });
        // OK rereads FLASH.ini, so the port written while the window was open survives and only
        // the fourth line is replaced by the chosen folder.
        named<QPushButton>(setting, "cmdOk")->click();
        QCOMPARE(said, QStringLiteral("Directory selected"));
        QCOMPARE(readFile(sim.filePath("FLASH.ini")),
                 "ComSetting=2\r\n/hex/old.hex\r\n/cfg/shop.cfg\r\n" + build.toUtf8() + "\r\n");
        // The tool's in-memory working directory is updated along with the file.
        QCOMPARE(QString::fromStdString(w.host().tool().state().workingDirectory), build);
        // After a successful save the window closes and the shell drops it.
        QTRY_VERIFY(!w.shell().settingWindow());
    }

    void settingsWindowReportsAFailedWriteAndStaysOpen() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        w.host().tool().setFactoryMode(true);
        action(w, "mnuDirectory")->trigger();
        // FLASH.ini cannot be replaced while a folder stands in its place.
        QVERIFY(QFile::remove(sim.filePath("FLASH.ini")));
        QVERIFY(QDir(sim.home()).mkdir(QStringLiteral("FLASH.ini")));
        QString said;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        answerNextBox([&](QMessageBox* box) {
            said = box->text();
            icon = box->icon();
        });
        named<QPushButton>(w.shell().settingWindow(), "cmdOk")->click();
        // Only the message's opening sentence is fixed; anything after it is not compared.
        QVERIFY(said.startsWith(QStringLiteral("The working directory was not saved.")));
        QCOMPARE(icon, QMessageBox::Critical);
        // On a failed write the window stays open so another folder can be chosen.
        QVERIFY(w.shell().settingWindow());
        QVERIFY(w.shell().settingWindow()->isVisible());
    }

    // Bars stand only on a short side, step 40 pixels (600 twips) per unit, place the content by
    // their value alone, and the corner button between them goes to the far corner.
    void scrollingKeepsTheCornerButtonAndTheStep() {
        SimProcess sim({"--family", "oribel", "--silent"});
        FrmMain w(sim.home());
        w.show();
        auto* area = qobject_cast<MainScrollArea*>(w.centralWidget());
        QVERIFY(area);
        auto* vbar = area->verticalScrollBar();
        auto* hbar = area->horizontalScrollBar();
        QCOMPARE(vbar->objectName(), QStringLiteral("VScroll1"));
        // The window's size increment equals one scroll step, so resizing moves in whole steps.
        QCOMPARE(MainScrollArea::stepPixels(), 40);
        QCOMPARE(w.sizeIncrement(), QSize(40, 40));
        // The window opens at the size it is laid out for: no bar.
        QVERIFY(!vbar->isVisible());
        QVERIFY(!hbar->isVisible());
        // baseSize holds the height of everything around the scroll area, such as the menu and
        // status bars.
        QCOMPARE(w.baseSize().height(), w.height() - area->height());

        // The client area of a 600 x 400 window, whatever the status bar below it takes.
        w.resize(600, 400 + w.statusBar()->height());
        QTRY_VERIFY(vbar->isVisible());
        QVERIFY(hbar->isVisible());
        auto* corner = area->cornerButton();
        QCOMPARE(corner->objectName(), QStringLiteral("cmdCorner"));
        QVERIFY(corner->isVisible());
        // Value 1 is the top position, not 0.
        QCOMPARE(vbar->minimum(), 1);
        const int designHeight = std::max(720, area->content()->minimumSizeHint().height());
        // Pixels convert to twips at 15 per pixel and steps are 600 twips, then 2 is added. For
        // example, with a design height of 720 and a viewport of 380 pixels: 340 × 15 / 600 = 8,
        // plus 2 gives 10. Values 1 to 10 then cover 9 steps of 40 pixels, which is at least the
        // 340 hidden pixels.
        QCOMPARE(vbar->maximum(), (designHeight - area->height()) * 15 / 600 + 2);
        QCOMPARE(area->content()->pos(), QPoint(0, 0));

        for (int value : {3, 2, 2, 4, 3}) {
            vbar->setValue(value);
            // The offset depends only on the current value, never on the previous one: value 3
            // gives −80 whether reached from 2 or from 4.
            QCOMPARE(area->content()->y(), -(value - 1) * 40);
        }
        vbar->setValue(1);
        QCOMPARE(area->content()->y(), 0);

        // The corner button moves both bars to their maximum at once.
        QTest::mouseClick(corner, Qt::LeftButton);
        QCOMPARE(vbar->value(), vbar->maximum());
        QCOMPARE(hbar->value(), hbar->maximum());
        QCOMPARE(area->content()->pos(),
                 QPoint(-(hbar->maximum() - 1) * 40, -(vbar->maximum() - 1) * 40));
        // The far corner of the content is in view, with less than one step to spare.
        const QRect content = area->content()->geometry();
        const QSize view = area->viewport()->size();
        // Because the maximum rounds up by whole steps, the content's far edge lies inside the
        // viewport by less than one 40-pixel step.
        QVERIFY(content.right() < view.width() && content.right() >= view.width() - 40);
        QVERIFY(content.bottom() < view.height() && content.bottom() >= view.height() - 40);

        // Only the width short: one bar, no corner button.
        w.resize(700, 1000);
        QTRY_VERIFY(!vbar->isVisible());
        QVERIFY(hbar->isVisible());
        QVERIFY(!corner->isVisible());
        // Once the height fits, the vertical bar goes and the content returns to y = 0.
        QCOMPARE(area->content()->y(), 0);

        // Large again: no bars, the content back at its place.
        w.resize(1400, 1000);
        QTRY_VERIFY(!hbar->isVisible());
        QCOMPARE(area->content()->pos(), QPoint(0, 0));
        // When nothing is short, the content is stretched to fill the viewport exactly.
        QCOMPARE(area->content()->size(), area->viewport()->size());
    }
};

QTEST_MAIN(ShellWindowsTest)
#include "ShellWindowsTest.moc"
