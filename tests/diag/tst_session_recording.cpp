/*
 * Tests recording link traffic to session files and replaying such files into the console's
 * analysis. SessionRecorder writes a header line, then one tab-separated line per message with a
 * millisecond timestamp, a direction letter (S, R or P) and the text with PINs masked. The file
 * appears only when recording stops. SessionReader opens and checks a file, and SessionReplayer
 * feeds its R lines to the spool's analysis, either in slices or at the recorded pace, while the
 * spool's sending is suppressed. Diagnostics connects these to the console, reads the record limit
 * from the settings and reports failures through the prompter.
 */
#include "app/connection_control.h"
#include "console_rig.h"
#include "diag/debug_log.h"
#include "diag/diagnostics.h"
#include "diag/session_recording.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "seams/simulated_time.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Prompt texts show paths with native separators, so expected texts are built with this helper.
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A session file of `count` received lines X_RPL11,<i> (a code nothing else uses), `gapMs` apart.
QByteArray sessionBytes(int count, int gapMs) {
    QByteArray out = "# halyard session\n";
    // The start time is arbitrary. Only the gaps between lines matter to the replay.
    const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
    for (int i = 0; i < count; ++i)
        out += SessionRecorder::format(
            {t0.addMSecs(qint64(i) * gapMs), QLatin1Char('R'), QStringLiteral("X_RPL11,%1").arg(i)});
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // The result is true only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::unique_ptr<SessionReader> openSession(const QString& path) {
    auto reader = std::make_unique<SessionReader>();
    // Ownership of an opened reader passes to the caller. The result is null when open() rejects
    // the file.
    return reader->open(path) ? std::move(reader) : nullptr;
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
        // Each call to the clock adds 3 ms, so the first three lines are stamped .123, .126 and
        // .129, starting from .120.
        QDateTime clock(QDate(2026, 12, 13), QTime(13, 25, 7, 120));
        recorder.setClock([&] {
            clock = clock.addMSecs(3);
            return clock;
        });
        QVERIFY(recorder.start(path));
        spool.setLineRecorder(&recorder);
        spool.SendCommand(QStringLiteral("R_SIM111"));
        // Two lines are recorded: the sent request and the gateway's answer.
        QVERIFY(waitUntil([&] { return recorder.linesRecorded() == 2; }));
        // This command carries a PIN in its third field, which the recording must mask.
        spool.SendCommand(QStringLiteral("C_SIM111, ,1234,,0"), true);
        QVERIFY(!QFile::exists(path)); // complete files only
        QVERIFY(recorder.stop());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines[0], QByteArray("# halyard session"));
        QCOMPARE(lines[1], QByteArray("2026-12-13T13:25:07.123\tS\tR_SIM111"));
        QVERIFY(lines[2].startsWith("2026-12-13T13:25:07.126\tR\tA_SIM111,"));
        // The third comma field of the answer is masked as "****".
        QCOMPARE(lines[2].split(',').value(2), QByteArray("****"));
        // The PIN field of the command is masked in the same way, while the blank and empty fields
        // around it are kept.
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
        // The handler sends a command for every line it analyses. This checks that sending is
        // suppressed during a replay and not held back for later.
        spool.dispatcher().registerCode(u"A_MOD", [&](const Message& m) {
            analysed << m.line();
            spool.SendCommand(QStringLiteral("R_STS11"));
        });
        const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
        QByteArray session = "# halyard session\n";
        for (int i = 0; i < 5000; ++i)
            session +=
                SessionRecorder::format({t0.addMSecs(i * 10), i % 2 ? QLatin1Char('S') : QLatin1Char('R'),
                                         QStringLiteral("A_MOD11,%1").arg(i)});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.session"));
        QVERIFY(writeFile(path, session));
        SessionReplayer replay(spool, time);
        QSignalSpy finished(&replay, &SessionReplayer::finished);
        replay.start(openSession(path), paced);
        // The replay starts on the first timer turn. At the recorded pace, received lines fall at
        // 0, 20, 40 ms and so on, so the second one appears at 20 ms and not at 19.
        time.advance(0);
        if (paced) {
            QCOMPARE(analysed.size(), 1);
            time.advance(19);
            QCOMPARE(analysed.size(), 1);
            time.advance(1);
            QCOMPARE(analysed.size(), 2);
        }
        // 50,000 ms covers the last received line at 49,980 ms.
        time.advance(50'000);
        QCOMPARE(analysed.size(), 2500);
        QCOMPARE(analysed.last(), QStringLiteral("A_MOD11,4998"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), true);
        QCOMPARE(replay.linesReplayed(), 2500);
        QVERIFY(!spool.sendingSuppressed());
        testsupport::settle(4);
        // Even after settling, the gateway got nothing, so the handler's commands were dropped
        // rather than queued.
        QVERIFY(sim.receivedLines().isEmpty());
    }

    // A large session is read and analysed a slice per turn, with its progress,
    // and the operator can stop it between any two slices.
    void aLargeSessionReplaysInSlices_data() {
        QTest::addColumn<int>("stopAfterSlices"); // 0: runs to the end
        QTest::newRow("to the end") << 0;
        QTest::newRow("stopped after the first slice") << 1;
        QTest::newRow("stopped after three slices") << 3;
    }
    void aLargeSessionReplaysInSlices() {
        QFETCH(int, stopAfterSlices);
        SimulatedTimeSource time;
        CSpooling spool{time};
        int analysed = 0;
        // No link is opened. Only the dispatcher's analysis is counted.
        spool.dispatcher().registerCode(u"X_RPL", [&](const Message&) { ++analysed; });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.session"));
        const int total = 5 * SessionReplayer::kLinesPerSlice;
        QVERIFY(writeFile(path, sessionBytes(total, 0)));
        // The descriptor count is taken before the replay, so the final compare shows the replay
        // closed its file.
        const int filesBefore = testsupport::openDescriptorCount();
        SessionReplayer replay(spool, time);
        QSignalSpy finished(&replay, &SessionReplayer::finished);
        QList<int> seenAtEachSlice;
        QList<int> percentAtEachSlice;
        connect(&replay, &SessionReplayer::progressed, this, [&] {
            seenAtEachSlice << analysed;
            percentAtEachSlice << replay.percent();
        });
        replay.start(openSession(path), false);
        // start() only schedules work; the first slice runs on the next timer turn.
        QCOMPARE(analysed, 0); // nothing before the event loop turns
        for (int slice = 1; replay.isRunning(); ++slice) {
            // The first slice runs at advance(0). Each later slice waits kSliceGapMs.
            time.advance(slice == 1 ? 0 : SessionReplayer::kSliceGapMs);
            // Each turn analyses exactly kLinesPerSlice more lines, capped at the total.
            QCOMPARE(analysed, std::min(total, slice * SessionReplayer::kLinesPerSlice));
            QCOMPARE(replay.linesReplayed(), analysed);
            if (slice == stopAfterSlices) {
                replay.stop();
                // A second stop must be a no-op. The finished signal is checked to fire only once.
                replay.stop();
            }
            // Five full slices plus one possible closing turn bound the loop, so a replay that
            // never ends fails here instead of hanging.
            QVERIFY(slice <= 6);
        }
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), stopAfterSlices == 0);
        QVERIFY(replay.errorString().isEmpty());
        const int slices = stopAfterSlices ? stopAfterSlices : 5;
        QCOMPARE(analysed, slices * SessionReplayer::kLinesPerSlice);
        // The progress signal may skip the final slice, so one fewer entry than the number of
        // slices is accepted.
        QVERIFY(seenAtEachSlice.size() >= slices - 1);
        for (int i = 1; i < percentAtEachSlice.size(); ++i)
            QVERIFY(percentAtEachSlice[i] > percentAtEachSlice[i - 1]);
        // Percent rises strictly from slice to slice and stays below 100 while running. It reaches
        // 100 only when a run completes.
        QVERIFY(percentAtEachSlice.isEmpty() || percentAtEachSlice.last() < 100);
        QCOMPARE(replay.percent() == 100, stopAfterSlices == 0);
        // No timer and no open file left behind.
        QCOMPARE(time.nextDueIn(), qint64(-1));
        QCOMPARE(testsupport::openDescriptorCount(), filesBefore);
        QVERIFY(!spool.sendingSuppressed());
    }

    // A replayed line longer than the link's line cap is cut exactly as the
    // link cuts it; the lines after it come as usual.
    void aLineOverTheCapIsCutAsTheLinkCutsIt_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("analysedLength");
        // The cap is 65,536 bytes. A line of that length is kept whole, and anything longer is cut
        // to it.
        QTest::newRow("at the cap") << 65536 << 65536;
        QTest::newRow("one past the cap") << 65537 << 65536;
        QTest::newRow("3 MiB") << 3 * 1024 * 1024 << 65536;
    }
    void aLineOverTheCapIsCutAsTheLinkCutsIt() {
        QFETCH(int, length);
        QFETCH(int, analysedLength);
        SimulatedTimeSource time;
        CSpooling spool{time};
        QStringList analysed;
        spool.dispatcher().registerCode(u"X_RPL", [&](const Message& m) { analysed << m.line(); });
        QByteArray text = "X_RPL11,";
        text.append(length - text.size(), 'x');
        // The last byte is 'z', so a cut line is told apart from a whole one by the missing 'z'.
        text[length - 1] = 'z';
        const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
        QByteArray session = "# halyard session\n";
        session += SessionRecorder::format({t0, QLatin1Char('R'), QString::fromLatin1(text)});
        session += SessionRecorder::format({t0, QLatin1Char('R'), QStringLiteral("X_RPL11,after")});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("long.session"));
        QVERIFY(writeFile(path, session));
        // What the link makes of the same line.
        QByteArray viaLink;
        LineFramer framer;
        // The framer gets the same bytes with a CR ending, exactly as the link would receive them.
        // What it emits is the reference for the replayed line.
        framer.feed(text + '\r', [&](QByteArrayView line) { viaLink = line.toByteArray(); });

        SessionReplayer replay(spool, time);
        QSignalSpy finished(&replay, &SessionReplayer::finished);
        replay.start(openSession(path), false);
        time.advance(0);
        // A line longer than kBytesPerSlice takes more than one turn to read, so the replay cannot
        // have finished after the first.
        if (length > SessionReplayer::kBytesPerSlice)
            QCOMPARE(finished.size(), 0); // a long line is read over several slices too
        time.advance(1000);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(analysed.size(), 2);
        QCOMPARE(analysed[0].size(), analysedLength);
        QCOMPARE(analysed[0], QString::fromLatin1(viaLink));
        // The line after the long one comes through whole, so the cut did not swallow it.
        QCOMPARE(analysed[1], QStringLiteral("X_RPL11,after"));
    }

    void stoppingAReplayEndsItOnce() {
        SimulatedTimeSource time;
        CSpooling spool{time};
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.session"));
        QVERIFY(writeFile(path, sessionBytes(10, 1000)));
        SessionReplayer replay(spool, time);
        QSignalSpy finished(&replay, &SessionReplayer::finished);
        replay.start(openSession(path), true);
        // Starting again while running ends the first replay, giving the first finished signal.
        replay.start(openSession(path), true); // again while running: the first ends
        replay.stop();
        // The first stop ends the second replay, giving the second signal. The extra stop adds
        // nothing.
        replay.stop();
        time.advance(1000);
        QCOMPARE(finished.size(), 2);
        QVERIFY(!spool.sendingSuppressed());
    }

    // What the operator is told when a recording cannot start, and that nothing records then.
    void recordingThatCannotStartIsTold_data() {
        // "{dir}" in a reason stands for the rig's temporary folder and is replaced with its
        // native path before comparing.
        QTest::addColumn<QString>("where"); // relative to a temporary folder, or absolute
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder missing") << "nowhere/s.session"
                                        << "the folder {dir}/nowhere does not exist";
        QTest::newRow("path is a folder") << "sub"
                                          << "it is a folder";
        QTest::newRow("folder is a file") << "plain/s.session"
                                          << "{dir}/plain is not a folder";
        // An absolute path under /proc makes file creation fail, and the system's error text
        // appears in brackets.
        QTest::newRow("folder not writable")
            << "/proc/halyard.session"
            << "the file cannot be created in the folder /proc (No such file or directory)";
    }
    void recordingThatCannotStartIsTold() {
        QFETCH(QString, where);
        QFETCH(QString, reason);
        testsupport::ConsoleRig rig;
        // The "sub" folder and the plain file "plain" are the obstacles named by the "path is a
        // folder" and "folder is a file" rows.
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
        // The text is "Can't record to <path>", a CRLF, the reason and a full stop.
        QCOMPARE(told.text, QStringLiteral("Can't record to ") + native(path) + QStringLiteral("\r\n") +
                                reason + QStringLiteral("."));
        // Nothing records: a line passing the link leaves no file behind.
        QVERIFY(rig.openLink());
        rig.console.objSpool().SendCommand(QStringLiteral("R_ESN"));
        QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_ESN")) == 1; }));
        QCOMPARE(diag.recorder().linesRecorded(), 0);
        // Stopping when nothing records returns false and adds no second prompt.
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
        // The request and its answer have been recorded before the target is spoiled.
        QVERIFY(waitUntil([&] { return diag.recorder().linesRecorded() == 2; }));
        // Either the folder disappears, or a folder is created at the file's own path. In both
        // cases the write at stop fails.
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
        // The folder standing at the file's path is neither removed nor overwritten.
        if (!folderRemoved)
            QVERIFY(QFileInfo(path).isDir()); // what stood there is left as it was
        // The link no longer feeds the stopped recorder.
        rig.console.objSpool().SendCommand(QStringLiteral("R_ESN"));
        // After the failed stop the recorder is detached, so a second round trip leaves its count
        // at 2.
        QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_ESN")) == 2; }));
        QCOMPARE(diag.recorder().linesRecorded(), 2);
    }

    // A session file that cannot be replayed is told; a replay already running goes on.
    void replayThatCannotStartIsTold_data() {
        QTest::addColumn<QString>("name");
        // "<big>" is also a placeholder, for a file one byte past kMaxReadBytes.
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
        // Placeholders are turned into a folder, a large file or no file at all. Any other content
        // is written as is.
        if (content == "<dir>") {
            QVERIFY(QDir().mkpath(path));
        } else if (content == "<big>") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(sessionBytes(1, 0)) > 0);
            // Resizing makes the file report one byte more than the 128 MiB read limit without
            // writing that much data.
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
        // The text is "Can't replay <path>", a CRLF, the reason and a full stop.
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
        // The lines fall at 0, 1,000 and 2,000 ms, so 3,000 ms is enough to finish the replay and
        // lift the send suppression.
        rig.time.advance(3000);
        QCOMPARE(finished.size(), 1);
        QVERIFY(!spool.sendingSuppressed());
    }

    // A replay cut short ends once, stops its timer and lets the console send again.
    void interruptedReplayEndsOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("paced"); // else fast, between two slices of a large file
        for (const bool paced : {true, false}) {
            const char* pace = paced ? "at the recorded pace" : "fast, between slices";
            QTest::addRow("link dropped, %s", pace) << "drop" << paced;
            QTest::addRow("operator disconnects, %s", pace) << "disconnect" << paced;
            QTest::addRow("operator connects, %s", pace) << "connect" << paced;
            QTest::addRow("stopped, %s", pace) << "stop" << paced;
            QTest::addRow("replayed again, %s", pace) << "again" << paced;
        }
    }
    void interruptedReplayEndsOnce() {
        QFETCH(QString, how);
        QFETCH(bool, paced);
        testsupport::ConsoleRig rig;
        Diagnostics& diag = rig.console.diagnostics();
        CSpooling& spool = rig.console.objSpool();
        // In the connect case the link is only started with InitNET, not opened by the rig, so
        // ConnectToggle("connect") below is what interrupts the replay.
        if (how != QLatin1String("connect"))
            QVERIFY(rig.openLink());
        else
            spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(rig.sim.port()));
        int analysed = 0;
        spool.dispatcher().registerCode(u"X_RPL", [&](const Message&) { ++analysed; });
        const QString path = rig.dir.filePath(QStringLiteral("s.session"));
        // The paced file has 10 lines a minute apart. The fast file has 4 slices of gap-free
        // lines, so both are still running when interrupted.
        QVERIFY(writeFile(path, paced ? sessionBytes(10, 60'000)
                                      : sessionBytes(4 * SessionReplayer::kLinesPerSlice, 0)));
        QSignalSpy finished(&diag.replayer(), &SessionReplayer::finished);
        QVERIFY(diag.startReplay(path, paced));
        if (paced) {
            // After one minute, the lines stamped 0 and 60,000 ms have been analysed.
            rig.time.advance(60'000);
            QCOMPARE(analysed, 2);
        } else {
            rig.time.advance(0);
            QCOMPARE(analysed, SessionReplayer::kLinesPerSlice);
        }
        QVERIFY(spool.sendingSuppressed());

        if (how == QLatin1String("drop")) {
            rig.sim.closeClient();
            // A dropped link is noticed asynchronously, so the test waits for the finished signal.
            QVERIFY(waitUntil([&] { return finished.size() == 1; }));
        } else if (how == QLatin1String("disconnect")) {
            rig.console.connection().ConnectToggle(QStringLiteral("disconnect"), true);
        } else if (how == QLatin1String("connect")) {
            rig.console.connection().ConnectToggle(QStringLiteral("connect"), false);
        } else if (how == QLatin1String("stop")) {
            diag.replayer().stop();
            diag.replayer().stop();
        } else {
            // Replaying again ends the first run at once. Stopping then ends the second run too,
            // and removeFirst leaves its single entry for the common checks below.
            QVERIFY(diag.startReplay(path, paced));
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
        // An interruption ends the replay with false but raises no prompt.
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(0)); // an interruption is no failure
        // The console sends again.
        if (how == QLatin1String("connect")) {
            // After connecting, the gateway receives R_ESN, which this test never sends, once
            // simulated time moves on.
            QVERIFY(testsupport::advanceUntil(
                rig.time, [&] { return rig.received(QStringLiteral("R_ESN")) >= 1; }, 5000));
        } else if (how != QLatin1String("drop") && how != QLatin1String("disconnect")) {
            spool.SendCommand(QStringLiteral("R_CLK"));
            QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_CLK")) == 1; }));
        }
        // No replay timer left behind: time passing analyses nothing more.
        const int seen = analysed;
        // Twenty minutes is past the last paced line at nine minutes, so a leftover timer would
        // analyse more.
        rig.time.advance(20 * 60'000);
        QCOMPARE(analysed, seen);
        QCOMPARE(finished.size(), 1);
    }

    void unreadableOrForeignFilesGiveNoSession() {
        QTemporaryDir dir;
        SessionReader reader;
        // A missing file and a file with a foreign first line both fail to open.
        QVERIFY(!reader.open(dir.filePath("missing")));
        QFile f(dir.filePath("other"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello\n");
        f.close();
        QVERIFY(!reader.open(f.fileName()));
    }

    // A file whose first received line lies past the first slice: the replay
    // starts, and the operator is told when no received line turned up.
    void aFileWithoutReceivedLinesFoundLateIsTold() {
        testsupport::ConsoleRig rig;
        Diagnostics& diag = rig.console.diagnostics();
        const QString path = rig.dir.filePath(QStringLiteral("sent.session"));
        QByteArray session = "# halyard session\n";
        const QDateTime t0(QDate(2026, 1, 1), QTime(0, 0));
        const QByteArray sent =
            SessionRecorder::format({t0, QLatin1Char('S'), QString(1000, QLatin1Char('s'))});
        // Every line is a sent line of about 1,000 characters, and the file exceeds three slices'
        // bytes. The first slice cannot tell that no received line follows, so the replay starts.
        while (session.size() < 3 * SessionReplayer::kBytesPerSlice)
            session += sent;
        QVERIFY(writeFile(path, session));
        QSignalSpy finished(&diag.replayer(), &SessionReplayer::finished);
        QVERIFY(diag.startReplay(path, false));
        QVERIFY(rig.prompter.prompts().empty());
        // Once the slices are read, the replay ends with false and then tells the operator once.
        rig.time.advance(100);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Replay"));
        QCOMPARE(rig.prompter.last().text, QStringLiteral("Can't replay ") + native(path) +
                                               QStringLiteral("\r\nit holds no received line."));
        QVERIFY(!rig.console.objSpool().sendingSuppressed());
    }

    // Setting.xml, section "Session", key "RecordLimitKB": the recording's
    // limit, never above what Replay reads.
    void recordLimitComesFromTheSettings_data() {
        QTest::addColumn<QString>("value"); // "<none>": no such key
        QTest::addColumn<qint64>("limit");
        // The value is read in KiB. A missing, zero, negative or non-numeric value gives 64 MiB.
        // Blanks are trimmed. 1,000,000 KiB is over 976 MiB, so it is capped at the 128 MiB that
        // Replay reads.
        const qint64 mib = 1024 * 1024;
        QTest::newRow("default") << "<none>" << 64 * mib;
        QTest::newRow("one KiB") << "1" << qint64(1024);
        QTest::newRow("blanks around") << " 2048 " << 2 * mib;
        QTest::newRow("zero") << "0" << 64 * mib;
        QTest::newRow("negative") << "-5" << 64 * mib;
        QTest::newRow("not a number") << "lots" << 64 * mib;
        QTest::newRow("past what Replay reads") << "1000000" << 128 * mib;
    }
    void recordLimitComesFromTheSettings() {
        QFETCH(QString, value);
        QFETCH(qint64, limit);
        testsupport::ConsoleRig rig;
        if (value != QLatin1String("<none>"))
            SettingsFile(rig.dir.filePath(QStringLiteral("Setting.xml")))
                .set("Session", "RecordLimitKB", value);
        Diagnostics& diag = rig.console.diagnostics();
        // The limit is read when recording starts, so the settings written above apply.
        QVERIFY(diag.startRecording(rig.dir.filePath(QStringLiteral("s.session"))));
        QCOMPARE(diag.recorder().limitBytes(), limit);
        QVERIFY(diag.stopRecording());
    }

    // A recording that reaches its limit stops by itself: the file is saved
    // with every whole line that fits, and the operator is told once.
    void recordingStopsAtItsLimit_data() {
        QTest::addColumn<bool>("folderRemoved"); // the file cannot be saved when the limit is met
        QTest::newRow("saved") << false;
        QTest::newRow("folder removed meanwhile") << true;
    }
    void recordingStopsAtItsLimit() {
        QFETCH(bool, folderRemoved);
        testsupport::ConsoleRig rig;
        // A limit of 1 KiB is reached after a few round trips.
        SettingsFile(rig.dir.filePath(QStringLiteral("Setting.xml"))).set("Session", "RecordLimitKB", "1");
        Diagnostics& diag = rig.console.diagnostics();
        QSignalSpy stopped(&diag, &Diagnostics::recordingStopped);
        const QString folder = rig.dir.filePath(QStringLiteral("sessions"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/s.session");
        QVERIFY(diag.startRecording(path));
        QVERIFY(rig.openLink());
        if (folderRemoved)
            QVERIFY(QDir(folder).removeRecursively());
        CSpooling& spool = rig.console.objSpool();
        // Each request with its answer, until the limit stops the recording.
        for (int i = 0; i < 40 && rig.prompter.prompts().empty(); ++i) {
            spool.SendCommand(QStringLiteral("R_CLK"));
            QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_CLK")) == i + 1; }));
            // Besides the request and answer pair being recorded, the wait also ends on a lost
            // link, a prompt or a full recorder, so the last round cannot hang.
            QVERIFY(waitUntil([&] {
                return !spool.isConnected() || diag.recorder().linesRecorded() == 2 * (i + 1) ||
                       !rig.prompter.prompts().empty() || diag.recorder().isFull();
            }));
        }
        QVERIFY(waitUntil([&] { return !rig.prompter.prompts().empty(); }));
        settle(4);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QVERIFY(!diag.recorder().isRecording());
        // The recordingStopped signal fires exactly once for the automatic stop.
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Record"));
        if (folderRemoved) {
            // One box: the failure, which says more than the limit.
            QCOMPARE(rig.prompter.last().text,
                     QStringLiteral("Can't save the recording to ") + native(path) +
                         QStringLiteral("\r\nthe file could not be completed (No such file or directory)."));
            return;
        }
        QCOMPARE(rig.prompter.last().icon, Prompt::Icon::Warning);
        QCOMPARE(
            rig.prompter.last().text,
            QStringLiteral("Recording to ") + native(path) +
                QStringLiteral(" stopped\r\nthe file reached its limit of 1 KiB; the lines recorded until "
                               "then are saved."));
        // A valid session file of whole lines, within the limit.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.size() <= 1024);
        // More than 512 bytes shows the file was filled close to its limit, not stopped early.
        QVERIFY(bytes.size() > 512); // it was filled, not cut short
        QVERIFY(bytes.endsWith('\n'));
        QList<QByteArray> lines = bytes.split('\n');
        // Splitting text that ends in '\n' leaves an empty last element, which is removed.
        lines.removeLast();
        QCOMPARE(lines.takeFirst(), QByteArray("# halyard session"));
        // The recorder counts only lines that fit in the file.
        QCOMPARE(lines.size(), diag.recorder().linesRecorded());
        for (const QByteArray& line : lines)
            QVERIFY2(line.contains("\tS\tR_CLK") || line.contains("\tR\tA_CLK"), line.constData());
        // Later traffic is not recorded and tells nothing more.
        const int sent = rig.received(QStringLiteral("R_CLK"));
        spool.SendCommand(QStringLiteral("R_CLK"));
        QVERIFY(waitUntil([&] { return rig.received(QStringLiteral("R_CLK")) == sent + 1; }));
        testsupport::settle(4);
        // The file size is unchanged, so traffic after the limit was not appended.
        QCOMPARE(QFileInfo(path).size(), bytes.size());
        // Stopping an already stopped recording returns false and adds no prompt.
        QVERIFY(!diag.stopRecording());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        // The file replays.
        QVERIFY(diag.startReplay(path, false));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestSessionRecording)
#include "tst_session_recording.moc"
