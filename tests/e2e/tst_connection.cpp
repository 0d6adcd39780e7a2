/*
 * End-to-end tests drive the console's connection control against a gateway simulator under
 * simulated time. They check the panel texts, toolbar caption, pages opened, prompts raised and
 * the files chosen for each ESN. Each test builds a Fixture, which answers the connection dialog
 * with a preset choice and records the signals the window would show. The test then toggles the
 * connection, advances simulated time until a page is requested, and inspects the result.
 * BlackHole supplies a port whose connection attempts stay unanswered, and simulator faults
 * (silence, version-only answers, an unanswered clock or commands) steer the console into its
 * retry, failure and fallback branches.
 */
#include "app/console.h"
#include "app/start_options.h"
#include "cdr/cdr_store.h"
#include "console_rig.h"
#include "gateway_sim.h"
#include "model/esn_names.h"
#include "model/groups_tables.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::settle;

namespace {

// A listening socket whose accept queue is full, so a further connection
// attempt hangs unanswered: the console's connection time-out is reached.
class BlackHole {
public:
    // Binds to loopback with port 0 so the system picks a free port, listens with a zero backlog,
    // then reads the chosen port back. The three fillers are never accepted, so they occupy the
    // queue and a later connect to this port gets no answer.
    BlackHole() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs the buffer size on input and writes the actual size back.
        socklen_t len = sizeof addr;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        // After getsockname, addr holds the assigned port, so the fillers below connect to this
        // same listener.
        m_port = ntohs(addr.sin_port);
        // Non-blocking fillers make connect return at once instead of waiting on a queue that will
        // not be served.
        for (int& filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
    }
    // Closes every filler and the listener, so the port stops holding attempts once the object
    // goes out of scope.
    ~BlackHole() {
        for (int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    // -1 marks a descriptor that was never opened.
    int m_listener = -1;
    // Three fillers; each one is a connection attempt left pending in the listener's queue.
    int m_fillers[3] = {-1, -1, -1};
    // Host byte order, as returned by port().
    quint16 m_port = 0;
};

} // namespace

// Each slot builds its own Fixture, so no connection, settings or simulator state is carried from
// one test to the next.
class TestConnection : public QObject {
    Q_OBJECT

    struct Fixture : testsupport::ConsoleRig {
        // Returned by the dialog runner on every connect; tests change it before connecting to
        // pick another port, mode or device.
        ConnectionChoice choice;
        // Every text shown on the "connect" panel, in order, so tests can check the intermediate
        // steps as well as the final text.
        QStringList panelTexts;
        QStringList pagesOpened;
        // Starts as "Connect" and follows the toolbar caption, which reads "Disconnect" while the
        // link is open.
        QString connectCaption = "Connect";
        // Each form enable or disable requested by the request queue, in order.
        QList<bool> formEnables;
        // Counts dialog openings; a retry must not raise this count.
        int dialogsShown = 0;

        // By default the choice is a NET link to the simulator on loopback.
        Fixture() {
            choice.g_Mode = "NET";
            choice.g_ip = "127.0.0.1";
            choice.g_port = QString::number(sim.port());
            choice.hostText = "127.0.0.1";
            // Replaces the real dialog: it counts the opening and hands back the current choice at
            // once, before the call returns.
            console.connection().setDialogRunner([this](auto done) {
                ++dialogsShown;
                done(choice);
            });
            QObject::connect(&console.progress(), &StatusProgress::panelTextChanged,
                             [this](const QString& panel, const QString& text) {
                                 if (panel == "connect")
                                     panelTexts << text;
                             });
            QObject::connect(&console.connection(), &ConnectionControl::openPageRequested,
                             [this](const QString& key) { pagesOpened << key; });
            QObject::connect(&console.connection(), &ConnectionControl::toolbarCaptionChanged,
                             [this](const QString& key, const QString& caption) {
                                 if (key == "connect")
                                     connectCaption = caption;
                             });
            QObject::connect(&console.requests(), &RequestQueue::formEnableRequested,
                             [this](bool enable) { formEnables << enable; });
        }
        // Disconnected, and every part of the window says so.
        void checkDisconnected() {
            QVERIFY(!connection().g_Connected);
            QCOMPARE(connectCaption, QStringLiteral("Connect"));
            QVERIFY(!console.objSpool().isConnected());
            // Indices 0 to 3 cover the progress timers; index 0 is the connecting step and index 2
            // the receiving step, as the retry tests show.
            for (int timer = 0; timer < 4; ++timer)
                QVERIFY(!console.progress().isTimerRunning(timer));
            QVERIFY(!connection().isClockTicking());
        }
        ConnectionControl& connection() { return console.connection(); }
        QString panel() { return console.progress().panelText("connect"); }
        // The same toggle closes an open link, which is how later tests disconnect.
        void connect() { connection().ConnectToggle(QString(), true); }
        // Done when the first page-open request arrives, which happens only after the read that
        // follows connecting; false if 12000 ms of simulated time pass first.
        bool connectedAndRead() {
            return advanceUntil(
                time, [this] { return !pagesOpened.isEmpty(); }, 12000);
        }
    };

private slots:
    // With port 2 reported absent, its module reads "ERR" while port 1 reads "GSM". The clock and
    // ports are each asked exactly once, and no prompt is raised.
    void connectsAndReadsIdentityClockAndPorts() {
        Fixture f;
        f.sim.setEsn("HG0012345678");
        f.sim.setPortPresent(2, false);
        f.connect();
        QVERIFY(f.connectedAndRead());
        QCOMPARE(f.pagesOpened, QStringList{"main"});
        // The trailing spaces belong to the panel text the console sets.
        QCOMPARE(f.panel(), QStringLiteral("Connected        "));
        QVERIFY(f.panelTexts.contains("Connecting..."));
        QVERIFY(f.panelTexts.contains("Waiting for Data..."));
        QVERIFY(f.panelTexts.contains("Receiving Data..."));
        QVERIFY(f.connection().g_Connected);
        QCOMPARE(f.connection().esn(), QStringLiteral("HG0012345678"));
        QCOMPARE(f.connection().groupsFileName(), QStringLiteral("data/groupsHG0012345678.dat"));
        QCOMPARE(f.connection().cdrDatabasePath(), f.dir.path() + "/data/CDRHG0012345678.mdb");
        QVERIFY(f.connection().g_GotClock);
        QVERIFY(f.connection().g_GotPorts);
        QCOMPARE(f.console.model().moduleType(1, 1), QStringLiteral("GSM"));
        QCOMPARE(f.console.model().moduleType(1, 2), QStringLiteral("ERR"));
        QVERIFY(f.received("R_ESN") >= 1);
        QCOMPARE(f.received("R_CLK"), 1);
        QCOMPARE(f.received("R_PPR"), 1);
        QCOMPARE(f.prompter.prompts().size(), std::size_t(0));

        // The choice is remembered for the next dialog.
        SettingsFile settings(f.dir.path() + "/Setting.xml");
        // LastCon "1" marks a NET link; the serial test expects "0". RecMode is written as "0".
        QCOMPARE(settings.get("IPConfig", "LastCon"), QStringLiteral("1"));
        QCOMPARE(settings.get("IPConfig", "RecMode"), QStringLiteral("0"));
        // The host text is saved as the first history entry, ip0.
        SettingsFile history(f.dir.path() + "/Data.xml");
        QCOMPARE(history.get("IPSave", "ip0"), QStringLiteral("127.0.0.1"));
    }

    // --connect on the command line: the link opens without the dialog, as if chosen in it.
    void aLinkNamedOnTheCommandLineConnectsAsIfChosenInTheDialog() {
        Fixture f;
        QString error;
        // Parses "host:port"; on failure the optional is empty and error holds the reason.
        const auto choice = startoptions::connectionFor("127.0.0.1:" + QString::number(f.sim.port()), &error);
        QVERIFY2(choice, qPrintable(error));
        f.connection().connectTo(*choice);
        QVERIFY(f.connectedAndRead());
        // No dialog was opened: the parsed choice stands in for the operator's answer.
        QCOMPARE(f.dialogsShown, 0);
        QCOMPARE(f.pagesOpened, QStringList{"main"});
        QCOMPARE(f.connection().esn(), QStringLiteral("HG0012345678"));
        QCOMPARE(f.connectCaption, QStringLiteral("Disconnect"));
        QCOMPARE(SettingsFile(f.dir.path() + "/Setting.xml").get("IPConfig", "LastCon"), QStringLiteral("1"));
        QCOMPARE(SettingsFile(f.dir.path() + "/Data.xml").get("IPSave", "ip0"), QStringLiteral("127.0.0.1"));
        // A second request while the link is open changes nothing.
        const int identityReads = f.received("R_ESN");
        // While the link is open, connectTo sends nothing new: after 500 ms the identity count is
        // unchanged and no prompt has appeared.
        f.connection().connectTo(*choice);
        advance(f.time, 500);
        QVERIFY(f.connection().g_Connected);
        QCOMPARE(f.received("R_ESN"), identityReads);
        QCOMPARE(f.prompter.prompts().size(), std::size_t(0));
    }

    void gatewayClockTicksEverySecond() {
        Fixture f;
        // One minute before midnight, so the hour and minute are known exactly.
        f.sim.setClock(QDateTime(QDate(2021, 6, 7), QTime(23, 59, 0)));
        f.connect();
        QVERIFY(f.connectedAndRead());
        const GatewayClock::Display shown = f.console.clock().display();
        QCOMPARE(shown.hour, QStringLiteral("23"));
        QCOMPARE(shown.minute, QStringLiteral("59"));
        QVERIFY(f.connection().isClockTicking());
        // Seconds shown start at "00" with the answer and advance by the tick.
        const QString before = f.console.clock().display().second;
        // One simulated second later, the displayed seconds have risen by exactly one.
        f.time.advance(1000);
        QCOMPARE(f.console.clock().display().second.toInt(), before.toInt() + 1);
        QVERIFY(f.console.progress().panelText("time").startsWith("23:59:"));
    }

    // Each row runs the test once per answer to the time-out box.
    void timeOutOffersRetryAndCancel_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("cancel") << false;
        QTest::newRow("retry") << true;
    }
    void timeOutOffersRetryAndCancel() {
        QFETCH(bool, retry);
        Fixture f;
        BlackHole hole;
        f.choice.g_port = QString::number(hole.port());
        f.connect();
        // Polls every 100 ms for up to 10500 ms; the check below requires that the box came no
        // earlier than 10000 ms.
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10500, 100));
        QVERIFY2(f.time.now() >= 10000, "the time-out comes after 10 s of connecting");
        const Prompt& box = f.prompter.last();
        QCOMPARE(box.title, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Error: Time out, unable to connect to the gateway!!"));
        QCOMPARE(box.buttons, (QList<Prompt::Button>{Prompt::Button::Retry, Prompt::Button::Cancel}));
        // Timer 0 is stopped while the box waits, and a retry starts it again.
        QVERIFY(!f.console.progress().isTimerRunning(0)); // no step runs behind the box
        f.prompter.answer(retry ? Prompt::Button::Retry : Prompt::Button::Cancel);
        settle();
        if (retry) {
            QCOMPARE(f.panel(), QStringLiteral("Retrying Connecting..."));
            QVERIFY(f.connection().g_Connected);
            QVERIFY(f.console.progress().isTimerRunning(0));
            // A retry reuses the previous choice and does not reopen the dialog.
            QCOMPARE(f.dialogsShown, 1); // a retry keeps the link's parameters
        } else {
            QCOMPARE(f.panel(), QStringLiteral("Connection failed"));
            QVERIFY(!f.connection().g_Connected);
            QVERIFY(!f.console.objSpool().isConnected());
            QCOMPARE(f.dialogsShown, 1);
        }
    }

    void refusedConnectionOffersRetry() {
        Fixture f;
        // Cancel is scripted before connecting, so the refused-connection box is answered as soon
        // as it opens.
        f.choice.g_port = "1"; // nothing listens there
        f.prompter.script(Prompt::Button::Cancel);
        f.connect();
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.prompter.prompts().empty(); }, 10000));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Error"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Error: can't connect to the gateway ,please check your connection"));
        settle();
        // "Connection error" appears on the way, and the panel then settles on "Connection
        // failed".
        QVERIFY(f.panelTexts.contains("Connection error"));
        QCOMPARE(f.panel(), QStringLiteral("Connection failed"));
        QVERIFY(!f.connection().g_Connected);
    }

    void silentGatewayEndsTheReceiveRun_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("cancel") << false;
        QTest::newRow("retry") << true;
    }
    void silentGatewayEndsTheReceiveRun() {
        QFETCH(bool, retry);
        Fixture f;
        // A silent simulator accepts the link but never answers, so the read reaches its own limit
        // instead of the connect time-out.
        GatewaySim::Faults faults;
        faults.silent = true;
        f.sim.setFaults(faults);
        f.connect();
        // Polls every 50 ms for up to 15000 ms until the receive error box opens.
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 15000, 50));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Error"));
        QCOMPARE(f.prompter.last().text, QStringLiteral("Error:unable to receive data from the gateway!!"));
        QCOMPARE(f.prompter.last().buttons,
                 (QList<Prompt::Button>{Prompt::Button::Retry, Prompt::Button::Cancel}));
        // R_ESN at start, at step 50 of connecting, and at each of the 14 multiples of 7.
        QCOMPARE(f.received("R_ESN"), 16);
        // The clock is never asked, because identity never arrived.
        QCOMPARE(f.received("R_CLK"), 0);
        f.prompter.answer(retry ? Prompt::Button::Retry : Prompt::Button::Cancel);
        settle();
        if (retry) {
            QCOMPARE(f.panel(), QStringLiteral("Retrying Receiving..."));
            // A receive retry keeps the link open and restarts timer 2, the receive step.
            QVERIFY(f.console.progress().isTimerRunning(2));
            QVERIFY(f.console.objSpool().isConnected());
        } else {
            QCOMPARE(f.panel(), QStringLiteral("Receiving failed"));
            QVERIFY(!f.connection().g_Connected);
            QVERIFY(!f.console.objSpool().isConnected());
        }
    }

    // A gateway that answers only with its version still counts as identified. With no ESN, the
    // groups file falls back to data/groups.grp and there is no CDR database path.
    void versionAnswerCountsAsIdentity() {
        Fixture f;
        GatewaySim::Faults faults;
        faults.answerWithVerOnly = true;
        f.sim.setFaults(faults);
        f.sim.setVersion("V3.12");
        f.connect();
        QVERIFY(f.connectedAndRead());
        QVERIFY(f.connection().g_GotIdentity);
        QVERIFY(f.connection().esn().isEmpty());
        QCOMPARE(f.connection().groupsFileName(), QStringLiteral("data/groups.grp"));
        QVERIFY(f.connection().cdrDatabasePath().isEmpty());
        QCOMPARE(f.console.systemInfo().systemVersion(), QStringLiteral("V3.12"));
        QVERIFY(f.prompter.prompts().empty());
    }

    // The clock question is repeated 14 times, once for every seventh step. The read still ends on
    // the main page with no prompt, and the ports question is never sent in this run.
    void clockNeverAnsweredIsAskedAtEverySeventhStep() {
        Fixture f;
        GatewaySim::Faults faults;
        faults.neverAnswerClock = true;
        f.sim.setFaults(faults);
        f.connect();
        QVERIFY(f.connectedAndRead());
        QCOMPARE(f.received("R_CLK"), 14);
        QCOMPARE(f.received("R_PPR"), 0);
        QVERIFY(!f.connection().g_GotClock);
        QCOMPARE(f.pagesOpened, QStringList{"main"});
        QCOMPARE(f.panel(), QStringLiteral("Connected        "));
        QVERIFY(f.prompter.prompts().empty());
    }

    // A give-up leaves no socket behind: the system does not go on connecting
    // while the question is open, nor after it.
    void connectTimeOutLeavesNoDescriptorBehind() {
        Fixture f;
        BlackHole hole;
        f.choice.g_port = QString::number(hole.port());
        // The baseline is taken after the BlackHole exists, so its own descriptors are part of it.
        const int before = testsupport::openDescriptorCount();
        f.connect();
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10500, 100));
        // While the box is open, the pending attempt's socket is already closed.
        QCOMPARE(testsupport::openDescriptorCount(), before);
        f.prompter.answer(Prompt::Button::Cancel);
        settle();
        QCOMPARE(testsupport::openDescriptorCount(), before);
    }

    // A failure of the same attempt while its question is open is folded into
    // that question; each answer leads to one consistent state.
    void aFailureWhileTheTimeOutQuestionIsOpenIsFoldedIntoIt_data() {
        QTest::addColumn<bool>("retry");
        QTest::addColumn<int>("failure");
        // NetError and NetClosedByPeer are the two failure reports folded into the open time-out
        // box.
        QTest::newRow("can't connect, then retry") << true << int(CSpooling::NetError);
        QTest::newRow("can't connect, then cancel") << false << int(CSpooling::NetError);
        QTest::newRow("closed, then retry") << true << int(CSpooling::NetClosedByPeer);
        QTest::newRow("closed, then cancel") << false << int(CSpooling::NetClosedByPeer);
    }
    void aFailureWhileTheTimeOutQuestionIsOpenIsFoldedIntoIt() {
        QFETCH(bool, retry);
        QFETCH(int, failure);
        Fixture f;
        {
            BlackHole hole;
            f.choice.g_port = QString::number(hole.port());
            f.connect();
            QVERIFY(advanceUntil(
                f.time, [&] { return f.prompter.openCount() == 1; }, 10500, 100));
            // Emits the spool's action signal with the failure code, as if the pending attempt had
            // reported the failure itself.
            emit f.console.objSpool().onSplAction(failure);
            settle();
            // Still a single box in total: the failure did not open a second one.
            QCOMPARE(f.prompter.openCount(), 1);
            QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        }
        // The gateway is reachable again when the operator answers.
        f.choice.g_port = QString::number(f.sim.port());
        // Points the spool back at the simulator before answering, so a retry reaches a live
        // gateway.
        f.console.objSpool().InitNET("127.0.0.1", f.choice.g_port);
        f.prompter.answer(retry ? Prompt::Button::Retry : Prompt::Button::Cancel);
        settle();
        QCOMPARE(f.dialogsShown, 1);
        if (retry) {
            QVERIFY(f.connectedAndRead());
            QVERIFY(f.connection().g_Connected);
            QCOMPARE(f.connectCaption, QStringLiteral("Disconnect"));
            QVERIFY(f.received("R_ESN") >= 1);
            QCOMPARE(f.panel(), QStringLiteral("Connected        "));
        } else {
            QCOMPARE(f.panel(), QStringLiteral("Connection failed"));
            f.checkDisconnected();
            // After a cancel, 12000 ms of simulated time pass with no new box and no identity
            // question, showing that nothing restarted in the background.
            advance(f.time, 12000);
            QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
            QCOMPARE(f.received("R_ESN"), 0);
        }
    }

    // A disconnect ends a running read or write quietly: the window comes back,
    // the clocks stop, nothing more is sent and no box follows.
    void aDisconnectEndsTheRunningReadOrWrite_data() {
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("byPeer");
        QTest::newRow("read, operator disconnects") << false << false;
        QTest::newRow("read, gateway closes") << false << true;
        QTest::newRow("write, operator disconnects") << true << false;
        QTest::newRow("write, gateway closes") << true << true;
    }
    void aDisconnectEndsTheRunningReadOrWrite() {
        QFETCH(bool, write);
        QFETCH(bool, byPeer);
        Fixture f;
        f.connect();
        QVERIFY(f.connectedAndRead());
        // The main page reads its first port by itself once the ports are known.
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.loadingBar().Visible(); }, 5000));
        // Cleared so that only the toggles made by the run below are recorded.
        f.formEnables.clear();
        // Leaves module reads and writes unanswered, so the run is still pending when the link
        // goes down.
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD", "C_MOD"}; });
        if (write)
            f.console.writes().start({{"C_MOD11,1", "Port 1"}, {"C_MOD12,1", "Port 2"}});
        else
            f.console.requests().start({{"R_MOD11", "Port 1"}, {"R_MOD12", "Port 2"}}, 1000);
        advance(f.time, 500);
        // After 500 ms the chosen run must be active, so the disconnect really interrupts it.
        QVERIFY(write ? f.console.writes().isRunning() : f.console.loadingBar().isRunning());

        if (byPeer)
            f.sim.closeClient();
        else
            f.connection().ConnectToggle("disconnect", true);
        // The disconnect is awaited before the received lines are cleared, so any line counted
        // later was sent after the link dropped.
        QVERIFY(testsupport::waitUntil([&] { return !f.connection().g_Connected; }));
        settle();
        // Any line that reaches the simulator from here on would fail the check at the end.
        f.sim.clearReceivedLines();
        advance(f.time, 15000);
        f.checkDisconnected();
        QVERIFY(!f.console.writes().isRunning());
        QVERIFY(!f.console.loadingBar().isRunning());
        QVERIFY(!f.console.loadingBar().Visible());
        QVERIFY(!f.console.cdrBar().isPaused());
        if (!write)
            QCOMPARE(f.formEnables, (QList<bool>{false, true}));
        QVERIFY(f.prompter.prompts().empty());
        QVERIFY(f.sim.receivedLines().isEmpty());
    }

    void peerClosingTheConnectionDisconnects() {
        Fixture f;
        f.connect();
        QVERIFY(f.connectedAndRead());
        // Cleared so the first text recorded is the one that follows the peer's close.
        f.panelTexts.clear();
        f.sim.closeClient();
        QVERIFY(testsupport::waitUntil([&] { return !f.connection().g_Connected; }));
        // "NET Disconnected" is shown first, then the panel settles on "Disconnected". The ESN and
        // the clock display are both cleared.
        QCOMPARE(f.panelTexts.value(0), QStringLiteral("NET Disconnected"));
        QCOMPARE(f.panel(), QStringLiteral("Disconnected"));
        QVERIFY(!f.connection().isClockTicking());
        QVERIFY(f.connection().esn().isEmpty());
        QVERIFY(f.console.clock().display().hour.isEmpty());
        QVERIFY(f.prompter.prompts().empty());
    }

    void lastPageUsedIsReopened() {
        Fixture f;
        // "isdn" pressed after "dela" does not replace it as the page reopened on connect.
        f.console.navigator().pressed("dela");
        f.console.navigator().pressed("isdn");
        f.connect();
        QVERIFY(f.connectedAndRead());
        QCOMPARE(f.pagesOpened, QStringList{"dela"});
    }

    void cancelledDialogChangesNothingButRecMode() {
        Fixture f;
        // The mode "ERR" makes the choice count as a cancelled dialog. RecMode is still written as
        // "0", while LastCon and the host history stay empty.
        f.choice.g_Mode = "ERR";
        f.connect();
        settle();
        QVERIFY(!f.connection().g_Connected);
        QCOMPARE(f.panel(), QStringLiteral("Disconnected"));
        SettingsFile settings(f.dir.path() + "/Setting.xml");
        QCOMPARE(settings.get("IPConfig", "RecMode"), QStringLiteral("0"));
        QVERIFY(settings.get("IPConfig", "LastCon").isEmpty());
        QVERIFY(SettingsFile(f.dir.path() + "/Data.xml").get("IPSave", "ip0").isEmpty());
    }

    // An ESN that cannot name a file as it stands names files of its own all the same, in the data folder.
    void unsafeEsnNamesFilesOfItsOwnInTheDataFolder_data() {
        // ESNs holding path separators, parent references, bare dots or a space.
        QTest::addColumn<QString>("esn");
        QTest::newRow("parent folder") << "../../etc/passwd";
        QTest::newRow("slash") << "HG/001";
        QTest::newRow("backslash") << "HG\\001";
        QTest::newRow("dots") << "..";
        QTest::newRow("space") << "HG 001";
    }
    void unsafeEsnNamesFilesOfItsOwnInTheDataFolder() {
        QFETCH(QString, esn);
        Fixture f;
        f.sim.setEsn(esn);
        f.connect();
        QVERIFY(f.connectedAndRead());
        QCOMPARE(f.connection().esn(), esn); // the identity still counts and is shown
        const QString groups = f.connection().groupsFileName();
        // The groups name must be "data/groups", then a stem of letters, digits, "_" or "-", a
        // "+", 16 hex digits and ".dat". The part captured from the stem onward is the name
        // expected for the CDR file.
        const QRegularExpression standIn("^data/groups([A-Za-z0-9_-]*\\+[0-9a-f]{16})\\.dat$");
        const QRegularExpressionMatch match = standIn.match(groups);
        QVERIFY2(match.hasMatch(), qPrintable(groups));
        QCOMPARE(f.connection().cdrDatabasePath(), f.dir.filePath("data/CDR" + match.captured(1) + ".mdb"));
        // The CDR store opens the same path the connection reports.
        QCOMPARE(f.console.cdrStore().path(), f.connection().cdrDatabasePath());
    }

    // Two gateways whose ESNs an earlier version gave one stand-in ("HG+fac93753"): the one
    // whose files were made then keeps them; the other gets files of its own beside them.
    void aGatewayKeepsItsOldFilesAndAnotherNeverSharesThem() {
        Fixture f;
        // Two ESNs made of characters that cannot appear in a file name as they stand; per the
        // comment above, they map to the same stem.
        const QString a = QStringLiteral("HG@.@$~~..");
        const QString b = QStringLiteral("HG^.^%~@..");
        QDir().mkpath(f.dir.filePath("data"));
        // Gateway a's groups file is made in advance, holding group 03 and a port record.
        QFile oldGroups(f.dir.filePath("data/groupsHG+fac93753.dat"));
        QVERIFY(oldGroups.open(QIODevice::WriteOnly));
        oldGroups.write(GroupsTables::encodeRecord({"GRP", "03", "GRP03", "Group 3", ""}) +
                        GroupsTables::encodeRecord({"GSM", "", "MOD11", "Port 1", "PRT03"}));
        oldGroups.close();
        // An empty CDR database is made beside the groups file under the same stem.
        QVERIFY(CdrStore::makeTemplate(f.dir.filePath("data/CDRHG+fac93753.mdb")));
        const auto hasGroup03 = [&f] { return f.console.groupsTree().indexOf("GRP03") >= 0; };

        f.sim.setEsn(a);
        f.connect();
        QVERIFY(f.connectedAndRead());
        QCOMPARE(f.connection().groupsFileName(), QStringLiteral("data/groupsHG+fac93753.dat"));
        QCOMPARE(f.connection().cdrDatabasePath(), f.dir.filePath("data/CDRHG+fac93753.mdb"));
        QVERIFY(hasGroup03());
        // A second toggle closes the link; the wait lets the simulator release its client before b
        // connects.
        f.connect();
        QVERIFY(testsupport::waitUntil([&f] { return !f.sim.hasClient(); }));

        f.sim.setEsn(b);
        f.pagesOpened.clear();
        f.connect();
        QVERIFY(f.connectedAndRead());
        // b is given esnnames::fileStem(b) for its files, not the stem a already uses.
        QCOMPARE(f.connection().groupsFileName(), "data/groups" + esnnames::fileStem(b) + ".dat");
        QCOMPARE(f.connection().cdrDatabasePath(),
                 f.dir.filePath("data/CDR" + esnnames::fileStem(b) + ".mdb"));
        // Group 03 from a's file is not shown for b.
        QVERIFY(!hasGroup03());
    }

    // Records and groups of one gateway never end up with another's: every
    // gateway's files are its own, whatever its ESN, and a disconnect or a
    // model reset forgets them.
    void eachGatewayKeepsToItsOwnFiles() {
        Fixture f;
        // Counts rows in a database's CDR table through a named SQLite connection, returning -1 if
        // the file cannot be opened or queried.
        const auto rowsIn = [](const QString& file) {
            qint64 rows = -1;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count-rows");
                db.setDatabaseName(file);
                QSqlQuery query(db);
                if (db.open() && query.exec("SELECT count(*) FROM CDR") && query.next())
                    rows = query.value(0).toLongLong();
            }
            QSqlDatabase::removeDatabase("count-rows");
            return rows;
        };
        // Waits for the main page's own read to finish, starts a CDR download, then waits up to
        // 120000 ms for it to end. Returns false on either time-out.
        const auto download = [&f] {
            // The main page's own first read ends first.
            if (!advanceUntil(
                    f.time, [&f] { return !f.console.loadingBar().isStarted(); }, 5000))
                return false;
            f.console.cdrDownload().Start();
            return advanceUntil(
                f.time, [&f] { return !f.console.cdrDownload().isActive(); }, 120000);
        };
        const auto hasGroup03 = [&f] { return f.console.groupsTree().indexOf("GRP03") >= 0; };
        // The simulator serves one client at a time: it lets the last one go first.
        const auto disconnect = [&f] {
            f.connect();
            return testsupport::waitUntil([&f] { return !f.sim.hasClient(); });
        };
        // True when the connection has fallen back to the default groups name and has no CDR path,
        // as happens without an ESN.
        const auto forgotten = [&f] {
            return f.connection().groupsFileName() == "data/groups.grp" &&
                   f.connection().cdrDatabasePath().isEmpty();
        };

        // Gateway A: a safe ESN, its groups file with group 03, two records.
        QDir().mkpath(f.dir.filePath("data"));
        QFile groupsOfA(f.dir.filePath("data/groupsHGA000001.dat"));
        QVERIFY(groupsOfA.open(QIODevice::WriteOnly));
        groupsOfA.write(GroupsTables::encodeRecord({"GRP", "03", "GRP03", "Group 3", ""}) +
                        GroupsTables::encodeRecord({"GSM", "", "MOD11", "Port 1", "PRT03"}));
        groupsOfA.close();
        f.sim.setEsn("HGA000001");
        // The simulator's CDR source holds the records that the download stores.
        f.sim.cdr().addSampleCalls(2);
        f.connect();
        QVERIFY(f.connectedAndRead());
        // A's names are kept so that later gateways can be checked against them.
        const QString groupsOfAName = f.connection().groupsFileName();
        const QString cdrOfA = f.connection().cdrDatabasePath();
        QCOMPARE(groupsOfAName, QStringLiteral("data/groupsHGA000001.dat"));
        QCOMPARE(cdrOfA, f.dir.filePath("data/CDRHGA000001.mdb"));
        QVERIFY(hasGroup03());
        QVERIFY(download());
        QCOMPARE(rowsIn(cdrOfA), 2);
        QVERIFY(disconnect());
        QVERIFY(forgotten());
        // The calls list still shows A's records: the store keeps their file until a connection starts.
        QCOMPARE(f.console.cdrStore().path(), cdrOfA);

        // Gateway B, whose ESN cannot name a file as it stands: files of its own.
        f.sim.setEsn("HG/../x");
        f.sim.cdr().addSampleCalls(3);
        f.pagesOpened.clear();
        f.connect();
        QVERIFY(f.connectedAndRead());
        const QString groupsOfB = f.connection().groupsFileName();
        const QString cdrOfB = f.connection().cdrDatabasePath();
        QVERIFY(groupsOfB != groupsOfAName);
        QVERIFY(cdrOfB != cdrOfA);
        QVERIFY(!cdrOfB.isEmpty());
        // B's database stays inside the data folder despite the "../" in its ESN.
        QCOMPARE(QFileInfo(cdrOfB).absolutePath(), f.dir.filePath("data"));
        QVERIFY(!hasGroup03()); // B has no groups file: A's groups are not shown
        QCOMPARE(f.console.cdrStore().path(), cdrOfB);
        QVERIFY(download());
        QCOMPARE(rowsIn(cdrOfB), 3);
        // A's file is untouched by B's download.
        QCOMPARE(rowsIn(cdrOfA), 2);
        QVERIFY(disconnect());
        QVERIFY(forgotten());

        // A third gateway with an unsafe ESN shares nothing with B.
        f.sim.setEsn("HG/../y");
        f.pagesOpened.clear();
        f.connect();
        QVERIFY(f.connectedAndRead());
        QVERIFY(f.connection().groupsFileName() != groupsOfB);
        QVERIFY(f.connection().cdrDatabasePath() != cdrOfB);
        QVERIFY(f.connection().cdrDatabasePath() != cdrOfA);
        QVERIFY(disconnect());

        // A gateway that tells no ESN: its records go to the file for records without ESN.
        f.setFaults([](auto& faults) { faults.answerWithVerOnly = true; });
        f.sim.cdr().addSampleCalls(1);
        f.pagesOpened.clear();
        f.connect();
        QVERIFY(f.connectedAndRead());
        QVERIFY(forgotten());
        QVERIFY(download());
        QCOMPARE(rowsIn(f.dir.filePath("CDR_NO_ESN.mdb")), 1);
        QCOMPARE(rowsIn(cdrOfA), 2);
        QCOMPARE(rowsIn(cdrOfB), 3);
        QVERIFY(disconnect());
        // Restores normal answers so B can give its ESN again.
        f.setFaults([](auto& faults) { faults.answerWithVerOnly = false; });

        // B again: the same files as before.
        f.sim.setEsn("HG/../x");
        f.pagesOpened.clear();
        f.connect();
        QVERIFY(f.connectedAndRead());
        // The same ESN maps to the same names on every connection.
        QCOMPARE(f.connection().groupsFileName(), groupsOfB);
        QCOMPARE(f.connection().cdrDatabasePath(), cdrOfB);
        // A model reset (a connection coming up) forgets them too.
        f.console.model().ResetGatewayModel();
        QVERIFY(forgotten());
        // The reset also clears the store's path.
        QVERIFY(f.console.cdrStore().path().isEmpty());
    }

    void connectsOverSerialPseudoTerminal() {
        Fixture f;
        // Opens a pseudo-terminal served by the simulator; the returned device path is empty on
        // failure.
        const QString path = f.sim.openPty();
        QVERIFY(!path.isEmpty());
        f.choice.g_Mode = "COM";
        f.choice.g_com = path;
        f.sim.setEsn("HGSERIAL01");
        f.connect();
        QVERIFY(f.connectedAndRead());
        QCOMPARE(f.console.objSpool().ConnectMode(), QStringLiteral("COM"));
        QCOMPARE(f.connection().esn(), QStringLiteral("HGSERIAL01"));
        QVERIFY(f.connection().g_GotPorts);
        // LastCon "0" marks a serial link.
        QCOMPARE(SettingsFile(f.dir.path() + "/Setting.xml").get("IPConfig", "LastCon"), QStringLiteral("0"));
        // Serial mode remembers the host box's text as well.
        QCOMPARE(SettingsFile(f.dir.path() + "/Data.xml").get("IPSave", "ip0"), QStringLiteral("127.0.0.1"));
        // The toggle closes the serial link, and the panel returns to "Disconnected".
        f.connection().ConnectToggle(QString(), true);
        QVERIFY(!f.console.objSpool().isConnected());
        QCOMPARE(f.panel(), QStringLiteral("Disconnected"));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
