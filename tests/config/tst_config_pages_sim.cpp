/*
 * Tests the console's configuration pages against an in-process gateway simulator on a loopback
 * socket: ISDN settings and clock, allocation, and the DELA tables with CSV import and export. A
 * simulated clock drives time and a scripted prompter answers dialog boxes. Most tests build a
 * Fixture, wait for the link, start a page operation, then advance simulated time until the
 * progress panel or the loading bar shows the batch is over. They then compare the lines the
 * simulator received, the simulator's state and the console's model. Silence and per-prefix answer
 * delays are set as simulator faults to check retry budgets and write timeouts.
 */
#include "app/console.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::waitUntil;

namespace {

// The console's link connected straight to the in-process simulator.
struct Fixture {
    // Members are built in declaration order, so dir and time must stay above sim and console,
    // which are built from them; moving them below would hand an unconstructed object to those
    // constructors.
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    GatewaySim sim{time};
    Console console{AppPaths(dir.path()), time, prompter};

    // The simulator must listen before its port is read; the console's link is then pointed at
    // loopback with that port.
    Fixture() {
        sim.listen();
        console.objSpool().InitNET("127.0.0.1", QString::number(sim.port()));
        console.objSpool().FillBuffer();
    }
    // Both ends must agree before a test goes on: the console's link reports connected and the
    // simulator has accepted a client.
    bool connected() {
        return waitUntil([this] { return console.objSpool().isConnected() && sim.hasClient(); });
    }
    // Read-modify-write, so a test changes one fault and every other fault field keeps its current
    // value.
    void setFaults(const std::function<void(GatewaySim::Faults&)>& change) {
        GatewaySim::Faults faults = sim.faults();
        change(faults);
        sim.setFaults(faults);
    }
    QString panel() { return console.progress().panelText("connect"); }
    // A write batch counts as done only when the panel shows this exact text, within 15000 ms of
    // simulated time.
    bool writeDone() {
        return advanceUntil(
            time, [this] { return panel() == "Write data complete successful.."; }, 15000);
    }
    // The hidden loading bar marks the end of a read batch; it also hides when a read is given up
    // and answered No.
    bool readDone() {
        return advanceUntil(
            time, [this] { return !console.loadingBar().Visible(); }, 15000);
    }
    // Lines the simulator received that start with one of the prefixes.
    QStringList received(const QStringList& prefixes) const {
        // A line that matches several prefixes is added once per match: with prefixes {"R_",
        // "R_I"}, "R_ISD" would be listed twice.
        QStringList lines;
        for (const QString& line : sim.receivedLines())
            for (const QString& prefix : prefixes)
                if (line.startsWith(prefix))
                    lines << line;
        return lines;
    }
    // Lines starting with C_ are the commands sent; the tests match reads on R_.
    QStringList commandsSent() const { return received({"C_"}); }
    // Formats each row of the unlimited table as number/extension, for example "7654321/202", in
    // the table's order.
    QStringList unlimitedNumbers() {
        QStringList list;
        for (const auto& e : console.dela().unlimited().entries())
            list << e.number + "/" + e.extension;
        return list;
    }
};

// Gives the controls as the ISDN page fills them; the tests take them after a read to get the
// values the gateway reported.
isdn::Controls shownIsdn(Fixture& f) {
    return f.console.isdn().show({});
}

} // namespace

class TestConfigPagesSim : public QObject {
    Q_OBJECT
private slots:
    // A refresh sends R_ISD then R_SYS and emits showRequested once; a write sends one C_ISD line,
    // and the model keeps the value only once the gateway confirms it.
    void isdnRefreshShowsAndWriteGoesBack() {
        Fixture f;
        QVERIFY(f.connected());
        QSignalSpy shown(&f.console.isdn(), &IsdnSettings::showRequested);
        f.console.isdn().refresh();
        QVERIFY(advanceUntil(
            f.time, [&] { return shown.size() == 1; }, 15000));
        QCOMPARE(f.received({"R_"}), (QStringList{"R_ISD", "R_SYS"}));
        QVERIFY(!f.console.loadingBar().Visible());
        isdn::Controls c = shownIsdn(f);
        QCOMPARE(c.systemVersion, QStringLiteral("V3.12"));
        QCOMPARE(c.ismVersion, QStringLiteral("1.2"));
        c.localAddress = "5551234";
        c.networkAccess = 1;
        f.console.isdn().write(c);
        QCOMPARE(f.panel(), QStringLiteral("send data : ISDN"));
        QVERIFY(f.writeDone());
        // The ten comma fields of the command match the simulator's stored list field by field;
        // the edited local address is the seventh.
        QCOMPARE(f.commandsSent(), QStringList{"C_ISD4,1,26,1000,11,0,5551234,1,0,1"});
        QCOMPARE(f.sim.state().isdn,
                 (QStringList{"4", "1", "26", "1000", "11", "0", "5551234", "1", "0", "1"}));
        // The confirmed command is the console's image now.
        QCOMPARE(isdn::stored(f.console.model())[isdn::LocalAddress], QStringLiteral("5551234"));
    }

    // Each row picks the page to refresh and the prefix of the first request that page sends.
    void pageReadsGiveEachRequestHalfASecond_data() {
        QTest::addColumn<bool>("isdnPage");
        QTest::addColumn<QString>("first");
        QTest::newRow("System") << true << "R_ISD";
        QTest::newRow("B-Ch / Port") << false << "R_SEL";
    }
    void pageReadsGiveEachRequestHalfASecond() {
        QFETCH(bool, isdnPage);
        QFETCH(QString, first);
        Fixture f;
        QVERIFY(f.connected());
        // With the simulator silent, no request is answered, so every retry and the final give-up
        // are seen.
        f.setFaults([](auto& faults) { faults.silent = true; });
        if (isdnPage)
            f.console.isdn().refresh();
        else
            f.console.allocation().refresh();
        // Counts how many times the first request has gone out so far.
        const auto sent = [&] { return int(f.received({first}).size()); };
        QVERIFY(waitUntil([&] { return sent() == 1; }));
        // Unanswered, the first request goes again after about 500 ms and once more after 1000 ms.
        testsupport::advance(f.time, 750);
        QVERIFY(waitUntil([&] { return sent() == 2; }));
        testsupport::advance(f.time, 500);
        QVERIFY(waitUntil([&] { return sent() == 3; }));
        QCOMPARE(f.prompter.openCount(), 0);
        // Given up after the third budget: the operator is asked about the next one.
        testsupport::advance(f.time, 450);
        QCOMPARE(f.prompter.openCount(), 1);
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Can't get data from the gateway,Press Yes button to continue!."));
        QCOMPARE(sent(), 3);
        // Answering No ends the read, so the loading bar must hide.
        f.prompter.answer(Prompt::Button::No);
        QVERIFY(f.readDone());
    }

    // The ISDN write waits 10 s, so a 9 s answer confirms it; the clock write waits 3 s, so 4 s
    // fails and 2 s succeeds.
    void isdnWriteWaitsTenSecondsButTheClockOnlyThree_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("ISDN answered after 9 s") << "C_ISD" << 9000 << true;
        QTest::newRow("clock answered after 4 s") << "C_CLK" << 4000 << false;
        QTest::newRow("clock answered after 2 s") << "C_CLK" << 2000 << true;
    }
    void isdnWriteWaitsTenSecondsButTheClockOnlyThree() {
        QFETCH(QString, code);
        QFETCH(int, delayMs);
        QFETCH(bool, confirmed);
        Fixture f;
        QVERIFY(f.connected());
        // The simulator holds back its answer to any line starting with code for delayMs.
        f.setFaults([&](auto& faults) { faults.delayStartingWith.insert(code, delayMs); });
        // The ISDN write needs a read first so it sends real values; the clock write first asks
        // "Set System Time", answered Yes by script.
        if (code == "C_ISD") {
            f.console.isdn().refresh();
            QVERIFY(f.readDone());
            f.console.isdn().write(shownIsdn(f));
        } else {
            f.prompter.script(Prompt::Button::Yes);
            f.console.isdn().setTime(QDate(2024, 2, 29), QTime(23, 59));
            QCOMPARE(f.prompter.last().title, QStringLiteral("Set System Time"));
            // The panel is checked only after settle, once the answered question has let the clock
            // write start.
            testsupport::settle();
            QCOMPARE(f.panel(), QStringLiteral("send data : System Time"));
        }
        if (confirmed) {
            QVERIFY(f.writeDone());
            // No box but the question that came before the line.
            for (const Prompt& prompt : f.prompter.prompts())
                QCOMPARE(prompt.title, QStringLiteral("Set System Time"));
            return;
        }
        // The timed-out write opens an error box titled with the page name instead of completing.
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 15000));
        QCOMPARE(f.prompter.last().title, QStringLiteral("System Time"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Error: can't write : System Time\r\nplease check your data."));
        // Cancel ends the batch as a failed write, which the panel then reports.
        f.prompter.answer(Prompt::Button::Cancel);
        QVERIFY(advanceUntil(
            f.time, [&] { return f.panel() == "failed write to gateway"; }, 5000));
    }

    // Each row pairs a date and time with the exact clock line; for 2024-02-29 23:59 the fields
    // read day 29, month 02, year 24, then hour 23 and minute 59.
    void clockLinesSetTheGatewayClock_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("line");
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QTime(23, 59) << "C_CLK29,02,24,5,23,59";
        QTest::newRow("month end") << QDate(2026, 4, 30) << QTime(0, 1) << "C_CLK30,04,26,5,00,01";
    }
    void clockLinesSetTheGatewayClock() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, line);
        Fixture f;
        QVERIFY(f.connected());
        f.prompter.script(Prompt::Button::Yes);
        f.console.isdn().setTime(date, time);
        QVERIFY(f.writeDone());
        QCOMPARE(f.commandsSent(), QStringList{line});
        // Only the date and the hour of the simulator's clock are compared; minutes are not
        // checked.
        QCOMPARE(f.sim.clock().date(), date);
        QCOMPARE(f.sim.clock().time().hour(), time.hour());
        // The echo sets the console's clock.
        QCOMPARE(f.console.clock().texts()[0], line.mid(5, 2));
    }

    // Seven rows, one for each entry of the operations array below; the count must match that
    // array's size.
    void pageOperationsNeedTheLink_data() {
        QTest::addColumn<int>("operation");
        for (int i = 0; i < 7; ++i)
            QTest::addRow("operation %d", i) << i;
    }
    // Builds no simulator and never connects, so every page operation finds no link.
    void pageOperationsNeedTheLink() {
        QFETCH(int, operation);
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        Console console{AppPaths(dir.path()), time, prompter};
        // The array index is the row's operation number, 0 to 6.
        const std::function<void()> operations[] = {
            [&] { console.isdn().refresh(); },
            [&] { console.isdn().write({}); },
            [&] { console.isdn().setTime(QDate(2026, 1, 1), QTime(1, 1)); },
            [&] { console.allocation().refresh(); },
            [&] { console.allocation().write({}); },
            [&] { console.dela().getData(); },
            [&] { console.dela().write(); },
        };
        operations[operation]();
        // Exactly one info box is shown, and the loading bar never appears.
        QCOMPARE(prompter.prompts().size(), std::size_t(1));
        QCOMPARE(prompter.last().title, QStringLiteral("info"));
        QCOMPARE(prompter.last().text,
                 QStringLiteral("the gateway not connected, you must to connect first."));
        QVERIFY(!console.loadingBar().Visible());
    }

    // A refresh reads the whole page in nine requests; a write then sends 17 commands ending with
    // a reboot.
    void allocationRefreshThenWriteSendsTheWholePage() {
        Fixture f;
        QVERIFY(f.connected());
        QSignalSpy ports(&f.console.allocation(), &allocation::AllocationSettings::portChanged);
        QSignalSpy shown(&f.console.allocation(), &allocation::AllocationSettings::showRequested);
        f.console.allocation().refresh();
        QVERIFY(f.readDone());
        QCOMPARE(f.received({"R_"}), (QStringList{"R_SEL", "R_WTP", "R_BCH01", "R_BCH02", "R_PRT11",
                                                  "R_PRT12", "R_PRF1", "R_PRF2", "R_EDN"}));
        // The answers reached the page as they came.
        QCOMPARE(ports.size(), 2);
        QVERIFY(f.console.allocation().allRead());
        QCOMPARE(f.console.allocation().numberModification().cell(1, NumberModification::Added),
                 QStringLiteral("972"));
        allocation::Controls c = f.console.allocation().show({});
        QCOMPARE(c.ports[0].bchTag, QStringLiteral("01"));
        QCOMPARE(c.bChannels[0].number, QStringLiteral("100"));
        QCOMPARE(c.mode.option, 1);
        // The waiting time is copied from the page so the write sends the value that was read.
        c.waitingTime = f.console.allocation().waitingTime();
        c.ports[0].group = "1";
        c.ports[1].group = "0";
        // Prefixes go out in groups of four: C_PRF1 carries 050,052,054,058 and C_PRF2 carries 099
        // and three empty fields.
        c.prefixes = {"050", "052", "054", "058", "099", "", "", ""};
        c.bChannels[1].number = "555";
        // Everything was read, so the reboot question is the only box the write raises.
        f.prompter.script(Prompt::Button::Yes); // the reboot at the end of the batch
        f.console.allocation().write(c);
        testsupport::settle();
        QCOMPARE(f.panel(), QStringLiteral("send data : Allocation Mode"));
        QVERIFY(f.writeDone());
        const QStringList sent = f.commandsSent();
        // 17 lines in all, from C_SEL1 to C_RBT; the spot checks pick the port, B-channel, prefix
        // and number-modification lines.
        QCOMPARE(sent.size(), 17);
        QCOMPARE(sent.first(), QStringLiteral("C_SEL1"));
        QCOMPARE(sent.at(2), QStringLiteral("C_PRT11,1,01,1"));
        QCOMPARE(sent.at(5), QStringLiteral("C_BCH02,1,555"));
        QCOMPARE(sent.at(7), QStringLiteral("C_PRF2,099,,,"));
        QCOMPARE(sent.at(8), QStringLiteral("C_EDN1,1,972"));
        QCOMPARE(sent.last(), QStringLiteral("C_RBT"));
        // One reboot counted by the simulator, from the single C_RBT.
        QCOMPARE(f.sim.state().config.bchReboots, 1);
        QCOMPARE(f.sim.state().config.bchNumbers[1], QStringLiteral("555"));
        QCOMPARE(f.sim.state().config.prefixes[1], (QStringList{"099", "", "", ""}));
        // The one box: the question naming the reboot.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
    }

    // A write with nothing read first must ask; No sends nothing and Yes sends the full batch.
    void allocationWriteBeforeEveryReadAsksFirst_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no keeps the gateway as it is") << false;
        QTest::newRow("yes writes") << true;
    }
    void allocationWriteBeforeEveryReadAsksFirst() {
        QFETCH(bool, yes);
        Fixture f;
        QVERIFY(f.connected());
        allocation::Controls c;
        c.mode.option = 0;
        c.waitingTime = "20";
        c.ports[0].group = "0";
        c.ports[1].group = "2";
        // The question is a Warning with No as default, and nothing is sent before it is answered.
        f.console.allocation().write(c);
        QCOMPARE(f.prompter.openCount(), 1);
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().defaultButton, Prompt::Button::No);
        QVERIFY(f.commandsSent().isEmpty());
        f.prompter.answer(yes ? Prompt::Button::Yes : Prompt::Button::No);
        if (!yes) {
            // After No, three seconds of simulated time pass with still no command sent.
            advance(f.time, 3000);
            QVERIFY(f.commandsSent().isEmpty());
            return;
        }
        QVERIFY(f.writeDone());
        // After Yes the full 17-line batch goes out even though the page was never read.
        QCOMPARE(f.commandsSent().size(), 17);
    }

    // Each row is a command the simulator refuses; the rows cover allocation, DELA and ISDN lines.
    void allocationAnswersFromTheSimulatorAreRefusedWhenMalformed_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown mode") << "C_SEL3";
        QTest::newRow("waiting time over 250") << "C_WTP251";
        QTest::newRow("letters in a number") << "C_BCH01,1,12a";
        QTest::newRow("missing field") << "C_PRT11,1,01";
        QTest::newRow("extra field") << "C_EDN1,1,2,3";
        QTest::newRow("prefix over 8 digits") << "C_PRF1,123456789,,,";
        QTest::newRow("DELA add of a limited entry") << "C_DSC30,1,2";
        QTest::newRow("delete of an unknown number") << "C_DCC999";
        QTest::newRow("ISDN with an unknown network access") << "C_ISD5,1,26,1000,11,0,123,1,0,1";
    }
    void allocationAnswersFromTheSimulatorAreRefusedWhenMalformed() {
        QFETCH(QString, line);
        Fixture f;
        QVERIFY(f.connected());
        // Starts a write batch directly from (line, label) pairs; the label "x" is the name shown
        // in the error text.
        f.console.writes().start({{line, "x"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() == 1; }, 10000));
        QCOMPARE(f.prompter.last().text, QStringLiteral("Error: can't write : x\r\nplease check your data."));
        f.prompter.answer(Prompt::Button::Cancel);
    }

    // A read sends R_DST then R_DAC; the rest of the test adds, updates, deletes and clears rows
    // on both ends.
    void delaReadAddUpdateDeleteClear() {
        Fixture f;
        QVERIFY(f.connected());
        f.console.dela().getData();
        QVERIFY(f.readDone());
        QCOMPARE(f.received({"R_"}), (QStringList{"R_DST", "R_DAC"}));
        // Rows are waited for after readDone, so the check does not assume they are filled when
        // the loading bar hides.
        QVERIFY(waitUntil([&] { return f.console.dela().unlimited().filledCount() == 2; }));
        QCOMPARE(f.console.dela().enablePosition(), 0);
        QCOMPARE(f.console.dela().functionNumber(), QStringLiteral("12"));
        QCOMPARE(f.console.dela().limited().entry(1), (DelaTable::Entry{"5550001", "203", "60"}));
        QCOMPARE(f.unlimitedNumbers(), (QStringList{"7654321/202", "5550002/204"}));

        // A second read does not double the rows.
        f.console.dela().getData();
        QVERIFY(f.readDone());
        QVERIFY(waitUntil([&] { return f.console.dela().unlimited().filledCount() == 2; }));
        QCOMPARE(f.console.dela().limited().filledCount(), 2);

        // A new number is added at the end of the table and sent as C_DSC255,number,extension.
        f.console.dela().add("1112223", "301");
        QCOMPARE(f.panel(), QStringLiteral("send data to: Add unlimited DELA call"));
        QVERIFY(f.writeDone());
        QCOMPARE(f.unlimitedNumbers(), (QStringList{"7654321/202", "5550002/204", "1112223/301"}));

        f.prompter.script(Prompt::Button::Yes);
        // A number already in the table raises a Warning question; Yes updates its row in place
        // and keeps its position.
        f.console.dela().add("7654321", "209");
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("the number existing in the table, are you want to update this number?"));
        QVERIFY(f.writeDone());
        QCOMPARE(f.unlimitedNumbers(), (QStringList{"7654321/209", "5550002/204", "1112223/301"}));

        // Deleting row 1 sends C_DCC with that row's number, and the rows below it move up.
        f.console.dela().deleteRow(1);
        QVERIFY(f.writeDone());
        QCOMPARE(f.unlimitedNumbers(), (QStringList{"7654321/209", "1112223/301"}));
        QCOMPARE(f.commandsSent(),
                 (QStringList{"C_DSC255,1112223,301", "C_DSC255,7654321,209", "C_DCC5550002"}));
        // delaCount(true) counts the simulator's unlimited entries, matching the console's 2 rows.
        QCOMPARE(f.sim.state().config.delaCount(true), 2);

        f.prompter.script(Prompt::Button::Yes);
        // Clearing the unlimited table asks first and sends C_DUC; the limited table keeps its 2
        // rows on both sides.
        f.console.dela().clearTable(1);
        QVERIFY(f.writeDone());
        QCOMPARE(f.prompter.last().text, QStringLiteral("Are you sure you want to clear the DELA table?"));
        QCOMPARE(f.commandsSent().last(), QStringLiteral("C_DUC"));
        QCOMPARE(f.console.dela().unlimited().filledCount(), 0);
        QCOMPARE(f.console.dela().limited().filledCount(), 2);
        QCOMPARE(f.sim.state().config.delaCount(true), 0);
        QCOMPARE(f.sim.state().config.delaCount(false), 2);
    }

    void delaWriteSendsTheFunctionThenEveryUnlimitedRow() {
        Fixture f;
        QVERIFY(f.connected());
        // The simulator's DELA is emptied first so its count reflects only the rows this write
        // sends.
        f.sim.state().config.dela.clear();
        DelaSettings& dela = f.console.dela();
        dela.setEnablePosition(0);
        dela.setFunctionNumber("12");
        dela.unlimited().setEntry(0, {"1234567", "201", {}});
        dela.unlimited().setEntry(1, {"7654321", "202", {}});
        // Nothing was read, so the write asks before sending.
        f.prompter.script(Prompt::Button::Yes); // nothing was read: the write asks first
        dela.write();
        testsupport::settle();
        QCOMPARE(f.panel(), QStringLiteral("send data : DELA function"));
        QVERIFY(f.writeDone());
        // The function switch goes first, then each unlimited row in table order.
        QCOMPARE(f.commandsSent(),
                 (QStringList{"C_DST1,12", "C_DSC255,1234567,201", "C_DSC255,7654321,202"}));
        QCOMPARE(f.sim.state().config.delaCount(true), 2);
        // Read back, the gateway shows what was written.
        dela.getData();
        QVERIFY(f.readDone());
        QVERIFY(waitUntil([&] { return dela.unlimited().filledCount() == 2; }));
        QCOMPARE(f.unlimitedNumbers(), (QStringList{"1234567/201", "7654321/202"}));
    }

    void delaTablesAreEmptiedWhenTheGatewayChanges() {
        Fixture f;
        QVERIFY(f.connected());
        f.console.dela().getData();
        QVERIFY(f.readDone());
        QVERIFY(waitUntil([&] { return f.console.dela().unlimited().filledCount() == 2; }));
        // A gateway change empties both tables and sets the enable position to -1, meaning no
        // choice is made.
        f.console.model().ResetGatewayModel();
        QCOMPARE(f.console.dela().unlimited().filledCount(), 0);
        QCOMPARE(f.console.dela().limited().filledCount(), 0);
        QCOMPARE(f.console.dela().enablePosition(), -1);
        // Nothing of the other gateway goes out, and an empty switch is not sent.
        f.console.dela().write();
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("choose Enable or Disable for the DELA function first."));
        advance(f.time, 500);
        QVERIFY(f.commandsSent().isEmpty());
    }

    void delaReadOfALargeTableStopsAtTheLastRow() {
        Fixture f;
        QVERIFY(f.connected());
        // The simulator holds 300 entries, more than a table's rows, so the read must stop at the
        // last row.
        f.sim.state().config.fillDela(300);
        f.console.dela().getData();
        QVERIFY(f.readDone());
        QVERIFY(waitUntil([&] { return f.console.dela().unlimited().filledCount() == DelaTable::kRows; }));
        QVERIFY(waitUntil([&] { return f.console.dela().limited().filledCount() == DelaTable::kRows; }));
        // With 259 rows the last index is 258, so the expected number is "8" followed by 258
        // padded to six digits: "8000258".
        QCOMPARE(f.console.dela().unlimited().entry(DelaTable::kRows - 1).number,
                 QStringLiteral("8%1").arg(DelaTable::kRows - 1, 6, 10, QLatin1Char('0')));
    }

    // file is the imported bytes; refusal is the per-line message expected when only some lines
    // are refused.
    void hostileInputNeverReachesTheGateway_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("refusal"); // empty: the whole file is refused
        // A CR ends a line like LF does; a line holding any other control character is refused.
        QTest::newRow("erase hidden behind a vertical tab")
            << QByteArray("1234567,201\x0b"
                          "C_DAC\r\n")
            << "line 1: the extention number have to be 1 to 50 digits.";
        // One line of 1 MB with no comma and no line end; the whole file is refused.
        QTest::newRow("line of 1 MB") << QByteArray(1024 * 1024, '7') << "";
        // The explicit length 7 is needed because the data holds a NUL byte, where a plain C
        // string would stop.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff\xfe,\n", 7) << "";
        QTest::newRow("control character")
            << QByteArray("1\x1b[2J,5\n") << "line 1: the IN/OUT number have to be 1 to 50 digits.";
    }
    void hostileInputNeverReachesTheGateway() {
        QFETCH(QByteArray, file);
        QFETCH(QString, refusal);
        Fixture f;
        QVERIFY(f.connected());
        DelaSettings& dela = f.console.dela();
        // A row is set beforehand so the test can see whether the import replaced it.
        dela.unlimited().setEntry(0, {"1234567", "201", {}});
        const QString path = f.dir.filePath("in.csv");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        // A text file replaces the entry shown (after the question) by what it holds: nothing here.
        if (!refusal.isEmpty())
            f.prompter.script(Prompt::Button::Yes);
        dela.importCsv(path);
        testsupport::settle();
        QVERIFY(!f.prompter.prompts().empty());
        // When the whole file is refused there is no question, and the table keeps its row.
        if (refusal.isEmpty()) {
            QCOMPARE(f.prompter.last().title, QStringLiteral("err"));
            QCOMPARE(f.prompter.last().text, QStringLiteral("Error Import file !"));
            QCOMPARE(f.prompter.last().icon, Prompt::Icon::Critical);
        } else {
            QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
            QCOMPARE(f.prompter.last().text, "Not every line of the file was imported:\n" + refusal);
        }
        QCOMPARE(f.unlimitedNumbers(), refusal.isEmpty() ? QStringList{"1234567/201"} : QStringList{});
        // In every case, 500 ms later no command has gone to the gateway.
        advance(f.time, 500);
        QVERIFY(f.commandsSent().isEmpty());
    }

    void hostileFieldsAreRefusedBeforeAnythingIsSent_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        // Each row gives the number and extension to add and the box text expected for the bad
        // field.
        const QString badNumber = "the IN/OUT number have to be 1 to 50 digits.";
        QTest::newRow("comma in number") << "123,4"
                                         << "201" << badNumber;
        QTest::newRow("CR in extension") << "1234"
                                         << "201\rC_DAC"
                                         << "the extention number have to be 1 to 50 digits.";
        QTest::newRow("LF in number") << "12\n34"
                                      << "201" << badNumber;
        // 51 digits is one more than the 50-digit limit.
        QTest::newRow("over-long number") << QString(51, '1') << "201" << badNumber;
    }
    void hostileFieldsAreRefusedBeforeAnythingIsSent() {
        QFETCH(QString, number);
        QFETCH(QString, extension);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.connected());
        // The bad add is refused with an info box, and no row is added.
        f.console.dela().add(number, extension);
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(f.prompter.last().text, message);
        QCOMPARE(f.console.dela().unlimited().filledCount(), 0);
        f.console.dela().setEnablePosition(0);
        // A function number with a comma is refused the same way on write.
        f.console.dela().setFunctionNumber("1,2");
        f.console.dela().write();
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("the DELA function number have to be a number of 1 to 4 digits."));
        advance(f.time, 500);
        QVERIFY(f.commandsSent().isEmpty());
    }

    void importOf300LinesTellsWhatWasDropped() {
        Fixture f;
        QVERIFY(f.connected());
        QByteArray bytes;
        // 300 lines, numbers 6000000 to 6000299, each with extension i, an empty third field and
        // CRLF.
        for (int i = 0; i < 300; ++i)
            bytes += QByteArray::number(6000000 + i) + "," + QByteArray::number(i) + ",\r\n";
        const QString path = f.dir.filePath("300.csv");
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        f.console.dela().importCsv(path);
        // The table takes 259 rows, and the box reports the other 41 of the 300 lines as dropped.
        QCOMPARE(f.console.dela().unlimited().filledCount(), DelaTable::kRows);
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral(
                     "The file holds more entries than the table: 41 lines past row 259 were not imported."));
        // Export then import gives the same table.
        const QString copy = f.dir.filePath("copy.csv");
        f.console.dela().exportCsv(copy);
        // The table is cleared first so the rows counted next can only come from the exported
        // file.
        f.console.dela().unlimited().clear();
        f.console.dela().importCsv(copy);
        QCOMPARE(f.console.dela().unlimited().filledCount(), DelaTable::kRows);
        QCOMPARE(f.console.dela().unlimited().entry(258).number, QStringLiteral("6000258"));
    }

    void exportOverAnExistingFileAsksFirst_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("no keeps the file") << false;
        QTest::newRow("yes replaces it") << true;
    }
    void exportOverAnExistingFileAsksFirst() {
        QFETCH(bool, replace);
        Fixture f;
        const QString path = f.dir.filePath("old.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The existing file holds one line, so the test can tell whether it was replaced.
        old.write("9,9,\r\n");
        old.close();
        f.console.dela().unlimited().setEntry(0, {"1234567", "201", {}});
        f.prompter.script(replace ? Prompt::Button::Yes : Prompt::Button::No);
        f.console.dela().exportCsv(path);
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().text, path + "  already exists.\nDo you want to replace it?");
        QCOMPARE(f.prompter.last().defaultButton, Prompt::Button::No);
        // Waits until the scripted answer has closed the question before reading the file.
        QVERIFY(waitUntil([&] { return f.prompter.openCount() == 0; }));
        QFile in(path);
        QVERIFY(in.open(QIODevice::ReadOnly));
        // Yes writes one line per filled row as number, extension and an empty field, ending with
        // CRLF; No leaves the old line.
        QCOMPARE(in.readAll(), replace ? QByteArray("1234567,201,\r\n") : QByteArray("9,9,\r\n"));
    }

    void exportThatCannotBeWrittenSaysSo() {
        Fixture f;
        // The path is a directory: it exists, so the replace question appears, and writing to it
        // then fails.
        QVERIFY(QDir(f.dir.path()).mkdir("folder"));
        f.prompter.script(Prompt::Button::Yes);
        f.console.dela().exportCsv(f.dir.filePath("folder"));
        // Two boxes: the replace question, answered Yes, then the export error.
        QVERIFY(waitUntil([&] { return f.prompter.prompts().size() == 2; }));
        QCOMPARE(f.prompter.last().title, QStringLiteral("err"));
        QCOMPARE(f.prompter.last().text, QStringLiteral("Error export file !"));
    }
};

HALYARD_TEST_MAIN(TestConfigPagesSim)
#include "tst_config_pages_sim.moc"
