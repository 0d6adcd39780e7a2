/*
 * Exercises PortActions and GatewayMonitor against the simulator through the real dispatcher, with
 * no window shown. Menu texts come from openMenu, actions send lines that the simulator counts,
 * and prompts are caught by the fixture's prompter and answered through it. Tests built with
 * Fixture(false) check the path with no link, where menu actions prompt with kNotConnected and the
 * boxes refuse quietly; the others assert the link first. Waits go through f.until with a time
 * limit, so a missing reply fails a test instead of hanging it.
 */
#include "monitor_rig.h"
#include "test_main.h"

using monitorrig::Fixture;

namespace {
// Compared word for word with every no-link prompt, so it must match the monitor's message
// exactly, spelling included.
const QString kNotConnected = QStringLiteral("the gateway not connected, you must to connect first.");
}

// The port menu, the check boxes, the statistics entries and the opening and
// refresh of the monitor, against the simulator through the real dispatcher.
class TestPortActions : public QObject {
    Q_OBJECT

private slots:
    // The enable entry offers the opposite of the box state, and a BCCH text of "CDMA" turns off
    // the cell-information entry.
    void portMenuEntries_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("bcch");
        QTest::addColumn<QString>("enableText");
        QTest::addColumn<bool>("cellInfo");
        QTest::newRow("port 1 enabled") << 1 << true << "BCCH: 75"
                                        << "Disable Port" << true;
        QTest::newRow("port 2 disabled") << 2 << false << "BCCH: AUTO"
                                         << "Enable Port" << true;
        QTest::newRow("CDMA port") << 2 << true << "CDMA"
                                   << "Disable Port" << false;
    }
    void portMenuEntries() {
        QFETCH(int, port);
        QFETCH(bool, checked);
        QFETCH(QString, bcch);
        QFETCH(QString, enableText);
        QFETCH(bool, cellInfo);
        Fixture f(false);
        // openMenu returns the menu's texts and states without any window being shown.
        const PortActions::Menu menu = f.monitor().actions().openMenu(port, checked, bcch);
        QCOMPARE(menu.enableText, enableText);
        QCOMPARE(menu.cellInfoEnabled, cellInfo);
        // Both ports sit on the first module pair.
        QCOMPARE(menu.resetText, QStringLiteral("Reset Ports 1,2"));
        QCOMPARE(menu.resetTarget, QStringLiteral("11"));
    }

    void enableCommandsReachTheGatewayAndComeBackAsIndications() {
        Fixture f;
        QVERIFY(f.connected());
        PortActions& actions = f.monitor().actions();
        actions.openMenu(1, true, "BCCH: 75");
        // The menu was opened for port 1 with its box ticked, so toggling sends C_STP11,0.
        // B-channel 2 off sends C_STB02,0, and port 2 on sends C_STP12,1.
        QVERIFY(actions.toggleMenuPort(true));
        QVERIFY(actions.bChannelBoxClicked(2, false));
        QVERIFY(actions.portBoxClicked(2, true));
        // The gateway's indications come back and set port 1's B-channel red mark and B-channel
        // 2's disabled shade.
        QVERIFY(f.until([&] { return f.console.status().port(1).bchRed; }, 1000));
        QVERIFY(f.until(
            [&] { return f.console.status().bChannel(2).shade == BChannelStatus::kShadeDisabled; }, 1000));
        QCOMPARE(f.received("C_STP11,0"), 1);
        QCOMPARE(f.received("C_STB02,0"), 1);
        QCOMPARE(f.received("C_STP12,1"), 1);
        QVERIFY(f.prompter.prompts().empty());
    }

    void withTheLinkDownMenuEntriesOnlyShowTheBoxAndBoxesGoBack() {
        Fixture f(false);
        PortActions& actions = f.monitor().actions();
        actions.openMenu(1, true, "BCCH: 75");
        QVERIFY(!actions.toggleMenuPort(true));
        actions.refreshPort();
        actions.resetPorts();
        actions.readStatistics(1);
        actions.resetStatistics(1);
        f.monitor().Refresh();
        // Six actions are called above with no link, and each one yields one information prompt.
        QCOMPARE(int(f.prompter.prompts().size()), 6);
        for (const Prompt& prompt : f.prompter.prompts()) {
            QCOMPARE(prompt.title, QStringLiteral("info"));
            QCOMPARE(prompt.text, kNotConnected);
            QCOMPARE(prompt.icon, Prompt::Icon::Information);
        }
        // The boxes send without asking; a line the link cannot take is not shown as sent.
        f.prompter.clear();
        // Box clicks return false with no prompt, so the caller can put the box back.
        QVERIFY(!actions.portBoxClicked(1, false));
        QVERIFY(!actions.bChannelBoxClicked(1, true));
        QVERIFY(f.prompter.prompts().empty());
    }

    void sendingActionsWaitWhileAWriteRuns() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_CLK"}; });
        f.console.writes().start({{"C_CLK01,02,26,2,10,30", "Clock"}});
        f.settle();
        // The clock write never gets an answer, so the monitor's queue stays busy.
        QVERIFY(f.monitor().isQueueBusy());
        PortActions& actions = f.monitor().actions();
        actions.openMenu(1, true, "BCCH: 75");
        QVERIFY(!actions.portBoxClicked(1, false));
        QVERIFY(!actions.bChannelBoxClicked(1, true));
        QVERIFY(!actions.toggleMenuPort(true));
        actions.refreshPort();
        actions.readStatistics(1);
        f.monitor().Refresh();
        QVERIFY(!f.monitor().dialer().send("123"));
        f.settle();
        const QStringList sent = f.sim.receivedLines();
        // Every sending action is refused while the write runs: only the clock line reached the
        // simulator.
        QCOMPARE(sent, QStringList{"C_CLK01,02,26,2,10,30"});
        // The unconfirmed write asks; abandoning it (its only line: Retry or Cancel) ends the batch and the
        // monitor may send again.
        QVERIFY(f.until([&] { return f.prompter.openCount() == 1 || !f.prompter.prompts().empty(); }, 10000));
        f.prompter.answer(Prompt::Button::Cancel);
        QVERIFY(f.until([&] { return !f.monitor().isQueueBusy(); }, 2000));
        QVERIFY(actions.portBoxClicked(1, false));
    }

    // Port 2 sits on pair 11, so the reset asks about ports 1,2. No sends nothing, and Yes sends
    // C_RST11 once.
    void resetPortsAsksFirstThenThePortsRegisterAgain() {
        Fixture f;
        QVERIFY(f.connected());
        PortActions& actions = f.monitor().actions();
        actions.openMenu(2, true, "BCCH: 75");
        actions.resetPorts();
        QCOMPARE(f.prompter.last().title, QStringLiteral("Reset Ports"));
        QCOMPARE(f.prompter.last().text, QStringLiteral("Are you sure you want to reset ports 1,2 ?"));
        f.prompter.answer(Prompt::Button::No);
        f.settle();
        QCOMPARE(f.received("C_RST11"), 0);
        actions.resetPorts();
        f.prompter.answer(Prompt::Button::Yes);
        // After the reset port 1 first reads UNREGISTERED and then starts registering, and port 2
        // registers again as roaming.
        QVERIFY(f.until([&] { return f.console.status().port(1).message == u"UNREGISTERED"; }, 1000));
        QCOMPARE(f.received("C_RST11"), 1);
        QVERIFY(f.until([&] { return f.console.status().port(1).registering; }, 2000));
        QVERIFY(f.until([&] { return f.console.status().port(2).message == u"REGISTERED"; }, 5000));
        QCOMPARE(f.console.status().port(2).roaming, QStringLiteral("Rm"));
    }

    void statisticsAreReadAndResetPerSim() {
        Fixture f;
        QVERIFY(f.connected());
        QSignalSpy changed(&f.monitor(), &GatewayMonitor::statisticsChanged);
        PortActions& actions = f.monitor().actions();
        actions.openMenu(1, true, "BCCH: 75");
        actions.readStatistics(1);
        QVERIFY(f.until([&] { return f.monitor().statisticsShown(); }, 1000));
        QCOMPARE(f.received("R_STR11,1,"), 1);
        QCOMPARE(f.monitor().statisticsTitle(), QStringLiteral("Statistics for sim : 1 ,Port : 1"));
        // From talk time 0422:05, 7 dialed and 4 successful calls: ASR is 4/7, shown as 57 %, and
        // ACD is 25325 s / 4, about 6331 s, which is 105 minutes 31 seconds.
        QVERIFY(f.monitor().statisticsText().startsWith(
            "Minutes of the conversation : 0422:05\r\nNumber dialed calls : 7\r\nNumber success calls : "
            "4\r\nASR : 57 %\r\nACD : 105 Minutes 31 Seconds \r\n"));
        f.monitor().closeStatistics();
        actions.resetStatistics(1);
        QCOMPARE(f.prompter.last().title, QStringLiteral("Reset sim"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Are you sure you want to reset the sim statistics ?"));
        // The reset asks with Yes and No only. Yes sends C_STR11,1, and a fresh read then shows
        // zero calls.
        QCOMPARE(f.prompter.last().buttons, (QList<Prompt::Button>{Prompt::Button::Yes, Prompt::Button::No}));
        f.prompter.answer(Prompt::Button::Yes);
        f.settle();
        QCOMPARE(f.received("C_STR11,1,"), 1);
        actions.readStatistics(1);
        QVERIFY(f.until([&] { return f.monitor().statisticsShown(); }, 1000));
        QVERIFY(f.monitor().statisticsText().contains("Number dialed calls : 0\r\n"));
        QVERIFY(f.monitor().statisticsText().contains("ACD : 0 Minutes\r\n"));
    }

    void openingReadsTheStatusOncePerConnection() {
        Fixture f;
        QVERIFY(f.connected());
        f.monitor().open();
        // The first open reads R_SYS and R_MON once each and sets g_MON. A second open on the same
        // connection sends neither again.
        QVERIFY(f.until([&] { return f.received("R_MON") == 1 && !f.console.requests().isRunning(); }, 3000));
        QCOMPARE(f.received("R_SYS"), 1);
        QVERIFY(f.monitor().g_MON());
        f.monitor().open();
        f.settle(1500);
        QCOMPARE(f.received("R_SYS"), 1);
        QCOMPARE(f.received("R_MON"), 1);
        QVERIFY(f.console.status().port(1).enabled);
        // A new connection resets the model and with it the monitor.
        f.console.model().ResetGatewayModel();
        QVERIFY(!f.monitor().g_MON());
        f.monitor().open();
        QVERIFY(f.until([&] { return f.received("R_MON") == 2; }, 3000));
    }

    void refreshAsksEveryPortAndClosesTheCellView() {
        Fixture f;
        QVERIFY(f.connected());
        f.monitor().cells().open("11");
        QVERIFY(f.monitor().cells().isOpen());
        // Refresh closes the cell view at once, asks R_STS for both ports of the pair, and the
        // monitor bar hides when the answers are in.
        f.monitor().Refresh();
        QVERIFY(!f.monitor().cells().isOpen());
        QVERIFY(f.until([&] { return f.received("R_STS12") == 1; }, 2000));
        QVERIFY(f.until([&] { return !f.console.monitorBar().Visible(); }, 2000));
        QCOMPARE(f.received("R_STS11"), 1);
        QCOMPARE(f.console.status().port(2).roaming, QStringLiteral("Rm"));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestPortActions)
#include "tst_port_actions.moc"
