#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "FrmMain.h"
#include "SimProcess.h"

// The real window, offscreen, on a virtual validator's pseudo-terminal.
class FrmMainTest : public QObject {
    Q_OBJECT

private:
    static QString labelText(FrmMain& w, const char* name) {
        auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    static QPushButton* buttonOf(FrmMain& w, const char* name) {
        return w.findChild<QPushButton*>(QString::fromLatin1(name));
    }

private slots:
    void findsValidatorAndShowsItsIdentity() {
        SimProcess sim({"--family", "oribel", "--serial", "SN00000042", "--country", "EURO",
                        "--software", "ORB-STD-01", "--version", "0412", "--restriction", "3"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 3000);
        QCOMPARE(labelText(w, "Label6_4"), QStringLiteral("ORIBEL"));
        QCOMPARE(labelText(w, "Label6_5"), QStringLiteral("EURO      "));
        QCOMPARE(labelText(w, "Label6_8"), QStringLiteral("SN00000042"));
        QCOMPARE(labelText(w, "Label10"), QStringLiteral("RESTRICTED UNIT"));
        QVERIFY(buttonOf(w, "cmdRefresh")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdFlashRqt")->isEnabled());  // no image loaded yet

        // Start-up wrote the default port, and the Com menu shows it.
        QFile ini(sim.filePath("FLASH.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), QByteArray("ComSetting=1"));
        QVERIFY(w.findChild<QAction*>("mnuCom1_1")->isChecked());
        QVERIFY(!w.findChild<QAction*>("mnuCom1_2")->isChecked());
        QCOMPARE(w.findChild<QTimer*>("tmrPoll")->interval(), 300);
    }

    void silentValidatorShowsDisconnectedAndDisablesDeviceButtons() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        QTest::qWait(1200);
        QCOMPARE(labelText(w, "Label7_0"), QStringLiteral("DISCONNECTED"));
        QVERIFY(!buttonOf(w, "cmdSend")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdCalibrate")->isEnabled());
        QVERIFY(!buttonOf(w, "cmdFlashRqt")->isEnabled());
    }

    void validatorThatGoesAwayIsFoundAgain() {
        auto sim = std::make_unique<SimProcess>(QStringList{"--family", "saldon"});
        QVERIFY(sim->ready());
        FrmMain w(sim->home());
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("HARDWARE FOUND"), 3000);
        sim->stop();
        QTRY_COMPARE_WITH_TIMEOUT(labelText(w, "Label7_0"), QStringLiteral("DISCONNECTED"), 3000);
        QCOMPARE(labelText(w, "Label6_4"), QString());
    }
};

QTEST_MAIN(FrmMainTest)
#include "FrmMainTest.moc"
