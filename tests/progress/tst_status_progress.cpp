/*
 * Drives StatusProgress on a SimulatedTimeSource, so ticks fire only when a test advances the
 * clock, and checks what StartProgress and the pause, stop, hold and speed calls do to its timers,
 * panel texts, marks and signals. Timer codes used here are 0 for connecting, 2 for receiving and
 * 3 for writes. progressTime carries a code and a step value, and progressTimeEnd carries only a
 * code. A connecting or receiving run steps 1 to 99 and sends one progressTimeEnd on its hundredth
 * tick. A write of N steps steps 1 to N and ends on tick N+1 without that signal, leaving mark
 * 'S'. Each test builds a fresh Fixture, so no state carries over between rows.
 */
#include "progress/status_progress.h"
#include "seams/simulated_time.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The status bar's logic on simulated time, with distinct tick lengths for
// connecting (70 ms) and receiving (40 ms) so a wrong timer shows.
struct Fixture {
    // Declared before progress, which is built on it, so member order guarantees the clock exists
    // first and outlives nothing it serves.
    SimulatedTimeSource time;
    StatusProgress progress{time};
    // The spies are attached at construction, so they record every step and end from the first
    // StartProgress on; index 0 of each record is the timer code and, for steps, index 1 is the
    // value.
    QSignalSpy steps{&progress, &StatusProgress::progressTime};
    QSignalSpy ends{&progress, &StatusProgress::progressTimeEnd};

    // Tests that need other tick lengths call setTimeOut again after construction, as the full-run
    // test does with 100 ms.
    Fixture() { progress.setTimeOut(70, 40, 100, 50, 100); }

    // Keeps the step values of one timer in emission order and skips the rest; three write ticks
    // give {1, 2, 3} for code 3.
    QList<int> stepValues(int code) const {
        QList<int> values;
        for (const QList<QVariant>& step : steps)
            if (step.at(0).toInt() == code)
                values << step.at(1).toInt();
        return values;
    }
    // Indexes of running timers in ascending order, so an empty list means nothing ticks.
    QList<int> runningTimers() const {
        QList<int> running;
        for (int i = 0; i < StatusProgress::kTimerCount; ++i)
            if (progress.isTimerRunning(i))
                running << i;
        return running;
    }
};

// Builds {1, ..., last}; oneTo(99) is the full set of step values of a 100-tick run, and a last
// below 1 gives an empty list.
QList<int> oneTo(int last) {
    QList<int> values;
    for (int i = 1; i <= last; ++i)
        values << i;
    return values;
}

} // namespace

class TestStatusProgress : public QObject {
    Q_OBJECT
private slots:
    // Before any StartProgress the panels show their fixed texts, the index is 0 out of 100 and no
    // timer runs.
    void atRestShowsTheDesignTexts() {
        Fixture f;
        QCOMPARE(f.progress.panelText("connect"), QString("Disconnected"));
        QCOMPARE(f.progress.panelText("time"), QString("Time"));
        QCOMPARE(f.progress.panelText("ready"), QString("Ready"));
        QCOMPARE(f.progress.ProgresIndex(), 0);
        QCOMPARE(f.progress.maximum(), 100);
        QVERIFY(!f.progress.connectedPicture());
        QCOMPARE(f.runningTimers(), QList<int>{});
    }

    // Each key is applied over a connecting progress that has run five ticks,
    // with the connected picture on or off beforehand and g_FILE_LOAD at 1.
    void eachStartKeyHasItsEffects_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("writeMode");
        QTest::addColumn<bool>("connectedBefore");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("running");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("connectText");
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<QString>("readyText");
        QTest::addColumn<bool>("animating");
        QTest::addColumn<bool>("connectedPicture");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("fileLoad");
        QTest::addColumn<bool>("writeSignals");

        const QString time = "12:00:00 - 21/06/07";
        // Per row, mode is g_PROG_MOD afterwards, running lists the timers left running, interval
        // is that of the mode's timer, and writeSignals says whether otherBarsPaused and
        // writeFailuresCleared each fire once. The ready panel keeps the 5% from the five
        // connecting ticks unless the key clears it.
        QTest::newRow("connecting") << "connecting" << 100 << 5 << true << 0 << QList<int>{0} << 70
                                    << "Connecting..." << time << "5%" << true << true << 100 << 1 << false;
        QTest::newRow("receive") << "receive" << 100 << 5 << false << 2 << QList<int>{2} << 40
                                 << "Waiting for Data..." << time << "5%" << true << false << 100 << 1
                                 << false;
        // connected and disconnect stop every timer; disconnect also blanks the time and ready
        // panels and takes the connected picture away.
        QTest::newRow("connected") << "connected" << 100 << 5 << false << 0 << QList<int>{} << 70
                                   << "Connected        " << time << "" << false << true << 100 << 1 << false;
        QTest::newRow("disconnect") << "disconnect" << 100 << 5 << true << 0 << QList<int>{} << 70
                                    << "Disconnected"
                                    << ""
                                    << "" << false << false << 100 << 1 << false;
        // The write keys take count as the maximum and the last argument, 2500 ms, as the tick;
        // write sets g_FILE_LOAD to 0 while file leaves it at 1.
        QTest::newRow("write") << "write" << 7 << 3 << true << 3 << QList<int>{3} << 2500 << "Sending Data..."
                               << time << "5%" << true << true << 7 << 0 << true;
        QTest::newRow("file") << "file" << 4 << 3 << false << 3 << QList<int>{3} << 2500 << "Sending Data..."
                              << time << "5%" << true << false << 4 << 1 << true;
        // A writeMode of 5 becomes g_PROG_MOD but still runs timer 3, which is why the interval
        // check maps mode 5 to timer 3.
        QTest::newRow("write with the default mode")
            << "write" << 2 << 5 << true << 5 << QList<int>{3} << 2500 << "Sending Data..." << time << "5%"
            << true << true << 2 << 0 << true;
    }
    void eachStartKeyHasItsEffects() {
        QFETCH(QString, key);
        QFETCH(int, count);
        QFETCH(int, writeMode);
        QFETCH(bool, connectedBefore);
        Fixture f;
        // Starting connected first turns the connected picture on, so the rows show whether each
        // key keeps it or clears it.
        if (connectedBefore)
            f.progress.StartProgress("connected");
        f.progress.setPanelText("12:00:00 - 21/06/07", "time");
        f.progress.g_FILE_LOAD = 1;
        f.progress.StartProgress("connecting");
        // Five 70 ms ticks bring the index to 5, so the later check of 0 proves the key reset it.
        f.time.advance(5 * 70);
        QCOMPARE(f.progress.ProgresIndex(), 5);
        // Created after the setup, so these spies count only signals caused by the key under test.
        QSignalSpy paused(&f.progress, &StatusProgress::otherBarsPaused);
        QSignalSpy cleared(&f.progress, &StatusProgress::writeFailuresCleared);

        f.progress.StartProgress(key, count, writeMode, 2500);

        QTEST(int(f.progress.g_PROG_MOD), "mode");
        QTEST(f.runningTimers(), "running");
        QTEST(f.progress.timerInterval(f.progress.g_PROG_MOD == 5 ? 3 : f.progress.g_PROG_MOD), "interval");
        QTEST(f.progress.panelText("connect"), "connectText");
        QTEST(f.progress.panelText("time"), "timeText");
        QTEST(f.progress.panelText("ready"), "readyText");
        QTEST(f.progress.animating(), "animating");
        QTEST(f.progress.connectedPicture(), "connectedPicture");
        QTEST(f.progress.maximum(), "maximum");
        QTEST(int(f.progress.g_FILE_LOAD), "fileLoad");
        QFETCH(bool, writeSignals);
        QCOMPARE(paused.count(), writeSignals ? 1 : 0);
        QCOMPARE(cleared.count(), writeSignals ? 1 : 0);
        QCOMPARE(f.progress.ProgresIndex(), 0);
        // Every key leaves a blank mark at the index of the new g_PROG_MOD.
        QCOMPARE(f.progress.mark(f.progress.g_PROG_MOD), QChar(' '));
    }

    void aFullRunIs99StepsThenOneEndAfterTenSeconds_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("code");
        QTest::newRow("connecting") << "connecting" << 0;
        QTest::newRow("receiving") << "receive" << 2;
    }
    // With 100 ms ticks, steps 1 to 99 fire at 100 to 9900 ms and the hundredth tick at 10000 ms
    // is the end. So 9999 ms shows all 99 steps and no end, and one more millisecond adds the
    // single end with the index at 100.
    void aFullRunIs99StepsThenOneEndAfterTenSeconds() {
        QFETCH(QString, key);
        QFETCH(int, code);
        Fixture f;
        // Connecting and receiving both get 100 ms ticks so one timeline fits both rows.
        f.progress.setTimeOut(100, 100, 100, 50, 100);
        f.progress.StartProgress(key);

        f.time.advance(9999);
        QCOMPARE(f.stepValues(code), oneTo(99));
        QCOMPARE(f.ends.count(), 0);
        QCOMPARE(f.progress.panelText("ready"), QString("99%"));

        f.time.advance(1);
        QCOMPARE(f.ends.count(), 1);
        QCOMPARE(f.ends.at(0).at(0).toInt(), code);
        QCOMPARE(f.steps.count(), 99);
        QCOMPARE(f.progress.ProgresIndex(), 100);
        QCOMPARE(f.progress.panelText("ready"), QString("100%"));
        QVERIFY(!f.progress.isTimerRunning(code));
        QVERIFY(!f.progress.animating());

        // A further minute proves the timer stays stopped after its end.
        f.time.advance(60000);
        QCOMPARE(f.steps.count(), 99);
        QCOMPARE(f.ends.count(), 1);
    }

    void aSpedUpTimerEndsSooner() {
        Fixture f;
        f.progress.StartProgress("receive");
        f.time.advance(3 * 40);
        // After three 40 ms ticks, at 120 ms, the receiving tick becomes 10 ms and the next tick
        // comes 10 ms after the change.
        f.progress.setProgressSpeed(2, 10);
        QCOMPARE(f.progress.timerInterval(2), 10);
        // Ticks 4 to 99 and the end tick, 10 ms each.
        f.time.advance(97 * 10 - 1);
        // The 96 remaining steps plus the end tick take 97 × 10 = 970 ms, so one millisecond short
        // of that has no end yet.
        QCOMPARE(f.ends.count(), 0);
        f.time.advance(1);
        QCOMPARE(f.ends.count(), 1);
        // Speeding up changes timing only: no step value is skipped.
        QCOMPARE(f.stepValues(2), oneTo(99));
    }

    void setProgressSpeedLeavesAStoppedTimerAlone_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("timer");
        QTest::newRow("receiving timer while connecting") << "connecting" << 2;
        QTest::newRow("connecting timer after its end") << "ended" << 0;
        QTest::newRow("write timer after EndProgress") << "write ended" << 3;
        QTest::newRow("paused write timer") << "write paused" << 3;
    }
    // Each situation leaves the given timer stopped: receiving never started, connecting ended
    // after 100 × 70 ms, or a one-second write step was followed by EndProgress or a pause.
    // setProgressSpeed must then neither start the timer nor change its interval.
    void setProgressSpeedLeavesAStoppedTimerAlone() {
        QFETCH(QString, situation);
        QFETCH(int, timer);
        Fixture f;
        if (situation == "connecting") {
            f.progress.StartProgress("connecting");
        } else if (situation == "ended") {
            f.progress.StartProgress("connecting");
            f.time.advance(100 * 70);
            QCOMPARE(f.ends.count(), 1);
        } else {
            f.progress.StartProgress("write", 5, 3, 1000);
            f.time.advance(1000);
            if (situation == "write ended")
                f.progress.EndProgress(3);
            else
                f.progress.pressPausePlay();
        }
        // Taken before the call, so the checks compare against the situation's own interval and
        // step count.
        const int before = f.progress.timerInterval(timer);
        const int stepsBefore = f.stepValues(timer).count();

        f.progress.setProgressSpeed(timer, 10);

        QVERIFY(!f.progress.isTimerRunning(timer));
        QCOMPARE(f.progress.timerInterval(timer), before);
        f.time.advance(5000);
        QCOMPARE(f.stepValues(timer).count(), stepsBefore);
    }

    void stopWhileConnectingShowsTheLinkState_data() {
        QTest::addColumn<bool>("linkConnected");
        QTest::addColumn<QString>("connectText");
        QTest::newRow("link up") << true << "Connected        ";
        QTest::newRow("link down") << false << "Disconnected";
    }
    void stopWhileConnectingShowsTheLinkState() {
        QFETCH(bool, linkConnected);
        Fixture f;
        f.progress.StartProgress("connecting");
        // Thirty 70 ms ticks give thirty steps, the count that must not grow after the stop.
        f.time.advance(30 * 70);

        // The link state passed in picks between the two connect texts and sets the picture; the
        // connected text's trailing spaces are part of the expected value.
        f.progress.pressStop(linkConnected);

        QTEST(f.progress.panelText("connect"), "connectText");
        QCOMPARE(f.progress.connectedPicture(), linkConnected);
        QCOMPARE(f.progress.ProgresIndex(), 0);
        QCOMPARE(f.progress.panelText("ready"), QString());
        QCOMPARE(f.runningTimers(), QList<int>{});
        QVERIFY(!f.progress.animating());
        f.time.advance(20000);
        QCOMPARE(f.ends.count(), 0);
        QCOMPARE(f.steps.count(), 30);
    }

    void aPausedWriteResumesAtTheSameValue() {
        Fixture f;
        f.progress.StartProgress("write", 5, 3, 1000);
        // Two 1000 ms write ticks bring the index to 2 of 5.
        f.time.advance(2000);
        QCOMPARE(f.progress.ProgresIndex(), 2);

        // Pausing marks timer 3 with P and stops it, so thirty idle seconds add no step.
        f.progress.pressPausePlay();
        QCOMPARE(f.progress.mark(3), QChar('P'));
        QVERIFY(!f.progress.isTimerRunning(3));
        QVERIFY(!f.progress.animating());
        f.time.advance(30000);
        QCOMPARE(f.progress.ProgresIndex(), 2);
        QCOMPARE(f.stepValues(3), (QList<int>{1, 2}));

        // Playing again clears the mark and resumes from index 2, so the next tick yields 3 rather
        // than starting over at 1.
        f.progress.pressPausePlay();
        QCOMPARE(f.progress.mark(3), QChar(' '));
        QCOMPARE(f.progress.ProgresIndex(), 2);
        QVERIFY(f.progress.isTimerRunning(3));
        QVERIFY(f.progress.animating());
        f.time.advance(1000);
        QCOMPARE(f.stepValues(3), (QList<int>{1, 2, 3}));
    }

    void pausePlayDoesNothingWithoutARunningProgress_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("timer");
        QTest::addColumn<QChar>("mark");
        QTest::newRow("at rest") << "rest" << 0 << QChar(' ');
        QTest::newRow("after connecting ended") << "connect ended" << 0 << QChar(' ');
        QTest::newRow("after the write ended") << "write ended" << 3 << QChar('S');
    }
    // Two presses in a row would pause and then resume a live progress. Here nothing is running,
    // so the timer stays stopped and its mark keeps its value: blank at rest and after connecting
    // ends, or S after a write has ended silently.
    void pausePlayDoesNothingWithoutARunningProgress() {
        QFETCH(QString, situation);
        QFETCH(int, timer);
        Fixture f;
        if (situation == "connect ended") {
            f.progress.StartProgress("connecting");
            f.time.advance(100 * 70);
        } else if (situation == "write ended") {
            // One step at 1000 ms, then the silent end at 2000 ms.
            f.progress.StartProgress("write", 1, 3, 1000);
            f.time.advance(2000);
        }
        const int stepsBefore = f.steps.count();

        f.progress.pressPausePlay();
        f.progress.pressPausePlay();

        QTEST(f.progress.mark(timer), "mark");
        QVERIFY(!f.progress.isTimerRunning(timer));
        f.time.advance(20000);
        QCOMPARE(f.steps.count(), stepsBefore);
    }

    // Starting any other key clears the pause mark that a paused write left on timer 3.
    void startProgressClearsThePauseMark() {
        Fixture f;
        f.progress.StartProgress("write", 5, 3, 1000);
        f.time.advance(1000);
        f.progress.pressPausePlay();
        QCOMPARE(f.progress.mark(3), QChar('P'));
        f.progress.StartProgress("connected");
        QCOMPARE(f.progress.mark(3), QChar(' '));
    }

    // The write queue holds its timer while the operator answers a failure question.
    void aHeldTimerRestartsOnlyIfItsProgressLives_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("restarts");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("the write ended") << "end" << false;
        QTest::newRow("another progress started") << "connected" << false;
        QTest::newRow("a new write started and was paused") << "paused write" << false;
    }
    // A hold stops timer 3 without the P mark. On release the timer restarts only if the write
    // that held it is still the current, unpaused progress.
    void aHeldTimerRestartsOnlyIfItsProgressLives() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, restarts);
        Fixture f;
        f.progress.StartProgress("write", 3, 3, 1000);
        f.time.advance(1000);
        f.progress.holdTimer(3);
        QVERIFY(f.progress.isTimerHeld(3));
        QVERIFY(!f.progress.isTimerRunning(3));
        QCOMPARE(f.progress.mark(3), QChar(' '));
        f.time.advance(30000);
        // Only the step at 1000 ms came before the hold; thirty held seconds add none.
        QCOMPARE(f.stepValues(3), QList<int>{1});

        if (meanwhile == "end") {
            f.progress.EndProgress(3);
        } else if (meanwhile == "connected") {
            f.progress.StartProgress("connected");
        } else if (meanwhile == "paused write") {
            // A fresh write that is then paused counts as a different progress, so releasing the
            // old hold does not restart it.
            f.progress.StartProgress("write", 3, 3, 1000);
            f.progress.pressPausePlay();
        }
        f.progress.releaseTimer(3);

        QCOMPARE(f.progress.isTimerRunning(3), restarts);
        QVERIFY(!f.progress.isTimerHeld(3));
        f.time.advance(1000);
        // One more second yields a second step only if the timer restarted.
        QCOMPARE(f.stepValues(3).count(), restarts ? 2 : 1);
    }

    // Holding a timer that never ran leaves nothing to restart.
    void holdingAStoppedTimerDoesNotStartItOnRelease() {
        Fixture f;
        f.progress.holdTimer(3);
        f.progress.releaseTimer(3);
        QVERIFY(!f.progress.isTimerRunning(3));
    }

    void aWriteOfThreeStepsEndsSilentlyOnTheFourthTick() {
        Fixture f;
        QSignalSpy texts(&f.progress, &StatusProgress::panelTextChanged);
        // With no time argument, the write tick comes out at 3000 ms for three steps.
        f.progress.StartProgress("write", 3, 3);
        QCOMPARE(f.progress.timerInterval(3), 3000);

        // Ticks at 3000, 6000 and 9000 ms give steps 1 to 3, and the timer keeps running for one
        // more tick.
        f.time.advance(9000);
        QCOMPARE(f.stepValues(3), (QList<int>{1, 2, 3}));
        QVERIFY(f.progress.isTimerRunning(3));

        // The fourth tick at 12000 ms ends the write without a step or progressTimeEnd. It marks
        // timer 3 with S, resets the index and hides the ready icon.
        f.time.advance(3000);
        QCOMPARE(f.steps.count(), 3);
        QCOMPARE(f.ends.count(), 0);
        QVERIFY(!f.progress.isTimerRunning(3));
        QCOMPARE(f.progress.mark(3), QChar('S'));
        QCOMPARE(f.progress.ProgresIndex(), 0);
        QVERIFY(!f.progress.animating());
        QVERIFY(!f.progress.readyIconShown());

        QStringList ready;
        for (const QList<QVariant>& change : texts)
            if (change.at(0).toString() == "ready")
                ready << change.at(1).toString();
        // Ready shows each step as a rounded share of 3 (1/3 → 33%, 2/3 → 67%, 3/3 → 100%), and
        // the end blanks it.
        QCOMPARE(ready, (QStringList{"33%", "67%", "100%", ""}));

        f.time.advance(30000);
        QCOMPARE(f.steps.count(), 3);
    }

    void afterAWriteTheConnectionPanelStillReadsSendingData() {
        Fixture f;
        // Two 500 ms steps at 500 and 1000 ms, then the silent end at 1500 ms.
        f.progress.StartProgress("write", 2, 3, 500);
        f.time.advance(3 * 500);
        QVERIFY(!f.progress.isTimerRunning(3));
        QCOMPARE(f.progress.panelText("connect"), QString("Sending Data..."));
        f.progress.EndProgress(3);
        // Neither the silent end nor EndProgress(3) rewrites the connect panel.
        QCOMPARE(f.progress.panelText("connect"), QString("Sending Data..."));
    }

    // The main window restores the write tick at each step and a confirmation
    // shortens only the step in progress to 10 ms.
    void eachWriteStepGetsTheFullBudgetAgain() {
        Fixture f;
        QList<qint64> stepTimes;
        // The handler runs on every step, so RestoreSpeed(3) puts the 3000 ms budget back right
        // after each write step.
        connect(&f.progress, &StatusProgress::progressTime, &f.progress, [&](int tCode, int) {
            stepTimes << f.time.now();
            if (tCode == 3)
                f.progress.RestoreSpeed(3);
        });
        f.progress.StartProgress("write", 3, 3, 3000);
        f.time.advance(3500);
        // At 3500 ms the step in progress is cut to 10 ms, so step 2 fires at 3510. The restore
        // then puts step 3 3000 ms later, at 6510, and the next tick at 9510 is the silent end.
        f.progress.setProgressSpeed(3, 10);
        QCOMPARE(f.progress.timerInterval(3), 10);
        f.time.advance(6500);
        QCOMPARE(stepTimes, (QList<qint64>{3000, 3510, 6510}));
        QCOMPARE(f.progress.timerInterval(3), 3000);
    }

    void aRetriedWriteStepRepeatsItsValue() {
        Fixture f;
        f.progress.StartProgress("write", 2, 3, 1000);
        f.time.advance(1000);
        // After step 1, setWritePosition(-1) leaves the index at 0, so the next tick repeats value
        // 1 before going on to 2.
        f.progress.setWritePosition(-1);
        QCOMPARE(f.progress.ProgresIndex(), 0);
        f.time.advance(2000);
        QCOMPARE(f.stepValues(3), (QList<int>{1, 1, 2}));
    }

    void aWriteTimeOfZeroTicksEveryMillisecond() {
        Fixture f;
        // A write time of 0 becomes a 1 ms tick, so three milliseconds give all three steps.
        f.progress.StartProgress("file", 3, 3, 0);
        QCOMPARE(f.progress.timerInterval(3), 1);
        f.time.advance(3);
        QCOMPARE(f.stepValues(3), (QList<int>{1, 2, 3}));
    }

    // The frame moves every 500 ms through 0 to 3 and wraps, so checks at 500 to 2500 ms read 1,
    // 2, 3, 0, 1.
    void theReadyAnimationStepsThroughFourPictures() {
        Fixture f;
        QCOMPARE(f.progress.animationFrame(), 0);
        f.progress.StartProgress("connecting");
        QList<int> frames;
        for (int i = 0; i < 5; ++i) {
            f.time.advance(500);
            frames << f.progress.animationFrame();
        }
        QCOMPARE(frames, (QList<int>{1, 2, 3, 0, 1}));
        // Ending the connecting progress freezes the frame where it was.
        f.progress.EndProgress(0);
        f.time.advance(2000);
        QCOMPARE(f.progress.animationFrame(), 1);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestStatusProgress)
#include "tst_status_progress.moc"
