/*
 * Drives the monitor window against the console logic that sits behind it. Each test builds a
 * Fixture and wraps it in a Window helper that shows a SimStatusWindow. The test then feeds
 * gateway record lines straight into the console's spool, lets the repaint timer run, and reads
 * widgets back by object name. Widgets change only on a repaint tick, so checks on drawn text
 * follow draw() or a settle() long enough for one. Controls that send are judged by the lines the
 * simulator received and by the prompts the fixture's prompter recorded. Tests whose Fixture is
 * built with the default argument first assert f.connected().
 */
#include "monitor/ui/cell_view.h"
#include "monitor/ui/color_legend_dialog.h"
#include "monitor/ui/port_cell.h"
#include "monitor/ui/sim_status_window.h"
#include "monitor_rig.h"
#include "seams/color_chooser.h"
#include "settings/settings_file.h"
#include "test_main.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using monitorrig::Fixture;

// The monitor window over the real console logic: what it shows, what its
// controls send, and how often it draws.
class TestMonitorWindow : public QObject {
    Q_OBJECT

    struct Window {
        // Held by reference: the fixture must outlive the Window, which each test keeps by
        // declaring the Window after it.
        Fixture& f;
        // Declared before window, so it is built before the window's constructor is handed a
        // reference to it, and destroyed after the window.
        ScriptedColorChooser chooser;
        SimStatusWindow window;
        explicit Window(Fixture& fixture)
            : f(fixture), window(fixture.monitor(), fixture.time, chooser, fixture.prompter) {
            window.resize(820, 480);
            // The window is shown because a child widget reports isVisible() true only while every
            // ancestor is shown too, and the visibility checks in the tests depend on that.
            window.show();
        }
        // Finds a child by object name anywhere under the window. A missing name logs the name and
        // returns nullptr, so the log tells which control was not found.
        template <class T = QLabel> T* find(const QString& name) const {
            T* w = window.findChild<T*>(name);
            if (!w)
                qWarning() << "no control" << name;
            return w;
        }
        QString text(const QString& name) const { return find<QLabel>(name)->text(); }
        // Parses the line through the console's spool as though the gateway had sent it, so no
        // simulator traffic is needed to change the shown state.
        void feed(const QString& line) { f.console.objSpool().AnalyzeCmd(line, false); }
        // Runs the event loop for one repaint period plus 2 ms, so at least one repaint tick fires
        // after the records fed so far.
        void draw() { f.settle(SimStatusWindow::kRepaintMs + 2); }
        // Saves a picture of the window when HALYARD_GRAB_DIR names a folder.
        void grab(const QString& name, QWidget* widget = nullptr) {
            const QString dir = qEnvironmentVariable("HALYARD_GRAB_DIR");
            // A picture is always taken and checked non-null, so a window that cannot render fails
            // even when no folder is set. A failing QVERIFY here returns from grab only.
            const QPixmap pixmap = (widget ? widget : static_cast<QWidget*>(&window))->grab();
            QVERIFY(!pixmap.isNull());
            if (!dir.isEmpty())
                pixmap.save(dir + "/" + name + ".png");
        }
    };

private slots:
    // A call on port 1 of SIM pair 1 and a ready SIM on port 2, fed as alarm, status and system
    // records. After one repaint the labels, tooltips and shades must show them.
    void aConnectedCallShowsInTheCellAndTheTotal() {
        Fixture f(false);
        Window w(f);
        QCOMPARE(w.window.windowTitle(), QStringLiteral("Gateway Monitor"));
        w.feed("I_ALR110,100,S2.07");
        w.feed("A_STS11,50,40,00012:34,,,,,,,1,45,00101,8,75");
        w.feed("A_STS12,23,26,,40,00003:50,,,,,0,60,42501,0,512");
        w.feed("I_ALR000,021");
        w.feed("I_ALR000,010");
        w.feed("A_SYS3.12,1,2,2");
        w.feed("I_ALR000,101,1,16");
        w.draw();
        QCOMPARE(w.text("lblMsg_1"), QStringLiteral("MS CONNECTED"));
        QCOMPARE(w.text("lblLimit_1"), QStringLiteral("Count:00012:34"));
        QCOMPARE(w.text("LblSIM_num_1"), QStringLiteral("SIM #1"));
        QCOMPARE(w.text("lblRM_HM_1"), QStringLiteral("Rm"));
        QCOMPARE(w.text("lblNetBCCH_1"), QStringLiteral("BCCH: AUTO"));
        QCOMPARE(w.text("lblStrengthDB_1"), QStringLiteral("-66db"));
        QCOMPARE(w.text("lblNetworkID_1"), QStringLiteral("00101"));
        QCOMPARE(w.text("lblMsg_2"), QStringLiteral("SIM ready"));
        QCOMPARE(w.text("lblSlaveVer"), QStringLiteral("S2.07"));
        QCOMPARE(w.text("lblSTBCause_1"), QStringLiteral("16"));
        QCOMPARE(w.find<QWidget>("imgStatusNet_1")->toolTip(), QStringLiteral("Network status: REGISTERED"));
        QCOMPARE(w.find<QWidget>("imgStatusSim_1")->toolTip(), QStringLiteral("sim status:SIM ready"));
        // The connected shade (146,230,134) is the same colour that is saved as 8840850 under
        // PORT_CONNECTED in the legend test.
        QCOMPARE(w.find<QWidget>("shpSim_1")->palette().color(QPalette::Window), QColor(146, 230, 134));
        QCOMPARE(w.find<QWidget>("shpSim_2")->palette().color(QPalette::Window), QColor(144, 239, 186));
        // The LAN link is the one in use: its row shows, the COM row does not.
        QVERIFY(!w.find<QWidget>("imgSystemStatus_1")->isVisible());
        QVERIFY(w.find<QWidget>("imgSystemStatus_2")->isVisible());
        // A full second of event-loop time passes before the total label is read.
        f.settle(1000);
        // The total is the two ports' counters added: 00012:34 on port 1 plus 00003:50 on port 2
        // gives 16 minutes 24 seconds.
        QCOMPARE(w.text("lblTotalCounter"), QStringLiteral("16 :24"));
        w.grab("monitor-call");
        w.feed("I_ALR110,13");
        w.feed("I_ALR120,26");
        w.draw();
        // After the alarm records the shade becomes (255,207,16), the colour stored as 1101823
        // under PORT_PROBLEM.
        QCOMPARE(w.find<QWidget>("shpSim_1")->palette().color(QPalette::Window), QColor(255, 207, 16));
        QCOMPARE(w.text("lblMsg_2"), QStringLiteral("SIM ABSENCE"));
        w.grab("monitor-alarm");
    }

    // Port presence reports a CDMA port as present like any other; its settings answer tells it is CDMA.
    void aCdmaPortIsMarkedOnceItsSettingsAreRead() {
        Fixture f(false);
        Window w(f);
        w.feed("A_PPR11");
        w.draw();
        QCOMPARE(w.text("lblNetBCCH_2"), QStringLiteral("BCCH:"));
        w.feed("A_MOD12,1,0501234567,0,0,0,0,4,20,100,0,50,0");
        w.draw();
        QCOMPARE(f.console.model().moduleType(1, 2), QStringLiteral("CDM"));
        QCOMPARE(w.text("lblNetBCCH_2"), QStringLiteral("CDMA"));
        // Only port 2's SIM status icon is hidden, while port 1 on the same pair keeps its own.
        QVERIFY(!w.find<QWidget>("imgStatusSim_2")->isVisible());
        QVERIFY(w.find<QWidget>("imgStatusSim_1")->isVisible());
    }

    // Sets the module type directly and asks the status for its CDMA update instead of feeding a
    // settings answer. The records that follow must then not bring back the SIM or limit elements.
    void aCdmaPortHidesItsSimElementsAndCellInformation() {
        Fixture f(false);
        Window w(f);
        f.console.model().setModuleType(1, 2, "CDM");
        f.console.status().UpdateCDMA();
        w.feed("I_ALR120,25,60");
        w.feed("I_ALR120,23");
        w.draw();
        QCOMPARE(w.text("lblNetBCCH_2"), QStringLiteral("CDMA"));
        QVERIFY(!w.find<QWidget>("imgStatusSim_2")->isVisible());
        QVERIFY(!w.find<QWidget>("lblLimit_2")->isVisible());
        QVERIFY(w.find<QWidget>("imgStatusSim_1")->isVisible());
        // The menu for a CDMA port turns off its cell-information entry, but the reset entry still
        // names both ports of the pair.
        w.window.showPortMenu(2, w.window.mapToGlobal(QPoint(10, 10)));
        QMenu* menu = w.window.portMenu();
        QVERIFY(!menu->findChild<QAction*>("mnuPortCells")->isEnabled());
        QCOMPARE(menu->findChild<QAction*>("mnuPortReset")->text(), QStringLiteral("Reset Ports 1,2"));
        QCOMPARE(menu->findChild<QAction*>("mnuPortEnable")->text(), QStringLiteral("Enable Port"));
        // The popped menu is closed so the grab shows the window alone.
        menu->hide();
        w.grab("monitor-cdma");
    }

    // Two hundred signal records between two ticks must cause no redraw until the tick, and then
    // exactly one.
    void changesAreDrawnOncePerRepaintTickAndOnlyWhereTheyHappen() {
        Fixture f(false);
        Window w(f);
        w.draw();
        const int before = w.window.portRedraws();
        for (int i = 0; i < 200; ++i)
            w.feed(QStringLiteral("I_ALR110,25,%1").arg(10 + i % 50));
        QCOMPARE(w.window.portRedraws(), before);
        w.draw();
        QCOMPARE(w.window.portRedraws(), before + 1);
        // The last record carries 59 (199 % 50 + 10), and the label shows what that last value
        // gives, not any earlier one.
        QCOMPARE(w.text("lblStrengthDB_1"), QStringLiteral("-52db"));
    }

    // Text from the gateway is set as plain text, so markup in a number is shown as typed rather
    // than rendered.
    void gatewayTextsShowAsPlainText() {
        Fixture f(false);
        Window w(f);
        w.feed("I_ALR111,1,<b>0501</b>");
        w.draw();
        QCOMPARE(w.find<QLabel>("lblMsgNumber_1")->textFormat(), Qt::PlainText);
        QCOMPARE(w.text("lblMsgNumber_1"), QStringLiteral("<b>0501</b>"));
    }

    void registrationDotsRunInTheCell() {
        Fixture f(false);
        Window w(f);
        w.feed("I_ALR120,22");
        // The timings here assume one dot per 200 ms: 640 ms gives three dots, and the label is
        // bold while they run.
        f.settle(3 * 200 + 40);
        QCOMPARE(w.text("lblNetworkID_2"), QStringLiteral("..."));
        QVERIFY(w.find<QLabel>("lblNetworkID_2")->font().bold());
        w.feed("I_ALR120,21,42501");
        w.feed("I_ALR120,23");
        w.draw();
        // A further second passes to check that the registered state stays put once the dots have
        // stopped.
        f.settle(1000);
        QCOMPARE(w.text("lblMsg_2"), QStringLiteral("REGISTERED"));
    }

    // Whatever ends the registration, the dots go: the cell shows the operator
    // code the port has (or nothing), even when that code did not change.
    void registrationEndLeavesNoDots_data() {
        // Each row gives the lines that start the dots, the lines that end them, and the text the
        // operator-code label must then show.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("shown");
        QTest::newRow("registered, code known before")
            << QStringList{"I_ALR111,21,42501", "I_ALR111,22"} << QStringList{"I_ALR111,23"} << "42501";
        QTest::newRow("registered, the same code again")
            << QStringList{"I_ALR111,21,42501", "I_ALR111,22"}
            << QStringList{"I_ALR111,21,42501", "I_ALR111,23"} << "42501";
        QTest::newRow("roaming, no code ever")
            << QStringList{"I_ALR111,22"} << QStringList{"I_ALR111,50"} << "";
        QTest::newRow("cell reset by a SIM 0 record")
            << QStringList{"I_ALR111,22"} << QStringList{"I_ALR110,24"} << "";
        QTest::newRow("cell reset after a code")
            << QStringList{"I_ALR111,21,42501", "I_ALR111,22"} << QStringList{"I_ALR110,24"} << "";
    }
    void registrationEndLeavesNoDots() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, shown);
        Fixture f(false);
        Window w(f);
        for (const QString& line : before)
            w.feed(line);
        // 440 ms of event-loop time gives two dots, which proves the animation is running before
        // it is ended.
        f.settle(2 * 200 + 40);
        QCOMPARE(w.text("lblNetworkID_1"), QStringLiteral(".."));
        for (const QString& line : after)
            w.feed(line);
        w.draw();
        QCOMPARE(w.text("lblNetworkID_1"), shown);
        // The animation itself must be stopped, not just overdrawn once. The second read a full
        // second later shows that no dot comes back.
        QVERIFY(!f.monitor().animation(1).isRunning());
        f.settle(1000);
        QCOMPARE(w.text("lblNetworkID_1"), shown);
    }

    // Uses a connected fixture, because a box click sends a line only when the link is up.
    void boxesSendOnlyOnTheOperatorsClickAndGoBackWhenNothingWasSent() {
        Fixture f;
        QVERIFY(f.connected());
        Window w(f);
        auto* port = w.find<QCheckBox>("chkSTPEnable_1");
        auto* bch = w.find<QCheckBox>("chkSTBEnable_2");
        // Records from the gateway tick the boxes without sending anything.
        w.feed("A_MON1101");
        w.draw();
        QVERIFY(port->isChecked());
        QVERIFY(bch->isChecked());
        f.settle();
        QVERIFY(f.sim.receivedLines().isEmpty());
        port->click();
        bch->click();
        f.settle();
        // Each untick sends one line: the port 1 box sends C_STP11,0, and the B-channel 2 box
        // sends C_STB02,0.
        QCOMPARE(f.sim.receivedLines(), (QStringList{"C_STP11,0", "C_STB02,0"}));
        QVERIFY(!port->isChecked());
        // With the link gone the click is taken back.
        f.console.objSpool().Disconnect();
        // The box was unticked, so this click would tick it. With the link gone it stays unticked
        // and no prompt appears.
        port->click();
        QVERIFY(!port->isChecked());
        QVERIFY(f.prompter.prompts().empty());
    }

    // The write journal cannot note the switch's line, so the line never went out: the box keeps
    // the state the gateway has, and the operator is told why.
    void aSwitchWhoseLineTheJournalRefusedShowsNoChange_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("line");
        QTest::newRow("port box") << "chkSTPEnable_1"
                                  << "C_STP11,0";
        QTest::newRow("B-channel box") << "chkSTBEnable_2"
                                       << "C_STB02,0";
        QTest::newRow("port menu entry") << "mnuPortEnable"
                                         << "C_STP11,0";
    }
    void aSwitchWhoseLineTheJournalRefusedShowsNoChange() {
        QFETCH(QString, control);
        QFETCH(QString, line);
        Fixture f;
        QVERIFY(f.connected());
        Window w(f);
        w.feed("A_MON1101");
        w.draw();
        // A folder where the journal's file belongs: the journal cannot be written.
        const QString journal = f.dir.filePath("data/WriteJournal.db");
        QVERIFY(QDir().mkpath(journal));
        auto* port = w.find<QCheckBox>("chkSTPEnable_1");
        auto* bch = w.find<QCheckBox>("chkSTBEnable_2");
        // The menu entry is triggered through the popped port menu, and the boxes are clicked
        // directly.
        if (control == "mnuPortEnable") {
            w.window.showPortMenu(1, w.window.mapToGlobal(QPoint(10, 10)));
            w.window.portMenu()->findChild<QAction*>(control)->trigger();
            w.window.portMenu()->hide();
        } else {
            w.find<QCheckBox>(control)->click();
        }
        f.settle(200);
        // Both boxes still show the ticked state from A_MON1101, whichever control was worked.
        QVERIFY(port->isChecked());
        QVERIFY(bch->isChecked());
        QCOMPARE(f.received(line), 0);
        // Exactly one prompt appears. Its text joins the refused line and the journal's open error
        // with CR LF.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Error"));
        QCOMPARE(f.prompter.last().text,
                 "The write journal cannot be written, so this line was not sent to the gateway:\r\n" + line +
                     "\r\ncannot open " + journal + ": not a file");
    }

    void whileAWriteRunsTheSendingControlsAreDisabled() {
        Fixture f;
        QVERIFY(f.connected());
        Window w(f);
        // The simulator never answers C_CLK, so the started clock write stays running for the
        // whole test.
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_CLK"}; });
        f.console.writes().start({{"C_CLK01,02,26,2,10,30", "Clock"}});
        // While the write runs, the refresh button, both kinds of box, the menu's refresh entry
        // and a dialer key are all disabled.
        QVERIFY(!w.find<QPushButton>("cmdRefresh")->isEnabled());
        QVERIFY(!w.find<QCheckBox>("chkSTPEnable_1")->isEnabled());
        QVERIFY(!w.find<QCheckBox>("chkSTBEnable_1")->isEnabled());
        w.window.showPortMenu(1, w.window.mapToGlobal(QPoint(10, 10)));
        QVERIFY(!w.window.portMenu()->findChild<QAction*>("mnuPortRefresh")->isEnabled());
        w.window.portMenu()->hide();
        QVERIFY(!w.window.findChild<QPushButton*>("cmdKey_49")->isEnabled());
    }

    void statisticsBoxShowsTheAnswer() {
        Fixture f(false);
        Window w(f);
        auto* box = w.find<QWidget>("framMSG");
        QVERIFY(!box->isVisible());
        // The statistics answer shows the box at once, with no repaint tick in between.
        w.feed("A_STR12,4,0010:00,3,2,0,89972");
        QVERIFY(box->isVisible());
        QCOMPARE(w.text("lblMSGTitle"), QStringLiteral("Statistics for sim : 4 ,Port : 2"));
        // ACD is the talk time over the successful calls: 0010:00 over 2 calls gives 5 minutes 0
        // seconds.
        QVERIFY(w.text("lblMSG").contains("ACD : 05 Minutes 00 Seconds \r\n"));
        w.grab("monitor-statistics");
        w.find<QPushButton>("cmdMSGClose")->click();
        QVERIFY(!box->isVisible());
    }

    void legendChangesSavesAndRestoresTheColours() {
        Fixture f(false);
        Window w(f);
        w.find<QPushButton>("cmdLegend")->click();
        auto* legend = w.window.findChild<ColorLegendDialog*>("frmColors");
        QVERIFY(legend);
        QCOMPARE(legend->windowTitle(), QStringLiteral("Color Legend"));
        w.grab("monitor-legend", legend);
        w.chooser.script(QColor(10, 20, 30));
        // The chooser is asked with the swatch's current colour, and the swatch takes the scripted
        // answer.
        legend->swatch(0)->click();
        QCOMPARE(w.chooser.asked().front(), QColor(144, 239, 186));
        QCOMPARE(legend->legend().swatch(0), QColor(10, 20, 30));
        legend->swatch(1)->click(); // cancelled
        QCOMPARE(legend->legend().swatch(1), QColor(144, 192, 186));
        legend->findChild<QPushButton*>("cmdSave")->click();
        const SettingsFile settings(f.console.paths().settingsFile());
        // Colours are stored as decimal blue*65536 + green*256 + red, so (10,20,30) is saved as
        // 1971210.
        QCOMPARE(settings.get("Colors", "PORT_ACTIVE"), QString::number(30 * 65536 + 20 * 256 + 10));
        // 12238992 is 186*65536 + 192*256 + 144, which is swatch 1's (144,192,186) kept as it was.
        QCOMPARE(settings.get("Colors", "PORT_NOT_ACTIVE"), QStringLiteral("12238992"));
        QCOMPARE(settings.get("Colors", "PORT_CONNECTED"), QStringLiteral("8840850"));
        QCOMPARE(settings.get("Colors", "PORT_PROBLEM"), QStringLiteral("1101823"));
        // No value is read back under the PORT_ALARTING key.
        QCOMPARE(settings.get("Colors", "PORT_ALARTING"), QString());
        // Saving also updates the monitor's colours in memory, so the shade set by the next record
        // uses them.
        QCOMPARE(f.monitor().colors().COLOR_ACTIVE, QString::number(30 * 65536 + 20 * 256 + 10));
        // The next shade change uses the saved colour.
        w.feed("I_ALR110,40");
        w.draw();
        QCOMPARE(w.find<QWidget>("shpSim_1")->palette().color(QPalette::Window), QColor(10, 20, 30));
        // Default, then Cancel: nothing changes.
        w.find<QPushButton>("cmdLegend")->click();
        auto* again = w.window.findChild<ColorLegendDialog*>("frmColors");
        // Default resets the dialog's swatches only. Cancel then leaves the saved file as it was.
        again->findChild<QPushButton*>("cmdDefault")->click();
        QCOMPARE(again->legend().swatch(0), QColor(144, 239, 186));
        again->findChild<QPushButton*>("cmdCancel")->click();
        QCOMPARE(SettingsFile(f.console.paths().settingsFile()).get("Colors", "PORT_ACTIVE"),
                 QString::number(30 * 65536 + 20 * 256 + 10));
    }

    void cellViewAndDialerFloatOverTheWindow() {
        Fixture f;
        QVERIFY(f.connected());
        Window w(f);
        f.monitor().cells().open("11");
        // Opening the cells of pair "11" goes through phases against the simulator. The test waits
        // up to 3 s for the Shown phase.
        QVERIFY(f.until([&] { return f.monitor().cells().phase() == CellInfo::Phase::Shown; }, 3000));
        auto* view = w.find<CellView>("picBStat");
        QVERIFY(view->isVisible());
        QCOMPARE(view->getControl("RX", 6)->text(), QStringLiteral("-51db"));
        QCOMPARE(view->getControl("bcch", 0)->text(), QStringLiteral("68"));
        // Only the click areas that have data are visible: area 0 shows and area 5 does not.
        QVERIFY(view->clickArea(0)->isVisible());
        QVERIFY(!view->clickArea(5)->isVisible());
        w.grab("monitor-cells");
        w.find<QPushButton>("cmdCellClose")->click();
        QVERIFY(!view->isVisible());
        // The dialer opens over the window from its button, and its own exit button hides it.
        w.find<QPushButton>("cmdDTMF")->click();
        auto* dialer = w.find<QWidget>("ucDTMF");
        QVERIFY(dialer->isVisible());
        w.grab("monitor-dialer");
        w.window.findChild<QPushButton*>("cmdExit")->click();
        QVERIFY(!dialer->isVisible());
    }

    // The dial boxes take what is typed; a text that is no dial string is
    // refused with the reason, never sent with its comma dropped.
    void aDialStringWithACommaIsRefusedNotRewritten_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("what");
        QTest::newRow("dial box") << "txtDial"
                                  << "cmdSend"
                                  << "sent";
        QTest::newRow("stored number") << "txtStorNumber_0"
                                       << "cmdStore_0"
                                       << "stored";
    }
    void aDialStringWithACommaIsRefusedNotRewritten() {
        QFETCH(QString, box);
        QFETCH(QString, button);
        QFETCH(QString, what);
        Fixture f;
        QVERIFY(f.connected());
        Window w(f);
        w.find<QPushButton>("cmdDTMF")->click();
        auto* edit = w.find<QLineEdit>(box);
        // Typed key by key, so the box must accept the comma as entered rather than filter it.
        QTest::keyClicks(edit, "80,1");
        QCOMPARE(edit->text(), QStringLiteral("80,1"));
        const std::size_t before = f.prompter.prompts().size();
        w.find<QPushButton>(button)->click();
        QCOMPARE(f.prompter.prompts().size(), before + 1);
        QCOMPARE(f.prompter.last().title, QStringLiteral("DTMF"));
        QCOMPARE(f.prompter.last().text,
                 "The DTMF string \"80,1\" cannot be " + what +
                     ": it may hold only the digits 0-9, *, #, A-D and P (a one-second pause), at most 16 "
                     "characters.");
        f.settle(200);
        // Neither a C_TGN line to the simulator nor a stored number0 setting may result from the
        // refused text.
        QVERIFY(f.sim.receivedLines().filter("C_TGN").isEmpty());
        QCOMPARE(SettingsFile(f.console.paths().settingsFile()).get("DTMF", "number0"), QString());
    }
};

HALYARD_TEST_MAIN(TestMonitorWindow)
#include "tst_monitor_window.moc"
