/*
 * Tests how port settings move between a form, command lines and the gateway model. The pure tests
 * feed answer ("A_") and echo ("C_") lines into a GatewayModel through portsettings::apply. They
 * then either build a line with MWriteSet::buildPortCommand and compare it field by field, or
 * compare the exact error text. The rig tests run the port editor's write through the console's
 * write queue against a simulator, with scripted prompt buttons and injected link faults. They
 * then check the lines sent, the status panel, the prompts and the model. Each data-driven slot
 * pairs a _data row builder with the slot that fetches its columns.
 */
#include "config/port_command.h"
#include "config/port_settings_codec.h"
#include "editor_rig.h"
#include "link/message_grammar.h"
#include "test_main.h"

using testsupport::advanceUntil;

namespace {

// The sample gateway's answers: port 1 Siemens, port 2 WaveCom.
const QString kSiemens = QStringLiteral("A_MOD11,2,,0,120,3,2,3,16,40,1,125,2");
const QString kWaveCom = QStringLiteral("A_MOD12,0,,0,0,254,35,4,20,100,0,50,0");

// Only lines starting with "A_" are applied as answers. The echo tests below show the difference:
// an answer stores an absent trailing field as empty, while an echo leaves any field it does not
// carry untouched.
void feedPortLine(GatewayModel& model, const QString& line) {
    const Message message(line);
    portsettings::apply(model, message, line.startsWith(QLatin1String("A_")));
}

// Fills only the four text boxes that every test sets, and leaves the other members at PortForm's
// defaults. Each data row's change lambda then only states what differs from this base.
PortForm form(const QString& min, const QString& max, const QString& pause, const QString& relax) {
    PortForm f;
    f.minDigits = min;
    f.maxDigits = max;
    f.pause = pause;
    f.relaxTime = relax;
    return f;
}

using PortChange = std::function<void(PortForm&)>;

} // namespace

// Registers the lambda type with Qt's meta-type system, which QTest::addColumn and QFETCH need to
// hold it in a data table.
Q_DECLARE_METATYPE(PortChange)

class TestPortSettings : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a port key, the CDMA flag, a change on top of the base form and the exact
    // expected line. The base form is 3, 16, 40, 2.5, positions 2 and 3, send complete 0. The line
    // fields are: key, CDMA flag, two left empty in every row, the no-reg timer (or the WaveCom
    // restore day), TX, RX, min, max, pause, send complete, relax time and audio bits.
    void linesAreBuiltFromTheForm_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("cdma");
        QTest::addColumn<PortChange>("change");
        QTest::addColumn<QString>("line");
        QTest::newRow("Siemens, everything included") << "MOD11" << false << PortChange([](PortForm& f) {
            // The padded " 120 " is sent as 120, so surrounding spaces are trimmed before the
            // value is checked and written.
            f.noRegTimer = " 120 ";
            f.txSiemens = 1;
            f.rxSiemens = 2;
            f.sendComplete = 1;
        }) << "C_MOD11,,,,120,3,2,3,16,40,1,125,2";
        QTest::newRow("Siemens, comfort on and audio mode 6")
            << "MOD11" << false << PortChange([](PortForm& f) {
                   f.noRegTimer = "0";
                   f.comfortTone = 1;
                   f.audioMode = 1;
               })
            << "C_MOD11,,,,0,4,4,3,16,40,0,125,1";
        // The WaveCom slider positions are encoded into the TX and RX fields: 0 and 6 give 250 and
        // 9, and the base 2 and 3 give 254 and 51. The restore day goes into field 4.
        QTest::newRow("WaveCom sliders at 0 and 6 carry the restore day")
            << "MOD12" << false << PortChange([](PortForm& f) {
                   f.dayRestore = "0";
                   f.txPosition = 0;
                   f.rxPosition = 6;
               })
            << "C_MOD12,,,,0,250,9,3,16,40,0,125,";
        // With every include box cleared, nothing is validated or sent. Min equal to max is
        // therefore not reported, and only the key and the commas remain.
        QTest::newRow("unticked boxes send empty fields") << "MOD11" << false << PortChange([](PortForm& f) {
            f.include = {false, false, false, false, false, false, false, false};
            f.minDigits = "5";
            f.maxDigits = "5";
        }) << "C_MOD11,,,,,,,,,,,,";
        // The min/max ordering check applies only when the maximum is sent. Here 5 and 5 pass, min
        // goes out as 5 and max goes out empty.
        QTest::newRow("maximum unticked: equal pair passes, maximum empty")
            << "MOD12" << false << PortChange([](PortForm& f) {
                   f.include[PortForm::MaxDigits] = false;
                   f.minDigits = "5";
                   f.maxDigits = "5";
               })
            << "C_MOD12,,,,,254,51,5,,40,0,125,";
        // A list index of -1 means nothing was chosen. Send complete goes out empty, and with the
        // comfort tone unchosen the audio field is empty as well.
        QTest::newRow("unchosen lists send empty fields") << "MOD11" << false << PortChange([](PortForm& f) {
            f.sendComplete = -1;
            f.comfortTone = -1;
        }) << "C_MOD11,,,,,4,4,3,16,40,,125,";
        // Relax time is sent in fiftieths of a second: 5 s gives 250, the base 2.5 s gives 125 and
        // 0.5 s gives 25.
        QTest::newRow("intercall 5 s is 250 units, 0.5 s is 25")
            << "MOD12" << false << PortChange([](PortForm& f) { f.relaxTime = "5"; })
            << "C_MOD12,,,,,254,51,3,16,40,0,250,";
        // A CDM key is written under its MOD name, and the cdma flag puts 1 in field 1.
        QTest::newRow("single CDMA port")
            << "CDM12" << true << PortChange([](PortForm& f) { f.relaxTime = "0.5"; })
            << "C_MOD12,1,,,,254,51,3,16,40,0,25,";
    }
    void linesAreBuiltFromTheForm() {
        QFETCH(QString, key);
        QFETCH(bool, cdma);
        QFETCH(PortChange, change);
        QFETCH(QString, line);
        GatewayModel model;
        feedPortLine(model, kSiemens);
        feedPortLine(model, kWaveCom);
        // The base relax time is 2.5, which is why rows that leave it alone end in 125.
        PortForm f = form("3", "16", "40", "2.5");
        f.txPosition = 2;
        f.rxPosition = 3;
        f.sendComplete = 0;
        change(f);
        // A successful build has an empty error, and line holds the whole command.
        const CommandResult built = MWriteSet::buildPortCommand(model, key, f, true, cdma);
        QCOMPARE(built.error, QString());
        QCOMPARE(built.line, line);
    }

    // Every editable field with what an operator (or a paste) might put there.
    void malformedValuesNeverReachALine_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<PortChange>("change");
        QTest::addColumn<QString>("error");
        // Errors are compared as whole strings, so the wording, spelling and trailing characters
        // of the builder's messages are part of what these rows pin.
        const QString maxNotBigger = "ERROR: Max Digit have to be bigger then Min Digit";
        const QString noReg = "ERROR: 'No REG Timer' have to be number between (60-255) or 0 for disable";
        QTest::newRow("min equals max")
            << "MOD12" << PortChange([](PortForm& f) { f.minDigits = f.maxDigits = "5"; }) << maxNotBigger;
        QTest::newRow("min below 2") << "MOD12" << PortChange([](PortForm& f) { f.minDigits = "1"; })
                                     << "ERROR: Min Digit";
        QTest::newRow("min empty") << "MOD12" << PortChange([](PortForm& f) { f.minDigits = ""; })
                                   << "ERROR: Min Digit";
        QTest::newRow("min with a comma")
            << "MOD12" << PortChange([](PortForm& f) { f.minDigits = "3,4"; }) << "ERROR: Min Digit";
        // The text after the CR is shaped like a second command. The value must be refused, never
        // placed on a line.
        QTest::newRow("min with a CR")
            << "MOD12" << PortChange([](PortForm& f) { f.minDigits = "3\rC_STP11,0"; }) << "ERROR: Min Digit";
        // Digit counts take whole numbers only: 3.5 is refused here, while relax time accepts
        // decimals.
        QTest::newRow("min as a decimal")
            << "MOD12" << PortChange([](PortForm& f) { f.minDigits = "3.5"; }) << "ERROR: Min Digit";
        QTest::newRow("max above 32")
            << "MOD12" << PortChange([](PortForm& f) { f.maxDigits = "33"; }) << "ERROR: Max Digit";
        QTest::newRow("max with a letter")
            << "MOD12" << PortChange([](PortForm& f) { f.maxDigits = "16a"; }) << "ERROR: Max Digit";
        QTest::newRow("max negative")
            << "MOD12" << PortChange([](PortForm& f) { f.maxDigits = "-16"; }) << "ERROR: Max Digit";
        QTest::newRow("pause 0") << "MOD12" << PortChange([](PortForm& f) { f.pause = "0"; })
                                 << "ERROR: Int Dig Pause";
        QTest::newRow("pause with a comma")
            << "MOD12" << PortChange([](PortForm& f) { f.pause = "4,0"; }) << "ERROR: Int Dig Pause";
        QTest::newRow("pause with a tab")
            << "MOD12" << PortChange([](PortForm& f) { f.pause = "4\t0"; }) << "ERROR: Int Dig Pause";
        // Relax time 5 builds (see the build rows) and 5.5 does not, so the limit includes 5.
        // "2,5" fails as a number rather than being read with a decimal comma.
        QTest::newRow("intercall above 5") << "MOD12" << PortChange([](PortForm& f) { f.relaxTime = "5.5"; })
                                           << "ERROR: Relax Time have to be less than 5 seconds";
        QTest::newRow("intercall not a number")
            << "MOD12" << PortChange([](PortForm& f) { f.relaxTime = "2,5"; })
            << "ERROR: Relax Time have to be less than 5 seconds";
        // The Siemens no-reg timer takes 0 or 60 to 255, and 59 and 256 sit just outside that
        // range.
        QTest::newRow("Siemens no-reg 59")
            << "MOD11" << PortChange([](PortForm& f) { f.noRegTimer = "59"; }) << noReg;
        QTest::newRow("Siemens no-reg 256")
            << "MOD11" << PortChange([](PortForm& f) { f.noRegTimer = "256"; }) << noReg;
        QTest::newRow("Siemens no-reg with a comma")
            << "MOD11" << PortChange([](PortForm& f) { f.noRegTimer = "120,3"; }) << noReg;
        // The WaveCom restore day has no range message of its own, so a comma gets the generic
        // message.
        QTest::newRow("WaveCom restore day with a comma")
            << "MOD12" << PortChange([](PortForm& f) { f.dayRestore = "1,2"; })
            << "ERROR: a value may not hold a comma or a control character.";
    }
    // The base relax time here is 1. Every row must fail with an empty line, so no partly built
    // command is returned.
    void malformedValuesNeverReachALine() {
        QFETCH(QString, key);
        QFETCH(PortChange, change);
        QFETCH(QString, error);
        GatewayModel model;
        feedPortLine(model, kSiemens);
        feedPortLine(model, kWaveCom);
        PortForm f = form("3", "16", "40", "1");
        change(f);
        const CommandResult built = MWriteSet::buildPortCommand(model, key, f, true, false);
        QCOMPARE(built.error, error);
        QCOMPARE(built.line, QString());
    }

    // Field 4 of a Siemens line is the no-reg timer. The edges 0, 60 and 255 pass, and an unticked
    // box skips the check, so 59 goes out empty.
    void noRegistrationTimerLimitsPass_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("boxTicked");
        QTest::addColumn<QString>("field4");
        QTest::newRow("0 disables") << "0" << true << "0";
        QTest::newRow("60") << "60" << true << "60";
        QTest::newRow("255") << "255" << true << "255";
        QTest::newRow("unticked box sends it empty") << "59" << false << "";
    }
    void noRegistrationTimerLimitsPass() {
        QFETCH(QString, value);
        QFETCH(bool, boxTicked);
        QFETCH(QString, field4);
        GatewayModel model;
        feedPortLine(model, kSiemens);
        PortForm f = form("3", "16", "40", "1");
        f.noRegTimer = value;
        f.include[PortForm::NoRegTimer] = boxTicked;
        const CommandResult built = MWriteSet::buildPortCommand(model, "MOD11", f, true, false);
        QCOMPARE(built.error, QString());
        // Splitting on commas makes index 4 the no-reg field, since index 0 is the key.
        QCOMPARE(built.line.split(',').at(4), field4);
    }

    // Each row applies a first answer and then a second line, and lists the record stored after
    // both. Relax time is stored in seconds, so the answers' 125 and 50 read back as 2.5 and 1.
    void echoesChangeOnlyWhatTheyCarry_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QStringList>("expected"); // noReg, tx, rx, min, max, pause, send, relax, audio
        QTest::newRow("Siemens echo without volumes")
            << kSiemens << "C_MOD11,,,,,,,,,,,,"
            << QStringList{"120", "3", "2", "3", "16", "40", "1", "2.5", "2"};
        QTest::newRow("WaveCom echo without volumes")
            << kWaveCom << "C_MOD12,,,,,,,5,,,,,"
            << QStringList{"0", "2", "4", "5", "20", "100", "0", "1", "0"};
        // Echo fields beyond the end of a short line stay as they were, so only field 4 changes
        // here, to 60.
        QTest::newRow("short echo: missing fields are not values")
            << kWaveCom << "C_MOD12,,,,60" << QStringList{"60", "2", "4", "4", "20", "100", "0", "1", "0"};
        // An answer, unlike an echo, stores its absent last field, so the audio bits become empty.
        QTest::newRow("answer with a missing last field stores it empty")
            << kWaveCom << "A_MOD12,0,,0,0,254,35,4,20,100,0,50"
            << QStringList{"0", "2", "4", "4", "20", "100", "0", "1", ""};
    }
    void echoesChangeOnlyWhatTheyCarry() {
        QFETCH(QString, first);
        QFETCH(QString, echo);
        QFETCH(QStringList, expected);
        GatewayModel model;
        feedPortLine(model, first);
        feedPortLine(model, echo);
        // Character 6 of "A_MOD11" or "A_MOD12" is the port digit, so the record checked is the
        // port that the first line described.
        const PortRecord* r = model.port(1, first.mid(6, 1).toInt());
        QCOMPARE((QStringList{r->noRegTimer, r->txVolume, r->rxVolume, r->minDigits, r->maxDigits,
                              r->interDigitPause, r->sendComplete, r->relaxTime, r->audioBits}),
                 expected);
    }

    // --- writes through the write queue against the simulator ---------------

    void singlePortWriteIsConfirmedAndFollowedByTheModel() {
        // The port is read first so the model holds a full record before the write.
        EditorRig rig;
        QVERIFY(rig.connect());
        QVERIFY(rig.read("MOD12"));
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.console.groupsTree().select("MOD12");
        PortForm f = form("4", "24", "90", "3");
        f.txPosition = 5;
        f.rxPosition = 1;
        f.dayRestore = "0";
        QVERIFY(rig.console.portEditor().write(f));
        QVERIFY(rig.writeEnded());
        // Relax time 3 s goes out as 150, and the restore day 0 goes into field 4. Slider
        // positions 5 and 1 become 4 and 83.
        QCOMPARE(rig.commandsSent(), QStringList{"C_MOD12,,,,0,4,83,4,24,90,0,150,"});
        QCOMPARE(rig.panel(), QStringLiteral("Write data complete successful.."));
        // Once the line is confirmed, the model holds the form's values (positions and seconds),
        // not the encoded ones sent.
        const PortRecord* r = rig.console.model().port(1, 2);
        QCOMPARE((QStringList{r->txVolume, r->rxVolume, r->minDigits, r->maxDigits, r->relaxTime}),
                 (QStringList{"5", "1", "4", "24", "3"}));
        // The gateway took it: a fresh read agrees.
        QVERIFY(rig.read("MOD12"));
        // The read-back goes out as R_MOD12, and the same record then still shows the written
        // values.
        QCOMPARE(rig.sim.receivedLines().last(), QStringLiteral("R_MOD12"));
        QCOMPARE(r->minDigits, QStringLiteral("4"));
        QCOMPARE(r->relaxTime, QStringLiteral("3"));
        // A write and read that both succeed raise no prompt at any point.
        QVERIFY(rig.prompter.prompts().empty());
    }

    // Selecting MDD01 writes each member of group 01 with its own line. Volumes and audio bits are
    // unticked because the group view hides them.
    void groupWriteSendsOneLinePerMemberWithoutHiddenValues() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        QVERIFY(rig.read("MOD11"));
        QVERIFY(rig.read("MOD12"));
        rig.groups(bothPortsInGroup01());
        rig.console.groupsTree().select("MDD01");
        PortForm f = form("4", "24", "90", "1.5");
        // What the group view hides: volumes, audio bits; the restore day is cleared.
        f.include[PortForm::Volumes] = false;
        f.include[PortForm::AudioBits] = false;
        f.noRegTimer = "";
        QVERIFY(rig.console.portEditor().write(f));
        QVERIFY(rig.writeEnded());
        // 1.5 s becomes 75. Field 4 is empty on both lines, so neither the Siemens no-reg timer
        // nor the WaveCom restore day is touched.
        QCOMPARE(rig.commandsSent(),
                 (QStringList{"C_MOD11,,,,,,,4,24,90,0,75,", "C_MOD12,,,,,,,4,24,90,0,75,"}));
        QCOMPARE(rig.panel(), QStringLiteral("Write data complete successful.."));
        // Both members' records follow their confirmed lines.
        for (int m = 1; m <= 2; ++m) {
            const PortRecord* r = rig.console.model().port(1, m);
            QCOMPARE(r->minDigits, QStringLiteral("4"));
            QCOMPARE(r->relaxTime, QStringLiteral("1.5"));
        }
        // Nothing the group view did not show has changed.
        QCOMPARE(rig.console.model().port(1, 1)->noRegTimer, QStringLiteral("120"));
        QCOMPARE(rig.console.model().port(1, 1)->audioBits, QStringLiteral("2"));
        QCOMPARE(rig.console.model().port(1, 2)->txVolume, QStringLiteral("2"));
        // The simulator's state is indexed from 0: port 1 keeps its TX code, confirming that the
        // gateway received no volume.
        QCOMPARE(rig.sim.state().ports[0].settings.txCode, QStringLiteral("3"));
    }

    // Port 1's line is refused. The scripted Ignore answers the per-port prompt, so port 2 is
    // still written, and a closing prompt lists the port that failed.
    void ignoringARefusedMemberWritesTheRest() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.setFaults([](auto& faults) { faults.refuseStartingWith = {"C_MOD11"}; });
        rig.prompter.script(Prompt::Button::Ignore);
        rig.console.groupsTree().select("PRT01");
        PortForm f = form("4", "24", "90", "1");
        f.include[PortForm::Volumes] = false;
        QVERIFY(rig.console.portEditor().write(f));
        QVERIFY(rig.writeEnded());
        // The prompts are awaited on the rig's clock, for up to 5000 ms, after the write has
        // ended.
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.prompter.prompts().size() == 2; }, 5000));
        QCOMPARE(rig.prompter.prompts()[0].title, QStringLiteral("Port 1"));
        QCOMPARE(rig.prompter.prompts()[0].text,
                 QStringLiteral("Error: can't write : Port 1\r\nplease check your data."));
        QCOMPARE(rig.prompter.prompts()[1].text,
                 QStringLiteral("Write data not complete seccesful : \r\nPort 1\r\n"));
        QCOMPARE(rig.commandsSent().size(), 2);
        // Port 1 was never read and its line was refused, so its min digits stay empty.
        QCOMPARE(rig.console.model().port(1, 1)->minDigits, QString()); // refused: unchanged
        QCOMPARE(rig.console.model().port(1, 2)->minDigits, QStringLiteral("4"));
    }

    // A 60 s delay on port 1's line outlasts the wait for its answer. The scripted Abort stops the
    // write, so port 2 is never sent and the panel reports the failure.
    void aDelayedMemberTimesOutAndAbortEndsTheWrite() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.setFaults([](auto& faults) { faults.delayStartingWith.insert("C_MOD11", 60000); });
        rig.prompter.script(Prompt::Button::Abort);
        rig.console.groupsTree().select("GRP01");
        QVERIFY(rig.console.portEditor().write(form("4", "24", "90", "1")));
        QVERIFY(rig.writeEnded());
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.prompter.prompts().size() == 2; }, 5000));
        QCOMPARE(rig.prompter.prompts()[1].title, QStringLiteral("Error"));
        QCOMPARE(rig.prompter.prompts()[1].text, QStringLiteral("Error: can't write data to : \r\nPort 1"));
        QCOMPARE(rig.commandsSent().size(), 1); // port 2 never written
        QCOMPARE(rig.panel(), QStringLiteral("failed write to gateway"));
    }

    // Group 02 has no members in the groups set up here, so write returns false with an info
    // prompt and the write queue never starts.
    void groupWithoutPortsTellsTheOperator() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.console.groupsTree().select("MDD02");
        QVERIFY(!rig.console.portEditor().write(form("4", "24", "90", "1")));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(rig.prompter.last().text, QStringLiteral("There is no ports in this group!!"));
        QVERIFY(!rig.console.writes().isRunning());
    }

    // The group form is validated once before any member line is built. This gives one prompt
    // rather than one per port, and nothing is sent even after the event loop settles.
    void invalidGroupFormIsRefusedOnceBeforeAnyLine() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.console.groupsTree().select("MDD01");
        QVERIFY(!rig.console.portEditor().write(form("9", "24", "90", "1")));
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Palvex message"));
        QCOMPARE(rig.prompter.last().text, QStringLiteral("ERROR: Min Digit"));
        testsupport::settle();
        QVERIFY(rig.commandsSent().isEmpty());
    }

    // A 1 s answer delay keeps the first write running, so the second call is refused, and only
    // the first write's two lines go out.
    void writeAgainWhileOneRunsStartsNothing() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.setFaults([](auto& faults) { faults.answerDelayMs = 1000; });
        rig.console.groupsTree().select("MDD01");
        const PortForm f = form("4", "24", "90", "1");
        QVERIFY(rig.console.portEditor().write(f));
        QVERIFY(!rig.console.portEditor().write(f));
        QVERIFY(rig.writeEnded());
        QCOMPARE(rig.commandsSent().size(), 2);
        QCOMPARE(rig.panel(), QStringLiteral("Write data complete successful.."));
    }

    // The link drops after one line. After the Abort and the error prompt, 10 s more on the clock
    // brings no further prompt, progress timer 3 is stopped and the queue is idle, so the failure
    // is reported once.
    void linkDroppingMidWriteEndsInOneOutcome() {
        EditorRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.setFaults([](auto& faults) { faults.dropAfterLines = 1; });
        rig.prompter.script(Prompt::Button::Abort);
        rig.console.groupsTree().select("MDD01");
        QVERIFY(rig.console.portEditor().write(form("4", "24", "90", "1")));
        QVERIFY(rig.writeEnded());
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.prompter.prompts().size() == 2; }, 5000));
        QCOMPARE(rig.prompter.prompts()[1].text, QStringLiteral("Error: can't write data to : \r\nPort 1"));
        testsupport::advance(rig.time, 10000);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(2));
        QVERIFY(!rig.console.progress().isTimerRunning(3));
        QVERIFY(!rig.console.writes().isRunning());
    }

    // Refresh reads only a single port, and only over a connection. A CDMA port is read under its
    // MOD name, while an ERR-type port or a group sends no read and raises no prompt.
    void actionsNeedALinkAndAPort_data() {
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("not connected") << false << "MOD11"
                                       << "the gateway not connected, you must to connect first."
                                       << "";
        QTest::newRow("port read") << true << "MOD11"
                                   << ""
                                   << "R_MOD11";
        QTest::newRow("CDMA port read as a port") << true << "CDM12"
                                                  << ""
                                                  << "R_MOD12";
        QTest::newRow("missing port reads nothing") << true << "ERR12"
                                                    << ""
                                                    << "";
        QTest::newRow("group reads nothing") << true << "GRP01"
                                             << ""
                                             << "";
    }
    void actionsNeedALinkAndAPort() {
        QFETCH(bool, connect);
        QFETCH(QString, selected);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        EditorRig rig;
        if (connect)
            QVERIFY(rig.connect());
        // Port 2's type follows the prefix of the selected key, so the selected node has the type
        // the row is about.
        rig.ports("GSM", selected.startsWith("CDM") ? "CDM" : selected.startsWith("ERR") ? "ERR" : "GSM");
        rig.groups(bothPortsInGroup01());
        rig.console.groupsTree().select(selected);
        rig.console.portEditor().refresh();
        // 100 ms on the rig's clock gives any read time to reach the simulator.
        testsupport::advance(rig.time, 100);
        QCOMPARE(rig.prompter.prompts().empty() ? QString() : rig.prompter.last().text, text);
        // Only R_ lines are joined and compared, so an empty string means that no read was sent.
        QCOMPARE(rig.sim.receivedLines().filter("R_").join(' '), sent);
    }
};

// The moc include that follows supplies the meta-object code for the Q_OBJECT class declared in
// this .cpp file.
HALYARD_TEST_GUILESS_MAIN(TestPortSettings)
#include "tst_port_settings.moc"
