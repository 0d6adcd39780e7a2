#include "app/connection_control.h"
#include "console_rig.h"
#include "diag/debug_log.h"
#include "diag/diagnostics.h"
#include "diag/session_recording.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using testsupport::waitUntil;

namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A session file of `count` received lines X_RPL11,<i> (a code nothing else uses), `gapMs` apart.
QByteArray sessionBytes(int count, int gapMs) {
    QByteArray out = "# halyard session\n";
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i)
        out += SessionRecorder::format(
            {t0.addMSecs(qint64(i) * gapMs), QLatin1Char('R'), QStringLiteral("X_RPL11,%1").arg(i)});
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestSessionRecording : public QObject {
    Q_OBJECT
private slots:
    void recordsBothDirectionsWithMillisecondsAndMaskedPin() {
        SimulatedTimeSource time;
        GatewaySim sim{time};
        QVERIFY(sim.listen());
        CSpooling spool{time};
        spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(sim.port()));
        spool.FillBuffer();
        QVERIFY(waitUntil([&] { return spool.isConnected(); }));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.session"));
        SessionRecorder recorder;
        QDateTime clock(QDate(2026, 12, 13), QTime(13, 25, 7, 120));
        recorder.setClock([&] {
            clock = clock.addMSecs(3);
            return clock;
        });
        QVERIFY(recorder.start(path));
        spool.setLineRecorder(&recorder);
        spool.SendCommand(QStringLiteral("R_SIM111"));
        QVERIFY(waitUntil([&] { return recorder.linesRecorded() == 2; }));
        spool.SendCommand(QStringLiteral("C_SIM111, ,1234,,0"), true);
        QVERIFY(!QFile::exists(path)); // complete files only
        QVERIFY(recorder.stop());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines[0], QByteArray("# halyard session"));
        QCOMPARE(lines[1], QByteArray("2026-12-13T13:25:07.123\tS\tR_SIM111"));
        QVERIFY(lines[2].startsWith("2026-12-13T13:25:07.126\tR\tA_SIM111,"));
        QCOMPARE(lines[2].split(',').value(2), QByteArray("****"));
        QCOMPARE(lines[3], QByteArray("2026-12-13T13:25:07.129\tP\tC_SIM111, ,****,,0"));
    }

    void replayFeedsReceivedLinesAndSendsNothing_data() {
        QTest::addColumn<bool>("paced");
        QTest::newRow("fast") << false;
        QTest::newRow("recorded pace") << true;
    }
    void replayFeedsReceivedLinesAndSendsNothing() {
        QFETCH(bool, paced);
        SimulatedTimeSource time;
        GatewaySim sim{time};
        QVERIFY(sim.listen());
        CSpooling spool{time};
        spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(sim.port()));
        spool.FillBuffer();
        QVERIFY(waitUntil([&] { return spool.isConnected() && sim.hasClient(); }));
        // A handler that answers every analysed line, as some of the console's do.
        QStringList analysed;
        spool.dispatcher().registerCode(u"A_MOD", [&](const Message& m) {
            analysed << m.line();
            spool.SendCommand(QStringLiteral("R_STS11"));
        });
        const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
        std::vector<SessionLine> session;
        for (int i = 0; i < 5000; ++i)
            session.push_back({t0.addMSecs(i * 10), i % 2 ? QLatin1Char('S') : QLatin1Char('R'),
                               QStringLiteral("A_MOD11,%1").arg(i)});
        SessionReplayer replay(spool, time);
        QSignalSpy finished(&replay, &SessionReplayer::finished);
        replay.start(session, paced);
        time.advance(0);
        if (paced) {
            QCOMPARE(analysed.size(), 1);
            time.advance(19);
            QCOMPARE(analysed.size(), 1);
            time.advance(1);
            QCOMPARE(analysed.size(), 2);
            time.advance(50'000);
        }
        QCOMPARE(analysed.size(), 2500);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QVERIFY(!spool.sendingSuppressed());
        testsupport::settle(4);
        QVERIFY(sim.receivedLines().isEmpty());
    }

    void stoppingAReplayEndsItOnce() {
        SimulatedTimeSource time;
        CSpooling spool{time};
        SessionReplayer replay(spool, time);
        QSignalSpy finished(&replay, &SessionReplayer::finished);
        std::vector<SessionLine> session(10,
                                         SessionLine{QDateTime::currentDateTime(), QLatin1Char('R'), "x"});
        replay.start(session, true);
        replay.start(session, true); // again while running: the first ends
        replay.stop();
        replay.stop();
        time.advance(1000);
        QCOMPARE(finished.size(), 2);
        QVERIFY(!spool.sendingSuppressed());
    }

    // What the operator is told when a recording cannot start, and that nothing records then.
    void recordingThatCannotStartIsTold_data() {
        QTest::addColumn<QString>("where"); // relative to a temporary folder, or absolute
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << "nowhere/s.session"
                                        << "the folder {dir}/nowhere does not exist";
        QTest::newRow("path is a folder") << "sub"
                                          << "it is a folder";
        QTest::newRow("folder is a file") << "plain/s.session"
                                          << "{dir}/plain is not a folder";
        QTest::newRow("folder not writable")
            << "/proc/halyard.session"
            << "the file cannot be created in the folder /proc (No such file or directory)";
    }
    void recordingThatCannotStartIsTold() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        testsupport::ConsoleRig rig;
        QVERIFY(QDir(rig.dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(writeFile(rig.dir.filePath(QStringLiteral("plain")), "x"));
        const QString path = QDir::isAbsolutePath(where) ? where : rig.dir.filePath(where);
        Diagnostics& diag = rig.console.diagnostics();
        QVERIFY(!diag.startRecording(path));
        QVERIFY(!diag.recorder().isRecording());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        const Prompt& told = rig.prompter.last();
        QCOMPARE(told.title, QStringLiteral("Record"));
        QCOMPARE(told.icon, Prompt::Icon::Critical);
        reason.replace(QStringLiteral("{dir}"), native(rig.dir.path()));
        QCOMPARE(told.text, QStringLiteral("Can't record to ") + native(path) + QStringLiteral("\r\n") +
                                reason + QStringLiteral("."));
        // Nothing records: a line passing the link leaves no file behind.
        QVERIFY(rig.openLink());
        rig.console.objSpool().SendCommand(QStringLiteral("R_ESN"));
        QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_ESN")) == 1; }));
        QCOMPARE(diag.recorder().linesRecorded(), 0);
        QVERIFY(!diag.stopRecording());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
    }

    // The file cannot be completed when recording stops: told, and the older file is kept.
    void recordingThatCannotBeSavedIsTold_data() {
        QTest::addColumn<bool>("folderRemoved"); // else a folder now stands where the file goes
        QTest::newRow("folder removed while recording") << true;
        QTest::newRow("a folder took the file's name") << false;
    }
    void recordingThatCannotBeSavedIsTold() {
        QFETCH(bool, folderRemoved);
        testsupport::ConsoleRig rig;
        const QString folder = rig.dir.filePath(QStringLiteral("sessions"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/s.session");
        Diagnostics& diag = rig.console.diagnostics();
        QVERIFY(diag.startRecording(path));
        QVERIFY(rig.openLink());
        rig.console.objSpool().SendCommand(QStringLiteral("R_ESN"));
        QVERIFY(waitUntil([&] { return diag.recorder().linesRecorded() == 2; }));
        if (folderRemoved)
            QVERIFY(QDir(folder).removeRecursively());
        else
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        QVERIFY(!diag.stopRecording());
        QVERIFY(!diag.recorder().isRecording());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Record"));
        const QString error =
            folderRemoved ? QStringLiteral("No such file or directory") : QStringLiteral("Is a directory");
        QCOMPARE(rig.prompter.last().text, QStringLiteral("Can't save the recording to ") + native(path) +
                                               QStringLiteral("\r\nthe file could not be completed (") +
                                               error + QStringLiteral(")."));
        if (!folderRemoved)
            QVERIFY(QFileInfo(path).isDir()); // what stood there is left as it was
        // The link no longer feeds the stopped recorder.
        rig.console.objSpool().SendCommand(QStringLiteral("R_ESN"));
        QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_ESN")) == 2; }));
        QCOMPARE(diag.recorder().linesRecorded(), 2);
    }

    // A session file that cannot be replayed is told; a replay already running goes on.
    void replayThatCannotStartIsTold_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // "<dir>": a folder of that name; "<none>": no file
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "gone.session" << QByteArray("<none>") << "the file does not exist";
        QTest::newRow("folder given as file")
            << "sub.session" << QByteArray("<dir>") << "it is not a regular file";
        QTest::newRow("wrong header")
            << "other.session" << QByteArray("hello\n2026-01-01T00:00:00.000\tR\tA_MOD11,1\n")
            << "it is not a session file (its first line is not \"# halyard session\")";
        QTest::newRow("header with more after it")
            << "longer.session" << QByteArray("# halyard sessions\n")
            << "it is not a session file (its first line is not \"# halyard session\")";
        QTest::newRow("empty file")
            << "empty.session" << QByteArray()
            << "it is not a session file (its first line is not \"# halyard session\")";
        QTest::newRow("only sent lines")
            << "sent.session" << QByteArray("# halyard session\n2026-01-01T00:00:00.000\tS\tR_ESN\n")
            << "it holds no received line";
        QTest::newRow("too big") << "big.session" << QByteArray("<big>") << "it is larger than 128 MiB";
    }
    void replayThatCannotStartIsTold() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        testsupport::ConsoleRig rig;
        const QString path = rig.dir.filePath(name);
        if (content == "<dir>") {
            QVERIFY(QDir().mkpath(path));
        } else if (content == "<big>") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(sessionBytes(1, 0)) > 0);
            QVERIFY(f.resize(SessionRecorder::kMaxReadBytes + 1)); // sparse
        } else if (content != "<none>") {
            QVERIFY(writeFile(path, content));
        }
        Diagnostics& diag = rig.console.diagnostics();
        CSpooling& spool = rig.console.objSpool();
        QVERIFY(!diag.startReplay(path, false));
        QVERIFY(!diag.replayer().isRunning());
        QVERIFY(!spool.sendingSuppressed());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Replay"));
        QCOMPARE(rig.prompter.last().icon, Prompt::Icon::Critical);
        QCOMPARE(rig.prompter.last().text, QStringLiteral("Can't replay ") + native(path) +
                                               QStringLiteral("\r\n") + reason + QStringLiteral("."));

        // While a replay runs, a bad file leaves it running.
        const QString good = rig.dir.filePath(QStringLiteral("good.session"));
        QVERIFY(writeFile(good, sessionBytes(3, 1000)));
        QSignalSpy finished(&diag.replayer(), &SessionReplayer::finished);
        QVERIFY(diag.startReplay(good, true));
        QVERIFY(!diag.startReplay(path, true));
        QVERIFY(diag.replayer().isRunning());
        QVERIFY(spool.sendingSuppressed());
        QCOMPARE(finished.size(), 0);
        rig.time.advance(3000);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!spool.sendingSuppressed());
    }

    // A replay cut short ends once, stops its timer and lets the console send again.
    void interruptedReplayEndsOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("link dropped") << "drop";
        QTest::newRow("operator disconnects") << "disconnect";
        QTest::newRow("operator connects") << "connect";
        QTest::newRow("stopped") << "stop";
        QTest::newRow("replayed again") << "again";
    }
    void interruptedReplayEndsOnce() {
        QFETCH(QString, how);
        testsupport::ConsoleRig rig;
        Diagnostics& diag = rig.console.diagnostics();
        CSpooling& spool = rig.console.objSpool();
        if (how != QLatin1String("connect"))
            QVERIFY(rig.openLink());
        else
            spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(rig.sim.port()));
        int analysed = 0;
        spool.dispatcher().registerCode(u"X_RPL", [&](const Message&) { ++analysed; });
        const QString path = rig.dir.filePath(QStringLiteral("s.session"));
        QVERIFY(writeFile(path, sessionBytes(10, 60'000)));
        QSignalSpy finished(&diag.replayer(), &SessionReplayer::finished);
        QVERIFY(diag.startReplay(path, true));
        rig.time.advance(60'000);
        QCOMPARE(analysed, 2);
        QVERIFY(spool.sendingSuppressed());

        if (how == QLatin1String("drop")) {
            rig.sim.closeClient();
            QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        } else if (how == QLatin1String("disconnect")) {
            rig.console.connection().ConnectToggle(QStringLiteral("disconnect"), true);
        } else if (how == QLatin1String("connect")) {
            rig.console.connection().ConnectToggle(QStringLiteral("connect"), false);
        } else if (how == QLatin1String("stop")) {
            diag.replayer().stop();
            diag.replayer().stop();
        } else {
            QVERIFY(diag.startReplay(path, true));
            QCOMPARE(finished.size(), 1);
            QVERIFY(spool.sendingSuppressed()); // the new replay holds it now
            diag.replayer().stop();
            QCOMPARE(finished.size(), 2);
            finished.removeFirst();
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QVERIFY(!diag.replayer().isRunning());
        QVERIFY(!spool.sendingSuppressed());
        // The console sends again.
        if (how == QLatin1String("connect")) {
            QVERIFY(testsupport::advanceUntil(
                rig.time, [&] { return rig.received(QStringLiteral("R_ESN")) >= 1; }, 5000));
        } else if (how != QLatin1String("drop") && how != QLatin1String("disconnect")) {
            spool.SendCommand(QStringLiteral("R_CLK"));
            QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_CLK")) == 1; }));
        }
        // No replay timer left behind: time passing analyses nothing more.
        const int seen = analysed;
        rig.time.advance(20 * 60'000);
        QCOMPARE(analysed, seen);
        QCOMPARE(finished.size(), 1);
    }

    void unreadableOrForeignFilesGiveNoSession() {
        QTemporaryDir dir;
        QVERIFY(!SessionRecorder::read(dir.filePath("missing")));
        QFile f(dir.filePath("other"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
        f.close();
        QVERIFY(!SessionRecorder::read(f.fileName()));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestSessionRecording)
#include "tst_session_recording.moc"
