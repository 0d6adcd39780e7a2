/*
 * Tests the write journal end to end: a SQLite file under the program folder's data directory
 * where each line bound for the gateway is noted before it is sent and later settled with an
 * outcome. JournalRig builds on the console rig. It connects to the gateway simulator through the
 * full connection sequence, sends a text by any of the six paths, and reports which write commands
 * the simulator received. journalOnDisk reads the file over its own named QSQLITE connection, so
 * the tests see only what was committed. Other tests drive WriteJournalStore directly with an
 * injected gateway source and clock, and read it back through JournalTableModel, JournalWindow and
 * the main window. A registered child entry lets one test run a second console process and kill it
 * while a line is in flight.
 */
#include "app/connection_choice.h"
#include "app/console.h"
#include "app/ui/main_window.h"
#include "console_rig.h"
#include "diag/diagnostics.h"
#include "diag/direct_write_journal.h"
#include "diag/journal_table_model.h"
#include "diag/ui/journal_window.h"
#include "diag/write_journal_store.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <map>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::waitUntil;

namespace {

// The journal's outcome codes as the operator reads them, spelt out here.
QString journalOutcomeName(const QVariant& code) {
    // A NULL outcome column is a row that was noted but never settled, which is what a crash or a
    // failed outcome write leaves behind.
    if (code.isNull())
        return QStringLiteral("no outcome");
    // Built once because it is static. The keys are the values the tests cast to
    // WriteJournal::Outcome, so row 2 of the data tables reads "refused" both here and in the
    // expected lists.
    static const std::map<int, QString> names{
        {1, "confirmed"},
        {2, "refused"},
        {3, "no answer"},
        {4, "skipped by Ignore"},
        {5, "abandoned by Abort"},
        {6, "abandoned by a disconnect"},
        {7, "abandoned by a new write"},
    };
    // Any code not in the map comes back as "code N". An unexpected value, say 9, then shows in a
    // QCOMPARE diff as "code 9" instead of being lost.
    const auto found = names.find(code.toInt());
    return found == names.end() ? QStringLiteral("code %1").arg(code.toInt()) : found->second;
}

// A NULL failure yields an empty string, so a row that never failed ends its brief with a bare
// separator, as in "C_MOD11,1|confirmed|". Only 2 and 3 are spelt out, matching the Failure values
// that the tests set.
QString journalFailureName(const QVariant& code) {
    if (code.isNull())
        return QString();
    return code.toInt() == 2   ? QStringLiteral("refused")
           : code.toInt() == 3 ? QStringLiteral("no answer")
                               : QStringLiteral("code %1").arg(code.toInt());
}

// One JOURNAL row as read back from disk. failure and outcome stay QVariant so that NULL ("never
// set") can be told apart from a stored 0.
struct JournalDiskRow {
    QString esn, address, caption, line;
    QVariant failure, outcome;
    // "line|outcome|failure"
    QString brief() const {
        // Worked example: line "C_MOD11,1" with outcome 5 and failure 3 gives "C_MOD11,1|abandoned
        // by Abort|no answer".
        return line + QLatin1Char('|') + journalOutcomeName(outcome) + QLatin1Char('|') +
               journalFailureName(failure);
    }
};

// The journal file as another program would read it: its own connection, nothing shared with the console.
QList<JournalDiskRow> journalOnDisk(const QString& path, bool* readable = nullptr) {
    // readable starts false and turns true only once the SELECT has run. A missing file, a failed
    // open or a missing table all leave it false and return an empty list.
    QList<JournalDiskRow> rows;
    if (readable)
        *readable = false;
    // Every call gets a fresh connection name. Calls made from inside lineReceived handlers, or
    // repeated calls, therefore never find an existing connection, and removeDatabase drops only
    // this one.
    const QString name =
        QStringLiteral("journal-reader-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The inner scope destroys db and query before removeDatabase below. If either were still
        // alive, Qt would warn that the connection is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Existence is checked before open because a QSQLITE open creates a missing file. A read
        // from a test must not make a journal that the console, or a later QFile::exists check,
        // would then find.
        if (QFile::exists(path) && db.open()) {
            QSqlQuery query(db);
            // Ordering by id gives insertion order, so expected lists run oldest first. The table
            // model shows the reverse.
            if (query.exec(QStringLiteral(
                    "SELECT esn,address,caption,line,failure,outcome FROM JOURNAL ORDER BY id"))) {
                if (readable)
                    *readable = true;
                while (query.next())
                    rows.append({query.value(0).toString(), query.value(1).toString(),
                                 query.value(2).toString(), query.value(3).toString(), query.value(4),
                                 query.value(5)});
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QStringList journalBriefs(const QList<JournalDiskRow>& rows) {
    QStringList briefs;
    for (const JournalDiskRow& row : rows)
        briefs << row.brief();
    return briefs;
}

// A console connected to the simulator through the connection sequence, so the
// ESN and the link's loss reach it as they would in the field.
struct JournalRig : testsupport::ConsoleRig {
    // Keys of the pages the connection asked to open. The first one marks the connection sequence
    // as finished, which is what connectToSim waits for.
    QStringList pagesOpened;

    // Filled only by relayed(). sendBy's "relay" path writes raw bytes through it so the forwarder
    // sees them as a peer's traffic.
    QTcpSocket peer; // a forwarding peer, once relayed() has connected it

    // Over loopback TCP, or over the simulator's pseudo-terminal as a serial line.
    bool connectToSim(const QString& esn = QStringLiteral("HGJ0001"), bool serial = false) {
        // The ESN is set before connecting, so the console learns it during the sequence and every
        // journal row can carry it. Rows are checked against "HGJ0001".
        sim.setEsn(esn);
        ConnectionChoice choice;
        choice.g_Mode = serial ? QStringLiteral("COM") : QStringLiteral("NET");
        // In COM mode the port name is the simulator's pseudo-terminal. The IP and port fields are
        // filled either way, and the journal's address column for TCP is compared with address().
        choice.g_com = serial ? sim.openPty() : QString();
        choice.g_ip = QStringLiteral("127.0.0.1");
        choice.g_port = QString::number(sim.port());
        choice.hostText = choice.g_ip;
        QObject::connect(&console.connection(), &ConnectionControl::openPageRequested,
                         [this](const QString& key) { pagesOpened << key; });
        console.connection().connectTo(choice);
        // Advances simulated time for up to 12000 ms until a page is requested. It returns false
        // if the sequence never completes.
        return advanceUntil(
            time, [this] { return !pagesOpened.isEmpty(); }, 12000);
    }
    // The console's journal file under the rig's program folder. Every disk check reads this path,
    // and the unwritable-journal tests put a folder here.
    QString journalPath() const { return dir.path() + QStringLiteral("/data/WriteJournal.db"); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(sim.port()); }
    // Only lines starting "C_" are kept, so reads such as R_MON and the connection sequence's own
    // traffic drop out. Their count can then be compared one for one with journal rows.
    QStringList writtenLines() const {
        QStringList lines;
        for (const QString& line : sim.receivedLines())
            if (line.startsWith(QLatin1String("C_")))
                lines << line;
        return lines;
    }
    // A write is done only when the queue has stopped and no question is open. A prompt still
    // waiting counts as unfinished, up to 30000 ms of simulated time.
    bool writeDone() {
        return advanceUntil(
            time, [this] { return !console.writes().isRunning() && !console.writes().isQuestionOpen(); },
            30000);
    }
    // Starts the relay on a free port and connects the peer.
    bool relayed() {
        // Listening on port 0 lets the system pick a free loopback port. The probe is closed at
        // once so that the forwarder can listen on the same number.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        NetForwarder& forwarder = console.diagnostics().forwarder();
        forwarder.pressStartStop(QString::number(port));
        peer.connectToHost(QHostAddress::LocalHost, port);
        // Waits in real time (waitUntil, not advanceUntil), because the forwarder's state depends
        // on socket events and not on the simulated clock.
        return waitUntil([&] { return forwarder.state() == NetForwarder::State::Connected; });
    }
    // The command file loader's template that yields exactly this line: the code, one index
    // column per address digit (each from that digit to itself), and the rest as data.
    bool loaded(const QString& line) {
        // Worked example for "C_SIM111,00,4719,1": the command is "C_SIM", the digits '1','1','1'
        // fill start/end 0–2 with the same value, and data is ",00,4719,1". For "C_CDR11,2,17" the
        // comma stops the loop after two digits and data is ",2,17".
        diag::LoaderFields fields;
        fields.useCommand = true;
        fields.command = line.left(5);
        qsizetype at = 5;
        for (std::size_t i = 0; i < 3 && at < line.size() && line[at].isDigit(); ++i, ++at)
            fields.start[i] = fields.end[i] = line[at];
        fields.data = line.mid(at);
        fields.response = QStringLiteral("OK");
        // Returns the loader's own result; sendBy wraps it in QVERIFY.
        return console.diagnostics().loader().write(fields);
    }
    // The debug page's Binary text for these bytes ("67,95,...").
    static QString binaryText(const QByteArray& bytes) {
        // Each byte becomes its unsigned decimal value, and the values are joined by commas. The
        // quint8 cast keeps bytes above 127 from printing as negatives.
        QStringList values;
        for (const char byte : bytes)
            values << QString::number(quint8(byte));
        return values.join(QLatin1Char(','));
    }
    // Sends text by one of the paths to the gateway.
    void sendBy(const QString& path, const QString& text) {
        Diagnostics& diagnostics = console.diagnostics();
        if (path == "queue")
            console.writes().start(batch({text}));
        else if (path == "SEND")
            diagnostics.debugConsole().send(text);
        else if (path == "relay")
            peer.write(text.toLatin1());
        else if (path == "loader")
            QVERIFY(loaded(text));
        else if (path == "binary")
            diagnostics.debugConsole().binary(binaryText(text.toLatin1()));
        else if (path == "monitor")
            console.monitor().actions().portBoxClicked(text.mid(6, 1).toInt(), text.endsWith(u'1'));
        else
            QFAIL(qPrintable("no path " + path));
    }
    // C_SIM lines get the caption "Port 1 Sim 1" and everything else "Port 1". The row captions in
    // the tests are checked against these.
    std::vector<WriteQueue::Entry> batch(const QStringList& lines) {
        std::vector<WriteQueue::Entry> entries;
        for (const QString& line : lines)
            entries.push_back({line, line.startsWith(QLatin1String("C_SIM")) ? QStringLiteral("Port 1 Sim 1")
                                                                             : QStringLiteral("Port 1")});
        return entries;
    }
};

} // namespace

// The child side of the crash test: a console that sends one SIM line and waits for its answer
// until it is killed. Run as: tests_diag journal_crash_child <program folder> <simulator port>.
static const bool journalCrashChildRegistered = testsupport::registerTest(
    {"journal_crash_child.cpp", testsupport::AppKind::Gui, [](int argc, char** argv) {
         // Exit code 2 means missing arguments and 3 means no connection. The parent expects
         // neither, only a crash exit after its kill.
         if (argc < 3)
             return 2;
         SimulatedTimeSource time; // never advanced: the answer's time-out never comes
         ScriptedPrompter prompter;
         // The console is rooted at the folder the parent passed, so its journal lands in that
         // folder's data directory, where the parent reads it after the kill.
         Console console(AppPaths(QString::fromLocal8Bit(argv[1])), time, prompter);
         // The spool is connected directly, without the connection sequence. That is why the ESN
         // is set on the model by hand before the write starts.
         console.objSpool().InitNET(QStringLiteral("127.0.0.1"), QString::fromLocal8Bit(argv[2]));
         console.objSpool().FillBuffer();
         // Waits up to 10000 ms of real time. The simulated clock is never advanced, so
         // advanceUntil would not help here.
         if (!waitUntil([&] { return console.objSpool().isConnected(); }, 10000))
             return 3;
         console.model().setEsn(QStringLiteral("HGCRASH"));
         console.writes().start({{QStringLiteral("C_SIM111,00,4719,1"), QStringLiteral("Port 1 Sim 1")}});
         // Runs the event loop with the SIM line unanswered until the parent kills the process.
         return QCoreApplication::exec();
     }});

// Each private slot is one test; a slot ending in _data supplies the rows for the test of the same
// name.
class TestWriteJournal : public QObject {
    Q_OBJECT

private slots:
    // Drives real batches against the simulator: every line sent has one entry, and every entry
    // exactly one outcome, written once.
    void everyOutcomeIsRecordedOnce_data() {
        // fault names a setup chosen in the test body, answers are Prompt buttons scripted in
        // order, and expected holds the briefs as read from disk.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("expected");
        using B = Prompt::Button;
        QTest::newRow("confirmed") << "" << QStringList{"C_MOD11,1", "C_MOD12,1"} << QList<int>{}
                                   << QStringList{"C_MOD11,1|confirmed|", "C_MOD12,1|confirmed|"};
        // A retry is a new send, so the same line gets two rows: one that settles as refused and
        // one as confirmed.
        QTest::newRow("refused, sent again with Retry")
            << "refuse once" << QStringList{"C_MOD11,1"} << QList<int>{int(B::Retry)}
            << QStringList{"C_MOD11,1|refused|refused", "C_MOD11,1|confirmed|"};
        QTest::newRow("no answer, sent again with Retry")
            << "no first answer" << QStringList{"C_MOD11,1"} << QList<int>{int(B::Retry)}
            << QStringList{"C_MOD11,1|no answer|no answer", "C_MOD11,1|confirmed|"};
        QTest::newRow("refused, skipped by Ignore")
            << "refuse first line" << QStringList{"C_MOD11,1", "C_MOD12,1"} << QList<int>{int(B::Ignore)}
            << QStringList{"C_MOD11,1|skipped by Ignore|refused", "C_MOD12,1|confirmed|"};
        // Abort on the first line stops the batch, so C_MOD12,1 is never sent and has no row.
        QTest::newRow("no answer, abandoned by Abort")
            << "no answer" << QStringList{"C_MOD11,1", "C_MOD12,1"} << QList<int>{int(B::Abort)}
            << QStringList{"C_MOD11,1|abandoned by Abort|no answer"};
        // Cancel on the last line of a batch is recorded with the same outcome code as Abort.
        QTest::newRow("last line refused, Cancel")
            << "refuse all" << QStringList{"C_MOD11,1"} << QList<int>{int(B::Cancel)}
            << QStringList{"C_MOD11,1|abandoned by Abort|refused"};
        // The expected row shows the PIN masked, and C_MOD12,1 has no row because the batch ends
        // with the link.
        QTest::newRow("link lost with a line in flight")
            << "drop on the SIM line" << QStringList{"C_MOD11,1", "C_SIM111,00,4719,1", "C_MOD12,1"}
            << QList<int>{}
            << QStringList{"C_MOD11,1|confirmed|", "C_SIM111,00,****,1|abandoned by a disconnect|"};
        QTest::newRow("link lost while the operator is asked")
            << "refuse, drop when asked" << QStringList{"C_MOD11,1", "C_MOD12,1"} << QList<int>{}
            << QStringList{"C_MOD11,1|abandoned by a disconnect|refused"};
        // The confirmation came before the disconnect, so the line stays confirmed and the unsent
        // second line has no row.
        QTest::newRow("disconnected after the confirmation came, before its step")
            << "disconnect after OK" << QStringList{"C_MOD11,1", "C_MOD12,1"} << QList<int>{}
            << QStringList{"C_MOD11,1|confirmed|"};
        // The first line waits unanswered when a second batch is started. Its row is settled as
        // abandoned by a new write and the new line is confirmed.
        QTest::newRow("a new write replaces the running one")
            << "replace" << QStringList{"C_MOD11,1", "C_MOD12,1"} << QList<int>{}
            << QStringList{"C_MOD11,1|abandoned by a new write|", "C_STP11,1|confirmed|"};
    }
    void everyOutcomeIsRecordedOnce() {
        QFETCH(QString, fault);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, expected);
        JournalRig f;
        QVERIFY(f.connectToSim());
        // Counts every entryChanged signal. Argument 2 non-zero is read as a settled outcome and
        // argument 0 as the row id.
        QSignalSpy settled(&f.console.diagnostics().journal(), &WriteJournalStore::entryChanged);
        if (fault == "refuse once" || fault == "refuse first line" || fault == "refuse, drop when asked")
            f.setFaults([&](auto& faults) { faults.errorOnLine = lines.first(); });
        // The fault is cleared as soon as the prompt opens, so the Retry that follows is
        // confirmed.
        if (fault == "refuse once")
            QObject::connect(&f.prompter, &ScriptedPrompter::asked,
                             [&] { f.setFaults([](auto& faults) { faults.errorOnLine.clear(); }); });
        // A queued connection closes the link after asked returns, so the question is still open
        // when the disconnect arrives.
        if (fault == "refuse, drop when asked")
            QObject::connect(&f.prompter, &ScriptedPrompter::asked, &f.sim, &GatewaySim::closeClient,
                             Qt::QueuedConnection);
        if (fault == "no first answer")
            f.setFaults([](auto& faults) { faults.noFirstAnswerTo = {"C_MOD"}; });
        if (fault == "no answer" || fault == "replace")
            f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_MOD"}; });
        if (fault == "refuse all")
            f.setFaults([](auto& faults) { faults.errorAll = true; });
        if (fault == "drop on the SIM line") {
            // C_SIM gets no answer, and the client is closed the moment the line arrives, so the
            // line is in flight when the link is lost.
            f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_SIM"}; });
            QObject::connect(&f.sim, &GatewaySim::lineReceived, &f.sim, [&](const QString& line) {
                if (line.startsWith("C_SIM"))
                    f.sim.closeClient();
            });
        }
        for (int answer : answers)
            f.prompter.script(Prompt::Button(answer));
        f.console.writes().start(f.batch(lines));
        // Waits until exactly one write line has reached the simulator, then starts a new batch
        // while that line is still unanswered.
        if (fault == "replace") {
            QVERIFY(advanceUntil(
                f.time, [&] { return f.writtenLines().size() == 1; }, 1000));
            f.console.writes().start({{"C_STP11,1", "Port 1"}});
        }
        if (fault == "disconnect after OK") {
            // Real time only: the write clock's 10 ms step after the confirmation never comes.
            QVERIFY(waitUntil([&] { return f.console.writes().writeOk(); }));
            // Runs straight after writeOk, before the write clock's next step could record the
            // confirmation as a step.
            f.console.connection().ConnectToggle("disconnect", false);
        }
        QVERIFY(f.writeDone());
        // The drop and disconnect rows also wait for the connection to notice the loss. The
        // disconnect outcome is written only then.
        if (fault.contains("drop") || fault.contains("disconnect"))
            QVERIFY(advanceUntil(
                f.time, [&] { return !f.console.connection().g_Connected; }, 5000));
        // Another 500 ms lets any late outcome write land before the file is read.
        advance(f.time, 500);

        const QList<JournalDiskRow> rows = journalOnDisk(f.journalPath());
        QCOMPARE(journalBriefs(rows), expected);
        // Every line that went out has its entry, with the gateway it went to.
        QCOMPARE(f.writtenLines().size(), rows.size());
        for (const JournalDiskRow& row : rows) {
            QCOMPARE(row.esn, QStringLiteral("HGJ0001"));
            QCOMPARE(row.address, f.address());
            QVERIFY(!row.caption.isEmpty());
        }
        // Each outcome was given once: no entry was settled twice, none left open.
        QList<qint64> settledIds;
        for (const QList<QVariant>& change : settled)
            if (change.at(2).toInt() != 0)
                settledIds << change.at(0).toLongLong();
        // Equal counts alone could hide one row settled twice and another never settled. The set
        // of distinct ids must also match the row count.
        QCOMPARE(settledIds.size(), rows.size());
        QCOMPARE(QSet<qint64>(settledIds.begin(), settledIds.end()).size(), rows.size());
    }

    // The entry is committed before its line leaves: at the moment the gateway receives a line,
    // another program reading the file already finds it (still without outcome).
    void theEntryIsOnDiskBeforeItsLineGoesOut() {
        JournalRig f;
        QVERIFY(f.connectToSim());
        QStringList seenAtArrival;
        // The handler runs when the simulator reads the line and opens the file from a separate
        // connection at that moment.
        QObject::connect(&f.sim, &GatewaySim::lineReceived, &f.sim, [&](const QString& line) {
            if (!line.startsWith("C_"))
                return;
            const QList<JournalDiskRow> rows = journalOnDisk(f.journalPath());
            // The newest row is the one for the line now arriving, because rows are returned
            // oldest first.
            seenAtArrival << (rows.isEmpty() ? QStringLiteral("nothing") : rows.last().brief());
        });
        f.console.writes().start(f.batch({"C_MOD11,1", "C_MOD12,1", "C_STP11,1"}));
        QVERIFY(f.writeDone());
        // Each line is already on disk at arrival, and still without outcome. This shows the row
        // is committed before sending and settled only afterwards.
        QCOMPARE(seenAtArrival,
                 (QStringList{"C_MOD11,1|no outcome|", "C_MOD12,1|no outcome|", "C_STP11,1|no outcome|"}));
    }

    // A console killed between sending a line and its answer leaves the entry without outcome;
    // the next console reads it as "no outcome".
    void aCrashBetweenSendAndAnswerLeavesNoOutcome() {
        // Everything is built locally rather than through JournalRig, because the console under
        // test runs in the child process.
        QTemporaryDir dir;
        SimulatedTimeSource time;
        GatewaySim sim(time);
        QVERIFY(sim.listen());
        GatewaySim::Faults faults;
        // With C_SIM unanswered, the child's write sits waiting, so the kill lands between send
        // and answer.
        faults.noAnswerTo = {"C_SIM"};
        sim.setFaults(faults);
        bool lineArrived = false;
        QObject::connect(&sim, &GatewaySim::lineReceived, &sim, [&](const QString& line) {
            if (line.startsWith("C_SIM"))
                lineArrived = true;
        });
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Offscreen lets the GUI-kind child start without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs this same test executable with the registered child entry's name, then the program
        // folder and the simulator port.
        child.start(QCoreApplication::applicationFilePath(),
                    {"journal_crash_child", dir.path(), QString::number(sim.port())});
        QVERIFY(child.waitForStarted());
        QVERIFY2(waitUntil([&] { return lineArrived; }, 20000), "the child sent no SIM line");
        // The kill fires once the simulator has the line; CrashExit confirms the child did not
        // shut down normally.
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QString path = dir.path() + "/data/WriteJournal.db";
        const QList<JournalDiskRow> rows = journalOnDisk(path);
        // The row survives the kill with the PIN masked and no outcome, and it carries the child's
        // own ESN and caption.
        QCOMPARE(journalBriefs(rows), QStringList{"C_SIM111,00,****,1|no outcome|"});
        QCOMPARE(rows.first().esn, QStringLiteral("HGCRASH"));
        QCOMPARE(rows.first().caption, QStringLiteral("Port 1 Sim 1"));
        // The next console shows it so.
        WriteJournalStore store(path);
        JournalTableModel table(store);
        table.reload();
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.index(0, JournalTableModel::OutcomeColumn).data().toString(),
                 QStringLiteral("no outcome"));
    }

    // The SIM PIN never reaches the journal's files, under any of their names.
    void theSimPinIsMaskedBeforeItReachesTheDisk() {
        JournalRig f;
        QVERIFY(f.connectToSim());
        f.console.writes().start(f.batch({"C_SIM111,00,4719,1", "C_SIM112,00,83,0"}));
        QVERIFY(f.writeDone());
        // The gateway receives the PIN in clear; only the journal copy is masked.
        QCOMPARE(f.writtenLines(), (QStringList{"C_SIM111,00,4719,1", "C_SIM112,00,83,0"}));
        // Both PINs become "****" whatever their length, so "83" and "4719" leave rows of the same
        // shape.
        QCOMPARE(journalBriefs(journalOnDisk(f.journalPath())),
                 (QStringList{"C_SIM111,00,****,1|confirmed|", "C_SIM112,00,****,0|confirmed|"}));
        // The glob also catches any side files that SQLite keeps next to the database.
        const QStringList files = QDir(f.dir.path() + "/data").entryList({"WriteJournal.db*"}, QDir::Files);
        QVERIFY(files.contains("WriteJournal.db"));
        for (const QString& name : files) {
            QFile file(f.dir.path() + "/data/" + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // ",83," is searched with its commas so that other digits in the file cannot match it
            // by chance.
            QVERIFY2(!bytes.contains("4719") && !bytes.contains(",83,"), qPrintable(name));
        }
    }

    // A journal that cannot be written: nothing goes to the gateway unjournaled, and the operator
    // is told which file and why. The console runs as any user, root included, so the file is made
    // unwritable by a folder standing in its place.
    void aJournalThatCannotBeWrittenStopsTheWrite() {
        JournalRig f;
        QVERIFY(f.connectToSim());
        // mkpath creates a directory at the journal's own path, so opening the file fails with
        // "not a file".
        QVERIFY(QDir().mkpath(f.journalPath()));
        f.console.writes().start(f.batch({"C_MOD11,1", "C_MOD12,1"}));
        QVERIFY(f.writeDone());
        QVERIFY(f.writtenLines().isEmpty());
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Error"));
        // The message names the file and the reason, then the caption of the first line that was
        // not written.
        QCOMPARE(f.prompter.last().text,
                 "The write journal cannot be written, so nothing was sent to the gateway.\r\ncannot open " +
                     f.journalPath() + ": not a file\r\nNot written: Port 1");
        // The status panel reports the failed write, and progress timer 3 is expected to be
        // stopped.
        QCOMPARE(f.console.progress().panelText("connect"), QStringLiteral("failed write to gateway"));
        QVERIFY(!f.console.progress().isTimerRunning(3));
    }

    // The journal fails in the middle of a batch: the outcome it could not write is told once, and
    // the next line is not sent.
    void aJournalFailingMidBatchStopsBeforeTheNextLine_data() {
        // allowedWrites is how many journal writes the gate lets through before each further one
        // fails.
        QTest::addColumn<int>("allowedWrites");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("onDisk");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        const QString stopped =
            "The write journal cannot be written, so nothing more was sent to the gateway.\r\n"
            "cannot write %1: disk I/O error\r\nNot written: Port 2";
        // Writes: note line 1, its outcome, note line 2, its outcome.
        QTest::newRow("the second line cannot be noted")
            << 2 << QStringList{"C_MOD11,1"} << QStringList{"C_MOD11,1|confirmed|"} << "Error" << stopped;
        QTest::newRow("the last outcome cannot be written")
            << 3 << QStringList{"C_MOD11,1", "C_MOD12,1"}
            << QStringList{"C_MOD11,1|confirmed|", "C_MOD12,1|no outcome|"} << "Warning"
            << "The write journal cannot be written: cannot write %1: disk I/O error\r\n"
               "The outcome of the last line written stays \"no outcome\" there.";
    }
    void aJournalFailingMidBatchStopsBeforeTheNextLine() {
        QFETCH(int, allowedWrites);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, onDisk);
        QFETCH(QString, title);
        QFETCH(QString, text);
        JournalRig f;
        QVERIFY(f.connectToSim());
        int writes = 0;
        // Every journal write increments the counter. For example, with allowedWrites 3 the fourth
        // call returns false.
        f.console.diagnostics().journal().setWriteGate([&] { return ++writes <= allowedWrites; });
        f.console.writes().start({{"C_MOD11,1", "Port 1"}, {"C_MOD12,1", "Port 2"}});
        QVERIFY(f.writeDone());
        advance(f.time, 200);
        QCOMPARE(f.writtenLines(), sent);
        QCOMPARE(journalBriefs(journalOnDisk(f.journalPath())), onDisk);
        // One box for the failing journal, not one per step.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, title);
        QCOMPARE(f.prompter.last().text, text.arg(f.journalPath()));
    }

    // Lines sent outside the write queue: noted before they go out, settled by the acknowledgement
    // that follows them, by the answer's time-out or by the link's loss.
    void linesSentOutsideTheQueueAreJournaled_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fault");
        // Each expected row is the brief plus the caption, for example "C_STP11,0|confirmed||Port
        // enable".
        QTest::addColumn<QStringList>("expected"); // line|outcome|failure|caption
        QTest::newRow("monitor port switch, confirmed")
            << "port box"
            << "C_STP11,0"
            << "" << QStringList{"C_STP11,0|confirmed||Port enable"};
        QTest::newRow("monitor port switch, refused")
            << "port box"
            << "C_STP11,0"
            << "refuse" << QStringList{"C_STP11,0|refused||Port enable"};
        QTest::newRow("monitor port switch, no answer")
            << "port box"
            << "C_STP11,0"
            << "no answer" << QStringList{"C_STP11,0|no answer||Port enable"};
        QTest::newRow("monitor port switch, link lost")
            << "port box"
            << "C_STP11,0"
            << "drop" << QStringList{"C_STP11,0|abandoned by a disconnect||Port enable"};
        QTest::newRow("debug SEND") << "send"
                                    << "C_SIM111,00,4719,1"
                                    << "" << QStringList{"C_SIM111,00,****,1|confirmed||Debug SEND"};
        QTest::newRow("a forwarding peer's line") << "peer"
                                                  << "C_MOD11,1"
                                                  << "" << QStringList{"C_MOD11,1|confirmed||Net forwarding"};
        // A read changes nothing on the gateway, so it gets no row at all.
        QTest::newRow("a read is no write") << "send"
                                            << "R_MOD11"
                                            << "" << QStringList{};
        // The expected row is settled as no answer, so it relies on the answer time-out below.
        QTest::newRow("a call record deletion typed")
            << "send"
            << "C_CDR11,2,17"
            << "" << QStringList{"C_CDR11,2,17|no answer||Debug SEND"};
    }
    void linesSentOutsideTheQueueAreJournaled() {
        QFETCH(QString, how);
        QFETCH(QString, line);
        QFETCH(QString, fault);
        QFETCH(QStringList, expected);
        JournalRig f;
        QVERIFY(f.connectToSim());
        // Clears the connection sequence's traffic, so the one-line check below sees only the line
        // sent here.
        f.sim.clearReceivedLines();
        if (fault == "refuse")
            f.setFaults([](auto& faults) { faults.errorAll = true; });
        if (fault == "no answer" || fault == "drop")
            f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_STP"}; });
        QStringList seenAtArrival;
        QObject::connect(&f.sim, &GatewaySim::lineReceived, &f.sim, [&](const QString& received) {
            const QList<JournalDiskRow> rows = journalOnDisk(f.journalPath());
            seenAtArrival << (rows.isEmpty() ? QStringLiteral("nothing") : rows.last().brief());
            if (fault == "drop")
                f.sim.closeClient();
            Q_UNUSED(received);
        });
        // Port box 1 switched off produces "C_STP11,0", the line the data rows list.
        if (how == "port box")
            QVERIFY(f.console.monitor().actions().portBoxClicked(1, false));
        else if (how == "send")
            f.console.diagnostics().debugConsole().send(line);
        else
            f.console.objSpool().SendCommand(line, true);
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.sim.receivedLines().isEmpty(); }, 1000));
        QCOMPARE(f.sim.receivedLines(), QStringList{line});
        // Advancing past kAnswerMs lets an unanswered direct line settle as no answer before the
        // file is read.
        advance(f.time, DirectWriteJournal::kAnswerMs + 500);
        QStringList rows;
        for (const JournalDiskRow& row : journalOnDisk(f.journalPath())) {
            rows << row.brief() + QLatin1Char('|') + row.caption;
            QCOMPARE(row.esn, QStringLiteral("HGJ0001"));
        }
        QCOMPARE(rows, expected);
        // Noted before it went out.
        if (!expected.isEmpty())
            QCOMPARE(seenAtArrival.first(), expected.first().section('|', 0, 0) + "|no outcome|");
        // No direct line may still be waiting for an answer once it has settled by
        // acknowledgement, time-out or loss.
        QCOMPARE(f.console.diagnostics().directWrites().waitingCount(), 0);
    }

    // Every path to the gateway, as the field uses it: what the gateway executes has its row,
    // under the text the gateway read, and the SIM PIN is in clear nowhere the console writes.
    void everyPathToTheGatewayIsJournaled_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("executed"); // as the gateway received them
        QTest::addColumn<QStringList>("rows");     // line|caption
        QTest::newRow("queue") << "queue"
                               << "C_SIM111,00,4719,1" << QStringList{"C_SIM111,00,4719,1"}
                               << QStringList{"C_SIM111,00,****,1|Port 1 Sim 1"};
        QTest::newRow("SEND of a call record deletion")
            << "SEND"
            << "C_CDR11,2,17" << QStringList{"C_CDR11,2,17"} << QStringList{"C_CDR11,2,17|Debug SEND"};
        // The relay passes bytes through, and the simulator's received texts keep the LF after
        // each CR at the start of the next line. The journal rows hold the lines without it.
        QTest::newRow("a peer ending its lines with CR LF")
            << "relay"
            << "C_MOD11,1\r\nC_SIM111,00,4719,1\r\nC_RST11\r\nC_STP12,0\r\n"
            << QStringList{"C_MOD11,1", "\nC_SIM111,00,4719,1", "\nC_RST11", "\nC_STP12,0"}
            << QStringList{"C_MOD11,1|Net forwarding", "C_SIM111,00,****,1|Net forwarding",
                           "C_RST11|Net forwarding", "C_STP12,0|Net forwarding"};
        // The relayed read R_MON goes out but has no row; only the deletion is journaled.
        QTest::newRow("a peer's call record deletion")
            << "relay"
            << "R_MON\r\nC_CDR11,2,17\r" << QStringList{"R_MON", "\nC_CDR11,2,17"}
            << QStringList{"C_CDR11,2,17|Net forwarding"};
        // The loader's caption quotes the command with the PIN already masked.
        QTest::newRow("loader template with a PIN")
            << "loader"
            << "C_SIM111,00,4719,1" << QStringList{"C_SIM111,00,4719,1"}
            << QStringList{"C_SIM111,00,****,1|Command (1): C_SIM111,00,****,1"};
        QTest::newRow("loader call record deletion") << "loader"
                                                     << "C_CDR11,2,17" << QStringList{"C_CDR11,2,17"}
                                                     << QStringList{"C_CDR11,2,17|Command (1): C_CDR11,2,17"};
        // For the binary path the journal row holds the sent bytes as hex pairs, under the caption
        // "Debug Binary".
        QTest::newRow("binary bytes of a command")
            << "binary"
            << "C_RST11\r" << QStringList{"C_RST11"} << QStringList{"43 5F 52 53 54 31 31 0D|Debug Binary"};
        QTest::newRow("binary bytes of a SIM line")
            << "binary"
            << "C_SIM111,00,4719,1\r" << QStringList{"C_SIM111,00,4719,1"}
            << QStringList{"43 5F 53 49 4D 31 31 31 2C 30 30 2C 2A 2A 2A 2A 2C 31 0D|Debug Binary"};
        QTest::newRow("monitor port switch")
            << "monitor"
            << "C_STP11,0" << QStringList{"C_STP11,0"} << QStringList{"C_STP11,0|Port enable"};
    }
    void everyPathToTheGatewayIsJournaled() {
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QStringList, executed);
        QFETCH(QStringList, rows);
        JournalRig f;
        // The binary path runs over the simulator's pseudo-terminal as a serial line; every other
        // path uses TCP.
        QVERIFY(f.connectToSim(QStringLiteral("HGJ0001"), path == "binary"));
        if (path == "relay")
            QVERIFY(f.relayed());
        DebugLog& log = f.console.diagnostics().log();
        // Debug output and a session recording are both switched on, so the PIN checks below cover
        // text that would otherwise never be written.
        log.setDebugEnabled(true);
        const QString recording = f.dir.filePath("session.txt");
        QVERIFY(f.console.diagnostics().startRecording(recording));
        f.prompter.script(Prompt::Button::Cancel); // a loaded line the gateway does not answer
        QStringList panels;
        // Collects every text the status bar shows, so the PIN check also covers transient panel
        // texts.
        QObject::connect(&f.console.progress(), &StatusProgress::panelTextChanged,
                         [&](const QString&, const QString& shown) { panels << shown; });
        f.sim.clearReceivedLines();

        f.sendBy(path, text);
        // On timeout the failure message lists everything received, joined with "|".
        QVERIFY2(advanceUntil(
                     f.time, [&] { return f.sim.receivedLines().size() >= executed.size(); }, 5000),
                 qPrintable(f.sim.receivedLines().join('|')));
        QVERIFY(f.writeDone());
        // Lets any unanswered direct line settle through the time-out before the journal is read.
        advance(f.time, DirectWriteJournal::kAnswerMs + 500);
        QCOMPARE(f.sim.receivedLines(), executed);
        QStringList onDisk;
        for (const JournalDiskRow& row : journalOnDisk(f.journalPath()))
            onDisk << row.line + QLatin1Char('|') + row.caption;
        QCOMPARE(onDisk, rows);

        // The PIN: not in the recording, the debug log and its saved files, the journal's files,
        // the status bar or a message.
        QVERIFY(f.console.diagnostics().stopRecording());
        const QString logText = f.dir.filePath("debug.txt");
        const QString logRich = f.dir.filePath("debug.rtf");
        // The log is saved twice, as plain text and as RTF, and both files are searched for the
        // PIN.
        f.console.diagnostics().debugConsole().saveToFile(logText);
        f.console.diagnostics().debugConsole().saveToFile(logRich);
        QStringList files{recording, logText, logRich};
        for (const QString& name : QDir(f.dir.filePath("data")).entryList({"WriteJournal.db*"}, QDir::Files))
            files << f.dir.filePath("data/" + name);
        for (const QString& file : files) {
            QFile read(file);
            QVERIFY2(read.open(QIODevice::ReadOnly), qPrintable(file));
            QVERIFY2(!read.readAll().contains("4719"), qPrintable(file));
        }
        for (const LogEntry& entry : log.entries())
            QVERIFY2(!entry.text.contains("4719"), qPrintable(entry.text));
        QVERIFY2(!panels.join('|').contains("4719"), qPrintable(panels.join('|')));
        for (const Prompt& prompt : f.prompter.prompts())
            QVERIFY2(!prompt.text.contains("4719"), qPrintable(prompt.text));
    }

    // The journal's file is deleted, or replaced by another file, while the console runs: no path
    // writes past it. Nothing reaches the gateway, the operator is told which file and why, and
    // the journal does not quietly start a new file.
    void noPathWritesPastAJournalThatIsGone_data() {
        // told holds %1 where the test inserts the reason, "cannot write <journal>: the file was
        // deleted or replaced…".
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told"); // %1: why
        const QString line =
            "The write journal cannot be written, so this line was not sent to the gateway:\r\n";
        const QString stopped =
            "The write journal cannot be written, so nothing was sent to the gateway.\r\n";
        // Every path gets two rows, named for example "queue, deleted" and "queue, replaced".
        for (const char* how : {"deleted", "replaced"}) {
            // addRow starts the row with how. The returned QTestData& lets each call below add
            // path, text and told in order.
            const auto row = [&](const char* path) -> QTestData& {
                return QTest::addRow("%s, %s", path, how) << QString::fromLatin1(how);
            };
            // Queue and loader report as a batch: "nothing was sent" plus the caption. The direct
            // paths quote the line itself, and binary quotes its bytes.
            row("queue") << "queue"
                         << "C_MOD11,1" << stopped + "%1\r\nNot written: Port 1";
            row("SEND") << "SEND"
                        << "C_MOD11,1" << line + "C_MOD11,1\r\n%1";
            row("relay") << "relay"
                         << "R_MON\r\nC_MOD11,1\r\n"
                         << line + "C_MOD11,1\r\n%1";
            row("loader") << "loader"
                          << "C_MOD11,1" << stopped + "%1\r\nNot written: Command (1): C_MOD11,1";
            row("binary") << "binary"
                          << "C_RST11\r"
                          << "The write journal cannot be written, so these bytes were not sent to the "
                             "gateway:\r\n43 5F 52 53 54 31 31 0D\r\n%1";
            row("monitor") << "monitor"
                           << "C_STP11,0" << line + "C_STP11,0\r\n%1";
        }
    }
    void noPathWritesPastAJournalThatIsGone() {
        QFETCH(QString, how);
        QFETCH(QString, path);
        QFETCH(QString, text);
        QFETCH(QString, told);
        JournalRig f;
        QVERIFY(f.connectToSim(QStringLiteral("HGJ0001"), path == "binary"));
        if (path == "relay")
            QVERIFY(f.relayed());
        // The journal is open and holds a row with its outcome.
        f.console.diagnostics().debugConsole().send("C_MOD12,1");
        QVERIFY(advanceUntil(
            f.time,
            [&] {
                return f.received("C_MOD12,1") == 1 &&
                       f.console.diagnostics().directWrites().waitingCount() == 0;
            },
            5000));
        const QString journal = f.journalPath();
        // Returns an empty array if the file cannot be opened.
        const auto bytesOf = [](const QString& file) {
            QFile read(file);
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        };
        QByteArray replacement;
        if (how == "deleted") {
            QVERIFY(QFile::remove(journal));
        } else {
            QVERIFY(QFile::copy(journal, journal + ".copy"));
            QVERIFY(QFile::remove(journal));
            QVERIFY(QFile::rename(journal + ".copy", journal));
            replacement = bytesOf(journal);
        }
        f.sim.clearReceivedLines();

        f.sendBy(path, text);
        QVERIFY(f.writeDone());
        advance(f.time, 500);
        // Only the relayed read went out: reads change nothing.
        QCOMPARE(f.sim.receivedLines(), path == "relay" ? QStringList{"R_MON"} : QStringList{});
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Error"));
        QCOMPARE(f.prompter.last().text,
                 told.arg("cannot write " + journal +
                          ": the file was deleted or replaced while the console was running"));
        // The journal must not have made a new file in place of a deleted one, nor written into
        // the file that replaced it.
        if (how == "deleted")
            QVERIFY(!QFile::exists(journal));
        else
            QVERIFY(bytesOf(journal) == replacement);
    }

    // The call record download's own acknowledgements delete records too, but the call record store
    // accounts for each: they alone are left out of the journal.
    void theDownloadsOwnAcknowledgementsAreNotJournaled() {
        JournalRig f;
        // The simulator holds three call records before connecting, so the download has exactly
        // three to acknowledge.
        f.sim.cdr().addSampleCalls(3);
        QVERIFY(f.connectToSim());
        // Waits for the connect-time loading to finish before starting the download.
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.loadingBar().isStarted(); }, 5000));
        f.console.cdrDownload().Start();
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.cdrDownload().isActive(); }, 60000));
        // All three acknowledgements reached the gateway and deleted the records, yet the journal
        // stays empty and the operator is asked nothing.
        QCOMPARE(f.sim.cdr().acknowledged(), 3);
        QCOMPARE(f.sim.cdr().held(), 0);
        QCOMPARE(journalOnDisk(f.journalPath()).size(), 0);
        QVERIFY(f.prompter.prompts().empty());
    }

    // A line sent outside the queue that the journal cannot note is not sent, and the operator is told once.
    void aDirectLineTheJournalCannotNoteIsNotSent() {
        JournalRig f;
        QVERIFY(f.connectToSim());
        f.sim.clearReceivedLines();
        // A folder at the journal's path makes the journal fail on open.
        QVERIFY(QDir().mkpath(f.journalPath()));
        f.console.diagnostics().debugConsole().send("C_SIM111,00,4719,1");
        f.console.diagnostics().debugConsole().send("C_MOD11,1");
        advance(f.time, 500);
        QVERIFY(f.sim.receivedLines().isEmpty());
        // Two lines were refused, but only one box opened; it quotes the first line with its PIN
        // masked.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Error"));
        QCOMPARE(f.prompter.last().text,
                 "The write journal cannot be written, so this line was not sent to the gateway:\r\n"
                 "C_SIM111,00,****,1\r\ncannot open " +
                     f.journalPath() + ": not a file");
        // Reads still go out: they change nothing.
        f.console.diagnostics().debugConsole().send("R_MOD11");
        QVERIFY(advanceUntil(
            f.time, [&] { return f.sim.receivedLines() == QStringList{"R_MOD11"}; }, 1000));
    }

    // The table: newest first, filtered by gateway and outcome, and following the journal live.
    void theTableShowsNewestFirstAndFilters_data() {
        QTest::addColumn<QString>("esn");
        // -1 leaves the outcome filter unset; 0 selects rows without outcome.
        QTest::addColumn<int>("outcome"); // -1: all
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("everything") << "*" << -1 << QStringList{"E", "D", "C", "B", "A"};
        QTest::newRow("one gateway") << "HG1" << -1 << QStringList{"D", "C", "A"};
        // An empty ESN filter matches only the row noted before any ESN was known.
        QTest::newRow("no ESN yet") << "" << -1 << QStringList{"E"};
        QTest::newRow("confirmed") << "*" << 1 << QStringList{"C", "A"};
        // HG1 has no refused rows: the only failed entry, B, belongs to HG2.
        QTest::newRow("one gateway, refused") << "HG1" << 2 << QStringList{};
        QTest::newRow("no outcome") << "*" << 0 << QStringList{"E", "D"};
        QTest::newRow("skipped by Ignore") << "*" << 4 << QStringList{"B"};
    }
    void theTableShowsNewestFirstAndFilters() {
        QFETCH(QString, esn);
        QFETCH(int, outcome);
        QFETCH(QStringList, captions);
        QTemporaryDir dir;
        WriteJournalStore store(dir.path() + "/WriteJournal.db");
        WriteJournalStore::Gateway gateway{"HG1", "127.0.0.1:4001"};
        // The source reads gateway by reference, so each lineSending records whatever gateway
        // holds at that moment.
        store.setGatewaySource([&] { return gateway; });
        qint64 clock = 1'700'000'000'000;
        // Each call to the clock adds 1000 ms, so every entry is later than the one before it.
        store.setClock([&] { return clock += 1000; });
        // Records a failure before any outcome, the same order a refused line takes in the write
        // queue.
        const auto note = [&](const QString& caption, int settle, int failure = 0) {
            const qint64 id = store.lineSending("C_MOD11,1", caption);
            QVERIFY(id > 0);
            if (failure)
                store.lineFailed(id, WriteJournal::Failure(failure));
            if (settle)
                store.lineSettled(id, WriteJournal::Outcome(settle));
        };
        note("A", 1);
        gateway = {"HG2", "/dev/ttyUSB0"};
        note("B", 4, 2);
        gateway = {"HG1", "127.0.0.1:4001"};
        note("C", 1);
        note("D", 0);
        gateway = {"", "127.0.0.1:4001"};
        note("E", 0);

        JournalTableModel table(store);
        JournalFilter filter;
        if (esn != "*")
            filter.esn = esn;
        if (outcome >= 0)
            filter.outcome = outcome;
        table.setFilter(filter);
        QStringList shown;
        for (int row = 0; row < table.rowCount(); ++row)
            shown << table.index(row, JournalTableModel::CaptionColumn).data().toString();
        QCOMPARE(shown, captions);
        QCOMPARE(table.matchingCount(), qint64(captions.size()));
        // Row times fall strictly from top to bottom, so the newest entry is first.
        for (int row = 1; row < table.rowCount(); ++row)
            QVERIFY(table.entryAt(row - 1).timeMs > table.entryAt(row).timeMs);

        // A new line of HG1 joins the table at the top only where the filter lets it; its outcome
        // moves it in or out of an outcome filter.
        gateway = {"HG1", "127.0.0.1:4001"};
        const qint64 id = store.lineSending("C_MOD12,1", "F");
        // F is an unsettled HG1 row. It shows only where the gateway filter allows HG1 and the
        // outcome filter is unset or "no outcome".
        const bool joins = (esn == "*" || esn == "HG1") && (outcome < 0 || outcome == 0);
        QCOMPARE(table.rowCount(), int(captions.size()) + (joins ? 1 : 0));
        if (joins)
            QCOMPARE(table.index(0, JournalTableModel::OutcomeColumn).data().toString(),
                     QStringLiteral("waiting for the gateway"));
        store.lineSettled(id, WriteJournal::Outcome::Confirmed);
        // Once confirmed, F leaves a "no outcome" filter and stays only under "all" or
        // "confirmed". For row "confirmed" that takes the table from 2 rows to 3.
        const bool stays = (esn == "*" || esn == "HG1") && (outcome < 0 || outcome == 1);
        QCOMPARE(table.rowCount(), int(captions.size()) + (stays ? 1 : 0));
        if (stays) {
            QCOMPARE(table.index(0, JournalTableModel::CaptionColumn).data().toString(), QStringLiteral("F"));
            QCOMPARE(table.index(0, JournalTableModel::OutcomeColumn).data().toString(),
                     QStringLiteral("confirmed"));
        }
    }

    // An outcome filter finds every entry whose outcome names it: a line the gateway refused and the
    // operator then skipped or abandoned is found under "refused" too.
    void anOutcomeFilterFindsEveryEntryThatNamesIt_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("confirmed") << 1 << "confirmed" << QStringList{"A"};
        QTest::newRow("refused") << 2 << "refused" << QStringList{"K", "I", "F", "D", "B"};
        QTest::newRow("no answer") << 3 << "no answer" << QStringList{"G", "E", "C"};
        QTest::newRow("skipped by Ignore") << 4 << "skipped by Ignore" << QStringList{"E", "D"};
        QTest::newRow("abandoned by Abort") << 5 << "abandoned by Abort" << QStringList{"G", "F"};
        QTest::newRow("abandoned by a disconnect")
            << 6 << "abandoned by a disconnect" << QStringList{"I", "H"};
        QTest::newRow("abandoned by a new write") << 7 << "abandoned by a new write" << QStringList{"J"};
        // named is empty because every outcome text contains the empty string. L and K are the
        // only rows never settled.
        QTest::newRow("no outcome") << 0 << "" << QStringList{"L", "K"};
    }
    void anOutcomeFilterFindsEveryEntryThatNamesIt() {
        QFETCH(int, outcome);
        QFETCH(QString, named);
        QFETCH(QStringList, captions);
        QTemporaryDir dir;
        WriteJournalStore store(dir.path() + "/WriteJournal.db");
        store.setGatewaySource([] { return WriteJournalStore::Gateway{"HG1", "127.0.0.1:4001"}; });
        // caption, failure, outcome: every pairing the write queue and the direct lines make.
        const std::tuple<const char*, int, int> notes[] = {
            {"A", 0, 1}, {"B", 2, 2}, {"C", 3, 3}, {"D", 2, 4}, {"E", 3, 4}, {"F", 2, 5},
            {"G", 3, 5}, {"H", 0, 6}, {"I", 2, 6}, {"J", 0, 7}, {"K", 2, 0}, {"L", 0, 0},
        };
        for (const auto& [caption, failure, settled] : notes) {
            const qint64 id = store.lineSending("C_MOD11,1", caption);
            if (failure)
                store.lineFailed(id, WriteJournal::Failure(failure));
            if (settled)
                store.lineSettled(id, WriteJournal::Outcome(settled));
        }
        JournalTableModel table(store);
        // No gateway filter is set; only the outcome filter varies.
        table.setFilter({std::nullopt, outcome});
        QStringList shown;
        for (int row = 0; row < table.rowCount(); ++row) {
            shown << table.index(row, JournalTableModel::CaptionColumn).data().toString();
            // Each shown row's outcome text must contain the filter's name, directly or in its
            // parenthesised failure.
            QVERIFY(table.index(row, JournalTableModel::OutcomeColumn).data().toString().contains(named));
        }
        QCOMPARE(shown, captions);
        QCOMPARE(table.matchingCount(), qint64(captions.size()));

        // A line that fails while shown joins the filter that names its failure.
        const qint64 id = store.lineSending("C_MOD12,1", "M");
        store.lineFailed(id, WriteJournal::Failure::Refused);
        const bool joins = outcome == 2 || outcome == 0;
        QCOMPARE(table.rowCount(), int(captions.size()) + (joins ? 1 : 0));
        QCOMPARE(table.matchingCount(), qint64(captions.size()) + (joins ? 1 : 0));
    }

    // The columns fit their texts when the window first shows entries; after that a refresh, another
    // filter or a new line keeps the widths the operator set.
    void theColumnsFitTheirTextsAndKeepTheOperatorsWidths() {
        JournalRig f;
        MainWindow window(f.console);
        QVERIFY(f.connectToSim());
        // A long DELA line the gateway refuses, abandoned: the longest texts either column shows.
        const QString dela =
            "C_DSC255,9998887,299,9998886,298,9998885,297,9998884,296,9998883,295,9998882,294";
        // The long DELA line is refused, and Cancel then abandons it. This gives the longest line
        // and the longest outcome text in the table.
        f.setFaults([&](auto& faults) { faults.errorOnLine = dela; });
        f.prompter.script(Prompt::Button::Cancel); // the last line: Cancel abandons it
        f.console.writes().start({{"C_MOD11,1", "Port 1"}, {dela, "DELA table 255"}});
        QVERIFY(f.writeDone());
        window.findChild<QToolButton*>("ucToolBar_journal")->click();
        JournalWindow* journal = window.journalWindow();
        QTableView* table = journal->table();
        QHeaderView* header = table->horizontalHeader();
        // Row 0 is the newest entry, the DELA line, with its failure shown in parentheses after
        // the outcome.
        QCOMPARE(table->model()->index(0, JournalTableModel::OutcomeColumn).data().toString(),
                 QStringLiteral("abandoned by Abort (refused)"));
        // Each column must be at least as wide as its widest cell, measured with the table's own
        // font.
        for (int column : {int(JournalTableModel::LineColumn), int(JournalTableModel::OutcomeColumn)}) {
            int needed = 0;
            for (int row = 0; row < table->model()->rowCount(); ++row)
                needed = std::max(needed, table->fontMetrics().horizontalAdvance(
                                              table->model()->index(row, column).data().toString()));
            QVERIFY2(header->sectionSize(column) >= needed,
                     qPrintable(QStringLiteral("column %1: %2 of %3 px")
                                    .arg(column)
                                    .arg(header->sectionSize(column))
                                    .arg(needed)));
        }
        // The outcome shows without scrolling; only a line longer than the window needs the scroll bar.
        QVERIFY(header->sectionViewportPosition(JournalTableModel::OutcomeColumn) +
                    header->sectionSize(JournalTableModel::OutcomeColumn) <=
                table->viewport()->width());
        QVERIFY(journal->grab().save(QDir::temp().filePath("journal-columns.png")));

        // Widths are set by hand for the first five columns, as an operator would drag them.
        const std::vector<int> widths{150, 90, 110, 95, 200};
        for (int column = 0; column < int(widths.size()); ++column)
            header->resizeSection(column, widths[std::size_t(column)]);
        const auto kept = [&] {
            for (int column = 0; column < int(widths.size()); ++column)
                if (header->sectionSize(column) != widths[std::size_t(column)])
                    return false;
            return true;
        };
        QVERIFY(kept());
        journal->findChild<QPushButton*>("cmdJournalRefresh")->click();
        QCoreApplication::processEvents();
        QVERIFY(kept());
        auto* outcomes = journal->findChild<QComboBox*>("cmbJournalOutcome");
        const int refused = outcomes->findText("refused");
        outcomes->setCurrentIndex(refused);
        // setCurrentIndex alone does not emit activated, which only fires on user interaction, so
        // the signal is emitted here to filter as a click would.
        emit outcomes->activated(refused);
        // Only the DELA row has a refused failure.
        QCOMPARE(table->model()->rowCount(), 1);
        QCoreApplication::processEvents();
        QVERIFY(kept());
        outcomes->setCurrentIndex(0);
        emit outcomes->activated(0);
        // A new row with a caption far longer than any before it must not make the table refit its
        // columns.
        f.console.writes().start({{"C_MOD12,1", "Port 2 with a caption much longer than any before it"}});
        QVERIFY(f.writeDone());
        QCOMPARE(table->model()->rowCount(), 3);
        QCoreApplication::processEvents();
        QVERIFY(kept());
    }

    // "Export" writes what the filters find, every entry and not only those shown, in the calls' CSV
    // form; an existing file is replaced only on Yes; a file that cannot be written is told.
    void theJournalIsExportedAsTheFiltersFindIt() {
        QTemporaryDir dir;
        WriteJournalStore store(dir.path() + "/WriteJournal.db");
        store.setGatewaySource([] { return WriteJournalStore::Gateway{"HG1", "127.0.0.1:4001"}; });
        // A fixed clock makes every row's time column predictable.
        store.setClock(
            [] { return QDateTime(QDate(2026, 12, 14), QTime(16, 53, 54, 7)).toMSecsSinceEpoch(); });
        // The caption contains a comma, so the CSV must quote it.
        const qint64 refused = store.lineSending("C_DSC255,99,299", "DELA, table 255");
        store.lineFailed(refused, WriteJournal::Failure::Refused);
        store.lineSettled(refused, WriteJournal::Outcome::Aborted);
        store.lineSettled(store.lineSending("C_MOD11,1", "Port 1"), WriteJournal::Outcome::Confirmed);
        JournalTableModel model(store);
        ScriptedPrompter prompter;
        JournalWindow window(model, prompter);
        QString chosen;
        // The chooser checks the offered filter, then answers with chosen. An empty chosen acts as
        // a cancelled dialog.
        window.setSaveChooser([&](const QString& filter, auto done) {
            QCOMPARE(filter, QStringLiteral("Comma Separated Values file (*.csv)"));
            done(chosen);
        });
        window.open();
        auto* exportButton = window.findChild<QPushButton*>("cmdJournalExport");
        QVERIFY(exportButton);
        QCOMPARE(exportButton->text(), QStringLiteral("Export"));
        const auto fileText = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll())
                                                  : QStringLiteral("(none)");
        };

        chosen = dir.filePath("journal.csv");
        exportButton->click();
        QVERIFY(prompter.prompts().empty());
        // Newest first, header included. Every field is followed by a comma and every record ends
        // in CR LF. Fields containing commas are quoted.
        QCOMPARE(
            fileText(chosen),
            QStringLiteral("Time,Gateway,Address,Caption,Outcome,Line,\r\n"
                           "2026-12-14 16:53:54.007,HG1,127.0.0.1:4001,Port 1,confirmed,\"C_MOD11,1\",\r\n"
                           "2026-12-14 16:53:54.007,HG1,127.0.0.1:4001,\"DELA, table 255\","
                           "abandoned by Abort (refused),\"C_DSC255,99,299\",\r\n"));

        // Under a filter, on an existing file: No keeps the file, Yes replaces it.
        auto* outcomes = window.findChild<QComboBox*>("cmbJournalOutcome");
        const int refusedChoice = outcomes->findText("refused");
        outcomes->setCurrentIndex(refusedChoice);
        emit outcomes->activated(refusedChoice);
        const QString before = fileText(chosen);
        // No is scripted before the click. The existing file must then be unchanged, and the
        // question's default button must be No.
        prompter.script(Prompt::Button::No);
        exportButton->click();
        // Waits until no prompt is open before checking what was asked.
        QTRY_COMPARE(prompter.openCount(), 0);
        QCOMPARE(prompter.last().title, QStringLiteral("warning"));
        QCOMPARE(prompter.last().text,
                 chosen + QStringLiteral("  already exists.\r\nDo you want to replace it?"));
        QCOMPARE(prompter.last().defaultButton, Prompt::Button::No);
        QCOMPARE(fileText(chosen), before);
        prompter.script(Prompt::Button::Yes);
        exportButton->click();
        QTRY_COMPARE(prompter.openCount(), 0);
        // Two CR LF pairs mean the header plus the single refused row: the filtered export
        // replaced the whole file.
        QCOMPARE(fileText(chosen).count(QStringLiteral("\r\n")), 2);
        QVERIFY(fileText(chosen).contains(QStringLiteral("abandoned by Abort (refused)")));

        // A folder that does not exist: the file is named and nothing is left behind.
        const int asked = int(prompter.prompts().size());
        chosen = dir.filePath("missing/journal.csv");
        exportButton->click();
        QCOMPARE(int(prompter.prompts().size()), asked + 1);
        QCOMPARE(prompter.last().title, QStringLiteral("Write journal"));
        QVERIFY2(prompter.last().text.startsWith(QStringLiteral("The file ") + chosen +
                                                 QStringLiteral(" could not be written: ")),
                 qPrintable(prompter.last().text));
        // The message must go on past the file name, so a reason follows it.
        QVERIFY(prompter.last().text.size() >
                (QStringLiteral("The file ") + chosen + QStringLiteral(" could not be written: ")).size());
        QVERIFY(!QFile::exists(chosen));
        // Cancelling the chooser writes nothing and asks nothing.
        chosen.clear();
        exportButton->click();
        QCOMPARE(int(prompter.prompts().size()), asked + 1);
    }

    // What each column shows, the outcome spelt out as the operator reads it.
    void theTableSpellsEachOutcome_data() {
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("shown");
        QTest::newRow("confirmed") << 0 << 1 << "confirmed";
        QTest::newRow("refused") << 2 << 2 << "refused";
        QTest::newRow("no answer") << 3 << 3 << "no answer";
        QTest::newRow("skipped") << 2 << 4 << "skipped by Ignore (refused)";
        QTest::newRow("abandoned by Abort") << 3 << 5 << "abandoned by Abort (no answer)";
        QTest::newRow("abandoned by a disconnect") << 0 << 6 << "abandoned by a disconnect";
        QTest::newRow("abandoned by a new write") << 0 << 7 << "abandoned by a new write";
        // A failed line with no outcome yet is waiting on the operator's answer, and is shown with
        // its failure.
        QTest::newRow("the operator is asked") << 2 << 0 << "waiting for the operator (refused)";
    }
    void theTableSpellsEachOutcome() {
        QFETCH(int, failure);
        QFETCH(int, outcome);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        WriteJournalStore store(dir.path() + "/WriteJournal.db");
        store.setGatewaySource([] { return WriteJournalStore::Gateway{"HG7", "10.0.0.7:4001"}; });
        store.setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(1, 2, 3, 45)).toMSecsSinceEpoch(); });
        // The SIM line is passed in clear; the line column must show it masked.
        const qint64 id = store.lineSending("C_SIM111,00,4719,1", "Port 1 Sim 1");
        if (failure)
            store.lineFailed(id, WriteJournal::Failure(failure));
        if (outcome)
            store.lineSettled(id, WriteJournal::Outcome(outcome));
        JournalTableModel table(store);
        table.reload();
        QCOMPARE(table.rowCount(), 1);
        const auto cell = [&](int column) { return table.index(0, column).data().toString(); };
        // Times are shown to the millisecond.
        QCOMPARE(cell(JournalTableModel::TimeColumn), QStringLiteral("2026-12-14 01:02:03.045"));
        QCOMPARE(cell(JournalTableModel::GatewayColumn), QStringLiteral("HG7"));
        QCOMPARE(cell(JournalTableModel::AddressColumn), QStringLiteral("10.0.0.7:4001"));
        QCOMPARE(cell(JournalTableModel::CaptionColumn), QStringLiteral("Port 1 Sim 1"));
        QCOMPARE(cell(JournalTableModel::LineColumn), QStringLiteral("C_SIM111,00,****,1"));
        QCOMPARE(cell(JournalTableModel::OutcomeColumn), shown);
    }

    // The journal survives the console: a new store on the same file reads what the last one wrote.
    void theJournalSurvivesARestart() {
        QTemporaryDir dir;
        const QString path = dir.path() + "/data/WriteJournal.db";
        {
            // The inner scope destroys the first store before the second opens the file.
            WriteJournalStore store(path);
            store.lineSettled(store.lineSending("C_MOD11,1", "Port 1"), WriteJournal::Outcome::Confirmed);
            // Left without outcome, as a crash would leave it.
            store.lineSending("C_MOD12,1", "Port 2");
        }
        WriteJournalStore again(path);
        const std::vector<JournalEntry> entries = again.entries({}, 10);
        QCOMPARE(entries.size(), std::size_t(2));
        // Entries come back newest first, so the unsettled C_MOD12,1 is at index 0.
        QCOMPARE(entries[0].line, QStringLiteral("C_MOD12,1"));
        QCOMPARE(entries[0].outcome, 0);
        QCOMPARE(entries[1].outcome, 1);
        // An entry of an earlier run takes no outcome now.
        again.lineSettled(entries[0].id, WriteJournal::Outcome::Confirmed);
        // The store does not settle an id noted by an earlier store; the entry keeps outcome 0.
        QCOMPARE(again.entries({}, 10).at(0).outcome, 0);
    }

    // The main window's Journal button opens the journal's window on the entries written; it is
    // drawn to /tmp/journal.png for a look.
    void theJournalButtonOpensTheWindow() {
        JournalRig f;
        MainWindow window(f.console);
        QVERIFY(f.connectToSim());
        // C_MOD12,1 is refused and the scripted Ignore skips it. The SIM line after it is then
        // confirmed.
        f.setFaults([](auto& faults) { faults.errorOnLine = "C_MOD12,1"; });
        f.prompter.script(Prompt::Button::Ignore);
        f.console.writes().start({{"C_MOD12,1", "Port 2"}, {"C_SIM111,00,4719,1", "Port 1 Sim 1"}});
        QVERIFY(f.writeDone());
        // An ISDN line the gateway refuses, abandoned.
        f.prompter.script(Prompt::Button::Cancel);
        f.console.writes().start({{"C_ISD,1,2,3", "ISDN"}});
        QVERIFY(f.writeDone());
        auto* button = window.findChild<QToolButton*>("ucToolBar_journal");
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Journal"));
        QCOMPARE(button->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
        // The journal window does not exist until the button is first clicked.
        QVERIFY(!window.journalWindow());
        button->click();
        JournalWindow* journal = window.journalWindow();
        QVERIFY(journal);
        QVERIFY(journal->isVisible());
        QTableView* table = journal->table();
        // Three rows: the skipped line, the SIM line and the ISDN line, with ISDN newest and so on
        // top.
        QCOMPARE(table->model()->rowCount(), 3);
        QCOMPARE(table->model()->index(0, JournalTableModel::CaptionColumn).data().toString(),
                 QStringLiteral("ISDN"));
        QCOMPARE(journal->findChild<QLabel*>("lblJournalCount")->text(), QStringLiteral("3 entries"));
        auto* gateways = journal->findChild<QComboBox*>("cmbJournalGateway");
        // Two entries, and index 1 is the connected gateway's ESN.
        QCOMPARE(gateways->count(), 2);
        QCOMPARE(gateways->itemText(1), QStringLiteral("HGJ0001"));
        // A line written while the window is open appears at the top at once.
        f.console.writes().start({{"C_MOD11,1", "Port 1"}});
        QVERIFY(f.writeDone());
        // The row appears without a refresh, because the model follows the store's changes.
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(table->model()->index(0, JournalTableModel::OutcomeColumn).data().toString(),
                 QStringLiteral("confirmed"));
        journal->resize(1000, 260);
        QVERIFY(journal->grab().save("/tmp/journal.png"));
        // Filtering by outcome through the window's own box.
        auto* outcomes = journal->findChild<QComboBox*>("cmbJournalOutcome");
        // Index 0 of the outcome box is not the skipped entry, so a found index must be above 0.
        const int skipped = outcomes->findText("skipped by Ignore");
        QVERIFY(skipped > 0);
        outcomes->setCurrentIndex(skipped);
        emit outcomes->activated(skipped);
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(table->model()->index(0, JournalTableModel::OutcomeColumn).data().toString(),
                 QStringLiteral("skipped by Ignore (refused)"));
        // The count label uses the singular for one entry.
        QCOMPARE(journal->findChild<QLabel*>("lblJournalCount")->text(), QStringLiteral("1 entry"));
    }
};

// Expands to this test executable's entry point. It runs TestWriteJournal, and the registered
// child entry lets the same executable act as the crash child.
HALYARD_TEST_MAIN(TestWriteJournal)
#include "tst_write_journal.moc"
