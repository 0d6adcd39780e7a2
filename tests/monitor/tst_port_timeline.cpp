/*
 * Tests PortTimeline, which turns each port's cell in the status model into timed samples. It adds
 * a sample only on a change and keeps at most one per second. It holds recent samples in memory,
 * writes them in batches to a MonitorHistory file, prunes that file by age and count in bounded
 * steps, and cuts views at gaps in the connection. TimelineRig joins a status rig to a timeline
 * whose clock is kTimelineBase plus the rig's simulated time, so advance() drives flushing and
 * pruning at once. Samples reach disk only once attach() has given a path; until then they stay
 * pending.
 */
#include "monitor/monitor_history.h"
#include "monitor/port_timeline.h"
#include "status_rig.h"
#include "test_main.h"
#include "test_support.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// This is a fixed base for sample times; the timeline clock adds the rig's simulated time to it,
// so the expected times in these tests are exact.
const qint64 kTimelineBase = QDateTime(QDate(2026, 3, 6), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// A status model fed with protocol lines, and its timeline on simulated time.
struct TimelineRig {
    statusrig::Rig status;
    QTemporaryDir dir;
    // The timeline is held by pointer so a test can destroy it to stand for a program exit and
    // build a new one with make(). Declared last, it is destroyed before the directory and the rig
    // that its clock reads.
    std::unique_ptr<PortTimeline> timeline;

    TimelineRig() { make(); }
    // make() builds a timeline on the rig's status model and simulated time. Its clock lambda
    // captures this, so the timeline must not outlive the rig.
    void make() {
        timeline = std::make_unique<PortTimeline>(PortTimeline::Parts{
            status.status, status.time, [this] { return kTimelineBase + status.time.now(); }});
    }
    // Paths are inside the temporary directory. The default stands for one gateway's history file,
    // and another name stands for another gateway.
    QString path(const QString& name = QStringLiteral("data/MonitorHG1.db")) const {
        return dir.filePath(name);
    }
    void feed(const QString& line) { status.feed({line}); }
    // Moving simulated time lets the timeline's timed work, such as flushing and pruning, happen
    // without real waiting.
    void advance(qint64 ms) { status.time.advance(ms); }
};

// A history file as an earlier run left it: port 1 sampled every stepMs, the newest at `newest`.
void fillHistory(const QString& path, int count, qint64 newest, qint64 stepMs) {
    // Writes through a MonitorHistory of its own rather than a timeline, so the file looks as an
    // earlier run left it. A failing QVERIFY here returns only from this void helper.
    MonitorHistory file;
    QVERIFY(file.open(path));
    std::vector<MonitorHistory::Row> rows;
    for (int i = 0; i < count; ++i) {
        TimelineSample s;
        // The oldest row is first: count 3, newest 10000 and step 1000 give the times 8000, 9000
        // and 10000.
        s.t = newest - qint64(count - 1 - i) * stepMs;
        // Signals cycle from -60 down to -99, so neighbouring rows differ.
        s.signalDb = -60 - i % 40;
        s.registration = Registration::Registered;
        rows.push_back({1, s});
    }
    QVERIFY(file.append(rows));
}

QString describeSample(const TimelineSample& s) {
    // Registration and call are printed as numbers, so the rows compare enum values directly.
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
    // The reg values follow the rows: 0 for nothing known, 1 for unregistered or no network, 2 for
    // registering, 3 for registered and 4 for roaming. The call values are 1 for dialling, 2 for
    // alerting, 3 for connected, and 0 again after the call ends. The sim value comes from the
    // address's SIM digit.
    void aPortsCellBecomesASample_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("signal") << QStringList{"I_ALR110,25,45"} << "signal=-66 reg=0 call=0 sim=0";
        // A report of 99 replaces the known signal with none.
        QTest::newRow("no signal known")
            << QStringList{"I_ALR110,25,45", "I_ALR110,25,99"} << "signal=none reg=0 call=0 sim=0";
        QTest::newRow("unregistered") << QStringList{"I_ALR110,24"} << "signal=none reg=1 call=0 sim=0";
        QTest::newRow("no network") << QStringList{"I_ALR110,20"} << "signal=none reg=1 call=0 sim=0";
        QTest::newRow("registering") << QStringList{"I_ALR110,22"} << "signal=none reg=2 call=0 sim=0";
        QTest::newRow("registered") << QStringList{"I_ALR110,23"} << "signal=none reg=3 call=0 sim=0";
        QTest::newRow("roaming") << QStringList{"I_ALR110,50"} << "signal=none reg=4 call=0 sim=0";
        // The dial keeps registration 3 from the earlier line and takes SIM 2 from its address.
        QTest::newRow("dialling") << QStringList{"I_ALR110,23", "I_ALR112,2,0501"}
                                  << "signal=none reg=3 call=1 sim=2";
        QTest::newRow("alerting") << QStringList{"I_ALR112,16"} << "signal=none reg=0 call=2 sim=0";
        QTest::newRow("connected") << QStringList{"I_ALR111,4,00012:34"} << "signal=none reg=0 call=3 sim=1";
        // After the disconnect the call returns to 0, but the SIM stays 1.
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
        // The timeline is attached first so the samples have a file to go to. One report per
        // millisecond runs over 10000 ms.
        QVERIFY(rig.timeline->attach(rig.path()));
        for (int i = 0; i < 10000; ++i) {
            // The values cycle through 1 to 60, so consecutive reports differ.
            rig.feed(QStringLiteral("I_ALR110,25,%1").arg(1 + i % 60));
            rig.advance(1);
        }
        // One more flush period writes whatever is still waiting.
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(int(rig.timeline->samples(1).size()), 10);
        QVERIFY(rig.timeline->samples(2).empty());
        const int writes = rig.timeline->history().sampleWrites();
        // The write count is bounded above by one write per flush period over the 10 s, plus two.
        QVERIFY2(writes >= 5 && writes <= 10000 / PortTimeline::kFlushMs + 2,
                 qPrintable(QString::number(writes)));
        // Each second's last state is what was kept, in memory and in the file alike.
        const std::vector<TimelineSample> stored =
            rig.timeline->history().samples(1, kTimelineBase, kTimelineBase + 20000);
        QVERIFY(stored.size() >= 10);
        // The last report has i = 9999 and 9999 % 60 = 39, so its value is 1 + 39 = 40, and 40 -
        // 111 = -71.
        QCOMPARE(stored.back().signalDb, 1 + 9999 % 60 - 111);
        QCOMPARE(rig.timeline->samples(1).back().signalDb, 1 + 9999 % 60 - 111);
        // The first second ends with i = 999, and 999 % 60 is also 39, so its sample is -71 too.
        // The 999 earlier reports of that second left no sample.
        QCOMPARE(rig.timeline->samples(1).front().signalDb, 1 + 999 % 60 - 111);
    }

    void anUnchangedStateAddsNoSample() {
        TimelineRig rig;
        rig.feed("I_ALR110,25,45");
        rig.advance(5000);
        rig.feed("I_ALR110,25,45");
        rig.feed("I_ALR110,15,75,0");
        // The repeat of the same signal five seconds later and the BCCH report, which a sample
        // does not hold, add nothing to the one sample.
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
        // With both limits, the day limit keeps 25 rows, which is fewer than the 30 the count
        // allows, so 25 are kept.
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
        // Steps one millisecond short of an hour put the sample 24 steps back just inside a day:
        // 24 × 3,599,999 ms is 24 ms under 24 hours, which gives the 25 rows of the age rows.
        // Alternating the values 1 and 2 makes every report a new sample.
        for (int h = 0; h < 72; ++h) {
            rig.feed(QStringLiteral("I_ALR110,25,%1").arg(1 + h % 2));
            rig.advance(3600 * 1000 - 1);
        }
        // A final, different report gives the newest sample at now. flush() writes it, and the
        // wait below lets any pruning finish within 10000 ms.
        rig.feed("I_ALR110,25,40");
        QVERIFY(rig.timeline->flush());
        const qint64 now = kTimelineBase + rig.status.time.now();
        QVERIFY(testsupport::advanceUntil(
            rig.status.time, [&] { return !rig.timeline->pruning(); }, 10000));
        const std::vector<TimelineSample> stored = rig.timeline->history().samples(1, 0, now);
        QCOMPARE(int(stored.size()), kept);
        QVERIFY(stored.front().t >= now - firstKeptAgoHours * 3600 * 1000);
        QCOMPARE(stored.back().t, now);
    }

    // A console left off for days: the first write after connecting finds a file full of samples past
    // their keeping. They go in steps of kPruneRowsPerStep, the oldest first, while new samples keep coming,
    // and however the clean-up is interrupted it ends with the file within its bounds.
    void aLargeCleanUpGoesInShortStepsOldestFirst_data() {
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<qint64>("maxRows");
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<int>("kept"); // of the old samples
        // old is more than three prune steps, so clearing it takes at least four steps.
        const int old = 3 * PortTimeline::kPruneRowsPerStep + 123;
        QTest::newRow("by age") << 1 << qint64(0) << "none" << 0;
        // The two samples written during the test count toward maxRows, so 1000 - 2 old rows
        // remain.
        QTest::newRow("by count") << 30 << qint64(1000) << "none" << 1000 - 2;
        QTest::newRow("by age, reconnected meanwhile") << 1 << qint64(0) << "reconnect" << 0;
        // After the first step removes kPruneRowsPerStep rows, 1002 more old rows must still go,
        // which leaves room for the two new samples.
        QTest::newRow("by count, the disk refusing a step")
            << 30 << qint64(old - PortTimeline::kPruneRowsPerStep - 1000) << "disk"
            << old - PortTimeline::kPruneRowsPerStep - 1000 - 2;
    }
    void aLargeCleanUpGoesInShortStepsOldestFirst() {
        QFETCH(int, keepDays);
        QFETCH(qint64, maxRows);
        QFETCH(QString, interruption);
        QFETCH(int, kept);
        const int old = 3 * PortTimeline::kPruneRowsPerStep + 123;
        // The old rows are one second apart, starting ten days before the base.
        const qint64 oldest = kTimelineBase - 10 * 24 * 3600 * 1000LL;
        TimelineRig rig;
        fillHistory(rig.path(), old, oldest + (old - 1) * 1000LL, 1000);
        rig.timeline->setRetention(keepDays, maxRows);
        QVERIFY(rig.timeline->attach(rig.path()));
        MonitorHistory& file = rig.timeline->history();
        bool writable = true;
        // While writable is false, the gate refuses the file's writes, as a failing disk would.
        file.setWriteGate([&writable] { return writable; });

        rig.feed("I_ALR110,25,45");
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(file.sampleCount(), qint64(old + 1)); // the write itself drops nothing
        QVERIFY(rig.timeline->pruning());
        // One prune step later exactly kPruneRowsPerStep of the oldest rows are gone, so the first
        // time moves on by that many seconds.
        rig.advance(PortTimeline::kPruneStepMs);
        // One step, one bounded delete: the oldest samples went.
        QCOMPARE(file.sampleCount(), qint64(old + 1 - PortTimeline::kPruneRowsPerStep));
        QCOMPARE(file.firstSampleTime(1), oldest + PortTimeline::kPruneRowsPerStep * 1000LL);

        if (interruption == QLatin1String("reconnect")) {
            // Detaching ends the clean-up. After attaching to the same file again, the test puts
            // the gate back on it.
            rig.timeline->detach();
            QVERIFY(!rig.timeline->pruning());
            QVERIFY(rig.timeline->attach(rig.path()));
            file.setWriteGate([&writable] { return writable; });
        } else if (interruption == QLatin1String("disk")) {
            writable = false;
            rig.advance(PortTimeline::kPruneStepMs);
            QVERIFY(!rig.timeline->pruning()); // given up until the next write
            QCOMPARE(file.sampleCount(), qint64(old + 1 - PortTimeline::kPruneRowsPerStep));
            writable = true;
        }
        // The window goes on writing while the clean-up runs.
        rig.advance(1000);
        // A new value one second after the last sample makes one more sample while the clean-up
        // may still be running.
        rig.feed("I_ALR110,25,46");
        qint64 before = file.sampleCount();
        // The loop steps until pruning ends and nothing waits, capped at 1000 steps. No step may
        // delete more than kPruneRowsPerStep rows.
        for (int step = 0; step < 1000 && (rig.timeline->pruning() || rig.timeline->pendingCount() > 0);
             ++step) {
            rig.advance(PortTimeline::kPruneStepMs);
            const qint64 now = file.sampleCount();
            QVERIFY2(before - now <= PortTimeline::kPruneRowsPerStep,
                     qPrintable(QString::number(before - now)));
            before = now;
        }
        QVERIFY(!rig.timeline->pruning());
        const qint64 now = kTimelineBase + rig.status.time.now();
        const std::vector<TimelineSample> stored = file.samples(1, 0, now);
        // What remains is the kept old rows plus the two new samples. The old rows go oldest
        // first, so the first one left is at oldest + (old - kept) seconds.
        QCOMPARE(int(stored.size()), kept + 2);
        if (kept > 0)
            QCOMPARE(stored.front().t, oldest + qint64(old - kept) * 1000);
        // Stored signals are the report minus 111, so 45 gives -66.
        QCOMPARE(stored[stored.size() - 2].signalDb, 45 - 111);
        QCOMPARE(stored.back().signalDb, 46 - 111);
    }

    // Connecting reads back only the recent hours; the chart's day and everything stored come from the
    // file, a bounded number of points, the last sample of each slice of the span.
    void connectingLoadsOnlyTheRecentHoursAndTheChartReadsTheRest() {
        TimelineRig rig;
        // The samples are 9000 in all, ten seconds apart and ending at the base.
        const int count = 25 * 360; // one every 10 s for 25 hours
        fillHistory(rig.path(), count, kTimelineBase, 10000);
        QVERIFY(rig.timeline->attach(rig.path()));
        const std::deque<TimelineSample>& memory = rig.timeline->samples(1);
        // Attaching reads back kReloadMs of them: one per 10 s across that span, plus the sample
        // at its start.
        QCOMPARE(int(memory.size()), int(PortTimeline::kReloadMs / 10000) + 1);
        QCOMPARE(memory.front().t, kTimelineBase - PortTimeline::kReloadMs);
        QCOMPARE(memory.back().t, kTimelineBase);

        const qint64 from = kTimelineBase - 24 * 3600 * 1000LL;
        // The day is asked for at most 1500 points. Asking with 0 instead returns every stored
        // sample, as all does below.
        const std::vector<TimelineSample> day = rig.timeline->range(1, from, kTimelineBase, 1500);
        QVERIFY2(day.size() <= 1500 && day.size() >= 1400, qPrintable(QString::number(day.size())));
        // A slice is the span divided by 1500, plus one millisecond: 86,400,000 / 1500 = 57,600,
        // so a slice is 57,601 ms.
        const qint64 slice = (kTimelineBase - from) / 1500 + 1;
        QVERIFY(day.front().t >= from && day.front().t < from + slice);
        QCOMPARE(day.back().t, kTimelineBase);
        const std::vector<TimelineSample> all = rig.timeline->range(1, from, kTimelineBase, 0);
        for (const TimelineSample& s : day) {
            // Each point is the last sample of its slice.
            const qint64 end = from + ((s.t - from) / slice + 1) * slice;
            // The first sample after this point must lie at or past the end of its slice;
            // otherwise the point was not the last sample of its slice.
            const auto next = std::upper_bound(all.begin(), all.end(), s.t,
                                               [](qint64 t, const TimelineSample& x) { return t < x.t; });
            QVERIFY(next == all.end() || next->t >= end);
        }
        // firstTime comes from the file: the oldest of the 9000 samples lies 8999 steps of 10 s
        // before the base.
        QCOMPARE(rig.timeline->firstTime(1), kTimelineBase - (count - 1) * 10000LL);
    }

    void reconnectingToTheGatewayBringsItsTimelineBack() {
        TimelineRig rig;
        QVERIFY(rig.timeline->attach(rig.path()));
        // Port 1 gets two samples one second apart and port 2 gets one. The copies are taken after
        // detaching and later compared with what the file gives back.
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
        // make() drops the old timeline, so only the file can bring port 1's samples back.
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
        // With no file attached, the sample still waits after two flush periods. Attaching then
        // writes it.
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
        // The gate refuses writes from the start, so after a flush period the first sample still
        // waits.
        rig.timeline->history().setWriteGate([&writable] { return writable; });
        rig.feed("I_ALR110,24");
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(rig.timeline->pendingCount(), std::size_t(1));
        rig.advance(1000);
        rig.feed("I_ALR110,23");
        // Once writes pass again, the next flush writes the waiting sample and the new one
        // together.
        writable = true;
        rig.advance(PortTimeline::kFlushMs);
        QCOMPARE(rig.timeline->pendingCount(), std::size_t(0));
        QCOMPARE(rig.timeline->history().sampleCount(), 2);
    }

    // The console was away for 13 minutes, its link lost or the program ended and started again: no
    // band and no line reaches over that time, which is a gap from the end of one connection to the start
    // of the next.
    void aPeriodWithoutConnectionIsAGapInEveryBandAndLine_data() {
        QTest::addColumn<bool>("programEnded");
        QTest::newRow("link lost and back") << false;
        QTest::newRow("program ended and started again") << true;
    }
    void aPeriodWithoutConnectionIsAGapInEveryBandAndLine() {
        QFETCH(bool, programEnded);
        TimelineRig rig;
        QVERIFY(rig.timeline->attach(rig.path()));
        // The gap must run from the loss to the return in both rows: when the timeline saw the
        // loss through linkClosed and setConnected(false), and when it was destroyed and built
        // again.
        rig.timeline->setConnected(true);
        const auto showState = [&rig] {
            rig.feed("I_ALR110,23");
            rig.feed("I_ALR110,25,45");
            rig.feed("I_ALR111,4,00012:34");
        };
        showState();
        rig.advance(5 * 60 * 1000 + 500);
        // lost and back are read from the same clock the timeline uses, so the gap bounds can be
        // compared exactly.
        const qint64 lost = kTimelineBase + rig.status.time.now();
        if (programEnded) {
            rig.timeline.reset();
        } else {
            rig.timeline->linkClosed();
            rig.timeline->setConnected(false);
        }
        rig.advance(13 * 60 * 1000);
        const qint64 back = kTimelineBase + rig.status.time.now();
        rig.feed("I_ALR110,20"); // what the ports show changes while nobody watches
        if (programEnded) {
            rig.make();
            QVERIFY(rig.timeline->attach(rig.path()));
        }
        rig.timeline->setConnected(true);
        showState();
        rig.advance(60 * 1000);
        const qint64 now = kTimelineBase + rig.status.time.now();
        // Port 2 had no sample of its own before the loss, yet both ports show the same single
        // gap.
        for (int port : {1, 2}) {
            const TimelineView view = rig.timeline->view(port, kTimelineBase - 60 * 1000, now, 0);
            QCOMPARE(view.gaps, (std::vector<Period>{{lost, back}}));
            for (const TimelineView::Span& span : view.spans)
                QVERIFY2(span.period.to <= lost || span.period.from >= back,
                         qPrintable(QStringLiteral("port %1: a span from +%2 s to +%3 s")
                                        .arg(port)
                                        .arg((span.period.from - kTimelineBase) / 1000)
                                        .arg((span.period.to - kTimelineBase) / 1000)));
        }
        // Port 1's call and signal hold up to the loss and again from the return.
        const TimelineView view = rig.timeline->view(1, kTimelineBase, now, 0);
        const auto connectedAt = [&view](qint64 t) {
            return std::any_of(view.spans.begin(), view.spans.end(), [t](const TimelineView::Span& s) {
                return s.period.from <= t && t < s.period.to && s.state.call == CallState::Connected &&
                       s.state.hasSignal();
            });
        };
        // The connected state holds until one millisecond before the loss and resumes exactly at
        // the return, when showState feeds its lines again.
        QVERIFY(connectedAt(lost - 1));
        QVERIFY(!connectedAt(lost));
        QVERIFY(!connectedAt(back - 1));
        QVERIFY(connectedAt(back));
        QVERIFY(connectedAt(now - 1));
    }

    void timelineViewCutsSpansAtEveryGap_data() {
        QTest::addColumn<QList<qint64>>("sampleTimes");
        QTest::addColumn<QList<qint64>>("connected"); // from, to pairs
        QTest::addColumn<QList<qint64>>("spans");     // from, to pairs
        QTest::addColumn<QList<qint64>>("gaps");      // from, to pairs
        // Drawn from 0 to 100.
        QTest::newRow("nothing known of connections")
            << QList<qint64>{10, 50} << QList<qint64>{} << QList<qint64>{10, 50, 50, 100} << QList<qint64>{};
        // All rows here are drawn from 0 to 100. Each sample's state runs to the next sample or to
        // the end of the range, and the gaps between connected periods cut it. Here, connections
        // of 0 to 30 and 60 to 100 split the sample at 10 into a span from 10 to 30 and another
        // from 60.
        QTest::newRow("one gap inside a state") << QList<qint64>{10} << QList<qint64>{0, 30, 60, 100}
                                                << QList<qint64>{10, 30, 60, 100} << QList<qint64>{30, 60};
        // Every connection ended at -10, so the whole range is one gap and the sample at -20 draws
        // nothing.
        QTest::newRow("ended before the range")
            << QList<qint64>{-20} << QList<qint64>{-50, -10} << QList<qint64>{} << QList<qint64>{0, 100};
        // The periods 0 to 40 and 20 to 50 merge into 0 to 50. The sample at 70 falls in the gap
        // from 50 to 80, so its state shows only from 80.
        QTest::newRow("overlapping periods join")
            << QList<qint64>{5, 70} << QList<qint64>{0, 40, 20, 50, 80, 100} << QList<qint64>{5, 50, 80, 100}
            << QList<qint64>{50, 80};
        QTest::newRow("two gaps in one state")
            << QList<qint64>{0} << QList<qint64>{0, 10, 20, 30, 40, 100}
            << QList<qint64>{0, 10, 20, 30, 40, 100} << QList<qint64>{10, 20, 30, 40};
    }
    void timelineViewCutsSpansAtEveryGap() {
        QFETCH(QList<qint64>, sampleTimes);
        QFETCH(QList<qint64>, connected);
        QFETCH(QList<qint64>, spans);
        QFETCH(QList<qint64>, gaps);
        std::vector<TimelineSample> samples;
        for (qint64 t : sampleTimes) {
            TimelineSample s;
            s.t = t;
            // Every sample carries the same signal, -70.
            s.signalDb = -70;
            samples.push_back(s);
        }
        std::vector<Period> periods;
        // Values are read two at a time as from and to; an odd value at the end is ignored.
        for (qsizetype i = 0; i + 1 < connected.size(); i += 2)
            periods.push_back({connected[i], connected[i + 1]});
        std::reverse(periods.begin(), periods.end()); // any order
        const TimelineView view = timelineView(samples, periods, 0, 100);
        QList<qint64> gotSpans, gotGaps;
        for (const TimelineView::Span& span : view.spans)
            gotSpans << span.period.from << span.period.to;
        for (const Period& gap : view.gaps)
            gotGaps << gap.from << gap.to;
        QCOMPARE(gotSpans, spans);
        QCOMPARE(gotGaps, gaps);
    }

    // The chart's longer views read the file when memory does not reach back far enough.
    void aRangeBeforeMemoryIsReadFromTheFile() {
        TimelineRig rig;
        {
            // The block closes this writer before the timeline attaches to the same path.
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
        // One new sample goes into memory, at the base time since no time has passed.
        rig.feed("I_ALR110,25,45");
        const qint64 now = kTimelineBase;
        QCOMPARE(rig.timeline->firstTime(1), kTimelineBase - 3 * 24 * 3600 * 1000LL);
        const auto all = rig.timeline->range(1, now - 4 * 24 * 3600 * 1000LL, now, 0);
        // These are the 100 file rows plus the sample in memory.
        QCOMPARE(int(all.size()), 101);
        const auto thinned = rig.timeline->range(1, now - 4 * 24 * 3600 * 1000LL, now, 10);
        // Thinning to 10 points allows at most one more, and the last point is still the -66
        // sample from memory.
        QVERIFY(thinned.size() <= 11);
        QCOMPARE(thinned.back().signalDb, -66);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestPortTimeline)
#include "tst_port_timeline.moc"
