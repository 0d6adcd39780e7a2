/*
 * Tests the simulator's checks and module options outside the TCP tests: strictProblem judges
 * C_MOD and C_SIM lines against the sample state, and a strict simulator inside a ConsoleRig
 * refuses a bad command without changing state. Module makers are parsed from names and change
 * what a Responder answers for R_MOD12. A sample groups file is written under the ESN's name, read
 * back through GroupsTables, and then found by the console when it connects to the simulator and
 * builds its groups tree.
 */
#include "console_rig.h"
#include "model/groups_tables.h"
#include "module_setup.h"
#include "strict_checks.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using testsupport::advanceUntil;

class TestSimModules : public QObject {
    Q_OBJECT

private slots:
    // An empty problem means the line is accepted; otherwise the row gives the exact text
    // strictProblem must return.
    void strictModeNamesWhatIsWrong_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("problem");
        const QString sim =
            "C_SIM112,*31#,0000,,1,500,,0,0,0,0,00085923,62,00000000,0,00000000,0,00000000,0,0,";
        QTest::newRow("good C_MOD (Siemens port 1)") << "C_MOD11,,,,120,3,2,3,16,40,1,125,2"
                                                     << "";
        QTest::newRow("good C_MOD with empty fields") << "C_MOD12,,,,,,,,,,,,"
                                                      << "";
        QTest::newRow("good C_SIM") << sim << "";
        // Twelve fields follow the command name here, one fewer than C_MOD needs.
        QTest::newRow("C_MOD one field short") << "C_MOD11,,,,120,3,2,3,16,40,1,125"
                                               << "C_MOD needs 13 fields, got 12";
        QTest::newRow("C_MOD Siemens volume 5") << "C_MOD11,,,,120,5,2,3,16,40,1,125,2"
                                                << "transmit volume code \"5\" is outside its table";
        // The volume table depends on the port's module: 3 is refused on port 2, while on port 1
        // the refused code is 5.
        QTest::newRow("C_MOD WaveCom transmit 3") << "C_MOD12,,,,,3,35,4,20,100,0,50,"
                                                  << "transmit volume code \"3\" is outside its table";
        QTest::newRow("C_MOD send complete 2") << "C_MOD12,,,,,,,4,20,100,2,50,"
                                               << "send complete \"2\" is outside 0..1";
        // Non-numeric text is reported with the range, the same as an out-of-range number.
        QTest::newRow("C_MOD pause as text") << "C_MOD12,,,,,,,4,20,1x,0,50,"
                                             << "inter-digit pause \"1x\" is outside 1..200";
        // Dropping the final comma keeps 20 fields but breaks the rule that they end with a
        // separator.
        QTest::newRow("C_SIM without the last separator")
            << sim.chopped(1) << "C_SIM needs 20 fields ended by \",\", got 20";
        // Each replace edits the first time field, 00085923, to break one rule at a time.
        QTest::newRow("C_SIM seven-digit time")
            << QString(sim).replace("00085923", "0008592") << "time field 1 \"0008592\" is not eight digits";
        QTest::newRow("C_SIM hour 24") << QString(sim).replace("00085923", "00080024")
                                       << "time field 1 \"00080024\" has an hour above 23";
        QTest::newRow("C_SIM minutes 60") << QString(sim).replace("00085923", "60082359")
                                          << "time field 1 \"60082359\" has minutes above 59";
        // The replace hits the first ,,0,0,0,0, run, putting 125 into the BCCH lock field.
        QTest::newRow("C_SIM lock channel 125") << QString(sim).replace(",,0,0,0,0,", ",,125,0,0,0,")
                                                << "BCCH lock \"125\" is outside 0-124 and 512-885";
        QTest::newRow("C_SIM day mask 128")
            << QString(sim).replace(",62,", ",128,") << "day mask 1 \"128\" is outside 0..127";
        QTest::newRow("other commands are not judged") << "C_CLK01,02"
                                                       << "";
    }
    void strictModeNamesWhatIsWrong() {
        QFETCH(QString, line);
        QFETCH(QString, problem);
        QCOMPARE(gwsim::strictProblem(line, gwsim::GatewayState::sample()), problem);
    }

    // Strict checking runs inside the simulator on the live link: a bad line raises lineRefused
    // and a good one is applied.
    void strictSimulatorRefusesAndKeepsItsState() {
        testsupport::ConsoleRig rig;
        QVERIFY(rig.openLink());
        rig.setFaults([](auto& faults) { faults.strict = true; });
        QSignalSpy refused(&rig.sim, &GatewaySim::lineRefused);
        rig.console.objSpool().SendCommand("C_MOD11,,,,120,5,2,3,16,40,1,125,2");
        QVERIFY(testsupport::waitUntil([&] { return refused.size() == 1; }));
        // ports[0] is port 1; its transmit code stays 3 after the refused line.
        QCOMPARE(rig.sim.state().ports[0].settings.txCode, QStringLiteral("3"));
        rig.console.objSpool().SendCommand("C_MOD11,,,,120,4,2,3,16,40,1,125,2");
        // The in-table code 4 is applied, and the refusal count stays at one.
        QVERIFY(testsupport::waitUntil([&] { return rig.sim.state().ports[0].settings.txCode == "4"; }));
        QCOMPARE(refused.size(), 1);
    }

    void moduleMakerChangesTheAnswer_data() {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("answer");
        QTest::newRow("siemens") << "Siemens"
                                 << "A_MOD12,2,,0,120,3,2,4,20,100,0,50,2";
        QTest::newRow("wavecom") << "wavecom"
                                 << "A_MOD12,0,,0,0,254,35,4,20,100,0,50,0";
        QTest::newRow("cdma") << "CDMA"
                              << "A_MOD12,1,0501234567,0,0,0,51,4,20,100,0,50,0";
    }
    void moduleMakerChangesTheAnswer() {
        QFETCH(QString, maker);
        QFETCH(QString, answer);
        gwsim::GatewayState state = gwsim::GatewayState::sample();
        // parseModuleMaker reports success through its result and writes the maker through the
        // pointer.
        gwsim::ModuleMaker chosen{};
        QVERIFY(gwsim::parseModuleMaker(maker, &chosen));
        // ports[1] is port 2, the port R_MOD12 reads, so only its answer should change.
        gwsim::setModuleMaker(state.ports[1], chosen);
        gwsim::Responder responder(state);
        QCOMPARE(responder.answer("R_MOD12", {}), QStringList{answer});
        // An unknown maker name is refused.
        QVERIFY(!gwsim::parseModuleMaker("nokia", &chosen));
    }

    void sampleGroupsFileShowsTheGroupLayout() {
        QTemporaryDir dir;
        QString error;
        // The file goes into the given folder as groups plus the ESN plus .dat, and holds 11
        // records of kRecordLength bytes.
        const QString path = gwsim::writeSampleGroupsFile(dir.filePath("data"), "HG0012345678", &error);
        QCOMPARE(path, dir.filePath("data/groupsHG0012345678.dat"));
        QCOMPARE(QFileInfo(path).size(), qint64(11 * GroupsTables::kRecordLength));
        GroupsTables tables;
        QVERIFY(tables.LoadGroupsFile(path, true));
        QCOMPARE(tables.GroupMembers("PRT01"), (QStringList{"MOD11", "MOD12"}));
        QCOMPARE(tables.GroupMembers("MOD12"), (QStringList{"SIM121", "SIM122", "SIM123", "SIM124"}));
        // An ESN with path characters names no file: the returned path is empty and error says
        // why.
        QVERIFY(gwsim::writeSampleGroupsFile(dir.path(), "../x", &error).isEmpty());
        QCOMPARE(error, QStringLiteral("the ESN cannot name a file"));
    }

    // The console connecting to a gateway whose groups file is in its data folder.
    void portPresenceLoadsTheGatewaysGroupsFile() {
        testsupport::ConsoleRig rig;
        QString error;
        // The file goes into the rig's data folder under the ESN of the gateway the console
        // connects to.
        QVERIFY(!gwsim::writeSampleGroupsFile(rig.dir.filePath("data"), "HG0012345678", &error).isEmpty());
        ConnectionChoice choice;
        choice.g_Mode = "NET";
        choice.g_ip = "127.0.0.1";
        choice.g_port = QString::number(rig.sim.port());
        choice.hostText = "127.0.0.1";
        // The dialog runner is replaced by one that answers at once with the choice, so connecting
        // needs no user.
        rig.console.connection().setDialogRunner([choice](auto done) { done(choice); });
        rig.console.connection().ConnectToggle(QString(), true);
        // Simulated time runs until the console knows the ports, then until its loading bar stops,
        // each with its own limit.
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.console.connection().g_GotPorts; }, 15000));
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.console.loadingBar().isStarted(); }, 5000));
        const GroupsTree& tree = rig.console.groupsTree();
        // The tree opens on the group and selects it, and the ports node names both modules.
        QCOMPARE(tree.nodes().front().key, QStringLiteral("GRP01"));
        QCOMPARE(tree.nodes()[std::size_t(tree.indexOf("PRT01"))].caption, QStringLiteral("Ports(2)"));
        QCOMPARE(tree.selectedKey(), QStringLiteral("GRP01"));
        // The automatic click on the group opens its view without reading anything.
        QCOMPARE(rig.sim.receivedLines().filter("R_MOD").size(), 0);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestSimModules)
#include "tst_sim_modules.moc"
