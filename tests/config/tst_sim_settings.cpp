/*
 * Tests how SIM settings are parsed from gateway lines into the model and built from a form into
 * C_SIM command lines. Answers and echoes go through simsettings::apply, while lines come from the
 * simcommand single and group builders, whose line or exact error text is compared. A time-table
 * row is encoded as two-digit from minutes, from hours, to minutes and to hours, followed by a day
 * mask, and both directions are checked. The rig tests write through the SIM editor and the write
 * queue against a simulator, with scripted prompt answers and injected faults.
 */
#include "config/sim_command.h"
#include "config/sim_settings_codec.h"
#include "editor_rig.h"
#include "link/message_grammar.h"
#include "test_main.h"

using testsupport::advanceUntil;

namespace {

// Day slots: 0 Saturday, 1 Friday ... 5 Monday, 6 Sunday.
constexpr std::array<bool, 7> kMondayToFriday{false, true, true, true, true, true, false};

// As in the port tests, "A_" marks an answer. The echo test shows that an echo leaves unchanged
// whatever it carries blank.
void feedSimLine(GatewayModel& model, const QString& line) {
    const Message message(line);
    simsettings::apply(model, message, line.startsWith(QLatin1String("A_")));
}

// SIM 2 of port 1 as an operator leaves it: row 1 in use on weekdays, rows 2 to 4 unused.
SimForm form() {
    // The include boxes keep their defaults, and the "every box included" row shows that those
    // defaults are all ticked.
    SimForm f;
    f.predial = "*31#";
    f.pin = "0000";
    f.callerId = 1;
    f.callMinutes = "500";
    f.bcchLock = "0";
    f.rssiIndex = 0;
    f.bcchTimer = "0";
    f.operatorId = "0";
    // Row 1 encodes as 00085923 with mask 62 in the built lines.
    f.rows[0] = {"08:00", "23:59", kMondayToFriday};
    for (int r = 1; r < 4; ++r)
        f.rows[std::size_t(r)] = {"00:00", "00:00", {}};
    return f;
}

using SimChange = std::function<void(SimForm&)>;
// Rows 2 to 4 of the base form, each 00:00 to 00:00 with no days, as they appear in a built line,
// including the comma after the last mask.
const QString kRows234 = QStringLiteral("00000000,0,00000000,0,00000000,0,");

} // namespace

Q_DECLARE_METATYPE(SimChange)

class TestSimSettings : public QObject {
    Q_OBJECT

private slots:
    // Field 11, "00085923", splits into from 08:00 and to 23:59. Mask 62 sets slots 1 to 5, which
    // are Friday to Monday.
    void answerFillsTheSimRecord() {
        GatewayModel model;
        feedSimLine(model,
                    "A_SIM112,*31#,1234,0,1,500,0,0,0,0,0,00085923,62,00000000,0,00000000,0,00000000,0,0");
        const SimRecord* r = model.sim(1, 1, 2);
        QCOMPARE(r->predial, QStringLiteral("*31#"));
        QCOMPARE(r->callerId, QStringLiteral("1"));
        QCOMPARE(r->fromTime[0], QStringLiteral("08:00"));
        QCOMPARE(r->toTime[0], QStringLiteral("23:59"));
        QStringList days;
        for (int d = 0; d < 7; ++d)
            days << r->dayFlags[0][std::size_t(d)];
        QCOMPARE(days.join(""), QStringLiteral("0111110"));
        QCOMPARE(r->fromTime[1], QStringLiteral("00:00"));
    }

    // Slot d carries bit 6 - d. Saturday in slot 0 is 64, Sunday in slot 6 is 1, and slots 1 to 5
    // add up to 32+16+8+4+2 = 62.
    void masksFlagTheirDays_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QString>("daySlots");
        QTest::newRow("every day") << 127 << "1111111";
        QTest::newRow("Sunday only, the last slot") << 1 << "0000001";
        QTest::newRow("Saturday only, the first slot") << 64 << "1000000";
        QTest::newRow("Monday to Friday") << 62 << "0111110";
    }
    // Checks both directions: dayMask turns the slots into the number, and an answer carrying that
    // number as row 1's mask sets the same flags.
    void masksFlagTheirDays() {
        QFETCH(int, mask);
        QFETCH(QString, daySlots);
        std::array<bool, 7> days{};
        for (int d = 0; d < 7; ++d)
            days[std::size_t(d)] = daySlots[d] == '1';
        QCOMPARE(simcommand::dayMask(days), mask);
        GatewayModel model;
        feedSimLine(
            model, QStringLiteral("A_SIM111,,,0,0,1,0,0,0,0,0,00000000,%1,00000000,0,00000000,0,00000000,0,0")
                       .arg(mask));
        QString flags;
        for (int d = 0; d < 7; ++d)
            flags += model.sim(1, 1, 1)->dayFlags[0][std::size_t(d)];
        QCOMPARE(flags, daySlots);
    }

    // The line fields are: predial, PIN, an empty field, caller ID, call minutes, an empty field,
    // BCCH lock, RSSI index, BCCH timer, operator ID, four time/mask pairs in fields 11 to 18,
    // then 0 and a trailing comma.
    void singleSimLinesAreBuiltFromTheForm_data() {
        QTest::addColumn<SimChange>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("every box included")
            << SimChange([](SimForm&) {})
            << "C_SIM112,*31#,0000,,1,500,,0,0,0,0,00085923,62," + kRows234 + "0,";
        // 08:30 to 17:45 becomes 30084517, and Saturday plus Sunday give 64 + 1 = 65.
        QTest::newRow("times from 08:30 to 17:45") << SimChange([](SimForm& f) {
            f.rows[0] = {"08:30", "17:45", {true, false, false, false, false, false, true}};
        }) << "C_SIM112,*31#,0000,,1,500,,0,0,0,0,30084517,65," + kRows234 + "0,";
        // Empty boxes default to 00:00 and 23:59. With no days ticked, row 2 becomes 00005923 with
        // mask 0.
        QTest::newRow("empty start and end boxes are 00:00 and 23:59") << SimChange([](SimForm& f) {
            f.rows[1] = {"", "", {}};
        }) << "C_SIM112,*31#,0000,,1,500,,0,0,0,0,00085923,62,00005923,0,00000000,0,00000000,0,0,";
        // A blank predial or PIN is sent as a single space, not as an empty field.
        QTest::newRow("predial of spaces is one space, empty PIN too") << SimChange([](SimForm& f) {
            f.predial = "   ";
            f.pin = "";
        }) << "C_SIM112, , ,,1,500,,0,0,0,0,00085923,62," + kRows234 + "0,";
        // Empty call minutes go out as 59999, and an empty lock channel goes out as 0.
        QTest::newRow("empty call minutes and lock channel") << SimChange([](SimForm& f) {
            f.callMinutes = "";
            f.bcchLock = "";
        }) << "C_SIM112,*31#,0000,,1,59999,,0,0,0,0,00085923,62," + kRows234 + "0,";
        // The lock channel ranges are 0-124 and 512-885, and 512 is the lower edge of the second
        // range.
        QTest::newRow("lock channel 512 passes")
            << SimChange([](SimForm& f) { f.bcchLock = "512"; })
            << "C_SIM112,*31#,0000,,1,500,,512,0,0,0,00085923,62," + kRows234 + "0,";
        // An unticked BCCH box skips the lock check, so 125, refused when the box is ticked, is
        // accepted and fields 7 to 10 go out empty.
        QTest::newRow("BCCH box unticked: no check, fields 7 to 10 empty") << SimChange([](SimForm& f) {
            f.include[SimForm::Bcch] = false;
            f.bcchLock = "125";
        }) << "C_SIM112,*31#,0000,,1,500,,,,,,00085923,62," + kRows234 + "0,";
        // An unticked time table is likewise neither checked nor sent, so the malformed 8:30
        // passes.
        QTest::newRow("time table unticked: fields 11 to 18 empty") << SimChange([](SimForm& f) {
            f.include[SimForm::TimeTable] = false;
            f.rows[0].from = "8:30";
        }) << "C_SIM112,*31#,0000,,1,500,,0,0,0,0,,,,,,,,,0,";
        QTest::newRow("predial, PIN, caller ID unticked") << SimChange([](SimForm& f) {
            f.include[SimForm::Predial] = f.include[SimForm::Pin] = f.include[SimForm::CallerId] = false;
        }) << "C_SIM112,,,,,500,,0,0,0,0,00085923,62," + kRows234 + "0,";
        QTest::newRow("unchosen caller-ID list sends it empty")
            << SimChange([](SimForm& f) { f.callerId = -1; })
            << "C_SIM112,*31#,0000,,,500,,0,0,0,0,00085923,62," + kRows234 + "0,";
    }
    void singleSimLinesAreBuiltFromTheForm() {
        QFETCH(SimChange, change);
        QFETCH(QString, line);
        SimForm f = form();
        change(f);
        // Only the key and the form are needed. The model is not consulted for a single SIM.
        const SimCommandResult built = simcommand::buildSingleSimCommand("SIM112", f);
        QCOMPARE(built.error, QString());
        QCOMPARE(built.line, line);
    }

    // The builder returns the rows it used, with empty boxes filled in, so the editor can show the
    // times it sent.
    void emptyTimeBoxesAreFilledForTheView() {
        SimForm f = form();
        f.rows[2] = {"", "", {}};
        const SimCommandResult built = simcommand::buildSingleSimCommand("SIM112", f);
        QCOMPARE(built.rows[2].from, QStringLiteral("00:00"));
        QCOMPARE(built.rows[2].to, QStringLiteral("23:59"));
    }

    // A missing colon gives the format message. Other text of the wrong length or with non-digits
    // gives the "must to be Number" message. Range errors name the row, counted from 1, and say
    // whether the hour or the minutes failed.
    void malformedValuesNeverReachALine_data() {
        QTest::addColumn<SimChange>("change");
        QTest::addColumn<QString>("error");
        const QString fromNumber = "ERROR: 'Time table limit from' must to be Number in the format: HH:MM ";
        const QString toNumber = "ERROR: 'Time table limit to' must to be Number in the format: HH:MM ";
        const QString lock = "ERROR: BCCH Lock must to be in the ranges: 0-124 OR 512-885 ";
        const QString timer = "ERROR: BCCH Timer must to be in the ranges: 0-250 .";
        const QString id = "ERROR: BCCH Operator ID must to be in the ranges: 0-999999 .";
        QTest::newRow("start without colon")
            << SimChange([](SimForm& f) { f.rows[0].from = "0830"; })
            << "ERROR: 'Time table limit from' must to be in the format: HH:MM ";
        QTest::newRow("end without colon") << SimChange([](SimForm& f) { f.rows[3].to = "1745"; })
                                           << "ERROR: 'Time table limit to' must to be in the format: HH:MM ";
        QTest::newRow("start with one hour digit")
            << SimChange([](SimForm& f) { f.rows[0].from = "8:30"; }) << fromNumber;
        QTest::newRow("start with one minute digit")
            << SimChange([](SimForm& f) { f.rows[0].from = "08:3"; }) << fromNumber;
        QTest::newRow("start with a comma")
            << SimChange([](SimForm& f) { f.rows[1].from = "08:3,"; }) << fromNumber;
        QTest::newRow("end with a CR") << SimChange([](SimForm& f) { f.rows[1].to = "17:4\r"; }) << toNumber;
        QTest::newRow("end with letters")
            << SimChange([](SimForm& f) { f.rows[0].to = "ab:cd"; }) << toNumber;
        // 24:00 is refused in a single write, although the group builder sends it.
        QTest::newRow("end 24:00 in row 2") << SimChange([](SimForm& f) { f.rows[1].to = "24:00"; })
                                            << "ERROR: 'Time table limit To' (Line 2) , Hour not correct .";
        QTest::newRow("start 25:00 in row 3")
            << SimChange([](SimForm& f) { f.rows[2].from = "25:00"; })
            << "ERROR: 'Time table limit From' (Line 3) , Hour not correct .";
        QTest::newRow("end minutes 60") << SimChange([](SimForm& f) { f.rows[0].to = "23:60"; })
                                        << "ERROR: 'Time table limit To' (Line 1) , Minutes not correct . ";
        QTest::newRow("start minutes 99")
            << SimChange([](SimForm& f) { f.rows[0].from = "08:99"; })
            << "ERROR: 'Time table limit From' (Line 1) , Minutes not correct .";
        QTest::newRow("lock channel 125") << SimChange([](SimForm& f) { f.bcchLock = "125"; }) << lock;
        QTest::newRow("lock channel 886") << SimChange([](SimForm& f) { f.bcchLock = "886"; }) << lock;
        QTest::newRow("lock channel with a comma")
            << SimChange([](SimForm& f) { f.bcchLock = "1,2"; }) << lock;
        QTest::newRow("timer 251") << SimChange([](SimForm& f) { f.bcchTimer = "251"; }) << timer;
        QTest::newRow("timer with a letter") << SimChange([](SimForm& f) { f.bcchTimer = "2x"; }) << timer;
        // The operator ID's upper bound is 999999, so 1000000 is the first value refused.
        QTest::newRow("operator ID 1000000") << SimChange([](SimForm& f) { f.operatorId = "1000000"; }) << id;
        QTest::newRow("operator ID with a LF")
            << SimChange([](SimForm& f) { f.operatorId = "425\n01"; }) << id;
        QTest::newRow("predial with a comma")
            << SimChange([](SimForm& f) { f.predial = "*31#,1"; })
            << "ERROR: 'Predial' may not hold a comma or a control character.";
        // The text after the CR is shaped like another command. Predial and PIN have messages that
        // name the field, while call minutes use the generic one.
        QTest::newRow("PIN with a CR starting a command")
            << SimChange([](SimForm& f) { f.pin = "12\rC_STP11,0"; })
            << "ERROR: 'PIN Code' may not hold a comma or a control character.";
        QTest::newRow("call minutes with a comma")
            << SimChange([](SimForm& f) { f.callMinutes = "5,0"; })
            << "ERROR: a value may not hold a comma or a control character.";
    }
    // Each row must yield its exact error together with an empty line.
    void malformedValuesNeverReachALine() {
        QFETCH(SimChange, change);
        QFETCH(QString, error);
        SimForm f = form();
        change(f);
        const SimCommandResult built = simcommand::buildSingleSimCommand("SIM112", f);
        QCOMPARE(built.error, error);
        QCOMPARE(built.line, QString());
    }

    // The group builder takes predial 9 and PIN 4321 from the stored record of SIM 2 on port 2
    // instead of from the form, and skips range checks, so 24:00 goes out as 00000024. It leaves
    // empty lock, timer, call minutes and an unchosen RSSI empty, whereas the single builder turns
    // empty call minutes and lock into 59999 and 0.
    void groupBuilderTakesPredialAndPinFromTheRecordAndSkipsTimeRanges() {
        GatewayModel model;
        feedSimLine(model, "A_SIM122,9,4321,0,0,800,0,0,0,0,0,00000000,0,00000000,0,00000000,0,00000000,0,0");
        SimForm f = form();
        f.rows[1].to = "24:00"; // no range checks in group writes
        f.bcchLock = "";
        f.rssiIndex = -1;
        f.bcchTimer = ""; // hidden in the group view
        f.callMinutes = "";
        const SimCommandResult built = simcommand::buildGroupSimCommand(model, "SIM122", f);
        QCOMPARE(built.error, QString());
        QCOMPARE(built.line, "C_SIM122,9,4321,,1,,,,,,0,00085923,62,00000024,0,00000000,0,00000000,0,0,");
        // A group key such as SMM012 builds no member line, and the result's line is "OK".
        QCOMPARE(simcommand::buildGroupSimCommand(model, "SMM012", f).line, QStringLiteral("OK"));
        f.rows[0].from = "8:00";
        // validateGroupSimForm still checks the time format, so 8:00 is refused even though ranges
        // go unchecked.
        QCOMPARE(simcommand::validateGroupSimForm(f).error,
                 QStringLiteral("ERROR: 'Time table limit from' must to be Number in the format: HH:MM "));
    }

    // The echo carries only call minutes and field 19, so every other stored value stays. A later
    // echo with a single-space predial also leaves the predial unchanged.
    void echoesChangeOnlyWhatTheyCarry() {
        GatewayModel model;
        feedSimLine(model,
                    "A_SIM112,*31#,1234,0,1,500,0,0,0,0,0,00085923,62,00000000,0,00000000,0,00000000,0,0");
        feedSimLine(model, "C_SIM112,,,,,59999,,,,,,,,,,,,,,0,");
        const SimRecord* r = model.sim(1, 1, 2);
        QCOMPARE(r->predial, QStringLiteral("*31#"));
        QCOMPARE(r->pin, QStringLiteral("1234"));
        QCOMPARE(r->callerId, QStringLiteral("1"));
        QCOMPARE(r->callMinutes, QStringLiteral("59999"));
        QCOMPARE(r->fromTime[0], QStringLiteral("08:00")); // time table not carried: unchanged
        QCOMPARE(r->dayFlags[0][1], QStringLiteral("1"));
        feedSimLine(model, "C_SIM112, ,");
        QCOMPARE(r->predial, QStringLiteral("*31#")); // a blank echo is not stored
        QCOMPARE(r->callMinutes, QStringLiteral("59999"));
    }

    // --- writes through the write queue against the simulator ---------------

    void singleSimWriteIsConfirmedAndReadBack() {
        // The tree is built without groups, so SIM112 selects SIM 2 of port 1 directly.
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.console.groupsTree().select("SIM112");
        rig.prompter.script(Prompt::Button::Yes); // never read on this connection: asked first
        QVERIFY(rig.console.simEditor().write(form()));
        QVERIFY(rig.writeEnded());
        QCOMPARE(rig.prompter.prompts().front().title, QStringLiteral("Warning"));
        const QString line = "C_SIM112,*31#,0000,,1,500,,0,0,0,0,00085923,62," + kRows234 + "0,";
        QCOMPARE(rig.commandsSent(), QStringList{line});
        QCOMPARE(rig.panel(), QStringLiteral("Write data complete successful.."));
        // Before the read-back, the model already holds the values of the confirmed line.
        const SimRecord* r = rig.console.model().sim(1, 1, 2);
        QCOMPARE(r->fromTime[0], QStringLiteral("08:00"));
        QCOMPARE(r->callMinutes, QStringLiteral("500"));
        QVERIFY(rig.read("SIM112"));
        QCOMPARE(rig.sim.receivedLines().last(), QStringLiteral("R_SIM112"));
        QCOMPARE(r->toTime[0], QStringLiteral("23:59"));
        // Slot 5 is Monday in the slot order given at the top of the file.
        QCOMPARE(r->dayFlags[0][5], QStringLiteral("1")); // Monday
        QCOMPARE(r->pin, QStringLiteral("0000"));
    }

    // SMM012 reaches SIM 2 of each port in group 01, with one line per port.
    void groupSimWriteReachesTheSameSlotOfEveryPort() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        QVERIFY(rig.read("SIM112"));
        rig.groups(bothPortsInGroup01());
        rig.console.groupsTree().select("SMM012");
        // This value is taken before the write to show that a hidden call-minutes field leaves the
        // simulator's value alone. ports[1].sims[1] is port 2, SIM 2, counted from 0.
        const QString minutesBefore = rig.sim.state().ports[1].sims[1].callMinutes;
        SimForm f = form();
        // A predial typed into the group form is not sent. Only a record that has been read
        // supplies predial and PIN.
        f.predial = "ignored";
        f.bcchLock = "";
        f.rssiIndex = -1;
        f.bcchTimer = "";
        f.callMinutes = "";
        f.operatorId = "";
        QVERIFY(rig.console.simEditor().write(f));
        QVERIFY(rig.writeEnded());
        // SIM 2 of port 1 was read: its own predial and PIN go back; SIM 2 of port 2 was not.
        QCOMPARE(rig.commandsSent(),
                 (QStringList{"C_SIM112,*31#,0000,,1,,,,,,,00085923,62," + kRows234 + "0,",
                              "C_SIM122,,,,1,,,,,,,00085923,62," + kRows234 + "0,"}));
        QCOMPARE(rig.console.model().sim(1, 2, 2)->fromTime[0], QStringLiteral("08:00"));
        QCOMPARE(rig.sim.state().ports[1].sims[1].timeFields[0], QStringLiteral("00085923"));
        QCOMPARE(rig.sim.state().ports[1].sims[1].callMinutes, minutesBefore); // hidden: not written
    }

    // The strict simulator refuses hours above 23, which the group builder lets through. Both
    // member lines are refused, the two scripted answers take the first two prompts, and a third
    // prompt lists both ports.
    void strictGatewayRefusesAnHourAboveTwentyThree() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.setFaults([](auto& faults) { faults.strict = true; });
        QSignalSpy refused(&rig.sim, &GatewaySim::lineRefused);
        rig.prompter.script(Prompt::Button::Ignore);
        rig.prompter.script(Prompt::Button::Cancel);
        rig.console.groupsTree().select("SMM013");
        SimForm f = form();
        f.rows[0].to = "24:00";
        QVERIFY(rig.console.simEditor().write(f));
        QVERIFY(rig.writeEnded());
        QCOMPARE(refused.size(), 2);
        QCOMPARE(refused.at(0).at(0).toString().left(8), QStringLiteral("C_SIM113"));
        // 08:00 to 24:00 encodes as 00080024, which the simulator reports as time field 1.
        QCOMPARE(refused.at(0).at(1).toString(),
                 QStringLiteral("time field 1 \"00080024\" has an hour above 23"));
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.prompter.prompts().size() == 3; }, 5000));
        QCOMPARE(rig.prompter.prompts()[2].text,
                 QStringLiteral("Error: can't write data to : \r\nPort 1\r\nPort 2"));
        // Port 1's SIM 3 in the simulator keeps its earlier time field, so the refused line was
        // not applied.
        QCOMPARE(rig.sim.state().ports[0].sims[2].timeFields[0], QStringLiteral("30084517")); // unchanged
    }

    // Row 4's empty boxes are filled, and timeRowsAdjusted fires once, before the lock check
    // fails. The view therefore shows the filled times even though nothing is sent.
    void invalidSingleSimWriteSendsNothing() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.console.groupsTree().select("SIM111");
        QSignalSpy adjusted(&rig.console.simEditor(), &SimEditor::timeRowsAdjusted);
        SimForm f = form();
        f.rows[3] = {"", "", {}};
        f.bcchLock = "125";
        QVERIFY(!rig.console.simEditor().write(f));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Palvex message"));
        QCOMPARE(rig.prompter.last().text,
                 QStringLiteral("ERROR: BCCH Lock must to be in the ranges: 0-124 OR 512-885 "));
        QCOMPARE(adjusted.size(), 1);
        testsupport::settle();
        QVERIFY(rig.commandsSent().isEmpty());
    }

    // SMM021 has no member ports in the groups set up here, so write returns false with an info
    // prompt.
    void groupSlotWithoutMembersTellsTheOperator() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.console.groupsTree().select("SMM021");
        QVERIFY(!rig.console.simEditor().write(form()));
        QCOMPARE(rig.prompter.last().text, QStringLiteral("There is no ports in this group!!"));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("info"));
    }
};

// The moc include that follows supplies the meta-object code for the Q_OBJECT class declared in
// this .cpp file.
HALYARD_TEST_GUILESS_MAIN(TestSimSettings)
#include "tst_sim_settings.moc"
