/*
 * Drives the main window's debug page against a gateway simulator over a local TCP link, through
 * controls found by object name. Covered are sending and showing lines, the filter history, the
 * forwarding listener a TCP peer can drive the gateway through, the command loader with its
 * expected-answer and timeout rules, and the session Record and Replay buttons. PageRig owns the
 * temporary folder, simulated clock, prompter, simulator, console and window. Socket traffic is
 * awaited with real event-loop waits (waitUntil), and timers are moved with simulated-time
 * advances. Some tests also save screenshots of the page or loader.
 */
#include "app/console.h"
#include "app/ui/main_window.h"
#include "diag/diagnostics.h"
#include "diag/session_recording.h"
#include "diag/ui/debug_page.h"
#include "diag/ui/file_load_dialog.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::waitUntil;

namespace {

// Members are built in declaration order: dir before console, which takes dir.path(), and time
// before the simulator and console. window is declared last, so it is destroyed first, before the
// console it refers to.
struct PageRig {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    GatewaySim sim{time};
    Console console{AppPaths(dir.path()), time, prompter};
    std::unique_ptr<MainWindow> window;

    PageRig() {
        window = std::make_unique<MainWindow>(console);
        window->resize(1100, 700);
        window->show();
        // The page is opened by index, so the visibility checks on its controls, such as the
        // listening LED, mean something.
        window->showPage(4);
    }
    // The simulator listens on its own port, the spool is pointed at it, and FillBuffer starts the
    // link. It returns true only when both the spool and the simulator see the connection, within
    // waitUntil's real-time bound.
    bool connect() {
        sim.listen();
        console.objSpool().InitNET(QStringLiteral("127.0.0.1"), QString::number(sim.port()));
        console.objSpool().FillBuffer();
        return waitUntil([this] { return console.objSpool().isConnected() && sim.hasClient(); });
    }
    // A missing control stops the whole run with its name, rather than returning null and crashing
    // in the test later.
    template <class T> T* find(const char* name) const {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    void click(const char* name) { find<QPushButton>(name)->click(); }
    FileLoadDialog* loader() const { return window->debugPage()->fileLoadDialog(); }
    // Unlike find, this returns null without stopping, so a wrong name fails at its first use.
    template <class T> T* inLoader(const char* name) const {
        return loader()->findChild<T*>(QString::fromLatin1(name));
    }
};

} // namespace

class TestDebugPage : public QObject {
    Q_OBJECT
private slots:
    // With debugging on, sending R_ESN logs the sent line and the gateway's answer. The wait uses
    // simulated time until both are in the log. The extra 100 ms lets the timed flush put them
    // into the text box.
    void pageShowsSentAndReceivedLinesAfterAFlush() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.find<QCheckBox>("chkDBGEnableDbg")->setChecked(true);
        rig.find<QLineEdit>("txtDBGSend")->setText(QStringLiteral("R_ESN"));
        rig.click("cmdDBGSend");
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.console.diagnostics().log().lineCount() == 2; }, 2000));
        advance(rig.time, 100);
        auto* box = rig.find<QPlainTextEdit>("txtBuf");
        QCOMPARE(box->toPlainText().split(QLatin1Char('\n')).first(), QStringLiteral("R_ESN"));
        QVERIFY(box->toPlainText().split(QLatin1Char('\n')).value(1).startsWith(QStringLiteral("A_ESN")));
        // The count label reads "2", so the sent line is counted as well as the answer.
        QCOMPARE(rig.find<QLabel>("lblDBGLineCount")->text(), QStringLiteral("2")); // the sent line counts
        rig.click("cmdDBGClear");
        QCOMPARE(box->toPlainText(), QString());
        rig.window->grab().save(QStringLiteral("/tmp/halyard_debug_page.png"));
    }

    // Setting the filter applies it to the log, stores it in the history file under DBGFilter/ip0,
    // and adds one entry to the combo box.
    void setFilterStoresTheHistory() {
        PageRig rig;
        auto* filter = rig.find<QComboBox>("txtDBGFilter");
        filter->setEditText(QStringLiteral("ALR*,25"));
        rig.click("cmdDBGSetFilter");
        QCOMPARE(rig.console.diagnostics().log().g_DBG_Filter(), QStringLiteral("ALR*,25"));
        QCOMPARE(SettingsFile(rig.console.paths().historyFile()).get("DBGFilter", "ip0"),
                 QStringLiteral("ALR*,25"));
        QCOMPARE(filter->count(), 1);
    }

    // Port 0 is refused with a message. A free port is then found by letting a probe server take
    // an ephemeral port and closing it. Starting shows Stop, the LED and the address, and a second
    // click stops the listener and hides the LED.
    void forwardingFrameShowsWhereItListens() {
        PageRig rig;
        rig.find<QLineEdit>("txtDBGPort")->setText(QStringLiteral("0"));
        rig.click("cmdDBGListenStart");
        QCOMPARE(rig.prompter.last().text, QStringLiteral("Invalid Port number !"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const QString port = QString::number(probe.serverPort());
        probe.close();
        rig.find<QLineEdit>("txtDBGPort")->setText(port);
        rig.click("cmdDBGListenStart");
        QCOMPARE(rig.find<QPushButton>("cmdDBGListenStart")->text(), QStringLiteral("Stop"));
        QVERIFY(rig.find<QFrame>("shpDBG_LED")->isVisible());
        QCOMPARE(rig.find<QLabel>("lblDBGListenAt")->text(),
                 QStringLiteral("listening on 127.0.0.1:") + port);
        rig.window->grab().save(QStringLiteral("/tmp/halyard_debug_page_listening.png"));
        rig.click("cmdDBGListenStart");
        QVERIFY(!rig.find<QFrame>("shpDBG_LED")->isVisible());
    }

    // A TCP peer connected to the forwarder sends R_ESN. The gateway receives exactly that line,
    // the peer gets the A_ESN answer back, the log records the peer's line as PeerSent, and the
    // label reports the peer.
    void aPeerDrivesTheGatewayThroughTheConsole() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.find<QCheckBox>("chkDBGEnableDbg")->setChecked(true);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        rig.find<QLineEdit>("txtDBGPort")->setText(QString::number(port));
        rig.click("cmdDBGListenStart");
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(waitUntil([&] { return rig.console.diagnostics().forwarder().isConnected(); }));
        peer.write("R_ESN\r");
        // Waits for a whole answer line, ended by CR, before reading it.
        QVERIFY(waitUntil([&] { return peer.peek(64).contains('\r'); }));
        QVERIFY(peer.readAll().startsWith("A_ESN"));
        QCOMPARE(rig.sim.receivedLines(), QStringList{"R_ESN"});
        const auto& entries = rig.console.diagnostics().log().entries();
        QCOMPARE(entries.front().text, QStringLiteral("R_ESN"));
        QCOMPARE(entries.front().kind, LogEntry::Kind::PeerSent);
        QCOMPARE(rig.find<QLabel>("lblDBGListenAt")->text(),
                 QStringLiteral("peer connected, on 127.0.0.1:%1").arg(port));
    }

    // With no link, write is refused with an info prompt and the dialog stays open for another
    // try.
    void loaderNeedsTheLink() {
        PageRig rig;
        rig.click("cmdDBGFileLoad");
        QVERIFY(rig.loader()->isVisible());
        rig.inLoader<QCheckBox>("chkInsertCmd_1")->setChecked(true);
        rig.loader()->grab().save(QStringLiteral("/tmp/halyard_file_load.png"));
        QVERIFY(!rig.loader()->write());
        QCOMPARE(rig.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(rig.prompter.last().text,
                 QStringLiteral("the gateway not connected, you must to connect first."));
        QVERIFY(rig.loader()->isVisible());
    }

    // The first reply has "A_SID" in the middle of a line ("xxA_SIDyy") and still confirms
    // R_SID11. The second reply is delayed 1000 ms. Picking the first saved entry fills the
    // expected answer with A_SID. A successful write hides the dialog, sets the load flag to 1 and
    // shows the first command. Both lines must go out, the panel must report success within 10 s
    // of simulated time, and no error prompt may appear.
    void loaderWritesLinesConfirmedByTheExpectedTextMidLine() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.sim.scriptReply(QStringLiteral("R_SID11"), {QStringLiteral("xxA_SIDyy")});
        rig.sim.scriptReply(QStringLiteral("R_SID12"), {QStringLiteral("A_SID12,1")}, 1000);
        rig.click("cmdDBGFileLoad");
        rig.inLoader<QCheckBox>("chkInsertCmd_1")->setChecked(true);
        auto* saved = rig.inLoader<QComboBox>("cmbSavedCMD");
        saved->setCurrentIndex(0);
        emit saved->activated(0);
        QCOMPARE(rig.inLoader<QLineEdit>("txtResponse")->text(), QStringLiteral("A_SID"));
        QVERIFY(rig.loader()->write());
        QVERIFY(!rig.loader()->isVisible());
        QCOMPARE(rig.console.progress().g_FILE_LOAD, qint16(1));
        QCOMPARE(rig.console.progress().panelText("connect"),
                 QStringLiteral("send data : Command (1): R_SID11"));
        QVERIFY(advanceUntil(
            rig.time,
            [&] {
                return rig.console.progress().panelText("connect") ==
                       QStringLiteral("Write data complete successful..");
            },
            10000));
        QCOMPARE(rig.sim.receivedLines(), (QStringList{"R_SID11", "R_SID12"}));
        QVERIFY(rig.prompter.prompts().empty());
    }

    // C_X1 is answered at once and C_X2 after 1500 ms, inside the 2000 ms timeout. C_X3 gets no
    // answer, so after the timeout an error prompt names command 3. Each sent line itself contains
    // "C_X", so a loader that matched its own lines would wrongly pass C_X3.
    void loaderFailsALineWithoutTheAnswerAndNeverTakesItsOwnReplay() {
        PageRig rig;
        QVERIFY(rig.connect());
        // The expected text is in the sent lines themselves: only the gateway's answers may confirm.
        rig.sim.scriptReply(QStringLiteral("C_X1"), {QStringLiteral("C_X ok")});
        rig.sim.scriptReply(QStringLiteral("C_X2"), {QStringLiteral("C_X ok")}, 1500);
        rig.sim.scriptReply(QStringLiteral("C_X3"), {});
        diag::LoaderFields f;
        f.useCommand = true;
        f.command = QStringLiteral("C_X");
        f.end[0] = QStringLiteral("3");
        f.response = QStringLiteral("C_X");
        f.timeOut = QStringLiteral("2000");
        QVERIFY(rig.console.diagnostics().loader().write(f));
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.prompter.prompts().empty(); }, 10000));
        QCOMPARE(rig.sim.receivedLines(), (QStringList{"C_X1", "C_X2", "C_X3"}));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Command (3): C_X3"));
        QCOMPARE(rig.prompter.last().text,
                 QStringLiteral("Error: can't write : Command (3): C_X3\r\nplease check your data."));
        // A new Write replaces the batch; the old question's answer changes nothing.
        f.end[0] = QStringLiteral("1");
        QVERIFY(rig.console.diagnostics().loader().write(f));
        rig.prompter.answer(Prompt::Button::Cancel);
        QVERIFY(advanceUntil(
            rig.time,
            [&] {
                return rig.console.progress().panelText("connect") ==
                       QStringLiteral("Write data complete successful..");
            },
            5000));
        QCOMPARE(int(rig.prompter.prompts().size()), 1);
    }

    // The reply "anything" arrives, but an empty expected answer never confirms. The timeout of 0
    // becomes 3000 ms, so there is no prompt at 2900 ms and one by 3900 ms.
    void emptyExpectedAnswerConfirmsNothing() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.sim.scriptReply(QStringLiteral("Q1"), {QStringLiteral("anything")});
        diag::LoaderFields f;
        f.useCommand = true;
        f.command = QStringLiteral("Q");
        f.end[0] = QStringLiteral("1");
        f.timeOut = QStringLiteral("0"); // falls back to 3000
        QVERIFY(rig.console.diagnostics().loader().write(f));
        advance(rig.time, 2900);
        QVERIFY(rig.prompter.prompts().empty());
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.prompter.prompts().empty(); }, 1000));
        QCOMPARE(rig.prompter.last().text,
                 QStringLiteral("Error: can't write : Command (1): Q1\r\nplease check your data."));
    }
    // A command file of binary bytes is refused whole before anything is sent;
    // the dialog stays for another file.
    void loaderRefusesAFileWithControlCharactersAndSendsNothing() {
        PageRig rig;
        QVERIFY(rig.connect());
        const QString path = rig.dir.filePath(QStringLiteral("binary.txt"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("R_ESN\r\nR_CLK\r\nR_\0PPR\x01\r\nR_ESN\r\n", 30));
        }
        rig.click("cmdDBGFileLoad");
        rig.inLoader<QCheckBox>("chkInsertCmd_0")->setChecked(true);
        rig.inLoader<QLineEdit>("txtPath")->setText(path);
        rig.inLoader<QLineEdit>("txtResponse")->setText(QStringLiteral("A_"));
        rig.inLoader<QPushButton>("cmdWrite")->click();
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(rig.prompter.last().icon, Prompt::Icon::Information);
        QCOMPARE(rig.prompter.last().text,
                 QStringLiteral("Line 3 of the file may not hold a control character; nothing was written."));
        QVERIFY(rig.loader()->isVisible());
        QCOMPARE(rig.console.progress().g_FILE_LOAD, qint16(0));
        advance(rig.time, 5000);
        QCOMPARE(rig.sim.receivedLines(), QStringList());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
    }

    // The session frame shows how far a replay has come, and the Record button
    // follows a recording that stopped at its limit.
    void sessionFrameShowsReplayProgressAndARecordingStoppedByItsLimit() {
        // The file chooser is replaced with a stub that returns chosen, so the test picks each
        // file without a dialog.
        PageRig rig;
        QString chosen;
        rig.window->debugPage()->setFileChooser([&](const QString&, const QString&, bool) { return chosen; });
        auto* progress = rig.find<QLabel>("lblDBGReplayProgress");
        QCOMPARE(progress->text(), QString());
        chosen = rig.dir.filePath(QStringLiteral("big.session"));
        {
            QFile f(chosen);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray session = "# halyard session\n";
            const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
            // Three slices of lines after the header make the replay take several turns. The first
            // turn shows 2000 lines and the second 4000.
            for (int i = 0; i < 3 * SessionReplayer::kLinesPerSlice; ++i)
                session +=
                    SessionRecorder::format({t0, QLatin1Char('R'), QStringLiteral("X_PRG11,%1").arg(i)});
            f.write(session);
        }
        rig.click("cmdDBGReplay");
        QCOMPARE(progress->text(), QStringLiteral("Replay: 0% (0 lines)"));
        // advance(0) runs the first slice. The label then shows the replayer's own percent and one
        // slice of lines.
        rig.time.advance(0);
        QCOMPARE(
            progress->text(),
            QStringLiteral("Replay: %1% (2000 lines)").arg(rig.console.diagnostics().replayer().percent()));
        QVERIFY(rig.console.diagnostics().replayer().percent() > 0);
        // One slice gap later the second slice has run, and clicking stops the replay with the
        // count at 4000.
        rig.time.advance(SessionReplayer::kSliceGapMs);
        rig.click("cmdDBGReplay"); // stops it
        QCOMPARE(rig.find<QPushButton>("cmdDBGReplay")->text(), QStringLiteral("Replay"));
        QVERIFY(progress->text().startsWith(QStringLiteral("Replay stopped: ")));
        QVERIFY(progress->text().endsWith(QStringLiteral("% (4000 lines)")));
        // A new replay then reaches "done" with all 6000 lines in the label.
        rig.click("cmdDBGReplay");
        rig.time.advance(100);
        QCOMPARE(progress->text(), QStringLiteral("Replay done: 100% (6000 lines)"));

        // The record limit is set to 1 KB, so 40 R_CLK commands and their answers overrun it. The
        // recorder stops by itself, tells the user with a Record prompt, and the button goes back
        // to Record.
        SettingsFile(rig.console.paths().settingsFile()).set("Session", "RecordLimitKB", "1");
        QVERIFY(rig.connect());
        chosen = rig.dir.filePath(QStringLiteral("s.session"));
        rig.click("cmdDBGRecord");
        auto* record = rig.find<QPushButton>("cmdDBGRecord");
        QCOMPARE(record->text(), QStringLiteral("Stop recording"));
        for (int i = 0; i < 40; ++i)
            rig.console.objSpool().SendCommand(QStringLiteral("R_CLK"));
        QVERIFY(waitUntil([&] { return !rig.prompter.prompts().empty(); }));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Record"));
        QCOMPARE(record->text(), QStringLiteral("Record"));
    }

    // The Record and Replay buttons show what runs, whatever ends it.
    void sessionButtonsFollowWhatRuns() {
        // Every way a recording or replay ends, by a click, a failure or a dropped link, must put
        // the button back to its idle text and lift send suppression.
        PageRig rig;
        QVERIFY(rig.connect());
        QString chosen;
        rig.window->debugPage()->setFileChooser([&](const QString&, const QString&, bool) { return chosen; });
        auto* record = rig.find<QPushButton>("cmdDBGRecord");
        auto* replay = rig.find<QPushButton>("cmdDBGReplay");

        // The folder does not exist, so recording cannot start. The button stays Record and a
        // prompt explains.
        chosen = rig.dir.filePath(QStringLiteral("nowhere/s.session"));
        rig.click("cmdDBGRecord");
        QCOMPARE(record->text(), QStringLiteral("Record"));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Record"));
        chosen = rig.dir.filePath(QStringLiteral("s.session"));
        rig.click("cmdDBGRecord");
        QCOMPARE(record->text(), QStringLiteral("Stop recording"));
        rig.find<QLineEdit>("txtDBGSend")->setText(QStringLiteral("R_ESN"));
        rig.click("cmdDBGSend");
        // R_ESN and its answer make two recorded lines. Stopping by hand then adds no prompt, so
        // the count stays at 1.
        QVERIFY(waitUntil([&] { return rig.console.diagnostics().recorder().linesRecorded() == 2; }));
        rig.click("cmdDBGRecord");
        QCOMPARE(record->text(), QStringLiteral("Record"));
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));

        // A missing session file fails at once with a second prompt. Sending must not be left
        // suppressed.
        chosen = rig.dir.filePath(QStringLiteral("missing.session"));
        rig.click("cmdDBGReplay");
        QCOMPARE(replay->text(), QStringLiteral("Replay"));
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(2));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Replay"));
        QVERIFY(!rig.console.objSpool().sendingSuppressed());

        // A paced replay stays running long enough to be stopped by a click, and then by closing
        // the simulator's client. Either way the button returns to Replay and suppression is
        // lifted, with no new prompt.
        rig.find<QCheckBox>("chkDBGReplayPace")->setChecked(true);
        chosen = rig.dir.filePath(QStringLiteral("s.session"));
        rig.click("cmdDBGReplay");
        QCOMPARE(replay->text(), QStringLiteral("Stop replay"));
        rig.click("cmdDBGReplay");
        QCOMPARE(replay->text(), QStringLiteral("Replay"));
        rig.click("cmdDBGReplay");
        QCOMPARE(replay->text(), QStringLiteral("Stop replay"));
        rig.sim.closeClient(); // the link drops mid-replay
        QVERIFY(waitUntil([&] { return replay->text() == QStringLiteral("Replay"); }));
        QVERIFY(!rig.console.objSpool().sendingSuppressed());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(2));
    }
};

// Widgets are shown and grabbed, so the full GUI test main is used.
HALYARD_TEST_MAIN(TestDebugPage)
#include "tst_debug_page.moc"
