/*
 * Checks the cell view against the simulated gateway. It covers how the received level is
 * formatted, and how opening the view for a port asks first for the serving cell, then for the
 * neighbours, fills places 0 to 6 and marks which neighbours can be clicked. Each case builds a
 * connected Fixture and may set simulator faults, such as missing, delayed or other-port answers.
 * It then waits in simulated time with until and settle and counts the request lines the simulator
 * received. Closing, timeouts and late answers must leave the view closed, the bar hidden and no
 * neighbour request sent. Choosing a cell or automatic selection sends a command that changes the
 * port's status.
 */
#include "monitor_rig.h"
#include "test_main.h"

using monitorrig::Fixture;

// The cell view's two phases against the simulator: serving cell, then the
// neighbours; late, missing and foreign answers; closing in the middle.
class TestCellInfo : public QObject {
    Q_OBJECT

    static QStringList placeTexts(const CellInfo& cells, int place) {
        // Copies one place's six fields into a list so a whole place can be compared at once.
        // Place 6 is the serving cell.
        const CellInfo::Place& p = cells.place(place);
        return QStringList(p.begin(), p.end());
    }

private slots:
    // 99, 0 and empty show nothing, and any level above 31 shows as 31. The shown rows fit -113 +
    // 2 × level, e.g. 10 gives -93.
    void rxLevelAsShown_data() {
        QTest::addColumn<QString>("rx");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no level") << "99"
                                  << "";
        QTest::newRow("zero") << "0"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("31") << "31"
                            << "-51";
        QTest::newRow("above 31 is 31") << "45"
                                        << "-51";
        QTest::newRow("10") << "10"
                            << "-93";
    }
    void rxLevelAsShown() {
        QFETCH(QString, rx);
        QFETCH(QString, shown);
        QCOMPARE(CellInfo::rxText(rx), shown);
    }

    void servingCellThenNeighbours() {
        Fixture f;
        QVERIFY(f.connected());
        CellInfo& cells = f.monitor().cells();
        cells.open("11");
        QCOMPARE(cells.phase(), CellInfo::Phase::Serving);
        QVERIFY(f.console.monitorBar().Visible());
        // 3000 ms is only an upper bound on the wait; the assertion below shows both answers came
        // far sooner.
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Shown; }, 3000));
        // Both answers came quickly: well before a phase's ten seconds.
        QVERIFY(f.time.now() < 1000);
        // Each request is sent exactly once.
        QCOMPARE(f.received("R_CLM11"), 1);
        QCOMPARE(f.received("R_CLN11"), 1);
        // Place 6 holds the serving cell, filled from the first answer.
        QCOMPARE(placeTexts(cells, 6), (QStringList{"425", "2101", "31021", "23", "75", "-51db"}));
        QCOMPARE(placeTexts(cells, 0), (QStringList{"425", "2101", "31022", "17", "68", "-73 db"}));
        QCOMPARE(placeTexts(cells, 1)[5], QString());
        QCOMPARE(placeTexts(cells, 2)[5], QString());
        QCOMPARE(placeTexts(cells, 3)[5], QStringLiteral("-51 db"));
        // Place 4 is wholly blank, and only places 0 to 3, which carry data, are clickable.
        QCOMPARE(placeTexts(cells, 4), QStringList(6));
        for (int place = 0; place < 6; ++place)
            QCOMPARE(cells.clickable(place), place < 4);
        // The bar shows only while a phase is waiting.
        QVERIFY(!f.console.monitorBar().Visible());
        QVERIFY(cells.isOpen());
    }

    void noServingAnswerClosesTheViewAfterAboutTenSeconds() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_CLM"}; });
        CellInfo& cells = f.monitor().cells();
        cells.open("12");
        // Without a serving answer the view is still open at 9 s and closes before 11 s.
        f.settle(9000);
        QVERIFY(cells.isOpen());
        QVERIFY(f.until([&] { return !cells.isOpen(); }, 2000));
        QVERIFY(!f.console.monitorBar().Visible());
        f.settle(20000);
        QCOMPARE(f.received("R_CLN12"), 0);
        // After the timeout no timer is left due, or else the bar is no longer running.
        QCOMPARE(f.time.nextDueIn() < 0 || !f.console.monitorBar().isRunning(), true);
    }

    void aLateServingAnswerAfterTheViewClosedChangesNothing() {
        Fixture f;
        QVERIFY(f.connected());
        // Answers come 12 s late, after the view has closed at about 10 s.
        f.setFaults([](auto& faults) { faults.answerDelayMs = 12000; });
        CellInfo& cells = f.monitor().cells();
        QSignalSpy changed(&cells, &CellInfo::changed);
        cells.open("11");
        QVERIFY(f.until([&] { return !cells.isOpen(); }, 11000));
        // Cleared so that only signals after closing are counted.
        changed.clear();
        f.settle(5000);
        // The late serving answer neither emits changed, nor fills place 6, nor triggers the
        // neighbour request.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(placeTexts(cells, 6), QStringList(6));
        QCOMPARE(f.received("R_CLN11"), 0);
    }

    void aMissingNeighbourAnswerIsGivenUpAndTheServingCellStays() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"R_CLN"}; });
        CellInfo& cells = f.monitor().cells();
        cells.open("11");
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Neighbours; }, 1000));
        // The neighbour phase waits its own ten seconds: still waiting after 9 s, done by 11 s.
        f.settle(9000);
        QCOMPARE(cells.phase(), CellInfo::Phase::Neighbours);
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Shown; }, 2000));
        QVERIFY(!f.console.monitorBar().Visible());
        // The serving cell's fields stay. With no neighbour answer, no place can be clicked.
        QCOMPARE(placeTexts(cells, 6)[4], QStringLiteral("75"));
        for (int place = 0; place < 6; ++place)
            QVERIFY(!cells.clickable(place));
        // Neither request is retried.
        f.settle(20000);
        QCOMPARE(f.received("R_CLN11"), 1);
        QCOMPARE(f.received("R_CLM11"), 1);
    }

    void answersForTheOtherPortAreIgnored() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.answerOtherPort = true; });
        CellInfo& cells = f.monitor().cells();
        cells.open("11");
        // After 500 ms the other-port answer has been ignored: the view is still in its serving
        // phase with place 6 blank, and it then times out as if no answer had come.
        f.settle(500);
        QCOMPARE(cells.phase(), CellInfo::Phase::Serving);
        QCOMPARE(placeTexts(cells, 6), QStringList(6));
        QVERIFY(f.until([&] { return !cells.isOpen(); }, 11000));
        QCOMPARE(f.received("R_CLN11"), 0);
    }

    void closingInTheServingPhaseEndsEverything() {
        Fixture f;
        QVERIFY(f.connected());
        // A 300 ms delay makes close() fall inside the serving phase.
        f.setFaults([](auto& faults) { faults.answerDelayMs = 300; });
        CellInfo& cells = f.monitor().cells();
        cells.open("11");
        cells.close();
        QVERIFY(!f.console.monitorBar().Visible());
        // 15 s later the delayed answer has come and gone without reopening the view or filling
        // anything.
        f.settle(15000);
        QVERIFY(!cells.isOpen());
        QCOMPARE(f.received("R_CLN11"), 0);
        QCOMPARE(placeTexts(cells, 6), QStringList(6));
        // The next opening starts clean and runs to the end.
        f.setFaults([](auto& faults) { faults.answerDelayMs = 0; });
        cells.open("11");
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Shown; }, 3000));
    }

    void fixingACellOrAutomaticSelectionGoesToTheGateway() {
        Fixture f;
        QVERIFY(f.connected());
        CellInfo& cells = f.monitor().cells();
        cells.open("12");
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Shown; }, 3000));
        // selectCell closes the view and sends the chosen neighbour's cell for port 2; the port
        // status then shows BCCH: 81.
        cells.selectCell(1);
        QVERIFY(!cells.isOpen());
        QVERIFY(f.until([&] { return f.console.status().port(2).bcchText == u"BCCH: 81"; }, 1000));
        QCOMPARE(f.received("C_CLM12,81"), 1);
        cells.open("12");
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Shown; }, 3000));
        QCOMPARE(cells.place(6)[CellInfo::kBchField], QStringLiteral("81"));
        // Automatic selection sends 0 for the port, and the port status shows AUTO.
        cells.automatic();
        QVERIFY(f.until([&] { return f.console.status().port(2).bcchText == u"BCCH: AUTO"; }, 1000));
        QCOMPARE(f.received("C_CLM12,0"), 1);
        // Closed views send nothing more.
        cells.selectCell(0);
        cells.automatic();
        f.settle();
        // The count is still 1, so neither call after automatic() sent anything.
        QCOMPARE(f.received("C_CLM12,0"), 1);
    }

    void anIncompleteNeighbourGroupHasNoClickArea() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.incompleteNeighbours = true; });
        CellInfo& cells = f.monitor().cells();
        cells.open("11");
        QVERIFY(f.until([&] { return cells.phase() == CellInfo::Phase::Shown; }, 3000));
        // Place 3 lacks its last two fields, so it is shown but not clickable, while place 2 is.
        QCOMPARE(placeTexts(cells, 3), (QStringList{"425", "2102", "40118", "44", "", ""}));
        QVERIFY(cells.clickable(2));
        QVERIFY(!cells.clickable(3));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCellInfo)
#include "tst_cell_info.moc"
