/*
 * Drives the main window's configuration panel offscreen against a simulated validator, finding
 * widgets by object name through the small static helpers. The first test starts a saldon
 * simulator with a full configuration, opens the panel with the device, uses a trace file to check
 * that no frame goes out between the read request and its reply, compares every control with the
 * configured values, then applies and compares the record read back. The other tests use a silent
 * oribel simulator, so the panel opens unfilled, and check which rows each interface shows, when
 * Apply becomes enabled, that closing empties the lists, and the tab pages.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QtTest>

#include "FrmMain.h"
#include "SimProcess.h"
#include "protocol/TraceFile.h"

using namespace tarnel::gui;

using tarnel::Pc;

// The configuration panel in the real window, offscreen, on a virtual validator.
class ConfigPanelViewTest : public QObject {
    Q_OBJECT

private:
    // findChild searches all descendants, so each name must be unique in the window; a missing
    // name or a widget of another type gives nullptr.
    template <typename W>
    static W* find(FrmMain& w, const char* name) {
        return w.findChild<W*>(QString::fromLatin1(name));
    }
    static QPushButton* button(FrmMain& w, const char* name) { return find<QPushButton>(w, name); }
    static QComboBox* list(FrmMain& w, const char* name) { return find<QComboBox>(w, name); }
    // Keeps every item in order, so comparing with a QStringList checks order and count too and
    // catches items left over from an earlier fill.
    static QStringList itemsOf(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
    // What a list shows: its item, or the text that is no item.
    static QString shownText(QComboBox* box) {
        // An index of -1 means no item is selected, and the box then shows its placeholder;
        // currentText would be empty. Example: a pulse setting with no matching item reads as
        // "None".
        return box->currentIndex() >= 0 ? box->currentText() : box->placeholderText();
    }
    // Picks by text, so the tests do not depend on item order; an absent item records a failure
    // with its text as the message.
    static void choose(QComboBox* box, const QString& item) {
        const int index = box->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so the signal the window reacts to is raised by
        // hand.
        emit box->activated(index);  // what the technician's pick raises
    }
    // Copies the two pictures from the build directory into the simulator's directory; only the
    // first test calls this, so only there does ImgVendSignal get a pixmap.
    static void copyPictures(const SimProcess& sim) {
        for (const char* name : {"high.jpg", "low.jpg"})
            QFile::copy(QStringLiteral(TARNEL_BIN_DIR "/") + QLatin1String(name),
                        sim.filePath(QLatin1String(name)));
    }
    static void waitForDevice(FrmMain& w) {
        // QTRY processes events while it waits, so the window's poll timer keeps running until the
        // tool reports the link, for at most 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(w.host().tool().state().linkFound, 5000);
    }
    // Opens the panel; with a device, the Refresh it runs builds it from the reply.
    static void openPanel(FrmMain& w, bool device) {
        // Without a device the panel is checked at once; with one, panelBuilt must first reach 2,
        // which is how these tests wait for the panel filled from the reply.
        button(w, "cmdConfig")->click();
        if (device)
            QTRY_COMPARE_WITH_TIMEOUT(w.host().tool().state().panelBuilt, std::int16_t(2), 5000);
        QVERIFY(find<QTabBar>(w, "tbsOptions")->isVisible());
    }

    // Built once and returned by reference. The values are checked back in the controls:
    // enable=1-12,17 ticks Check1_0 to Check1_11 and Check1_16, and security=3,9,20 puts H on
    // cmdButton1_2, cmdButton1_8 and cmdButton1_19.
    static const QStringList& configArgs() {
        // Pulse interface, pulses "None", fast rate, 2-way, magnetic and UV on with
        // sensitivity 0, battery timer 40 s with mode 0; pull-back HIGH, bezel "Stays ON",
        // vent, alarm and enable active high, sticky bill.
        static const QStringList kArgs{
            "--family", "saldon",
            "--serial", "SN00000042",
            "--config", "interface=0",
            "--config", "pulse-setting=0",
            "--config", "options-a=29",
            "--config", "options-b=251",
            "--config", "uv=0",
            "--config", "timer=40",
            "--config", "enable=1-12,17",
            "--config", "security=3,9,20",
            "--config", "pulses=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,255",
            "--config", "values=20,19,18,17,16,15,14,13,12,11,10,9,8,7,6,5,4,3,2,1",
            "--config", "mdb-base=9,8,7,6,5,4,3,2,1,0,10,20,30,40,50,60",
            "--config", "country=0840",
            "--config", "scale=300",
            "--config", "decimal=3"};
        return kArgs;
    }

private slots:
    void refreshShowsTheValidatorsConfigurationAndApplyReadsItBack() {
        SimProcess sim(configArgs());
        QVERIFY(sim.ready());
        copyPictures(sim);
        const QString tracePath = sim.filePath(QStringLiteral("trace.txt"));
        tarnel::TraceFile traceFile;  // outlives the window that writes it
        // open must return a value that converts to false on success; the trace is set on the host
        // before show so the first frames are recorded.
        QVERIFY(!traceFile.open(tracePath.toStdString(), {}));
        FrmMain w(sim.home());
        w.host().setTrace(&traceFile);
        w.resize(1280, 800);
        w.show();
        waitForDevice(w);
        openPanel(w, true);

        // The poll restarts once the read request has gone out after the reopening pause:
        // the next frame sent follows the reply instead of racing it.
        QFile trace(tracePath);
        QVERIFY(trace.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = trace.readAll().split('\n');
        // Keeps the index of the last TX line carrying the read request, since earlier polls may
        // have sent the same frame.
        qsizetype request = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].contains(" TX ") && lines[i].endsWith("27 03 06 FA 20 DF")) request = i;
        QVERIFY(request >= 0);
        // Scans from the request to the first empty line: the first RX line ends the check, and
        // any other line before it is a frame sent ahead of the reply.
        for (qsizetype i = request + 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
            if (lines[i].contains(" RX ")) break;
            QFAIL(qPrintable("a frame went out before the reply: " + lines[i]));
        }

        QCOMPARE(shownText(list(w, "lstInterface")), QStringLiteral("Pulse"));
        QCOMPARE(shownText(list(w, "lstPulse")), QStringLiteral("None"));  // no item
        QCOMPARE(list(w, "lstPulse")->currentIndex(), -1);
        QCOMPARE(shownText(list(w, "lstPulseRate")), QStringLiteral("Fast Pulse Rate"));
        QCOMPARE(shownText(list(w, "lstEnable")), QStringLiteral("Active High Enabled"));
        QCOMPARE(shownText(list(w, "lstBezel")), QStringLiteral("Stay ON"));
        QCOMPARE(shownText(list(w, "lstPullbackdetection")), QStringLiteral("HIGH Security"));
        QCOMPARE(shownText(list(w, "lstAcceptance")), QStringLiteral("2-way acceptance"));
        QCOMPARE(shownText(list(w, "lstVent")), QStringLiteral("Active High"));
        // Widget suffixes start at 0 and channels at 1, so ch = i + 1; for example i = 16 is
        // channel 17, the one enabled beyond 1-12.
        for (int i = 0; i < 20; ++i) {
            const int ch = i + 1;
            const QByteArray n = QByteArray::number(i);
            QCOMPARE(find<QCheckBox>(w, "Check1_" + n)->isChecked(), ch <= 12 || ch == 17);
            QCOMPARE(button(w, "cmdButton1_" + n)->text(),
                     ch == 3 || ch == 9 || ch == 20 ? QStringLiteral("H") : QStringLiteral("L"));
        }
        // The last pulse field, the first vend value and the last MDB base check that both ends of
        // each list land in the right field.
        QCOMPARE(find<QLineEdit>(w, "TextPulse_19")->text(), QStringLiteral("255"));
        QCOMPARE(find<QLineEdit>(w, "txtVend_0")->text(), QStringLiteral("20"));
        QCOMPARE(find<QLineEdit>(w, "TextMDB_15")->text(), QStringLiteral("60"));
        // Text1 to Text3 hold country, scale and decimal as text, so the country keeps its leading
        // zero.
        QCOMPARE(find<QLineEdit>(w, "Text1")->text(), QStringLiteral("0840"));
        QCOMPARE(find<QLineEdit>(w, "Text2")->text(), QStringLiteral("300"));
        QCOMPARE(find<QLineEdit>(w, "Text3")->text(), QStringLiteral("3"));
        QVERIFY(find<QCheckBox>(w, "chkUV")->isChecked());
        QVERIFY(find<QCheckBox>(w, "chkMag")->isChecked());
        QCOMPARE(find<QSlider>(w, "Slider1")->value(), 5);  // a sensitivity of 0 shows as 5
        QCOMPARE(find<QLabel>(w, "LabelUVBar")->text(), QStringLiteral("5"));
        QVERIFY(find<QCheckBox>(w, "chkBattery")->isChecked());
        QVERIFY(find<QRadioButton>(w, "OptionBat1")->isChecked());
        QCOMPARE(find<QLineEdit>(w, "txtPower")->text(), QStringLiteral("40"));
        QVERIFY(find<QRadioButton>(w, "Option1_0")->isChecked());
        QVERIFY(!find<QLabel>(w, "ImgVendSignal")->pixmap().isNull());
        // Exactly the Configuration page, and the Pulse rows on it.
        QVERIFY(find<QWidget>(w, "picOptions_0")->isVisible());
        QVERIFY(!find<QWidget>(w, "picOptions_1")->isVisible());
        QVERIFY(list(w, "lstEnable")->isVisible());
        QVERIFY(!list(w, "lstVent")->isVisible());
        QVERIFY(!find<QWidget>(w, "frmBattery")->isVisible());

        // Building the panel did not enable Apply; a security click does.
        auto* apply = button(w, "cmdApply");
        // Only a user change counts: the first security click enables Apply, and the second sets
        // the channel back to L so the applied record equals the one shown.
        QVERIFY(!apply->isEnabled());
        button(w, "cmdButton1_4")->click();
        QVERIFY(apply->isEnabled());
        button(w, "cmdButton1_4")->click();  // back to "L"

        // Copied before the click because read refers to the same field, which the readback during
        // Apply overwrites; the comparisons follow with no wait, so the readback has finished
        // inside the click.
        const tarnel::ConfigRecord shown = w.host().tool().state().configRecord;
        apply->click();
        const tarnel::ConfigRecord& read = w.host().tool().state().configRecord;
        tarnel::ConfigRecord expected = shown;
        expected.uvSensitivity = 5;  // the documented exception: 0 reads back as 5
        // The serial comes from the simulator's --serial argument.
        expected.serialNumber = "SN00000042";
        QCOMPARE(read.interfaceType, expected.interfaceType);
        QCOMPARE(read.pulseSetting, expected.pulseSetting);
        QCOMPARE(read.pulseRateFast, expected.pulseRateFast);
        QCOMPARE(read.alwaysEnabled, expected.alwaysEnabled);
        QCOMPARE(read.enableActiveHigh, expected.enableActiveHigh);
        QCOMPARE(read.twoWayAcceptance, expected.twoWayAcceptance);
        QCOMPARE(read.magSensor, expected.magSensor);
        QCOMPARE(read.uvSensor, expected.uvSensor);
        QCOMPARE(read.uvSensitivity, expected.uvSensitivity);
        QCOMPARE(read.batteryMode, std::uint8_t(32));  // mode 0 with the option on reads as 32
        QCOMPARE(read.batteryOffTimer, expected.batteryOffTimer);
        QCOMPARE(read.pullbackSecurity, expected.pullbackSecurity);
        QCOMPARE(read.bezelMode, expected.bezelMode);
        QCOMPARE(read.ventActiveHigh, expected.ventActiveHigh);
        QCOMPARE(read.alarmActiveHigh, expected.alarmActiveHigh);
        QCOMPARE(read.stickyBill, expected.stickyBill);
        QVERIFY(read.channelEnable == expected.channelEnable);
        QVERIFY(read.channelSecurity == expected.channelSecurity);
        QVERIFY(read.channelPulses == expected.channelPulses);
        QVERIFY(read.channelValue == expected.channelValue);
        QVERIFY(read.mdbBase == expected.mdbBase);
        QCOMPARE(read.mdbCountryCode, expected.mdbCountryCode);
        QCOMPARE(read.mdbScale, expected.mdbScale);
        QCOMPARE(read.mdbDecimal, expected.mdbDecimal);
        QCOMPARE(read.serialNumber, expected.serialNumber);
        // After Apply, Send is available.
        QVERIFY(button(w, "cmdSend")->isEnabled());
    }

    void interfaceChoiceShowsTheRightSettings() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        // With no device the panel opens unfilled, so the interface pick alone decides which rows
        // are visible.
        openPanel(w, false);
        choose(list(w, "lstInterface"), QStringLiteral("Parallel"));
        QVERIFY(list(w, "lstVent")->isVisible());
        QVERIFY(find<QWidget>(w, "frameVendSignal")->isVisible());
        QVERIFY(!list(w, "lstEnable")->isVisible());
        QVERIFY(!list(w, "lstPulse")->isVisible());
        QVERIFY(!find<QWidget>(w, "lblFastPulse")->isVisible());
        choose(list(w, "lstInterface"), QStringLiteral("MDB (NAMA)"));
        QVERIFY(find<QWidget>(w, "frmBattery")->isVisible());
        QVERIFY(!list(w, "lstVent")->isVisible());
        // The interface rule neither counts nor enables Apply.
        QVERIFY(!button(w, "cmdApply")->isEnabled());
        // Ticking the battery option enables its controls, with no Apply either.
        find<QCheckBox>(w, "chkBattery")->click();
        // Ticking the battery option enables txtPower and fills it with 8.
        QVERIFY(find<QLineEdit>(w, "txtPower")->isEnabled());
        QCOMPARE(find<QLineEdit>(w, "txtPower")->text(), QStringLiteral("8"));
        QVERIFY(!button(w, "cmdApply")->isEnabled());
        // A channel tick leaves Apply disabled here, while the pulse-rate pick below enables it.
        find<QCheckBox>(w, "Check1_3")->click();
        QVERIFY(!button(w, "cmdApply")->isEnabled());
        choose(list(w, "lstPulseRate"), QStringLiteral("Slow Pulse Rate"));
        QVERIFY(button(w, "cmdApply")->isEnabled());
    }

    void closingAndReopeningLeavesExactlyTheListedItems() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());
        w.show();
        const QStringList interfaces{"Pulse",           "Parallel",    "Parallel, Binary",
                                     "Serial 600 baud", "RS232 / USB", "MDB (NAMA)",
                                     "Single Price",    "ICT002"};
        const QStringList pullback{"LOW Security", "MED Security", "HIGH Security", "OFF"};
        // Two rounds, because a reopening that filled the lists again without clearing them would
        // show duplicates; itemsOf compares the exact lists.
        for (int round = 0; round < 2; ++round) {
            openPanel(w, false);
            QCOMPARE(itemsOf(list(w, "lstInterface")), interfaces);
            QCOMPARE(itemsOf(list(w, "lstPullbackdetection")), pullback);
            QCOMPARE(itemsOf(list(w, "lstBezel")),
                     QStringList({"Flash Once", "Flash Twice", "Stays ON", "Custom"}));
            QCOMPARE(list(w, "lstEnable")->count(), 3);
            QVERIFY(!list(w, "lstInterface")->isEditable());
            // The Configuration button is hidden while the panel is open and returns with its
            // caption once it closes.
            QVERIFY(!button(w, "cmdConfig")->isVisible());
            button(w, "cmdConfigClose")->click();
            QVERIFY(!find<QTabBar>(w, "tbsOptions")->isVisible());
            // Closing empties the interface list.
            QCOMPARE(list(w, "lstInterface")->count(), 0);
            QVERIFY(button(w, "cmdConfig")->isVisible());
            QCOMPARE(button(w, "cmdConfig")->text(), QStringLiteral("&Configuration"));
        }
    }

    void tabsShowOnePageAndAMissingPictureShowsNothing() {
        SimProcess sim({"--family", "oribel", "--silent"});
        QVERIFY(sim.ready());
        FrmMain w(sim.home());  // no pictures in this program directory
        w.show();
        openPanel(w, false);
        // The pictures were not copied for this test, so the vend-signal label has no pixmap.
        QVERIFY(find<QLabel>(w, "ImgVendSignal")->pixmap().isNull());
        // Turns on the second tab, which the bar then shows as "Advanced Options".
        w.panel().setAdvancedTab(true);
        auto* tabs = find<QTabBar>(w, "tbsOptions");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Advanced Options"));
        tabs->setCurrentIndex(1);
        QVERIFY(find<QWidget>(w, "picOptions_1")->isVisible());
        QVERIFY(find<QWidget>(w, "picOptions_1")->isEnabled());
        QVERIFY(!find<QWidget>(w, "picOptions_0")->isVisible());
        // In normal mode the covers hide acceptance and the sensors.
        QVERIFY(find<QWidget>(w, "Shape11")->isVisible());
        QVERIFY(!list(w, "lstAcceptance")->isVisible());
        tabs->setCurrentIndex(0);
        QVERIFY(find<QWidget>(w, "picOptions_0")->isVisible());
        QVERIFY(!find<QWidget>(w, "picOptions_1")->isVisible());
    }
};

// Creates the QApplication and runs each private slot in order; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(ConfigPanelViewTest)
#include "ConfigPanelViewTest.moc"
