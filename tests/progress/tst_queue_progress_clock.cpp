/*
 * Checks how QueueProgressClock turns an entry count and a time budget into a step size
 * (`writeStop`) and a tick interval. Each tick raises the percentage by one, and the clock raises
 * `progressTime` on each step and `progressTimeEnd` once the percentage is at its end. Recorder
 * advances a SimulatedTimeSource one tick interval at a time and logs each signal with its tick
 * number, so the cases compare exact tick lists. Other cases cover ending by code, speeding up and
 * restoring the tick, nested pauses, and the two rounding rules behind the arithmetic.
 */
#include "progress/queue_progress_clock.h"
#include "seams/simulated_time.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

using Variant = QueueProgressClock::Variant;
// Lets the Variant enum be used as a QTest data column.
Q_DECLARE_METATYPE(QueueProgressClock::Variant)

namespace {

// One event of the clock, with the tick (1, 2, ...) it came on.
struct Event {
    int tick;
    // True for a `progressTimeEnd` event, false for a `progressTime` step.
    bool end;
    int code;
    // The end signal carries no percentage, so Recorder reads the clock's current one at the time
    // the event arrives.
    int percent;
};

// Runs a started clock tick by tick and records its events.
struct Recorder {
    SimulatedTimeSource& time;
    QueueProgressClock& clock;
    std::vector<Event> events;
    // Raised before each advance, so any signal fired during that advance is logged with the new
    // tick number.
    int tick = 0;

    Recorder(SimulatedTimeSource& t, QueueProgressClock& c) : time(t), clock(c) {
        QObject::connect(&clock, &QueueProgressClock::progressTime, &clock, [this](int code, int percent) {
            events.push_back({tick, false, code, percent});
        });
        QObject::connect(&clock, &QueueProgressClock::progressTimeEnd, &clock, [this](int code) {
            events.push_back({tick, true, code, clock.g_PROG_PERCENT()});
        });
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++tick;
            // The interval is read again on every tick, so speed changes made from a signal
            // handler take effect on the next tick.
            time.advance(clock.tickInterval());
        }
    }
    QList<int> stepTicks() const {
        QList<int> ticks;
        for (const Event& e : events)
            if (!e.end)
                ticks << e.tick;
        return ticks;
    }
    QList<int> endTicks() const {
        QList<int> ticks;
        for (const Event& e : events)
            if (e.end)
                ticks << e.tick;
        return ticks;
    }
};

// Inclusive of `last` when the stride lands on it: range(17, 85, 17) gives 17, 34, 51, 68, 85.
QList<int> range(int first, int last, int by = 1) {
    QList<int> values;
    for (int i = first; i <= last; i += by)
        values << i;
    return values;
}

} // namespace

class TestQueueProgressClock : public QObject {
    Q_OBJECT
private slots:
    // `writeStop` is 100 / count rounded, and the interval is budget / writeStop rounded. For
    // "cdr, 100/16": 100/16 = 6.25 gives 6, and 1000/6 = 166.7 gives 167. When either result
    // rounds to 0, or the budget is zero or negative, the rows expect a 500 ms tick, as in "tick
    // under half a ms" where 12/25 = 0.48.
    void stepSizeAndTickFollowCountAndBudget_data() {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("budget");
        QTest::addColumn<int>("writeStop");
        QTest::addColumn<int>("interval");
        // Loading and monitor bars round halves away from zero.
        QTest::newRow("loading, one entry") << Variant::LoadingBar << 1 << 1000 << 100 << 10;
        QTest::newRow("loading, two entries") << Variant::LoadingBar << 2 << 500 << 50 << 10;
        QTest::newRow("loading, three entries") << Variant::LoadingBar << 3 << 500 << 33 << 15;
        QTest::newRow("loading, seven entries") << Variant::LoadingBar << 7 << 500 << 14 << 36;
        QTest::newRow("loading, 100/8 = 12.5 up") << Variant::LoadingBar << 8 << 500 << 13 << 38;
        QTest::newRow("loading, 100/40 = 2.5 up") << Variant::LoadingBar << 40 << 1000 << 3 << 333;
        QTest::newRow("loading, 100/200 = 0.5 up") << Variant::LoadingBar << 200 << 1000 << 1 << 1000;
        QTest::newRow("loading, 250/4 = 62.5 up") << Variant::LoadingBar << 25 << 250 << 4 << 63;
        QTest::newRow("loading, 25/50 = 0.5 up") << Variant::LoadingBar << 2 << 25 << 50 << 1;
        QTest::newRow("loading, tick under half a ms") << Variant::LoadingBar << 4 << 12 << 25 << 500;
        QTest::newRow("loading, no budget") << Variant::LoadingBar << 1 << 0 << 100 << 500;
        QTest::newRow("loading, negative budget") << Variant::LoadingBar << 4 << -100 << 25 << 500;
        QTest::newRow("loading, too many entries") << Variant::LoadingBar << 201 << 1000 << 0 << 500;
        QTest::newRow("loading, no entries") << Variant::LoadingBar << 0 << 1000 << 0 << 500;
        QTest::newRow("monitor, two ports") << Variant::MonitorBar << 2 << 300 << 50 << 6;
        QTest::newRow("monitor, 100/8 = 12.5 up") << Variant::MonitorBar << 8 << 300 << 13 << 23;
        // The CDR bar rounds halves to the even integer.
        QTest::newRow("cdr, one request") << Variant::CdrBar << 1 << 1000 << 100 << 10;
        QTest::newRow("cdr, three requests") << Variant::CdrBar << 3 << 1000 << 33 << 30;
        QTest::newRow("cdr, six requests") << Variant::CdrBar << 6 << 1000 << 17 << 59;
        QTest::newRow("cdr, 100/8 = 12.5 down") << Variant::CdrBar << 8 << 1000 << 12 << 83;
        QTest::newRow("cdr, 100/40 = 2.5 down") << Variant::CdrBar << 40 << 1000 << 2 << 500;
        QTest::newRow("cdr, 100/16 = 6.25") << Variant::CdrBar << 16 << 1000 << 6 << 167;
        QTest::newRow("cdr, 100/200 = 0.5 down") << Variant::CdrBar << 200 << 1000 << 0 << 500;
        QTest::newRow("cdr, 250/4 = 62.5 down") << Variant::CdrBar << 25 << 250 << 4 << 62;
        QTest::newRow("cdr, 750/4 = 187.5 up") << Variant::CdrBar << 25 << 750 << 4 << 188;
        QTest::newRow("cdr, 25/50 = 0.5 down to none") << Variant::CdrBar << 2 << 25 << 50 << 500;
    }
    void stepSizeAndTickFollowCountAndBudget() {
        QFETCH(Variant, variant);
        QFETCH(int, count);
        QFETCH(int, budget);
        QFETCH(int, interval);
        SimulatedTimeSource time;
        QueueProgressClock clock(time, variant);
        clock.StartProgress(3, budget, count);
        QTEST(clock.writeStop(), "writeStop");
        QCOMPARE(clock.tickInterval(), interval);
        QCOMPARE(clock.normalInterval(), interval);
        QVERIFY(clock.isRunning());
        // One millisecond short of the first tick the percentage is still 0, and the tick itself
        // raises it to exactly 1.
        time.advance(interval - 1);
        QCOMPARE(clock.g_PROG_PERCENT(), 0);
        time.advance(1);
        QCOMPARE(clock.g_PROG_PERCENT(), 1);
    }

    // A step comes every writeStop ticks; the end event comes on every tick
    // once the percentage is at its end: from tick 101 (100 reached), or from
    // tick 100 for the monitor bar (past 98).
    void stepAndEndEventsByTick_data() {
        QTest::addColumn<Variant>("variant");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<int>("firstEnd");
        // With a 500 ms budget, steps land on each multiple of writeStop. Six entries give
        // writeStop 17, so the steps are 17 to 85, and 102 is never reached because the percentage
        // stops at 100.
        QTest::newRow("loading, one entry") << Variant::LoadingBar << 3 << 1 << QList<int>{100} << 101;
        QTest::newRow("loading, two entries") << Variant::LoadingBar << 3 << 2 << QList<int>{50, 100} << 101;
        QTest::newRow("loading, three entries")
            << Variant::LoadingBar << 3 << 3 << QList<int>{33, 66, 99} << 101;
        QTest::newRow("loading, six entries: 6 x 17 > 100")
            << Variant::LoadingBar << 3 << 6 << range(17, 85, 17) << 101;
        QTest::newRow("loading, eight entries") << Variant::LoadingBar << 3 << 8 << range(13, 91, 13) << 101;
        QTest::newRow("loading, no entries") << Variant::LoadingBar << 3 << 0 << QList<int>{} << 101;
        QTest::newRow("cdr, eight requests") << Variant::CdrBar << 3 << 8 << range(12, 96, 12) << 101;
        QTest::newRow("cdr, one request") << Variant::CdrBar << 3 << 1 << QList<int>{100} << 101;
        // The monitor bar's percentage stops at 99, so it never fires a step at 100. With one
        // port, writeStop 100 yields no step at all, and the end events start at tick 100.
        QTest::newRow("monitor, one port") << Variant::MonitorBar << 2 << 1 << QList<int>{} << 100;
        QTest::newRow("monitor, two ports") << Variant::MonitorBar << 2 << 2 << QList<int>{50} << 100;
        QTest::newRow("monitor, three ports")
            << Variant::MonitorBar << 2 << 3 << QList<int>{33, 66, 99} << 100;
    }
    void stepAndEndEventsByTick() {
        QFETCH(Variant, variant);
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(QList<int>, steps);
        QFETCH(int, firstEnd);
        SimulatedTimeSource time;
        QueueProgressClock clock(time, variant);
        Recorder recorder(time, clock);
        clock.StartProgress(mode, 500, count);

        // 110 ticks reach past the end for every row, so each row expects end events on every tick
        // from `firstEnd` to 110.
        recorder.ticks(110);

        QCOMPARE(recorder.stepTicks(), steps);
        QCOMPARE(recorder.endTicks(), range(firstEnd, 110));
        for (const Event& e : recorder.events) {
            QCOMPARE(e.code, mode);
            // The percentage rises one per tick from 0, so each step's percentage equals the tick
            // it fired on.
            if (!e.end)
                QCOMPARE(e.percent, e.tick);
        }
        QCOMPARE(clock.g_PROG_PERCENT(), firstEnd - 1);
    }

    void endProgressStopsTheEndEvents() {
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::LoadingBar);
        Recorder recorder(time, clock);
        clock.StartProgress(3, 500, 2);
        recorder.ticks(102);
        QCOMPARE(recorder.endTicks(), (QList<int>{101, 102}));

        // Ending with a code other than the one the clock was started with (3) leaves it running.
        clock.EndProgress(2);
        QVERIFY(clock.isRunning());
        clock.EndProgress(3);
        QVERIFY(!clock.isRunning());
        time.advance(60000);
        QCOMPARE(recorder.endTicks(), (QList<int>{101, 102}));
    }

    // The request queue's retry lowers the percentage by writeStop, so the
    // same step comes again a full step later and the end waits for it.
    void aLoweredPercentageRepeatsTheStep() {
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::LoadingBar);
        Recorder recorder(time, clock);
        int retries = 2;
        // With one entry, writeStop is 100 and each tick lasts 10 ms. The first two steps knock
        // the percentage back to 0, so the step repeats at ticks 200 and 300, and the end event
        // comes only at tick 301.
        connect(&clock, &QueueProgressClock::progressTime, &clock, [&] {
            if (retries-- > 0)
                clock.setPercent(clock.g_PROG_PERCENT() - clock.writeStop());
        });
        QSignalSpy redraws(&clock, &QueueProgressClock::changed);
        clock.StartProgress(3, 1000, 1);

        recorder.ticks(301);

        QCOMPARE(recorder.stepTicks(), (QList<int>{100, 200, 300}));
        QCOMPARE(recorder.endTicks(), QList<int>{301});
        // The clock emits `changed` at least once per tick, which is what the view repaints on.
        QVERIFY(redraws.count() >= 301);
    }

    void aSpedUpStepEndsEarlyAndTheNextHasItsNormalTicks() {
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::LoadingBar);
        QList<qint64> stepTimes;
        // Each step restores the normal speed for its code, so only the rest of the current step
        // runs fast.
        connect(&clock, &QueueProgressClock::progressTime, &clock, [&](int code, int) {
            stepTimes << time.now();
            clock.RestoreSpeed(code);
        });
        clock.StartProgress(3, 500, 2);
        QCOMPARE(clock.tickInterval(), 10);
        time.advance(100);
        QCOMPARE(clock.g_PROG_PERCENT(), 10);

        // A speed change for a code other than the running one (3) is ignored.
        clock.setProgressSpeed(2, 2);
        QCOMPARE(clock.tickInterval(), 10);
        clock.setProgressSpeed(3, 2);
        QCOMPARE(clock.tickInterval(), 2);

        // Ticks 11 to 50 at 2 ms, then 51 to 100 at the restored 10 ms.
        time.advance(80);
        QCOMPARE(stepTimes, QList<qint64>{180});
        QCOMPARE(clock.tickInterval(), 10);
        time.advance(499);
        QCOMPARE(stepTimes, QList<qint64>{180});
        time.advance(1);
        QCOMPARE(stepTimes, (QList<qint64>{180, 680}));
    }

    void speedChangesLeaveAStoppedClockStopped_data() {
        QTest::addColumn<bool>("started");
        QTest::newRow("never started") << false;
        QTest::newRow("ended") << true;
    }
    void speedChangesLeaveAStoppedClockStopped() {
        QFETCH(bool, started);
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::LoadingBar);
        if (started) {
            clock.StartProgress(3, 500, 2);
            clock.EndProgress(3);
        }
        // On a clock that is not running, changing and restoring the speed keeps the same
        // interval, starts no timer and emits nothing.
        const int before = clock.tickInterval();
        clock.setProgressSpeed(3, 2);
        clock.RestoreSpeed(3);
        QCOMPARE(clock.tickInterval(), before);
        QVERIFY(!clock.isRunning());
        QSignalSpy changes(&clock, &QueueProgressClock::changed);
        time.advance(5000);
        QCOMPARE(changes.count(), 0);
    }

    void aPausedCdrClockHoldsItsPlaceAndResumes() {
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::CdrBar);
        Recorder recorder(time, clock);
        // Two requests give writeStop 50 and a tick of 1000 / 50 = 20 ms, so 200 ms reach 10
        // percent.
        clock.StartProgress(3, 1000, 2);
        QCOMPARE(clock.tickInterval(), 20);
        time.advance(200);
        QCOMPARE(clock.g_PROG_PERCENT(), 10);

        clock.PauseProgress(true);
        QVERIFY(!clock.isRunning());
        time.advance(30000);
        QCOMPARE(clock.g_PROG_PERCENT(), 10);
        // An answer that comes meanwhile shortens the slot once the clock resumes.
        clock.setProgressSpeed(3, 2);
        QVERIFY(!clock.isRunning());

        clock.PauseProgress(false);
        QVERIFY(clock.isRunning());
        // After the resume, the 40 ticks left in the step run at 2 ms each, so 80 ms reach 50
        // percent. That gives a single step event, carrying 50.
        time.advance(40 * 2);
        QCOMPARE(clock.g_PROG_PERCENT(), 50);
        QCOMPARE(recorder.events.size(), size_t(1));
        QCOMPARE(recorder.events[0].percent, 50);
    }

    void pauseNeverStartsAnIdleClock_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("never started") << "idle";
        QTest::newRow("ended") << "ended";
    }
    // A resume restarts only a clock that was running when paused. An idle or ended clock stays
    // stopped.
    void pauseNeverStartsAnIdleClock() {
        QFETCH(QString, situation);
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::CdrBar);
        if (situation == "ended") {
            clock.StartProgress(3, 1000, 1);
            clock.EndProgress(3);
        }
        clock.PauseProgress(true);
        clock.PauseProgress(false);
        QVERIFY(!clock.isRunning());
    }

    // Two operations hold the clock: it runs again only when both have let go.
    void overlappingPausesNest() {
        SimulatedTimeSource time;
        QueueProgressClock clock(time, Variant::CdrBar);
        clock.StartProgress(3, 1000, 2);
        clock.PauseProgress(true);
        clock.PauseProgress(true);
        clock.PauseProgress(false);
        QVERIFY(clock.isPaused());
        QVERIFY(!clock.isRunning());
        time.advance(1000);
        QCOMPARE(clock.g_PROG_PERCENT(), 0);
        clock.PauseProgress(false);
        QVERIFY(!clock.isPaused());
        QVERIFY(clock.isRunning());
        // Holds are counted and never go below zero, so after this extra resume, one pause is
        // enough to stop the clock again.
        clock.PauseProgress(false); // a resume too many is no hold to undo
        clock.PauseProgress(true);
        QVERIFY(!clock.isRunning());
    }

    void aClockStartedWhilePausedWaitsForTheResume() {
        SimulatedTimeSource time;
        // Two monitor ports with a 300 ms budget give writeStop 50 and a 6 ms tick. The start is
        // held until the pause is released, so the first tick comes 6 ms after the resume.
        QueueProgressClock clock(time, Variant::MonitorBar);
        clock.PauseProgress(true);
        clock.StartProgress(2, 300, 2);
        QVERIFY(!clock.isRunning());
        time.advance(5000);
        QCOMPARE(clock.g_PROG_PERCENT(), 0);
        clock.PauseProgress(false);
        time.advance(6);
        QCOMPARE(clock.g_PROG_PERCENT(), 1);
    }

    // The two rules differ only on exact halves: 25/2 = 12.5 gives 13 or 12, 15/2 = 7.5 gives 8
    // under both, and -5/2 = -2.5 gives -3 or -2.
    void roundingOfQuotients_data() {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<int>("awayFromZero");
        QTest::addColumn<int>("toEven");
        QTest::newRow("exact") << qint64(100) << qint64(4) << 25 << 25;
        QTest::newRow("below half") << qint64(100) << qint64(3) << 33 << 33;
        QTest::newRow("above half") << qint64(100) << qint64(6) << 17 << 17;
        QTest::newRow("half, even below") << qint64(25) << qint64(2) << 13 << 12;
        QTest::newRow("half, odd below") << qint64(15) << qint64(2) << 8 << 8;
        QTest::newRow("half of one") << qint64(1) << qint64(2) << 1 << 0;
        QTest::newRow("negative half") << qint64(-5) << qint64(2) << -3 << -2;
    }
    void roundingOfQuotients() {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        // The third argument picks the rule: `false` rounds halves away from zero, `true` rounds
        // halves to the even integer.
        QTEST(QueueProgressClock::roundedQuotient(numerator, denominator, false), "awayFromZero");
        QTEST(QueueProgressClock::roundedQuotient(numerator, denominator, true), "toEven");
    }
};

HALYARD_TEST_GUILESS_MAIN(TestQueueProgressClock)
#include "tst_queue_progress_clock.moc"
