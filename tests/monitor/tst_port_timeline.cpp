#include "monitor/monitor_history.h"
#include "monitor/port_timeline.h"
#include "status_rig.h"
#include "test_main.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const qint64 kTimelineBase = QDateTime(QDate(2026, 3, 6), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// A status model fed with protocol lines, and its timeline on simulated time.
struct TimelineRig {
    statusrig::Rig status;
    QTemporaryDir dir;
    std::unique_ptr<PortTimeline> timeline;

    TimelineRig() { make(); }
    void make() {
        timeline = std::make_unique<PortTimeline>(PortTimeline::Parts{
            status.status, status.time, [this] { return kTimelineBase + status.time.now(); }});
    }
    QString path(const QString& name = QStringLiteral("data/MonitorHG1.db")) const {
        return dir.filePath(name);
    }
    void feed(const QString& line) { status.feed({line}); }
    void advance(qint64 ms) { status.time.advance(ms); }
};

QString describeSample(const TimelineSample& s) {
    return QStringLiteral("signal=%1 reg=%2 call=%3 sim=%4")
        .arg(s.hasSignal() ? QString::number(s.signalDb) : QStringLiteral("none"))
        .arg(int(s.registration))
        .arg(int(s.call))
        .arg(s.sim);
}

} // namespace

class TestPortTimeline : public QObject {
    Q_OBJECT

private slots:
    void aPortsCellBecomesASample_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signal") << QStringList{"I_ALR110,25,45"} << "signal=-66 reg=0 call=0 sim=0";
        QTest::newRow("no signal known")
            << QStringList{"I_ALR110,25,45", "I_ALR110,25,99"} << "signal=none reg=0 call=0 sim=0";
        QTest::newRow("unregistered") << QStringList{"I_ALR110,24"} << "signal=none reg=1 call=0 sim=0";
        QTest::newRow("no network") << QStringList{"I_ALR110,20"} << "signal=none reg=1 call=0 sim=0";
        QTest::newRow("registering") << QStringList{"I_ALR110,22"} << "signal=none reg=2 call=0 sim=0";
        QTest::newRow("registered") << QStringList{"I_ALR110,23"} << "signal=none reg=3 call=0 sim=0";
        QTest::newRow("roaming") << QStringList{"I_ALR110,50"} << "signal=none reg=4 call=0 sim=0";
        QTest::newRow("dialling") << QStringList{"I_ALR110,23", "I_ALR112,2,0501"}
                                  << "signal=none reg=3 call=1 sim=2";
        QTest::newRow("alerting") << QStringList{"I_ALR112,16"} << "signal=none reg=0 call=2 sim=0";
        QTest::newRow("connected") << QStringList{"I_ALR111,4,00012:34"} << "signal=none reg=0 call=3 sim=1";
        QTest::newRow("call over") << QStringList{"I_ALR111,4,00012:34", "I_ALR111,6,16"}
                                   << "signal=none reg=0 call=0 sim=1";
    }
    void aPortsCellBecomesASample() {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        statusrig::Rig rig;
        rig.feed(lines);
        QCOMPARE(describeSample(sampleOf(rig.status.port(1), 0)), expected);
    }

    // Ten thousand signal reports in ten seconds: one sample a second, a write every flush period.
    void aFloodOfIndicationsIsWrittenInBatches() {
        TimelineRig rig;
        QVERIFY(rig.timeline->attach(rig.path()));
        for (int i = 0; i < 10000; ++i) {
            rig.feed(QStringLiteral("I_ALR110,25,%1").arg(1 + i % 60));
            rig.advance(1);
        }
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(int(rig.timeline->samples(1).size()), 10);
        QVERIFY(rig.timeline->samples(2).empty());
        const int writes = rig.timeline->history().sampleWrites();
        QVERIFY2(writes >= 5 && writes <= 10000 / PortTimeline::kFlushMs + 2,
                 qPrintable(QString::number(writes)));
        // Each second's last state is what was kept, in memory and in the file alike.
        const std::vector<TimelineSample> stored =
            rig.timeline->history().samples(1, kTimelineBase, kTimelineBase + 20000);
        QVERIFY(stored.size() >= 10);
        QCOMPARE(stored.back().signalDb, 1 + 9999 % 60 - 111);
        QCOMPARE(rig.timeline->samples(1).back().signalDb, 1 + 9999 % 60 - 111);
        QCOMPARE(rig.timeline->samples(1).front().signalDb, 1 + 999 % 60 - 111);
    }

    void anUnchangedStateAddsNoSample() {
        TimelineRig rig;
        rig.feed("I_ALR110,25,45");
        rig.advance(5000);
        rig.feed("I_ALR110,25,45");
        rig.feed("I_ALR110,15,75,0");
        QCOMPARE(int(rig.timeline->samples(1).size()), 1);
    }

    void retentionDropsTheOldestFirst_data() {
        QTest::addColumn<qint64>("maxRows");
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<int>("kept");
        QTest::addColumn<qint64>("firstKeptAgoHours");
        // Samples an hour apart reaching back 71 hours; the newest is now.
        QTest::newRow("by age") << qint64(0) << 1 << 25 << qint64(24);
        QTest::newRow("by count") << qint64(10) << 7 << 10 << qint64(9);
        QTest::newRow("both") << qint64(30) << 1 << 25 << qint64(24);
    }
    void retentionDropsTheOldestFirst() {
        QFETCH(qint64, maxRows);
        QFETCH(int, keepDays);
        QFETCH(int, kept);
        QFETCH(qint64, firstKeptAgoHours);
        TimelineRig rig;
        rig.timeline->setRetention(keepDays, maxRows);
        QVERIFY(rig.timeline->attach(rig.path()));
        for (int h = 0; h < 72; ++h) {
            rig.feed(QStringLiteral("I_ALR110,25,%1").arg(1 + h % 2));
            rig.advance(3600 * 1000 - 1);
        }
        rig.feed("I_ALR110,25,40");
        QVERIFY(rig.timeline->flush());
        const qint64 now = kTimelineBase + rig.status.time.now();
        const std::vector<TimelineSample> stored = rig.timeline->history().samples(1, 0, now);
        QCOMPARE(int(stored.size()), kept);
        QVERIFY(stored.front().t >= now - firstKeptAgoHours * 3600 * 1000);
        QCOMPARE(stored.back().t, now);
    }

    void reconnectingToTheGatewayBringsItsTimelineBack() {
        TimelineRig rig;
        QVERIFY(rig.timeline->attach(rig.path()));
        rig.feed("I_ALR110,23");
        rig.advance(1000);
        rig.feed("I_ALR110,25,45");
        rig.advance(1000);
        rig.feed("I_ALR120,24");
        rig.timeline->detach();
        const auto before1 = rig.timeline->samples(1);
        const auto before2 = rig.timeline->samples(2);

        // Another gateway shows its own (empty) timeline ...
        QVERIFY(rig.timeline->attach(rig.path("data/MonitorHG2.db")));
        QVERIFY(rig.timeline->samples(1).empty());
        // ... and coming back to the first brings its samples back.
        rig.timeline->detach();
        rig.make();
        QVERIFY(rig.timeline->attach(rig.path()));
        QCOMPARE(int(rig.timeline->samples(1).size()), 2);
        QVERIFY(std::equal(before1.begin(), before1.end(), rig.timeline->samples(1).begin()));
        QCOMPARE(int(rig.timeline->samples(2).size()), 1);
        QCOMPARE(rig.timeline->samples(2).front(), before2.front());
    }

    // What arrives before the gateway has told who it is goes into its file once it has.
    void samplesBeforeTheHistoryFileIsKnownAreKept() {
        TimelineRig rig;
        rig.feed("I_ALR110,24");
        rig.advance(PortTimeline::kFlushMs * 2);
        QCOMPARE(rig.timeline->pendingCount(), std::size_t(1));
        QVERIFY(rig.timeline->attach(rig.path()));
        QCOMPARE(rig.timeline->pendingCount(), std::size_t(0));
        QCOMPARE(rig.timeline->history().sampleCount(), 1);
        QCOMPARE(int(rig.timeline->samples(1).size()), 1);
    }

    void aFailingDiskKeepsTheSamplesWaitingUntilItWritesAgain() {
        TimelineRig rig;
        QVERIFY(rig.timeline->attach(rig.path()));
        bool writable = false;
        rig.timeline->history().setWriteGate([&writable] { return writable; });
        rig.feed("I_ALR110,24");
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(rig.timeline->pendingCount(), std::size_t(1));
        rig.advance(1000);
        rig.feed("I_ALR110,23");
        writable = true;
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(rig.timeline->pendingCount(), std::size_t(0));
        QCOMPARE(rig.timeline->history().sampleCount(), 2);
    }

    // The chart's longer views read the file when memory does not reach back far enough.
    void aRangeBeforeMemoryIsReadFromTheFile() {
        TimelineRig rig;
        {
            MonitorHistory old;
            QVERIFY(old.open(rig.path()));
            std::vector<MonitorHistory::Row> rows;
            for (int i = 0; i < 100; ++i) {
                TimelineSample s;
                s.t = kTimelineBase - 3 * 24 * 3600 * 1000LL + i * 60000;
                s.signalDb = -60 - i % 5;
                rows.push_back({1, s});
            }
            QVERIFY(old.append(rows));
        }
        QVERIFY(rig.timeline->attach(rig.path()));
        QVERIFY(rig.timeline->samples(1).empty()); // older than what comes back into memory
        rig.feed("I_ALR110,25,45");
        const qint64 now = kTimelineBase;
        QCOMPARE(rig.timeline->firstTime(1), kTimelineBase - 3 * 24 * 3600 * 1000LL);
        const auto all = rig.timeline->range(1, now - 4 * 24 * 3600 * 1000LL, now, 0);
        QCOMPARE(int(all.size()), 101);
        const auto thinned = rig.timeline->range(1, now - 4 * 24 * 3600 * 1000LL, now, 10);
        QVERIFY(thinned.size() <= 11);
        QCOMPARE(thinned.back().signalDb, -66);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestPortTimeline)
#include "tst_port_timeline.moc"
