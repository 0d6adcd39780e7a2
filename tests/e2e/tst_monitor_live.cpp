/*
 * Drives the monitor end to end. The fixture builds and shows a main window on the rig's console.
 * The test links to the simulator, starts a stream of indications and opens the monitor from the
 * toolbar. It then checks which requests reached the simulator and what the monitor's labels show,
 * polling each condition through until.
 */
#include "app/console.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "console_rig.h"
#include "monitor/ui/sim_status_window.h"
#include "test_main.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using testsupport::advanceUntil;

// The monitor as an operator uses it: opened from the toolbar of the main
// window while a busy simulator streams indications.
class TestMonitorLive : public QObject {
    Q_OBJECT

    struct Fixture : testsupport::ConsoleRig {
        std::unique_ptr<MainWindow> window;
        Fixture() {
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
        SimStatusWindow* monitor() const { return window->monitorWindow(); }
        // Reads the label afresh on each call, so polling it inside until sees later updates.
        QString text(const QString& name) const { return monitor()->findChild<QLabel*>(name)->text(); }
        bool until(const std::function<bool()>& condition, qint64 ms) {
            // Every wait in this file uses a step of 5 with advanceUntil over the rig's time.
            return advanceUntil(time, condition, ms, 5);
        }
    };

private slots:
    void theToolbarOpensTheMonitorWhichFollowsTheGatewayLive() {
        Fixture f;
        QVERIFY(!f.monitor()->isVisible());
        QVERIFY(f.openLink());
        f.sim.setIndicationBurst(5);
        f.sim.startIndications(20);
        f.window->toolBar()->button("sim")->click();
        QVERIFY(f.monitor()->isVisible());
        // Opening the monitor must send exactly one R_MON and one R_SYS to the simulator.
        QVERIFY(f.until([&] { return f.received("R_MON") == 1; }, 3000));
        QCOMPARE(f.received("R_SYS"), 1);
        QVERIFY(f.until([&] { return !f.text("lblSlaveVer").isEmpty(); }, 20000));
        QVERIFY(f.until([&] { return f.text("lblMsg_1") == u"MS CONNECTED"; }, 20000));
        // A second opening reads nothing again.
        f.window->toolBar()->button("sim")->click();
        // The condition never holds, so this call only lets 1000 ms pass; its false result is
        // ignored.
        f.until([] { return false; }, 1000);
        QCOMPARE(f.received("R_SYS"), 1);
        f.sim.stopIndications();
        // Refresh must then send one R_STS12 and one R_STS11.
        f.monitor()->findChild<QPushButton*>("cmdRefresh")->click();
        QVERIFY(f.until([&] { return f.received("R_STS12") == 1; }, 3000));
        QCOMPARE(f.received("R_STS11"), 1);
        f.monitor()->showPortMenu(1, QPoint(0, 0));
        f.monitor()->portMenu()->findChild<QAction*>("mnuReadStatistics_1")->trigger();
        // Hiding the menu after triggering leaves framMSG to be polled as the action's result.
        f.monitor()->portMenu()->hide();
        QVERIFY(f.until([&] { return f.monitor()->findChild<QWidget*>("framMSG")->isVisible(); }, 3000));
        QCOMPARE(f.text("lblMSGTitle"), QStringLiteral("Statistics for sim : 1 ,Port : 1"));
        // None of the steps above may have raised a prompt.
        QVERIFY(f.prompter.prompts().empty());
    }
};

HALYARD_TEST_MAIN(TestMonitorLive)
#include "tst_monitor_live.moc"
