/*
 * Tests the console's read, write and refresh transactions against an in-process gateway
 * simulator, driven in simulated time. Most tests build a Fixture, inject simulator faults, and
 * start a request, write or refresh queue. They then advance simulated time until a condition
 * holds and check several results: the lines the simulator received, the prompts the scripted
 * prompter recorded, the progress bars, and the form enable signals. One test builds a WriteQueue
 * on its own with a prompter that accepts any answer. Another forks a child process to check that
 * the scripted prompter aborts on an answer its box does not offer.
 */
#include "app/console.h"
#include "console_rig.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::settle;
using testsupport::waitUntil;

// Qt test class: each private slot is one test, and a slot ending in _data supplies the rows that
// the slot of the same name fetches with QFETCH.
class TestTransactions : public QObject {
    Q_OBJECT

    // The console's link connected straight to the in-process simulator.
    struct Fixture : testsupport::ConsoleRig {
        // Every formEnableRequested value, in order, so a test can check that the form was
        // disabled when a read started and enabled again when it ended, e.g. {false, true}.
        QList<bool> formEnables;
        // Members initialise after the ConsoleRig base, so openLink runs on a fully built console
        // but before the constructor body connects formEnables; any form signal emitted while the
        // link opens is not recorded.
        bool linkOpen = openLink();

        Fixture() {
            QObject::connect(&console.requests(), &RequestQueue::formEnableRequested,
                             [this](bool enable) { formEnables << enable; });
        }
        bool connected() const { return linkOpen; }
        // A visible loading bar is what these tests take as a read still in progress.
        bool readRunning() { return console.loadingBar().Visible(); }
    };

private slots:
    // With every R_MOD request withheld, a single read sends its line three times, then gives up
    // with an info box and enables the form again.
    void unansweredSingleReadIsSentThreeTimesThenGivenUp() {
        Fixture f;
        QVERIFY(f.connected());
        // setFaults hands the simulator's current faults to the lambda, so only the named field
        // changes.
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD"}; });
        f.console.requests().startSingleRead("MOD11", RequestQueue::kRefreshBudgetMs);
        // The form is disabled synchronously inside startSingleRead, before any simulated time
        // passes.
        QCOMPARE(f.formEnables, QList<bool>{false});
        QCOMPARE(f.console.loadingBar().text(), QStringLiteral("Loading Port 1"));
        // Waits in simulated time, for at most 10000 ms, until the first prompt is recorded.
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.prompter.prompts().empty(); }, 10000));
        QCOMPARE(f.received("R_MOD11"), 3);
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Can't get data from the gateway, please check your connection!."));
        QCOMPARE(f.formEnables, (QList<bool>{false, true}));
        QVERIFY(!f.readRunning());
        QVERIFY(!f.console.loadingBar().isRunning());
        // Each try had its whole budget: three budgets of one second.
        QVERIFY(f.time.now() >= 3000);
    }

    // An answered read ends as soon as its answer arrives, long before its one-second budget, and
    // asks the console to show the port.
    void answeredReadEndsAtOnceAndShowsThePort() {
        Fixture f;
        QVERIFY(f.connected());
        QSignalSpy shown(&f.console.requests(), &RequestQueue::showPortRequested);
        f.console.requests().startSingleRead("MOD12", RequestQueue::kRefreshBudgetMs);
        QVERIFY(advanceUntil(
            f.time, [&] { return shown.size() == 1; }, 3000, 2));
        // The first argument of showPortRequested is the port text, here "12" for the key MOD12.
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("12"));
        QVERIFY(f.time.now() < 1000);
        // One send only: the answer came before any retry was due.
        QCOMPARE(f.received("R_MOD12"), 1);
        QVERIFY(f.console.model().isPortRead(1, 2));
        QVERIFY(!f.readRunning());
        QVERIFY(f.prompter.prompts().empty());
    }

    // Every way a write ends lets the CDR and monitor bars run again.
    void theOtherBarsResumeHoweverAWriteEnds_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("its ticks reach the count") << "ticks";
        QTest::newRow("another progress takes over") << "connecting";
        QTest::newRow("the write queue is cancelled") << "cancel";
        QTest::newRow("the queue's last line is confirmed") << "confirmed";
    }
    // The CDR bar is started first, so that starting a write can be seen to pause it and each
    // ending can be seen to resume it.
    void theOtherBarsResumeHoweverAWriteEnds() {
        QFETCH(QString, ending);
        Fixture f;
        QVERIFY(f.connected());
        QueueProgressClock& cdr = f.console.cdrBar();
        cdr.StartProgress(3, 60000, 50);
        if (ending == "ticks") {
            // No write queue is used here; the progress bar alone runs until its ticks reach the
            // count.
            f.console.progress().StartProgress("write", 2, 3, 100);
        } else {
            // For the connecting and cancel rows the simulator never confirms C_MOD, so the write
            // stays open until the row's own ending closes it; the confirmed row leaves the answer
            // in place.
            f.setFaults([&](auto& faults) {
                if (ending != "confirmed")
                    faults.noAnswerTo = {"C_MOD"};
            });
            // The 100000 ms budget is far beyond the 2000 ms wait, so the write's own timeout
            // cannot be what releases the bar.
            f.console.writes().start({{"C_MOD11,1", "Port 1"}}, 100000);
        }
        // The pause is checked before any ending is triggered, so the resume seen later can only
        // come from that ending.
        QVERIFY(cdr.isPaused());
        QVERIFY(!cdr.isRunning());
        if (ending == "connecting")
            f.console.progress().StartProgress("connecting");
        else if (ending == "cancel")
            f.console.writes().cancel();
        // Waits at most 2000 ms of simulated time for the CDR bar to leave its paused state.
        QVERIFY(advanceUntil(
            f.time, [&] { return !cdr.isPaused(); }, 2000));
        QVERIFY(cdr.isRunning());
        QVERIFY(!f.console.writes().isRunning());
        QVERIFY(f.prompter.prompts().empty());
    }

    // A new batch while the previous one asks Abort/Retry/Ignore: the old
    // question closes unanswered and the new batch runs on its own entries.
    void aNewBatchDismissesTheOpenQuestionOfTheOldOne() {
        Fixture f;
        QVERIFY(f.connected());
        // errorAll makes the simulator refuse every write line, so the first line of the batch
        // raises its question.
        f.setFaults([](auto& faults) { faults.errorAll = true; });
        f.console.writes().start({{"C_MOD11,1", "Port 1"}, {"C_MOD12,1", "Port 2"}, {"C_MOD11,2", "Port 1"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 5000));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Port 1"));

        // The error is cleared before the new batch starts, so the new batch's one line is
        // confirmed.
        f.setFaults([](auto& faults) { faults.errorAll = false; });
        // Starting a batch while the old question is open dismisses that question instead of
        // leaving it to be answered.
        f.console.writes().start({{"C_SIM111,5", "Port 1 Sim 1"}});
        QCOMPARE(f.prompter.openCount(), 0);
        QCOMPARE(f.prompter.dismissed().size(), std::size_t(1));
        f.prompter.answer(Prompt::Button::Retry); // nothing is open: no effect
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.writes().isRunning(); }, 5000));
        QCOMPARE(f.console.progress().panelText("connect"),
                 QStringLiteral("Write data complete successful.."));
        QCOMPARE(f.received("C_SIM111,5"), 1);
        // The old batch's second line is never sent: its remaining entries are dropped, not
        // resumed after the new batch.
        QCOMPARE(f.received("C_MOD12,1"), 0);
        // Only the old batch's question was ever asked; the new batch finished without a prompt.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
    }

    // Same as the batch case, for reads: a new single read closes the open continue question of a
    // two-entry read.
    void aNewReadDismissesTheOpenQuestionOfTheOldOne() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD"}; });
        // Two entries with a 300 ms budget each; the first goes unanswered and, after its retries,
        // raises the Yes/No question.
        f.console.requests().start({{"R_MOD11", "Port 1"}, {"R_MOD12", "Port 2"}}, 300);
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10000));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Can't get data from the gateway,Press Yes button to continue!."));

        f.setFaults([](auto& faults) { faults.noAnswerTo = {}; });
        QSignalSpy shown(&f.console.requests(), &RequestQueue::showSimRequested);
        // The fault is cleared first, so this new read is answered and ends with showSimRequested.
        f.console.requests().startSingleRead("SIM111", RequestQueue::kRefreshBudgetMs);
        QCOMPARE(f.prompter.openCount(), 0);
        QCOMPARE(f.prompter.dismissed().size(), std::size_t(1));
        // Dismissing the question must not leave the loading bar paused as it is while the
        // question is open.
        QVERIFY(!f.console.loadingBar().isPaused());
        QVERIFY(advanceUntil(
            f.time, [&] { return shown.size() == 1; }, 5000));
        QVERIFY(!f.readRunning());
        // The form ends enabled after the new read, even though the old read never finished on its
        // own.
        QCOMPARE(f.formEnables.last(), true);
    }

    // The case the retries exist for: the gateway misses the first request only.
    void readUnansweredOnceIsAnsweredOnItsRetry() {
        Fixture f;
        QVERIFY(f.connected());
        // noFirstAnswerTo withholds only the first R_MOD request, so the second try is answered.
        f.setFaults([](auto& faults) { faults.noFirstAnswerTo = {"R_MOD"}; });
        QSignalSpy shown(&f.console.requests(), &RequestQueue::showPortRequested);
        f.console.requests().startSingleRead("MOD11", RequestQueue::kRefreshBudgetMs);
        QVERIFY(advanceUntil(
            f.time, [&] { return shown.size() == 1; }, 5000));
        // Two sends: the withheld first one and its answered retry.
        QCOMPARE(f.received("R_MOD11"), 2);
        QVERIFY(f.console.model().isPortRead(1, 1));
        QVERIFY(!f.readRunning());
        QVERIFY(f.prompter.prompts().empty());
        // One disable and one enable: the retry happens inside the same read, without re-enabling
        // the form in between.
        QCOMPARE(f.formEnables, (QList<bool>{false, true}));
    }

    // Each row's progress step is 100 divided by the count and rounded up, as the row names give
    // it: 6 × 17 = 102 and 8 × 13 = 104 pass 100, while 4 × 25 = 100 lands exactly on it as a
    // control.
    void readOfEntriesWhoseStepsPassAHundredStillEnds_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("six entries, steps of 17 %") << 6;
        QTest::newRow("eight entries, steps of 13 %") << 8;
        QTest::newRow("four entries, steps of 25 %") << 4;
    }
    void readOfEntriesWhoseStepsPassAHundredStillEnds() {
        QFETCH(int, count);
        Fixture f;
        QVERIFY(f.connected());
        std::vector<RequestQueue::Entry> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back({QStringLiteral("R_SIM1%1%2").arg(1 + i / 4).arg(1 + i % 4), "Port"});
        f.console.requests().start(entries, 500);
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.readRunning() && !f.console.loadingBar().isRunning(); }, 20000, 2));
        QCOMPARE(f.formEnables.last(), true);
        // The count of lines containing R_SIM equals the entry count, so each entry was sent once
        // and none was retried.
        QCOMPARE(f.sim.receivedLines().filter("R_SIM").size(), count);
        QVERIFY(f.prompter.prompts().empty());
    }

    // Any received line that merely contains the requested key answers the request, whatever its
    // code.
    void lineMerelyContainingTheRequestCountsAsItsAnswer() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD"}; });
        QSignalSpy shown(&f.console.requests(), &RequestQueue::showPortRequested);
        f.console.requests().startSingleRead("MOD11", RequestQueue::kRefreshBudgetMs);
        // 100 ms lets the request go out before the stray line arrives.
        advance(f.time, 100);
        // With R_MOD answers withheld, this line, which starts with another code, is the only
        // thing that can end the read.
        f.sim.sendLine("X_YZ something MOD11 else");
        QVERIFY(advanceUntil(
            f.time, [&] { return shown.size() == 1; }, 3000, 2));
        // One send: the read ended on the stray line before its first budget ran out.
        QCOMPARE(f.received("R_MOD11"), 1);
        QVERIFY(f.prompter.prompts().empty());
    }

    void firstOfTwoReadsUnansweredAsksToContinue_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes sends the second request") << true;
        QTest::newRow("no ends the read") << false;
    }
    // When the first of two reads is never answered, the queue asks Yes/No; Yes goes on to the
    // next entry, and No ends the read at once.
    void firstOfTwoReadsUnansweredAsksToContinue() {
        QFETCH(bool, yes);
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD"}; });
        f.console.requests().start({{"R_MOD11", "Port 1"}, {"R_SIM111", "Port 1"}}, 500);
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10000));
        // The question comes only after the first entry's three sends.
        QCOMPARE(f.received("R_MOD11"), 3);
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Can't get data from the gateway,Press Yes button to continue!."));
        QCOMPARE(f.prompter.last().buttons, (QList<Prompt::Button>{Prompt::Button::Yes, Prompt::Button::No}));
        // Nothing moves behind the open question.
        const int percent = f.console.loadingBar().g_PROG_PERCENT();
        // 3000 ms pass with the question open; the percent must not move and the second request
        // must not be sent.
        advance(f.time, 3000);
        QCOMPARE(f.console.loadingBar().g_PROG_PERCENT(), percent);
        QCOMPARE(f.received("R_SIM111"), 0);
        f.prompter.answer(yes ? Prompt::Button::Yes : Prompt::Button::No);
        settle();
        if (yes) {
            QVERIFY(advanceUntil(
                f.time, [&] { return !f.readRunning(); }, 5000, 2));
            QCOMPARE(f.received("R_SIM111"), 1);
            QVERIFY(f.console.model().isSimRead(1, 1, 1));
            // Only the continue question was asked; the second entry was answered.
            QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        } else {
            QVERIFY(!f.readRunning());
            QCOMPARE(f.formEnables.last(), true);
            advance(f.time, 2000);
            // After No, the second entry is still not sent after 2000 ms more.
            QCOMPARE(f.received("R_SIM111"), 0);
        }
    }

    // Reads are composed by the field-safe builder from port and SIM keys only:
    // a key that could split the line (CR), shift its fields (",") or carry a NUL is refused.
    void readRequestsAreComposedOnlyFromPortAndSimKeys_data() {
        QTest::addColumn<QString>("key");
        // Besides the key, each row holds the request the key should produce.
        QTest::addColumn<QString>("request"); // empty: refused
        QTest::newRow("port") << "MOD12"
                              << "R_MOD12";
        QTest::newRow("CDMA port") << "CDM11"
                                   << "R_CDM11";
        QTest::newRow("SIM") << "SIM124"
                             << "R_SIM124";
        QTest::newRow("carriage return") << "SIM11\rC_"
                                         << "";
        QTest::newRow("comma") << "SIM1,12"
                               << "";
        QTest::newRow("NUL") << QStringLiteral("SIM112") + QChar(0) << "";
        QTest::newRow("line feed") << "MOD11\n"
                                   << "";
        QTest::newRow("group") << "GRP03"
                               << "";
        QTest::newRow("digit missing") << "MOD1"
                                       << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void readRequestsAreComposedOnlyFromPortAndSimKeys() {
        QFETCH(QString, key);
        QFETCH(QString, request);
        Fixture f;
        QVERIFY(f.connected());
        // readRequest returns an optional; value_or maps a refusal to an empty string, so the
        // empty column also marks refused keys.
        QCOMPARE(RequestQueue::readRequest(key).value_or(QString()), request);
        // startSingleRead reports whether it started, which is true exactly for the keys that
        // produce a request.
        QCOMPARE(f.console.requests().startSingleRead(key, RequestQueue::kRefreshBudgetMs),
                 !request.isEmpty());
        if (request.isEmpty()) {
            settle();
            // A refused key never touches the form: no disable signal is recorded at all.
            QVERIFY(f.formEnables.isEmpty());
            QVERIFY(!f.readRunning());
            QVERIFY(f.sim.receivedLines().isEmpty());
        } else {
            QVERIFY(waitUntil([&] { return !f.sim.receivedLines().isEmpty(); }));
            // An accepted key produces exactly one line, equal to the request built by
            // readRequest.
            QCOMPARE(f.sim.receivedLines(), QStringList{request});
        }
        // This holds for every row: the raw bytes the simulator received never contain a NUL.
        QVERIFY(!f.sim.rawReceived().contains('\0'));
    }

    // A batch holding one request that is not field-safe is refused whole; a read still running goes on.
    void aBatchHoldingAnUnsafeRequestIsRefusedWhole() {
        Fixture f;
        QVERIFY(f.connected());
        // R_MOD is withheld so the first read is still running when the unsafe batches arrive.
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD"}; });
        QVERIFY(f.console.requests().start({{"R_MOD11", "Port 1"}}, 1000));
        QVERIFY(waitUntil([&] { return f.received("R_MOD11") == 1; }));
        // The safe first entry, R_MOD12, is not sent either: the batch is checked as a whole
        // before anything is queued.
        QVERIFY(!f.console.requests().start({{"R_MOD12", "Port 2"}, {"R_SIM11\rC_", "Port 1"}}, 500));
        QVERIFY(!f.console.requests().start({{"R_SIM1,12", "Port 1"}}, 500));
        settle();
        // Only the running read's line reached the simulator.
        QCOMPARE(f.sim.receivedLines(), QStringList{"R_MOD11"});
        QVERIFY(f.readRunning());
        // The refused batches did not replace the running read's command.
        QCOMPARE(f.console.requests().currentCommand(), QStringLiteral("R_MOD11"));
    }

    void refreshListAsksNothingOfAnUnsafePortKey() {
        Fixture f;
        QVERIFY(f.connected());
        // Of the three port keys, only "11" is field-safe; the ones holding a CR or a comma are
        // skipped.
        f.console.refreshList().start({"11", "1\r2", "1,2"});
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.monitorBar().Visible(); }, 5000, 2));
        // The refresh sends R_STS plus the key, and nothing for the refused keys.
        QCOMPARE(f.sim.receivedLines(), QStringList{"R_STS11"});
    }

    // A single-line write refused by the gateway asks Retry/Cancel with Cancel as the default;
    // Cancel ends it with an error box and a failure text.
    void refusedSingleWriteOffersRetryAndCancel() {
        Fixture f;
        QVERIFY(f.connected());
        const QString line = "C_MOD11,,,,0,2,35,4,20,100,0,50,0";
        f.setFaults([&](auto& faults) { faults.errorOnLine = line; });
        // The scripted answer is queued before the write starts and is given to the first question
        // asked.
        f.prompter.script(Prompt::Button::Cancel);
        f.console.writes().start({{line, "Port 1"}});
        // The panel text is set synchronously by start, before any simulated time passes.
        QCOMPARE(f.console.progress().panelText("connect"), QStringLiteral("send data to: Port 1"));
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.prompts().size() == 2; }, 10000));
        const Prompt& question = f.prompter.prompts()[0];
        QCOMPARE(question.title, QStringLiteral("Port 1"));
        QCOMPARE(question.text, QStringLiteral("Error: can't write : Port 1\r\nplease check your data."));
        QCOMPARE(question.buttons, (QList<Prompt::Button>{Prompt::Button::Retry, Prompt::Button::Cancel}));
        QCOMPARE(question.defaultButton, Prompt::Button::Cancel);
        const Prompt& final = f.prompter.prompts()[1];
        QCOMPARE(final.title, QStringLiteral("Error"));
        QCOMPARE(final.text, QStringLiteral("Error: can't write data to : \r\nPort 1"));
        QCOMPARE(f.console.progress().panelText("connect"), QStringLiteral("failed write to gateway"));
        QVERIFY(!f.console.progress().isTimerRunning(3));
        // Cancel does not resend: the line was sent once.
        QCOMPARE(f.received(line), 1);
    }

    void retryResendsTheRefusedLine() {
        Fixture f;
        QVERIFY(f.connected());
        const QString line = "C_MOD12,,,,0,2,35,4,20,100,0,50,0";
        f.setFaults([&](auto& faults) { faults.errorOnLine = line; });
        f.console.writes().start({{line, "Port 2"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10000));
        // The fault is cleared before Retry, so the resent line is confirmed.
        f.setFaults([](auto& faults) { faults.errorOnLine.clear(); });
        f.prompter.answer(Prompt::Button::Retry);
        QVERIFY(advanceUntil(
            f.time,
            [&] { return f.console.progress().panelText("connect") == "Write data complete successful.."; },
            10000));
        // Two sends: the refused one and the retry.
        QCOMPARE(f.received(line), 2);
        // The success ends without a second prompt; only the Retry/Cancel question was asked.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
    }

    // In a two-line batch the refused first line is asked Abort/Retry/Ignore with Retry as the
    // default; Ignore skips it, sends the second line, and lists the skipped line in an info box.
    void skippedFirstLineIsListedInTheFinalMessage() {
        Fixture f;
        QVERIFY(f.connected());
        const QString first = "C_MOD11,,,,0,2,35,4,20,100,0,50,0";
        const QString second = "C_MOD12,,,,0,2,35,4,20,100,0,50,0";
        f.setFaults([&](auto& faults) { faults.errorOnLine = first; });
        f.prompter.script(Prompt::Button::Ignore);
        f.console.writes().start({{first, "Port 1"}, {second, "Port 2"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.prompts().size() == 2; }, 10000));
        const Prompt& question = f.prompter.prompts()[0];
        QCOMPARE(question.buttons, (QList<Prompt::Button>{Prompt::Button::Abort, Prompt::Button::Retry,
                                                          Prompt::Button::Ignore}));
        QCOMPARE(question.defaultButton, Prompt::Button::Retry);
        QCOMPARE(f.prompter.prompts()[1].title, QStringLiteral("info"));
        QCOMPARE(f.prompter.prompts()[1].text,
                 QStringLiteral("Write data not complete seccesful : \r\nPort 1\r\n"));
        QCOMPARE(f.console.progress().panelText("connect"),
                 QStringLiteral("Write data not complete seccessful!"));
        // The second line was still sent once after the first was skipped.
        QCOMPARE(f.received(second), 1);
    }

    // Skipping the last line (an answer its Retry/Cancel box does not offer, so only a faulty
    // prompter gives it) ends the batch with the line listed, instead of running past the batch.
    void ignoreOnTheLastLineEndsTheBatch() {
        // Gives whatever answer it is told, offered or not.
        struct AnyAnswerPrompter final : Prompter {
            // Every prompt asked, in order, including the final message after the answer.
            std::vector<Prompt> prompts;
            // The callback of the question now open, if any; empty once answered or dismissed.
            Answer open;
            // A prompt asked without a callback does not clear open, so a final message shown
            // during an answer leaves the stored callback as it is.
            Ticket ask(const Prompt& prompt, Answer onAnswer) override {
                prompts.push_back(prompt);
                if (onAnswer)
                    open = std::move(onAnswer);
                // Tickets count up from 1 with the number of prompts asked.
                return Ticket(prompts.size());
            }
            // Any ticket dismisses whatever question is open, because only one is ever held.
            void dismiss(Ticket) override { open = {}; }
        } prompter;
        // The queue is built without a Console: its own time, spool and progress, and a spool with
        // no gateway link, so the line is never confirmed and the queue asks its question.
        SimulatedTimeSource time;
        CSpooling spool(time);
        StatusProgress progress(time);
        WriteQueue writes(spool, progress, prompter);
        writes.start({{"C_MOD11,1", "Port 1"}}, 100);
        QVERIFY(advanceUntil(
            time, [&] { return prompter.prompts.size() == 1; }, 1000));
        QCOMPARE(prompter.prompts[0].buttons,
                 (QList<Prompt::Button>{Prompt::Button::Retry, Prompt::Button::Cancel}));
        // exchange empties open before the callback runs, so any callback the answer stores
        // through ask is kept rather than cleared afterwards.
        std::exchange(prompter.open, {})(Prompt::Button::Ignore);
        // The index stays on the single line instead of moving past the end of the batch.
        QCOMPARE(writes.index(), 0);
        QVERIFY(!writes.isRunning());
        QCOMPARE(prompter.prompts.size(), std::size_t(2));
        QCOMPARE(prompter.prompts[1].text,
                 QStringLiteral("Write data not complete seccesful : \r\nPort 1\r\n"));
        QCOMPARE(progress.panelText("connect"), QStringLiteral("Write data not complete seccessful!"));
        advance(time, 1000);
        // A further 1000 ms brings no further prompt: the batch really ended.
        QCOMPARE(prompter.prompts.size(), std::size_t(2));
    }

    // The scripted prompter answers only with a button its box offers; any other
    // answer ends the test program at once, naming the box and the button.
    void scriptedAnswerTheBoxDoesNotOfferEndsTheProgram_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("offered");
        QTest::newRow("Retry, offered") << int(Prompt::Button::Retry) << true;
        QTest::newRow("Cancel, offered") << int(Prompt::Button::Cancel) << true;
        QTest::newRow("Ignore, not offered") << int(Prompt::Button::Ignore) << false;
        QTest::newRow("Ok, not offered") << int(Prompt::Button::Ok) << false;
    }
    // Each row runs the prompter in a forked child, because an answer that is not offered must end
    // the whole process, and the parent checks how the child ended and what it wrote.
    void scriptedAnswerTheBoxDoesNotOfferEndsTheProgram() {
        QFETCH(int, button);
        QFETCH(bool, offered);
        int pipeEnds[2];
        // The pipe carries the child's stderr to the parent.
        QVERIFY(::pipe(pipeEnds) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The child answers the box; its fatal message goes to the pipe, its abort is not the test's.
            ::dup2(pipeEnds[1], STDERR_FILENO);
            ::close(pipeEnds[0]);
            ::signal(SIGABRT, SIG_DFL);
            // Each Qt message is written to stderr, now the pipe, and flushed at once, so the text
            // reaches the parent before the process aborts.
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                std::fputs(qPrintable(text + '\n'), stderr);
                std::fflush(stderr);
            });
            ScriptedPrompter prompter;
            // The same Retry/Cancel box that a refused single write asks.
            prompter.ask(Prompt::retryCancel("Port 1", "Error: can't write : Port 1"));
            // For an offered button this returns normally; for one that is not offered the child
            // ends here.
            prompter.answer(Prompt::Button(button));
            ::_exit(0);
        }
        ::close(pipeEnds[1]);
        QByteArray said;
        char buffer[512];
        // Reads until end-of-file or an error, gathering everything the child wrote.
        for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(pipeEnds[0]);
        int status = 0;
        // waitpid reaps the child and returns its pid, with its ending in status.
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (offered) {
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            // An offered answer exits with status 0 and writes nothing; any text is shown as the
            // failure message.
            QVERIFY2(said.isEmpty(), said.constData());
        } else {
            // A button that is not offered must end the child by a signal or a nonzero status,
            // since SIGABRT was reset to its default action.
            QVERIFY(!WIFEXITED(status) || WEXITSTATUS(status) != 0);
            // The row holds only Ok or Ignore when the button is not offered, so those two names
            // cover it.
            const QByteArray name = button == int(Prompt::Button::Ok) ? "Ok" : "Ignore";
            QVERIFY2(said.contains("the box \"Port 1\" (\"Error: can't write : Port 1\") offers no " + name +
                                   " button"),
                     said.constData());
        }
    }

    // While a write question is open, the write progress does not advance and no second question
    // is asked, but incoming lines are still handled.
    void writeQuestionHoldsTheWriteClock() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.errorAll = true; });
        f.console.writes().start({{"C_MOD11,,,,0", "Port 1"}, {"C_MOD12,,,,0", "Port 2"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10000));
        const int position = f.console.progress().ProgresIndex();
        // 10000 ms of simulated time, long enough for any write timeout, pass with the question
        // unanswered.
        advance(f.time, 10000);
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.console.progress().ProgresIndex(), position);
        // Lines that arrive meanwhile are still analysed.
        f.sim.sendLine("A_MOD11,2,,0,120,3,2,3,16,40,1,125,2");
        QVERIFY(waitUntil([&] { return f.console.model().isPortRead(1, 1); }));
    }

    void confirmedWriteUpdatesThePortRecord() {
        Fixture f;
        QVERIFY(f.connected());
        QVERIFY(!f.console.model().isPortRead(1, 2));
        // WaveCom module (maker flag empty): transmit code 254 is position 2, receive 35 position 4.
        const QString line = "C_MOD12,,,,0,254,35,4,20,100,0,50,0";
        // Reads are withheld so the record can only be filled from the confirmed write line
        // itself; the last check shows that no R_MOD read was even sent.
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_MOD"}; });
        f.console.writes().start({{line, "Port 2"}});
        QVERIFY(advanceUntil(
            f.time,
            [&] { return f.console.progress().panelText("connect") == "Write data complete successful.."; },
            10000));
        // The values are compared as strings, the way the record keeps them.
        const PortRecord* port = f.console.model().port(1, 2);
        QCOMPARE(port->txVolume, QStringLiteral("2"));
        QCOMPARE(port->rxVolume, QStringLiteral("4"));
        QCOMPARE(port->minDigits, QStringLiteral("4"));
        QCOMPARE(port->maxDigits, QStringLiteral("20"));
        QCOMPARE(port->interDigitPause, QStringLiteral("100"));
        QCOMPARE(port->relaxTime, QStringLiteral("1"));
        QVERIFY(f.sim.receivedLines().filter("R_MOD").isEmpty());
    }

    // Each port in the refresh list is asked once; an unanswered port is skipped after its wait,
    // and the refresh still ends, with "Done".
    void refreshListSkipsAnUnansweredPort() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_STS"}; });
        f.console.refreshList().start(f.console.portKeys());
        // The monitor bar shows its wait text as soon as start returns.
        QCOMPARE(f.console.monitorBar().text(), QStringLiteral("Please wait..."));
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.monitorBar().Visible(); }, 5000));
        QCOMPARE(f.received("R_STS11"), 1);
        QCOMPARE(f.received("R_STS12"), 1);
        QCOMPARE(f.console.monitorBar().text(), QStringLiteral("Done"));
    }

    // An answered refresh ends within 600 ms of simulated time and shows the success text instead
    // of "Done".
    void answeredRefreshEndsWithItsMessage() {
        Fixture f;
        QVERIFY(f.connected());
        f.console.refreshList().start(f.console.portKeys());
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.monitorBar().Visible(); }, 5000, 2));
        QVERIFY(f.time.now() < 600);
        QCOMPARE(f.console.monitorBar().text(), QStringLiteral("Refreshing data  complete seccessful!"));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestTransactions)
#include "tst_transactions.moc"
