#include "diag/debug_log.h"
#include "diag/session_recording.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "seams/simulated_time.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::waitUntil;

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

QTEST_GUILESS_MAIN(TestSessionRecording)
#include "tst_session_recording.moc"
