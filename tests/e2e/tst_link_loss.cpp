/*
 * Tests what the console does when the gateway link drops, by one of three losses during each of
 * four operations. A loss is the peer closing TCP, the simulator being destroyed, or the serial
 * pseudo-terminal disappearing. An operation is idle, reading, writing or a call record download.
 * The Fixture starts one simulator, builds a TCP or serial connection choice, fixes the wall clock
 * so notices read 19:02:11, and shows the window. After the loss, the test checks the linkLost
 * signal count, the banner text, the list of interrupted operations, the disabled gateway buttons
 * and that nothing is still running. Download outcomes are checked by counting rows in the SQLite
 * file. Other tests cover reconnecting, the operator's own disconnect and the OfflineGate on its
 * own.
 */
#include "app/console.h"
#include "app/ui/main_window.h"
#include "app/ui/offline_gate.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::settle;

namespace {

// These buttons talk to the gateway: they must all be enabled while online and disabled while
// offline.
const QStringList kGatewayButtons{"cmdWritePort",    "cmdModRefresh",  "cmdIsdnRefresh", "CmdWriteISDN",
                                  "cmdSetTime",      "cmdCDRDownload", "cmdTSLRefresh",  "cmdTSLWrite_PRT",
                                  "cmdDELA_GetData", "cmdWriteDela"};

// The connection under a fixed name lives in an inner scope, so the database and query handles are
// gone before removeDatabase. The result is -1 if opening, the query or reading its row fails.
qint64 linkLossRowsIn(const QString& file, const QString& table) {
    qint64 rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "link-loss-rows");
        db.setDatabaseName(file);
        QSqlQuery query(db);
        if (db.open() && query.exec("SELECT count(*) FROM " + table) && query.next())
            rows = query.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase("link-loss-rows");
    return rows;
}

} // namespace

// The gateway going away under the console: the peer closing, the simulator
// killed, the serial device gone. The operator is told once, without a box,
// every page shows it is offline, and each running operation ends with one line.
class TestLinkLoss : public QObject {
    Q_OBJECT

    enum class Loss { PeerCloses, SimulatorKilled, SerialGone };
    // None means the link is idle when it is lost.
    enum class Operation { None, Read, Write, Download };

    struct Fixture {
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        // Held by pointer so reset() can destroy the simulator mid-test; after that, f.sim is
        // null.
        std::unique_ptr<GatewaySim> sim = std::make_unique<GatewaySim>(time);
        Console console{AppPaths(dir.path()), time, prompter};
        std::unique_ptr<MainWindow> window;
        ConnectionChoice choice;

        // Serial uses the simulator's pseudo-terminal path as the COM device; otherwise NET uses
        // the simulator's listening port. listen() runs in both cases.
        explicit Fixture(bool serial) {
            sim->setEsn("HG0012345678");
            sim->listen();
            choice.hostText = "127.0.0.1";
            if (serial) {
                choice.g_Mode = "COM";
                choice.g_com = sim->openPty();
            } else {
                choice.g_Mode = "NET";
                choice.g_ip = "127.0.0.1";
                choice.g_port = QString::number(sim->port());
            }
            // A fixed wall clock makes the notice time predictable: "lost at 19:02:11".
            console.connection().setWallClock(
                [] { return QDateTime(QDate(2026, 12, 13), QTime(19, 2, 11)); });
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
        bool connectAndRead() {
            console.connection().connectTo(choice);
            return advanceUntil(
                       time, [this] { return console.connection().g_GotPorts; }, 15000) &&
                   advanceUntil(
                       time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        QString bannerText() const { return window->findChild<QLabel*>("lblOffline")->text(); }
        // isVisibleTo the window checks the banner's own visibility state, regardless of the
        // window's place on screen.
        bool bannerShown() const {
            return window->findChild<QWidget*>("framOffline")->isVisibleTo(window.get());
        }
        // The names of missing or disabled buttons are collected into wrong for the failure
        // message; a missing button counts as not enabled.
        bool gatewayButtonsEnabled(QStringList* wrong = nullptr) const {
            bool all = true;
            for (const QString& name : kGatewayButtons) {
                auto* button = window->findChild<QPushButton*>(name);
                if (!button || !button->isEnabled()) {
                    all = false;
                    if (wrong)
                        *wrong << name;
                }
            }
            return all;
        }
        // Stops at the first enabled button.
        bool gatewayButtonsDisabled() const {
            for (const QString& name : kGatewayButtons)
                if (window->findChild<QPushButton*>(name)->isEnabled())
                    return false;
            return true;
        }
        // The call record database is named after the gateway's ESN.
        QString cdrFile() const { return dir.filePath("data/CDRHG0012345678.mdb"); }
    };

private slots:
    // Three losses times four operations make twelve rows, named like "simulator killed, write";
    // the enums travel as int.
    void aLostLinkIsAnnouncedOnceAndEveryOperationSaysHowItEnded_data() {
        QTest::addColumn<int>("loss");
        QTest::addColumn<int>("operation");
        for (const auto& [lossName, loss] : {std::pair{"peer closes", Loss::PeerCloses},
                                             std::pair{"simulator killed", Loss::SimulatorKilled},
                                             std::pair{"serial device gone", Loss::SerialGone}}) {
            for (const auto& [operationName, operation] :
                 {std::pair{"idle", Operation::None}, std::pair{"read", Operation::Read},
                  std::pair{"write", Operation::Write}, std::pair{"download", Operation::Download}})
                QTest::addRow("%s, %s", lossName, operationName) << int(loss) << int(operation);
        }
    }
    void aLostLinkIsAnnouncedOnceAndEveryOperationSaysHowItEnded() {
        QFETCH(int, loss);
        QFETCH(int, operation);
        // Only the serial loss needs the pseudo-terminal fixture; the other two connect over TCP.
        Fixture f(Loss(loss) == Loss::SerialGone);
        // Twelve calls held on the simulator give the download work that outlasts the loss.
        f.sim->cdr().addSampleCalls(12);
        QVERIFY(f.connectAndRead());
        QVERIFY(!f.bannerShown());
        QStringList wrong;
        QVERIFY2(f.gatewayButtonsEnabled(&wrong), qPrintable(wrong.join(", ")));
        // The spy is attached after connecting, so it counts only notices caused by the loss.
        QSignalSpy notices(&f.console.connection(), &ConnectionControl::linkLost);

        QString outcome;
        switch (Operation(operation)) {
        case Operation::None:
            break;
        case Operation::Read: {
            // With R_MOD unanswered, both reads hang. After 500 ms the loading bar is still
            // running, and the expected outcome reports 0 of 2 answers.
            GatewaySim::Faults faults = f.sim->faults();
            faults.noAnswerTo = {"R_MOD"};
            f.sim->setFaults(faults);
            f.console.requests().start({{"R_MOD11", "Port 1"}, {"R_MOD12", "Port 2"}}, 1000);
            advance(f.time, 500);
            QVERIFY(f.console.loadingBar().isRunning());
            outcome =
                "Reading Port 1 stopped by the lost connection after 0 of 2 answers; nothing was changed "
                "on the gateway.";
            break;
        }
        case Operation::Write:
            // An empty scripted reply leaves Port 2 unconfirmed. Waiting for index 1 means Port 1
            // was confirmed, hence "1 of 2 confirmed, Port 2 sent without confirmation, 0 not
            // sent".
            f.sim->scriptReply("C_MOD12,1", {});
            f.console.writes().start({{"C_MOD11,1", "Port 1"}, {"C_MOD12,1", "Port 2"}});
            QVERIFY(advanceUntil(
                f.time, [&] { return f.console.writes().index() == 1; }, 5000));
            advance(f.time, 500);
            outcome = "Writing stopped by the lost connection: 1 of 2 lines confirmed, Port 2 sent without "
                      "confirmation, 0 not sent.";
            break;
        case Operation::Download:
            // The wait steps 1 ms at a time until at least three records are downloaded, so the
            // loss lands mid-download.
            f.console.cdrDownload().Start();
            QVERIFY(advanceUntil(
                f.time, [&] { return f.console.cdrDownload().downloaded() >= 3; }, 60000, 1));
            if (Loss(loss) == Loss::PeerCloses) {
                // The next acknowledgement deletes its record and the link drops before its "OK#".
                f.sim->cdr().faults().cutAfterDelete = 1;
                // The cut fault drops the link by itself, so this case skips the explicit loss
                // below.
                QVERIFY(advanceUntil(
                    f.time, [&] { return !f.console.connection().g_Connected; }, 10000, 1));
            } else {
                // Killed or unplugged while an acknowledgement waits for its "OK#".
                f.sim->cdr().faults().delayOkMs = 600000;
                QVERIFY(advanceUntil(
                    f.time, [&] { return !f.console.cdrDownload().slot(0).awaitedId.isEmpty(); }, 10000, 1));
            }
            break;
        }

        // Every case except the peer-close download triggers its loss here.
        if (Operation(operation) != Operation::Download || Loss(loss) != Loss::PeerCloses) {
            switch (Loss(loss)) {
            case Loss::PeerCloses:
                f.sim->closeClient();
                break;
            case Loss::SimulatorKilled:
            case Loss::SerialGone:
                // Destroying the simulator ends its listener and client, or its pseudo-terminal,
                // which stands for both a killed process and an unplugged device.
                f.sim.reset();
                break;
            }
        }
        // A real-time wait, because the disconnect arrives through socket or device events.
        QVERIFY(testsupport::waitUntil([&] { return !f.console.connection().g_Connected; }));
        settle();
        // 15000 simulated ms lets any timer that could report late run out before the checks.
        advance(f.time, 15000);

        if (Operation(operation) == Operation::Download) {
            // Stored rows went to CDR; exactly one record whose deletion was not confirmed stays
            // in CDR_PENDING.
            const qint64 stored = linkLossRowsIn(f.cdrFile(), "CDR");
            const qint64 kept = linkLossRowsIn(f.cdrFile(), "CDR_PENDING");
            QVERIFY(stored >= 3);
            QCOMPARE(kept, 1);
            outcome =
                QString("CDR download stopped by the lost connection: %1 records stored, 1 more kept for the "
                        "next download; none lost.")
                    .arg(stored);
            QCOMPARE(f.console.cdrBar().text(), QString("Stopped: %1 stored, 1 kept").arg(stored));
            // Only when the simulator still exists, the counts must add up. For example, 12 calls
            // with 4 stored and 1 kept leave 7 held.
            if (f.sim)
                QCOMPARE(f.sim->cdr().held() + stored + kept, 12); // the one deleted is the one kept
            QVERIFY(!f.console.cdrBar().isStarted());
        }

        const QString link = Loss(loss) == Loss::SerialGone ? f.choice.g_com : "127.0.0.1:" + f.choice.g_port;
        const QString notice = "Connection to " + link + " lost at 19:02:11";
        // Exactly one notice, whatever operation was running.
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), notice);
        QStringList banner{notice + " - not connected."};
        if (!outcome.isEmpty())
            banner << outcome;
        // The banner is the notice plus " - not connected.", followed by the operation's outcome
        // line when there is one.
        QCOMPARE(f.bannerText(), banner.join('\n'));
        QCOMPARE(f.console.interruptedOperations(), outcome.isEmpty() ? QStringList() : QStringList{outcome});
        QVERIFY(f.bannerShown());
        QVERIFY(f.gatewayButtonsDisabled());
        QVERIFY(f.prompter.prompts().empty());
        // Nothing is left running or disabled behind the notice.
        QVERIFY(f.window->centralWidget()->isEnabled());
        QVERIFY(!f.console.loadingBar().isStarted());
        QVERIFY(!f.console.loadingBar().Visible());
        QVERIFY(!f.console.writes().isRunning());
        QVERIFY(!f.console.cdrDownload().isActive());
        // All four progress timers, indices 0 to 3, must be stopped.
        for (int timer = 0; timer < 4; ++timer)
            QVERIFY(!f.console.progress().isTimerRunning(timer));
        QVERIFY(!f.console.connection().isClockTicking());
        // No socket may remain after the loss.
        QVERIFY(!f.console.objSpool().netSocket());
        QCOMPARE(f.console.progress().panelText("connect"), QStringLiteral("Disconnected"));
    }

    // Connected again, the pages are online once more and the notice is gone; the
    // record kept by the lost download is settled by the next one, none twice.
    void reconnectingBringsThePagesBackAndTheNextDownloadSettlesTheKeptRecord() {
        // Six calls, with a cut after the first acknowledgement following two downloads, leave one
        // kept record. The second full download must end with all six stored, none pending and
        // none held on the simulator, so the kept record was settled once.
        Fixture f(false);
        f.sim->cdr().addSampleCalls(6);
        QVERIFY(f.connectAndRead());
        f.console.cdrDownload().Start();
        QVERIFY(advanceUntil(
            f.time, [&] { return f.console.cdrDownload().downloaded() >= 2; }, 60000, 1));
        f.sim->cdr().faults().cutAfterDelete = 1;
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.connection().g_Connected; }, 10000, 1));
        QVERIFY(f.bannerShown());
        QVERIFY(f.gatewayButtonsDisabled());

        QVERIFY(f.connectAndRead());
        QVERIFY(!f.bannerShown());
        QStringList wrong;
        QVERIFY2(f.gatewayButtonsEnabled(&wrong), qPrintable(wrong.join(", ")));
        f.console.cdrDownload().Start();
        // Up to 120000 simulated ms for the whole second download.
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.cdrDownload().isActive(); }, 120000));
        QCOMPARE(linkLossRowsIn(f.cdrFile(), "CDR"), 6);
        QCOMPARE(linkLossRowsIn(f.cdrFile(), "CDR_PENDING"), 0);
        QCOMPARE(f.sim->cdr().held(), 0);
        QVERIFY(f.prompter.prompts().empty());
    }

    // The operator's own disconnect ends a running operation with its line too, and
    // the pages show they are offline, but there is no lost-link notice.
    void theOperatorsDisconnectEndsTheOperationWithItsLine() {
        // An empty reply to the first line leaves it unconfirmed and the other two unsent. The
        // banner starts "Not connected." rather than a lost-link notice, and no linkLost is
        // emitted.
        Fixture f(false);
        QVERIFY(f.connectAndRead());
        QSignalSpy notices(&f.console.connection(), &ConnectionControl::linkLost);
        f.sim->scriptReply("C_MOD11,1", {});
        f.console.writes().start({{"C_MOD11,1", "Port 1"}, {"C_MOD12,1", "Port 2"}, {"C_MOD11,2", "Port 1"}});
        advance(f.time, 500);
        f.console.connection().ConnectToggle("disconnect", true);
        settle();
        const QString outcome = "Writing stopped by the disconnect: 0 of 3 lines confirmed, Port 1 sent "
                                "without confirmation, 2 not "
                                "sent.";
        QCOMPARE(f.bannerText(), "Not connected.\n" + outcome);
        QCOMPARE(notices.size(), 0);
        QVERIFY(f.gatewayButtonsDisabled());
        QVERIFY(f.prompter.prompts().empty());
    }

    // A page that enables its button while offline gets it once the session is up; one
    // that disabled it before keeps it disabled.
    void theGateKeepsThePagesOwnWish() {
        // The gate alone, with no console: one button starts enabled and one starts disabled.
        QWidget host;
        auto* allowed = new QPushButton(&host);
        auto* forbidden = new QPushButton(&host);
        forbidden->setEnabled(false);
        OfflineGate gate;
        gate.watch(allowed);
        gate.watch(forbidden);
        gate.setOnline(false);
        QVERIFY(!allowed->isEnabled());
        QVERIFY(!forbidden->isEnabled());
        allowed->setEnabled(true); // the page's own logic, while offline
        // While offline, the gate overrides the page's enable.
        QVERIFY(!allowed->isEnabled());
        gate.setOnline(true);
        QVERIFY(allowed->isEnabled());
        // Back online, each button returns to the last state its page asked for.
        QVERIFY(!forbidden->isEnabled());
    }
};

HALYARD_TEST_MAIN(TestLinkLoss)
#include "tst_link_loss.moc"
