/*
 * Runs the debug log behind a real spooling dispatcher and checks which received and sent lines it
 * keeps, how its line limit and kept-lines cap trim it, how PIN fields are masked, and how
 * buffered entries reach a view in timed batches. LogRig wires one simulated clock into the spool
 * and the log, taps the log into the spool and puts a debug console over both. Each test pushes
 * traffic through the spool or console and reads the log back. Batches appear only when the
 * simulated clock is advanced, so flush timing is exact. The console's send, binary, search and
 * save commands are checked against the log, a byte sink, a pseudo-terminal and temporary files.
 */
#include "diag/binary_bytes.h"
#include "diag/debug_console.h"
#include "diag/debug_log.h"
#include "diag/log_writers.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An unopenable path gives an empty array, so a comparison against expected bytes fails instead of
// aborting the test.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The log behind a real dispatcher, with the debug switches on.
struct LogRig {
    // Declared first because members are built in declaration order, and spool and log take the
    // clock in their initialisers. For the same reason console comes after spool and log.
    SimulatedTimeSource time;
    CSpooling spool{time};
    DebugLog log{time};
    ScriptedPrompter prompter;
    DebugConsole console{spool, log, prompter};
    QList<LogBatch> batches;

    LogRig() {
        // Hooks the log into the spool, so lines passing through AnalyzeCmd and SendCommand are
        // echoed into the log.
        spool.setDebugTap(&log);
        // Every test starts with debugging on. The debug-off row of switchesDecideWhatIsLogged
        // turns it off itself.
        log.setDebugEnabled(true);
        // A fixed clock text keeps time-stamped lines comparable, as in the "time stamped" row of
        // timeStampsAndColoursByDirection.
        log.setTimeText([] { return QStringLiteral("10:11:12"); });
        // Keeps every emitted batch in emission order, so tests can count flushes and inspect the
        // last one.
        QObject::connect(&log, &DebugLog::batchReady, [this](const LogBatch& b) { batches.append(b); });
    }
    // The true flag marks the line as one read from the gateway. replayedWritesAreNotEchoed passes
    // false and expects nothing logged.
    void receive(const QString& line) { spool.AnalyzeCmd(line, true); }
    // Copies only the texts of the current entries, oldest first, so whole logs compare as one
    // list.
    QStringList texts() const {
        QStringList out;
        for (const auto& e : log.entries())
            out << e.text;
        return out;
    }
};

} // namespace

class TestDebugLog : public QObject {
    Q_OBJECT
private slots:
    // countShown is what lineCountText reads after LAST arrives, and linesAfter is the real entry
    // count. The two differ: an empty log shows "0" with one entry, and one earlier line shows
    // "2". With limit 2000, 1999 earlier lines are kept (2000 after LAST), but 2000 earlier lines
    // are emptied first, leaving only LAST. An empty or non-numeric limit acts as 0. It empties
    // any non-empty log but leaves an empty one alone.
    void lineCountAndLimitFollowTheLogsPieces_data() {
        QTest::addColumn<QString>("maxLines");
        QTest::addColumn<int>("before"); // lines already logged
        QTest::addColumn<QString>("countShown");
        QTest::addColumn<int>("linesAfter");
        QTest::newRow("empty log counts 0") << "2000" << 0 << "0" << 1;
        QTest::newRow("one line gives two pieces") << "2000" << 1 << "2" << 2;
        QTest::newRow("at the limit nothing is emptied") << "2000" << 1999 << "2000" << 2000;
        QTest::newRow("2000 lines are emptied first") << "2000" << 2000 << "1" << 1;
        QTest::newRow("empty limit empties a non-empty log") << "" << 1 << "1" << 1;
        QTest::newRow("empty limit leaves an empty log") << "" << 0 << "0" << 1;
        QTest::newRow("text limit reads as 0") << "ab" << 3 << "1" << 1;
    }
    // Each row presets a limit, logs some lines under a generous limit, then applies the limit
    // under test just before one more line.
    void lineCountAndLimitFollowTheLogsPieces() {
        QFETCH(QString, maxLines);
        QFETCH(int, before);
        QFETCH(QString, countShown);
        QFETCH(int, linesAfter);
        LogRig rig;
        // A limit of 9999 keeps the up to 2000 filler lines from being trimmed, so only the limit
        // under test acts, and only on LAST.
        rig.log.setMaxLinesText(QStringLiteral("9999"));
        for (int i = 0; i < before; ++i)
            rig.receive(QStringLiteral("L%1").arg(i));
        rig.log.setMaxLinesText(maxLines);
        rig.receive(QStringLiteral("LAST"));
        QCOMPARE(rig.log.lineCountText(), countShown);
        QCOMPARE(rig.log.lineCount(), linesAfter);
        // Whatever was emptied, the new line is appended after the trimming, so it is always the
        // last entry.
        QCOMPARE(rig.texts().last(), QStringLiteral("LAST"));
    }

    // Three sent lines are logged despite the "R_" filter and a limit of 2, yet the count text
    // stays "0". The next received line finds three entries over the limit of 2. The log is
    // emptied before A_MOD11 is added, so the log and the count both show 1.
    void sentLinesPassNoFilterNorLimitButCountLater() {
        LogRig rig;
        rig.log.setMaxLinesText(QStringLiteral("2"));
        rig.log.setFilter(QStringLiteral("R_"));
        rig.spool.SendCommand(QStringLiteral("R_MOD11"));
        rig.spool.SendCommand(QStringLiteral("R_MOD12"));
        rig.spool.SendCommand(QStringLiteral("R_MOD13"));
        QCOMPARE(rig.log.lineCount(), 3);
        QCOMPARE(rig.log.lineCountText(), QStringLiteral("0"));
        rig.receive(QStringLiteral("A_MOD11"));
        QCOMPARE(rig.texts(), QStringList{QStringLiteral("A_MOD11")});
        QCOMPARE(rig.log.lineCountText(), QStringLiteral("1"));
    }

    // The stamped form puts one space after ">" for a received line and two for either kind of
    // sent line, so the direction still shows in plain text.
    void timeStampsAndColoursByDirection_data() {
        QTest::addColumn<bool>("addTime");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("plain") << false << QStringList{"A_MOD11", "R_MOD11", "R_STS11"};
        QTest::newRow("time stamped")
            << true << QStringList{"10:11:12 > A_MOD11", "10:11:12 >  R_MOD11", "10:11:12 >  R_STS11"};
    }
    // The second argument of SendCommand picks the entry kind: false gives Sent and true gives
    // PeerSent, as the three kind checks below expect.
    void timeStampsAndColoursByDirection() {
        QFETCH(bool, addTime);
        QFETCH(QStringList, texts);
        LogRig rig;
        rig.log.setAddTime(addTime);
        rig.receive(QStringLiteral("A_MOD11"));
        rig.spool.SendCommand(QStringLiteral("R_MOD11"), false);
        rig.spool.SendCommand(QStringLiteral("R_STS11"), true);
        QCOMPARE(rig.texts(), texts);
        QCOMPARE(rig.log.entries()[0].kind, LogEntry::Kind::Received);
        QCOMPARE(rig.log.entries()[1].kind, LogEntry::Kind::Sent);
        QCOMPARE(rig.log.entries()[2].kind, LogEntry::Kind::PeerSent);
    }

    // The filter pattern names lines to hide. In "filter applies", I_ALR110,25,45 matches the
    // first alternative and is dropped, while I_ALR110,40 matches neither. The sent R_MON is still
    // logged. Turning the filter off lets all three through. Hiding sent lines removes only R_MON,
    // and debug off removes everything.
    void switchesDecideWhatIsLogged_data() {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("showSent");
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("debug off logs nothing") << false << true << true << QStringList{};
        QTest::newRow("sent hidden") << true << false << true << QStringList{"I_ALR110,40"};
        QTest::newRow("filter applies") << true << true << true << QStringList{"I_ALR110,40", "R_MON"};
        QTest::newRow("filter off") << true << true << false
                                    << QStringList{"I_ALR110,25,45", "I_ALR110,40", "R_MON"};
    }
    void switchesDecideWhatIsLogged() {
        QFETCH(bool, debug);
        QFETCH(bool, showSent);
        QFETCH(bool, filterOn);
        QFETCH(QStringList, texts);
        LogRig rig;
        rig.log.setDebugEnabled(debug);
        rig.log.setShowSent(showSent);
        rig.log.setFilterEnabled(filterOn);
        // The pattern is set through the console, while the enable switches are set on the log.
        // Both must take effect together.
        rig.console.setFilter(QStringLiteral("ALR*,25|ALR*,26"));
        rig.receive(QStringLiteral("I_ALR110,25,45"));
        rig.receive(QStringLiteral("I_ALR110,40"));
        rig.spool.SendCommand(QStringLiteral("R_MON"));
        QCOMPARE(rig.texts(), texts);
    }

    // With analysing off, the received line is still echoed into the log, but the registered
    // handler never runs. Once it is back on, console.analyze feeds the dispatcher, so the handler
    // runs once. The analysed line is logged as well, which gives two entries.
    void analyzeClearedStillEchoesButDispatchesNothing() {
        LogRig rig;
        int handled = 0;
        rig.spool.dispatcher().registerCode(u"A_STS", [&](const Message&) { ++handled; });
        rig.log.setAnalyzeEnabled(false);
        rig.receive(QStringLiteral("A_STS11,1"));
        QCOMPARE(handled, 0);
        QCOMPARE(rig.texts(), QStringList{QStringLiteral("A_STS11,1")});
        rig.log.setAnalyzeEnabled(true);
        rig.console.analyze(QStringLiteral("A_STS11,1"));
        QCOMPARE(handled, 1);
        QCOMPARE(rig.log.lineCount(), 2);
    }

    // With the received flag false, the line counts as a replayed write and is not echoed, so the
    // log stays empty.
    void replayedWritesAreNotEchoed() {
        LogRig rig;
        rig.spool.AnalyzeCmd(QStringLiteral("C_MOD11,1"), false);
        QCOMPARE(rig.log.lineCount(), 0);
    }

    void aFloodReachesTheViewInOneBatchPerFlush() {
        LogRig rig;
        for (int i = 0; i < 5000; ++i)
            rig.receive(QStringLiteral("I_ALR110,%1").arg(i));
        QVERIFY(rig.batches.isEmpty());
        // One millisecond short of the flush interval must still give nothing. This pins the
        // interval boundary exactly.
        rig.time.advance(DebugLog::kFlushMs - 1);
        QVERIFY(rig.batches.isEmpty());
        rig.time.advance(1);
        QCOMPARE(rig.batches.size(), 1);
        // The limit emptied the log once (at 2000 lines): the view starts over too.
        QVERIFY(rig.batches[0].clearFirst);
        QCOMPARE(rig.batches[0].entries.size(), qsizetype(rig.log.lineCount()));
        QCOMPARE(rig.batches[0].entries.last().text, QStringLiteral("I_ALR110,4999"));
        // A further second with no new lines must not emit an empty batch.
        rig.time.advance(1000);
        QCOMPARE(rig.batches.size(), 1); // nothing new, no empty flush
    }

    // A flush larger than a slice reaches the view over several turns; whatever
    // happens between them, the view ends up holding exactly the log.
    void aLargeFlushGoesInSlicesAndLosesNoLine_data() {
        QTest::addColumn<QString>("between"); // what happens after the first slice
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("more lines arrive") << "more";
        QTest::newRow("Clear Buffer") << "clear";
        QTest::newRow("the limit empties the log") << "limit";
        QTest::newRow("the kept-lines cap drops shown lines") << "cap";
    }
    // Each row fills far more than one slice, lets the first slice go, injects an event, then
    // drains the rest. It checks that a view built only from batches matches the log.
    void aLargeFlushGoesInSlicesAndLosesNoLine() {
        QFETCH(QString, between);
        LogRig rig;
        // The limit is raised to the kept-lines cap, so the limit does not empty the log during
        // the 5000-line fill.
        rig.log.setMaxLinesText(QString::number(DebugLog::kKeptLinesCap));
        // The view, as a list of lines.
        QStringList view;
        // Replays each batch the way a view would: clear on clearFirst, drop dropFront lines from
        // the front, then append. The clamp keeps a dropFront larger than the view from reaching
        // past its end.
        QObject::connect(&rig.log, &DebugLog::batchReady, [&view](const LogBatch& b) {
            if (b.clearFirst)
                view.clear();
            view.remove(0, std::min<qsizetype>(b.dropFront, view.size()));
            for (const LogEntry& e : b.entries)
                view << e.text;
        });
        // The cap row uses sent lines, which no limit trims, so only the kept-lines cap shortens
        // the log. Filling 500 past the cap forces the oldest lines out.
        const int first = between == QLatin1String("cap") ? DebugLog::kKeptLinesCap + 500 : 5000;
        for (int i = 0; i < first; ++i) {
            if (between == QLatin1String("cap"))
                rig.spool.SendCommand(QStringLiteral("S%1").arg(i)); // sent lines pass no limit
            else
                rig.receive(QStringLiteral("I_ALR110,%1").arg(i));
        }
        // Between the first slice and the next (simulated time runs every due slice in one advance).
        bool firstSlice = true;
        // Connected after the view's slot and Qt calls slots in connection order, so the view
        // already holds the first slice when the event is injected. std::exchange lets the block
        // run for the first batch only.
        QObject::connect(&rig.log, &DebugLog::batchReady, [&](const LogBatch& b) {
            if (!std::exchange(firstSlice, false))
                return;
            // The first batch is exactly one slice and work is still pending, which proves the
            // flush really was split.
            QCOMPARE(b.entries.size(), qsizetype(DebugLog::kFlushSliceLines));
            QVERIFY(rig.log.hasPending());
            if (between == QLatin1String("more")) {
                for (int i = 0; i < 100; ++i)
                    rig.receive(QStringLiteral("MORE%1").arg(i));
            } else if (between == QLatin1String("clear")) {
                rig.console.clear();
                rig.receive(QStringLiteral("AFTER"));
            } else if (between == QLatin1String("limit")) {
                rig.log.setMaxLinesText(QStringLiteral("10"));
                rig.receive(QStringLiteral("AFTER"));
            } else if (between == QLatin1String("cap")) {
                for (int i = 0; i < 10; ++i)
                    rig.spool.SendCommand(QStringLiteral("T%1").arg(i));
            }
        });
        rig.time.advance(DebugLog::kFlushMs - 1);
        QVERIFY(rig.batches.isEmpty());
        rig.time.advance(1);
        QVERIFY(!firstSlice);
        // advance(0) runs the next due slice. The 30-turn bound means a flush that never finishes
        // fails the hasPending check below instead of looping for ever.
        for (int turn = 0; turn < 30 && rig.log.hasPending(); ++turn)
            rig.time.advance(0);
        QVERIFY(!rig.log.hasPending());
        // The central claim: after any interruption, the view built from batches equals the log
        // line for line.
        QCOMPARE(view, rig.texts());
        // No batch may exceed one slice, including batches produced after the injected event.
        for (const LogBatch& b : std::as_const(rig.batches))
            QVERIFY(b.entries.size() <= DebugLog::kFlushSliceLines);
        if (between == QLatin1String("nothing"))
            QCOMPARE(rig.batches.size(), 3); // 2000, 2000, 1000
        if (between == QLatin1String("cap")) {
            // Cap row: cap+500 S lines plus 10 T lines means 510 lines over the cap. The oldest
            // 510 (S0 to S509) are dropped, so the view starts at S510 and ends with T9.
            QCOMPARE(view.first(), QStringLiteral("S510"));
            QCOMPARE(view.last(), QStringLiteral("T9"));
        }
        // Clear Buffer, or a limit of 10 against thousands of lines, empties the log before AFTER
        // arrives, so the view holds just that line.
        if (between == QLatin1String("clear") || between == QLatin1String("limit"))
            QCOMPARE(view, QStringList{QStringLiteral("AFTER")});
        // Back to the normal pace: nothing new, no flush.
        const qsizetype batches = rig.batches.size();
        rig.time.advance(1000);
        QCOMPARE(rig.batches.size(), batches);
        rig.receive(QStringLiteral("LATE"));
        rig.time.advance(DebugLog::kFlushMs - 1);
        QCOMPARE(rig.batches.size(), batches);
        rig.time.advance(1);
        QCOMPARE(rig.batches.size(), batches + 1);
        QCOMPARE(view.last(), QStringLiteral("LATE"));
    }

    // Exactly kKeptLinesCap sent lines fill the log to the cap. Two more push out S0 and S1, so
    // the count stays at the cap and the second flush reports dropFront 2 with S2 first.
    void sentLinesAreCappedFromTheFront() {
        LogRig rig;
        for (int i = 0; i < DebugLog::kKeptLinesCap; ++i)
            rig.spool.SendCommand(QStringLiteral("S%1").arg(i));
        rig.log.flush();
        rig.spool.SendCommand(QStringLiteral("next"));
        rig.spool.SendCommand(QStringLiteral("next2"));
        rig.log.flush();
        QCOMPARE(rig.log.lineCount(), DebugLog::kKeptLinesCap);
        QCOMPARE(rig.batches.last().dropFront, 2);
        QCOMPARE(rig.log.entries().front().text, QStringLiteral("S2"));
    }

    // Clear Buffer resets both the entries and the shown count. The next flush tells the view to
    // clear, with nothing to append.
    void clearBufferEmptiesLogAndCount() {
        LogRig rig;
        rig.receive(QStringLiteral("A"));
        rig.receive(QStringLiteral("B"));
        rig.console.clear();
        rig.log.flush();
        QCOMPARE(rig.log.lineCount(), 0);
        QCOMPARE(rig.log.lineCountText(), QStringLiteral("0"));
        QVERIFY(rig.batches.last().clearFirst);
        QVERIFY(rig.batches.last().entries.isEmpty());
    }

    // For these SIM codes, the third comma field is the PIN. It becomes "****" whatever its
    // length: 1234, 98765432 and 4321 as the last field all mask to four stars. A blank PIN, other
    // codes and a line with no third field stay as they are. A leading "\n" before the code does
    // not stop the masking.
    void pinIsMaskedInTheLog_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("shown");
        QTest::newRow("answer") << "A_SIM111,*31#,1234,,1"
                                << "A_SIM111,*31#,****,,1";
        QTest::newRow("command") << "C_SIM112, ,98765432,,0"
                                 << "C_SIM112, ,****,,0";
        QTest::newRow("last field") << "A_SIM111,,4321"
                                    << "A_SIM111,,****";
        QTest::newRow("blank pin") << "C_SIM112, , ,,0"
                                   << "C_SIM112, , ,,0";
        QTest::newRow("other code") << "A_MOD11,1234,5678"
                                    << "A_MOD11,1234,5678";
        QTest::newRow("short") << "A_SIM111"
                               << "A_SIM111";
        QTest::newRow("after a peer's CR LF") << "\nC_SIM111,00,4719,1"
                                              << "\nC_SIM111,00,****,1";
    }
    void pinIsMaskedInTheLog() {
        QFETCH(QString, line);
        QFETCH(QString, shown);
        LogRig rig;
        rig.receive(line);
        // Both the received path and the send path mask, so the log shows the masked form twice.
        rig.spool.SendCommand(line);
        QCOMPARE(rig.texts(), (QStringList{shown, shown}));
    }

    // "ignerr=1" and "IGNERR=0" are matched without regard to case and are not logged. A trailing
    // space makes the text ordinary, so it is logged. Empty text logs an empty line. Text holding
    // a CR is neither sent nor logged.
    void sendHandlesTheIgnoreSwitch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ignoreErr"); // -1 unchanged
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("set") << "ignerr=1" << 1 << QStringList{};
        QTest::newRow("clear") << "IGNERR=0" << 0 << QStringList{};
        QTest::newRow("not the whole text") << "IGNERR=1 " << -1 << QStringList{"IGNERR=1 "};
        QTest::newRow("empty logs an empty line") << "" << -1 << QStringList{""};
        QTest::newRow("line break is not sent") << "R_MON\rC_RBT" << -1 << QStringList{};
    }
    void sendHandlesTheIgnoreSwitch() {
        QFETCH(QString, text);
        QFETCH(int, ignoreErr);
        QFETCH(QStringList, logged);
        LogRig rig;
        // g_IgnoreErr is a static shared by every test. It is reset before and after each row so
        // rows cannot leak into each other. The "clear" row starts it true so that clearing shows.
        CSpooling::g_IgnoreErr = false;
        if (ignoreErr == 0)
            CSpooling::g_IgnoreErr = true;
        const bool before = CSpooling::g_IgnoreErr;
        rig.console.send(text);
        // -1 means the switch must keep its starting value, and 0 or 1 give the value it must end
        // with.
        QCOMPARE(CSpooling::g_IgnoreErr, ignoreErr < 0 ? before : ignoreErr == 1);
        QCOMPARE(rig.texts(), logged);
        CSpooling::g_IgnoreErr = false;
    }

    // A field is read as decimal if it is decimal, else as hex: "27,41,0D" gives 27, 41 and 0x0D,
    // and "10" stays ten. One field above 255 refuses the whole text, as 1FF (511) and 256 show.
    // An empty field ends the list after the bytes read so far, so "1,,2" sends only 1. Signs,
    // blanks, exponents, empty text and non-ASCII digits are refused.
    void binaryReadsDecimalOrHexBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes"); // empty: nothing sent
        QTest::newRow("decimal and hex") << "27,41,0D" << QByteArray("\x1b\x29\x0d", 3);
        QTest::newRow("ten and FF") << "10,FF" << QByteArray("\x0a\xff", 2);
        QTest::newRow("1FF too large") << "10,1FF" << QByteArray();
        QTest::newRow("256 too large") << "256" << QByteArray();
        QTest::newRow("zero") << "0" << QByteArray("\0", 1);
        QTest::newRow("stops at empty field") << "1,,2" << QByteArray("\x01", 1);
        QTest::newRow("sign refused") << "-1" << QByteArray();
        QTest::newRow("blank refused") << " 1" << QByteArray();
        QTest::newRow("exponent refused") << "1e2" << QByteArray();
        QTest::newRow("nothing") << "" << QByteArray();
        QTest::newRow("non-ASCII digit refused") << "\u0661" << QByteArray();
    }
    void binaryReadsDecimalOrHexBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        LogRig rig;
        QByteArray written;
        rig.console.setByteSink([&](const QByteArray& b) {
            written += b;
            return true;
        });
        // binary reports true exactly when bytes were expected, and the sink must receive those
        // bytes and nothing more.
        QCOMPARE(rig.console.binary(text), !bytes.isEmpty());
        QCOMPARE(written, bytes);
        // Binary sends bypass the log entirely and no CR is added.
        QCOMPARE(rig.log.lineCount(), 0); // no log entry, no CR
    }

    // Sends bytes through a real serial port on a pseudo-terminal and checks that what the
    // simulator reads is exactly what was asked for, including 0 and 255.
    void binaryBytesReachTheSerialLineUnchanged() {
        LogRig rig;
        GatewaySim sim{rig.time};
        const QString path = sim.openPty();
        QVERIFY(!path.isEmpty());
        QSerialPort port(path);
        QVERIFY(port.open(QIODevice::ReadWrite));
        rig.console.setByteSink([&](const QByteArray& b) { return port.write(b) == b.size(); });
        QVERIFY(rig.console.binary(QStringLiteral("27,41,0D,0,255")));
        // 300 refuses the whole text, so not even the leading 1 goes out. expected therefore holds
        // only the first call's five bytes.
        QVERIFY(!rig.console.binary(QStringLiteral("1,300")));
        const QByteArray expected("\x1b\x29\x0d\x00\xff", 5);
        QVERIFY(testsupport::waitUntil([&] { return sim.rawReceived(true).size() >= expected.size(); }));
        // A few extra turns let any stray bytes from the refused call arrive before the final
        // comparison.
        testsupport::settle(4);
        QCOMPARE(sim.rawReceived(true), expected);
    }

    void searchWalksHitsAndRestarts() {
        LogRig rig;
        for (const char* line : {"A_MOD11", "x mod y MOD", "R_STS"})
            rig.receive(QString::fromLatin1(line));
        QList<int> lines, columns;
        for (int i = 0; i < 5; ++i) {
            const auto hit = rig.console.search(QStringLiteral("mod"));
            lines << (hit ? hit->line : -1);
            columns << (hit ? hit->column : -1);
        }
        QCOMPARE(lines, (QList<int>{0, 1, 1, -1, 0}));
        QCOMPARE(columns, (QList<int>{2, 2, 8, -1, 2}));
        // A new text starts at the top again.
        rig.console.search(QStringLiteral("mod"));
        const auto sts = rig.console.search(QStringLiteral("sts"));
        QVERIFY(sts);
        QCOMPARE(sts->line, 2);
        // offset counts characters across the whole log, with two characters per line end:
        // "A_MOD11" is 7+2=9, "x mod y MOD" is 11+2=13, plus column 2 in "R_STS".
        QCOMPARE(sts->offset, qsizetype(9 + 13 + 2));
    }

    void writersProduceTheExpectedFiles() {
        // The entries cover every kind, RTF-special braces and backslash, a non-Latin-1 character,
        // a tab, a control character and an empty line. The writers must reproduce the reference
        // files byte for byte.
        std::deque<LogEntry> entries{{QStringLiteral("A_MOD11,1,2"), LogEntry::Kind::Received},
                                     {QStringLiteral("R_MOD11"), LogEntry::Kind::Sent},
                                     {QStringLiteral("{\\par} \u20ac\tx\x07"), LogEntry::Kind::PeerSent},
                                     {QString(), LogEntry::Kind::Received}};
        QCOMPARE(diag::rtfDocument(entries), fileBytes(QFINDTESTDATA("data/debug_log.rtf")));
        QCOMPARE(diag::plainTextDocument(entries), fileBytes(QFINDTESTDATA("data/debug_log.txt")));
    }

    // The file ending picks the format, and case does not matter (LOG.TXT). A text save uses CR LF
    // line ends. Answering No keeps the old file as "old". An unknown ending shows an info message
    // and writes nothing.
    void saveAsksBeforeReplacingAndKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("answer"); // Prompt::Button, -1 none
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("new rtf") << "log.rtf" << false << -1 << QByteArray("rtf") << "";
        QTest::newRow("new txt upper case") << "LOG.TXT" << false << -1 << QByteArray("A\r\n") << "";
        QTest::newRow("replace yes") << "log.txt" << true << int(Prompt::Button::Yes) << QByteArray("A\r\n")
                                     << "";
        QTest::newRow("replace no") << "log.txt" << true << int(Prompt::Button::No) << QByteArray("old")
                                    << "";
        QTest::newRow("unknown ending")
            << "log.doc" << false << -1 << QByteArray() << "File format is not known!!";
    }
    void saveAsksBeforeReplacingAndKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(int, answer);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        LogRig rig;
        rig.receive(QStringLiteral("A"));
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // The reply is queued before saving so the replace question gets it. Rows with -1 queue no
        // reply.
        if (answer >= 0)
            rig.prompter.script(Prompt::Button(answer));
        rig.console.saveToFile(path);
        // Lets queued work finish before the file is read.
        testsupport::settle(2);
        if (exists) {
            // Only an existing file triggers the question. It must be a warning that names the
            // path and defaults to No.
            QCOMPARE(rig.prompter.prompts().front().title, QStringLiteral("Warning"));
            QCOMPARE(rig.prompter.prompts().front().text,
                     path + QStringLiteral("  already exists.\r\nDo you want to replace it?"));
            QCOMPARE(rig.prompter.prompts().front().defaultButton, Prompt::Button::No);
        }
        if (!message.isEmpty()) {
            QCOMPARE(rig.prompter.last().title, QStringLiteral("info"));
            QCOMPARE(rig.prompter.last().text, message);
            QVERIFY(!QFile::exists(path));
            return;
        }
        const QByteArray bytes = fileBytes(path);
        if (content == "rtf")
            QVERIFY(bytes.startsWith("{\\rtf1") && bytes.contains("\\cf1 A\\par"));
        else
            QCOMPARE(bytes, content);
    }

    // A path under a directory that cannot exist fails to open. The failure is reported once
    // through saved, whose second argument is false, and no prompt is shown.
    void saveToAnUnwritablePlaceReportsFailure() {
        LogRig rig;
        QSignalSpy saved(&rig.console, &DebugConsole::saved);
        rig.console.saveToFile(QStringLiteral("/proc/no-such-dir/x.txt"));
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0][1].toBool(), false);
        QVERIFY(rig.prompter.prompts().empty());
    }
};

// No widgets are involved, so the GUI-less test main is enough.
HALYARD_TEST_GUILESS_MAIN(TestDebugLog)
#include "tst_debug_log.moc"
