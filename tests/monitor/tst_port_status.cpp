// The port cells of the status model, driven by indication and port status
// lines through the real dispatcher. Each row lists every field the lines
// change; all other fields must keep their start values.

#include "status_rig.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace statusrig;

// Most slots here are table-driven. A _data slot calls addLineColumns, which supplies a "lines"
// column (statusAnswers fetches it) and a column of expected fields written as "portN.field=value"
// or "system.field=value". The matching test slot then calls checkLines from the rig header.
class TestPortStatus : public QObject {
    Q_OBJECT

private slots:
    // An indication line reads I_ALR, then a three-digit address, a code and optional
    // comma-separated parameters. The rows below name the address digits as slave, module and SIM,
    // so I_ALR123 is module 2 with SIM 3, and it shows on port 2. A parameter the line lacks shows
    // up as the text <end>.
    void callAndSimRecords_data() {
        addLineColumns();
        // Two rows share this list, so two counter reports must leave the same fields as one.
        // countText holds only the newer Count:00012:34, not the earlier 00012:00 or a sum of
        // both.
        const QStringList connected{"port1.countText=Count:00012:34", "port1.message=MS CONNECTED",
                                    "port1.connectedIcon=true", "port1.shade=Connected",
                                    "port1.simLabel=SIM #1"};
        // The third field becomes the number. The address's SIM digit 1 gives the SIM #1 label,
        // and a ring also shades the cell Active.
        QTest::newRow("ring shows the caller") << QStringList{"I_ALR111,1,5551234"}
                                               << QStringList{"port1.message=RING MS", "port1.number=5551234",
                                                              "port1.shade=Active", "port1.simLabel=SIM #1"};
        QTest::newRow("a missing number reads as the end marker")
            << QStringList{"I_ALR111,1"}
            << QStringList{"port1.message=RING MS", "port1.number=<end>", "port1.shade=Active",
                           "port1.simLabel=SIM #1"};
        // The address's SIM digit 2 gives the SIM #2 label, so the label follows the SIM in the
        // address rather than the port.
        QTest::newRow("dial on SIM 2") << QStringList{"I_ALR112,2,0800"}
                                       << QStringList{"port1.message=DIAL ISDN", "port1.number=0800",
                                                      "port1.shade=Active", "port1.simLabel=SIM #2"};
        // Alerting changes only the message and the shade; unlike ring and dial, it sets no SIM
        // label.
        QTest::newRow("alerting") << QStringList{"I_ALR111,16"}
                                  << QStringList{"port1.message=ALERTING", "port1.shade=Alerting"};
        QTest::newRow("connected") << QStringList{"I_ALR111,4,00012:34"} << connected;
        QTest::newRow("two connected records keep one counter")
            << QStringList{"I_ALR111,4,00012:00", "I_ALR111,4,00012:34"} << connected;
        QTest::newRow("ISDN connected")
            << QStringList{"I_ALR111,12"}
            << QStringList{"port1.message=ISDN CONNECTED", "port1.connectedIcon=true",
                           "port1.shade=Connected", "port1.simLabel=SIM #1"};
        // connectedIcon is missing from the expectations, so CONNECTING must turn the icon back
        // off. The count and the SIM label from the connected record stay.
        QTest::newRow("connecting takes the call picture away")
            << QStringList{"I_ALR111,4,00012:34", "I_ALR111,3"}
            << QStringList{"port1.countText=Count:00012:34", "port1.message=CONNECTING", "port1.shade=Active",
                           "port1.simLabel=SIM #1"};
        // The cause parameter 17 is shown in parentheses. The count and the label remain from the
        // connected record, while the icon is cleared.
        QTest::newRow("disconnect shows its cause")
            << QStringList{"I_ALR111,4,00012:34", "I_ALR111,6,17"}
            << QStringList{"port1.countText=Count:00012:34", "port1.message=DISCONNECTED MS (17)",
                           "port1.shade=Active", "port1.simLabel=SIM #1"};
        // With no cause, the parentheses hold the <end> text for the missing parameter.
        QTest::newRow("disconnect without a cause")
            << QStringList{"I_ALR111,6"}
            << QStringList{"port1.message=DISCONNECTED MS (<end>)", "port1.shade=Active",
                           "port1.simLabel=SIM #1"};
        // Code 18 touches only the count text; the message, shade and label keep their start
        // values.
        QTest::newRow("counter report")
            << QStringList{"I_ALR111,18,00003:50"} << QStringList{"port1.countText=Count:00003:50"};
        QTest::newRow("PIN required is a problem")
            << QStringList{"I_ALR111,29"}
            << QStringList{"port1.simLed=Red", "port1.simTip=sim status:Required PIN CODE",
                           "port1.shade=Problem", "port1.message=Required PIN CODE"};
        // PIN RIGHT still lights the SIM lamp Red, but unlike the PIN-required row it leaves the
        // shade alone.
        QTest::newRow("PIN right lights the SIM lamp red too")
            << QStringList{"I_ALR111,27"}
            << QStringList{"port1.simLed=Red", "port1.simTip=sim status:PIN RIGHT",
                           "port1.message=PIN RIGHT"};
        // An error shades the cell Problem without touching either lamp.
        QTest::newRow("GSM error") << QStringList{"I_ALR111,13"}
                                   << QStringList{"port1.shade=Problem", "port1.message=ERROR GSM"};
        // SIM ready is the only SIM record here that turns the lamp Green. It also sets the Active
        // shade and the SIM label.
        QTest::newRow("SIM ready") << QStringList{"I_ALR111,40"}
                                   << QStringList{"port1.simLed=Green", "port1.simTip=sim status:SIM ready",
                                                  "port1.shade=Active", "port1.simLabel=SIM #1",
                                                  "port1.message=SIM ready"};
        // Code 14 with a parameter has no effect, so every field keeps its start value.
        QTest::newRow("a code without effect changes nothing")
            << QStringList{"I_ALR111,14,9"} << QStringList{};
        // SIM digit 0 in the address wipes the cell left by the connected record. Code 0 then adds
        // nothing, so the model ends at its start values.
        QTest::newRow("code 0 without a SIM only clears the cell")
            << QStringList{"I_ALR111,4,00012:34", "I_ALR110,0"} << QStringList{};
        // Code 100 carries a version that lands in the system part of the model, not in port 1.
        QTest::newRow("slave version")
            << QStringList{"I_ALR111,100,V2.31"} << QStringList{"system.slaveVersion=V2.31"};
        // Module digit 2 selects port 2, and SIM digit 3 gives the label SIM #3.
        QTest::newRow("port 2 is module 2")
            << QStringList{"I_ALR123,4,00001:00"}
            << QStringList{"port2.countText=Count:00001:00", "port2.message=MS CONNECTED",
                           "port2.connectedIcon=true", "port2.shade=Connected", "port2.simLabel=SIM #3"};
    }
    void callAndSimRecords() { checkLines(); }

    void networkRecords_data() {
        addLineColumns();
        // Code 22 starts the registration animation, which shows as the registering and
        // networkIdBold flags.
        QTest::newRow("registering") << QStringList{"I_ALR111,22"}
                                     << QStringList{"port1.netLed=Yellow", "port1.message=REGISTRATION",
                                                    "port1.netTip=Network status:REGISTRATION",
                                                    "port1.registering=true", "port1.networkIdBold=true"};
        // Code 21 stores its parameter as the network id and reports the network as registered
        // with a Green lamp. It sets no message.
        QTest::newRow("network identifier")
            << QStringList{"I_ALR111,21,00101"}
            << QStringList{"port1.netLed=Green", "port1.netTip=Network status: REGISTERED",
                           "port1.networkId=00101"};
        // Code 23 after 22 ends the animation, because both flags are missing from the
        // expectations. It also marks home roaming Hm and sets the Active shade and the SIM label.
        QTest::newRow("registered at home")
            << QStringList{"I_ALR111,22", "I_ALR111,23"}
            << QStringList{"port1.netLed=Green",       "port1.netTip=Network status: REGISTERED",
                           "port1.message=REGISTERED", "port1.roaming=Hm",
                           "port1.shade=Active",       "port1.simLabel=SIM #1"};
        // Code 50 gives roaming Rm where 23 gives Hm, but it sets neither the shade nor the SIM
        // label.
        QTest::newRow("registered roaming")
            << QStringList{"I_ALR111,22", "I_ALR111,50"}
            << QStringList{"port1.netLed=Green", "port1.netTip=Network status: REGISTERED",
                           "port1.message=REGISTERED", "port1.roaming=Rm"};
        // Code 20 after 22 also stops the animation and lights the network lamp Red.
        QTest::newRow("no network") << QStringList{"I_ALR111,22", "I_ALR111,20"}
                                    << QStringList{"port1.netLed=Red",
                                                   "port1.netTip=Network status:NO NETWORK",
                                                   "port1.message=NO NETWORK"};
        // With SIM digit 1, the SIM-ready fields survive the later unregistered record. That
        // record adds the Red network lamp and the Unregistered antenna.
        QTest::newRow("unregistered on a SIM keeps the cell")
            << QStringList{"I_ALR111,40", "I_ALR111,24"}
            << QStringList{"port1.simLed=Green",         "port1.simTip=sim status:SIM ready",
                           "port1.shade=Active",         "port1.simLabel=SIM #1",
                           "port1.netLed=Red",           "port1.netTip=Network status:UNREGISTERED",
                           "port1.antenna=Unregistered", "port1.message=UNREGISTERED"};
        // With SIM digit 0 the cell is cleared before code 24 applies, so the SIM state and the
        // network id from the first two lines are gone.
        QTest::newRow("unregistered without a SIM clears the cell first")
            << QStringList{"I_ALR111,40", "I_ALR111,21,00101", "I_ALR110,24"}
            << QStringList{"port1.netLed=Red", "port1.netTip=Network status:UNREGISTERED",
                           "port1.antenna=Unregistered", "port1.message=UNREGISTERED"};
        // The signal text set by code 25 is absent from the expectations, so the unregistered
        // record blanks it as well as the antenna level.
        QTest::newRow("unregistered clears the signal")
            << QStringList{"I_ALR110,25,45", "I_ALR110,24"}
            << QStringList{"port1.netLed=Red", "port1.netTip=Network status:UNREGISTERED",
                           "port1.antenna=Unregistered", "port1.message=UNREGISTERED"};
        // For code 15, the first parameter is the BCCH number and the second is the mode; mode 0
        // shows the number itself.
        QTest::newRow("fixed BCCH") << QStringList{"I_ALR110,15,75,0"}
                                    << QStringList{"port1.bcchText=BCCH: 75"};
        // Blanks around the mode are ignored, so " 0 " still counts as 0.
        QTest::newRow("fixed BCCH mode with blanks")
            << QStringList{"I_ALR110,15,75, 0 "} << QStringList{"port1.bcchText=BCCH: 75"};
        // Mode 1 and a missing mode both show AUTO instead of the number.
        QTest::newRow("automatic BCCH")
            << QStringList{"I_ALR110,15,75,1"} << QStringList{"port1.bcchText=BCCH: AUTO"};
        QTest::newRow("BCCH mode missing")
            << QStringList{"I_ALR110,15,75"} << QStringList{"port1.bcchText=BCCH: AUTO"};
    }
    void networkRecords() { checkLines(); }

    // Code 26 reports SIM absence and sets absenceLatch. The first absence clears the cell;
    // another absence while the latch is set does not clear it again.
    void simAbsenceLatch_data() {
        addLineColumns();
        const QStringList absent{"port1.simLed=Red", "port1.simTip=sim status:SIM ABSENCE",
                                 "port1.message=SIM ABSENCE", "port1.absenceLatch=true"};
        QTest::newRow("the first absence clears the cell")
            << QStringList{"I_ALR111,4,00012:34", "I_ALR110,26"} << absent;
        // The second absence finds the latch already set, so the fields are the same as after a
        // single absence.
        QTest::newRow("a repeated absence keeps the latch")
            << QStringList{"I_ALR110,26", "I_ALR110,26"} << absent;
        // A signal report drops the latch, but the absence fields stay. The -66db and Level3 come
        // from 45, as in signalReports.
        QTest::newRow("a signal report clears the latch but not the cell")
            << QStringList{"I_ALR110,26", "I_ALR110,25,45"}
            << QStringList{"port1.simLed=Red", "port1.simTip=sim status:SIM ABSENCE",
                           "port1.message=SIM ABSENCE", "port1.signalText=-66db", "port1.antenna=Level3"};
        // The network-id record in between resets the latch, so the second absence clears the cell
        // again and the network id from code 21 vanishes.
        QTest::newRow("after another record the next absence clears again")
            << QStringList{"I_ALR110,26", "I_ALR111,21,00101", "I_ALR110,26"} << absent;
        // An absence on port 2 (module digit 2) sets that port's own latch, while port 1 keeps its
        // fields and its latch.
        QTest::newRow("the latch is per port")
            << QStringList{"I_ALR110,26", "I_ALR120,26"}
            << (QStringList(absent) << "port2.simLed=Red"
                                    << "port2.simTip=sim status:SIM ABSENCE"
                                    << "port2.message=SIM ABSENCE"
                                    << "port2.absenceLatch=true");
    }
    void simAbsenceLatch() { checkLines(); }

    // The signal of a port whose antenna was unregistered; the signal report
    // itself never clears the cell.
    void signalReports_data() {
        // p1 is appended to I_ALR110,25, so an empty p1 yields a report with no parameter at all.
        QTest::addColumn<QString>("p1");
        QTest::addColumn<QString>("signalText");
        QTest::addColumn<QString>("antenna");
        // The text is the reported value minus 111, so 45 gives -66db. The values 0 and 99 and a
        // missing value show no text and Level0.
        QTest::newRow("0 is unknown") << ",0"
                                      << ""
                                      << "Level0";
        QTest::newRow("99 is unknown") << ",99"
                                       << ""
                                       << "Level0";
        QTest::newRow("missing reads as 0") << ""
                                            << ""
                                            << "Level0";
        // The rows pair the edges of each band: 1 to 16 is Level1, 17 to 33 is Level2, 34 to 49 is
        // Level3 and 50 to 70 is Level4.
        QTest::newRow("1") << ",1"
                           << "-110db"
                           << "Level1";
        QTest::newRow("16") << ",16"
                            << "-95db"
                            << "Level1";
        QTest::newRow("17") << ",17"
                            << "-94db"
                            << "Level2";
        QTest::newRow("33") << ",33"
                            << "-78db"
                            << "Level2";
        QTest::newRow("34") << ",34"
                            << "-77db"
                            << "Level3";
        QTest::newRow("45") << ",45"
                            << "-66db"
                            << "Level3";
        QTest::newRow("49") << ",49"
                            << "-62db"
                            << "Level3";
        QTest::newRow("50") << ",50"
                            << "-61db"
                            << "Level4";
        QTest::newRow("70") << ",70"
                            << "-41db"
                            << "Level4";
        // Above 70 the text is still the value minus 111 (80 gives -31db), but the antenna keeps
        // the Unregistered state set by the first line.
        QTest::newRow("71 keeps the antenna") << ",71"
                                              << "-40db"
                                              << "Unregistered";
        QTest::newRow("80 keeps the antenna") << ",80"
                                              << "-31db"
                                              << "Unregistered";
    }
    // Code 24 goes first, so the antenna starts as Unregistered and the message as UNREGISTERED.
    // The expected list then shows that the signal report keeps that message and changes only the
    // antenna and the text.
    void signalReports() {
        QFETCH(QString, p1);
        QFETCH(QString, signalText);
        QFETCH(QString, antenna);
        Rig rig;
        rig.feed({"I_ALR110,24", "I_ALR110,25" + p1});
        const QString problems =
            differences(rig.status, {"port1.netLed=Red", "port1.netTip=Network status:UNREGISTERED",
                                     "port1.antenna=" + antenna, "port1.message=UNREGISTERED",
                                     "port1.signalText=" + signalText});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // getRSSI must return the same text as the cell's signalText, including the empty text for
        // unknown values.
        QCOMPARE(rig.status.getRSSI(1), signalText);
    }

    // A status answer reads A_STS, then a two-digit address that the rows below name slave and
    // module, then a comma-separated list of fields. Comparing the rows shows that the first field
    // takes network codes as the indications do, and that 45 gives -66db as a signal report does.
    void statusAnswers_data() {
        addLineColumns();
        // No SIM slot reports a count, so only the roaming, signal and BCCH fields change.
        QTest::newRow("no SIM in use") << QStringList{"A_STS11,23,26,,26,,26,,26,,0,45,00101,0,75"}
                                       << QStringList{"port1.roaming=Hm", "port1.signalText=-66db",
                                                      "port1.antenna=Level3", "port1.bcchText=BCCH: 75"};
        // These are the fields that every answer with SIM 1 ready and counting sets. Roaming Rm
        // comes from code 50 in the first field.
        const QStringList simOne{"port1.netLed=Green",
                                 "port1.netTip=Network status: REGISTERED",
                                 "port1.roaming=Rm",
                                 "port1.signalText=-66db",
                                 "port1.antenna=Level3",
                                 "port1.bcchText=BCCH: AUTO",
                                 "port1.countText=Count:00012:34",
                                 "port1.networkId=00101",
                                 "port1.simLed=Green",
                                 "port1.simTip=sim status:SIM ready",
                                 "port1.simLabel=SIM #1"};
        // The call field 8 adds the connected message, icon and shade on top of the SIM 1 fields.
        QTest::newRow("SIM 1 connected") << QStringList{"A_STS11,50,40,00012:34,,,,,,,1,45,00101,8,75"}
                                         << (QStringList(simOne) << "port1.message=MS CONNECTED"
                                                                 << "port1.connectedIcon=true"
                                                                 << "port1.shade=Connected");
        // The call field 12 gives CONNECTING with the Active shade and no connected icon, so its
        // row lists no icon.
        QTest::newRow("connecting wins over connected")
            << QStringList{"A_STS11,50,40,00012:34,,,,,,,1,45,00101,12,75"}
            << (QStringList(simOne) << "port1.message=CONNECTING"
                                    << "port1.shade=Active");
        // The call field 0 leaves SIM ready as the message.
        QTest::newRow("no call ends at SIM ready")
            << QStringList{"A_STS11,50,40,00012:34,,,,,,,1,45,00101,0,75"}
            << (QStringList(simOne) << "port1.message=SIM ready"
                                    << "port1.shade=Active");
        // Only the second SIM slot reports 40, so the label is SIM #2 and the count is that slot's
        // count. The signal 20 gives 20 - 111 = -91db, which falls in the Level2 band.
        QTest::newRow("SIM 2 connecting") << QStringList{"A_STS11,21,26,,40,00001:00,,,,,0,20,00101,4,75"}
                                          << QStringList{"port1.netLed=Green",
                                                         "port1.netTip=Network status: REGISTERED",
                                                         "port1.networkId=00101",
                                                         "port1.signalText=-91db",
                                                         "port1.antenna=Level2",
                                                         "port1.bcchText=BCCH: 75",
                                                         "port1.countText=Count:00001:00",
                                                         "port1.simLed=Green",
                                                         "port1.simTip=sim status:SIM ready",
                                                         "port1.shade=Active",
                                                         "port1.simLabel=SIM #2",
                                                         "port1.message=CONNECTING"};
        // Code 22 lights the Yellow lamp and sets the animation flags, but unlike 50 it leaves the
        // network lamp and tip at REGISTRATION and sets no network id.
        QTest::newRow("registering keeps the animation")
            << QStringList{"A_STS11,22,40,00001:00,,,,,,,1,45,00101,0,75"}
            << QStringList{"port1.netLed=Yellow",       "port1.netTip=Network status:REGISTRATION",
                           "port1.registering=true",    "port1.networkIdBold=true",
                           "port1.signalText=-66db",    "port1.antenna=Level3",
                           "port1.bcchText=BCCH: AUTO", "port1.countText=Count:00001:00",
                           "port1.simLed=Green",        "port1.simTip=sim status:SIM ready",
                           "port1.shade=Active",        "port1.simLabel=SIM #1",
                           "port1.message=SIM ready"};
        QTest::newRow("port 2") << QStringList{"A_STS12,23,26,,26,,26,,26,,0,45,00101,0,75"}
                                << QStringList{"port2.roaming=Hm", "port2.signalText=-66db",
                                               "port2.antenna=Level3", "port2.bcchText=BCCH: 75"};
        // The fields after the first read as empty. The antenna becomes Level0, as for an empty
        // signal, and the BCCH shows AUTO, as for a missing mode.
        QTest::newRow("a short answer reads missing fields as empty")
            << QStringList{"A_STS11,23"}
            << QStringList{"port1.roaming=Hm", "port1.antenna=Level0", "port1.bcchText=BCCH: AUTO"};
        // 022 stops at its text lookup after setting the Yellow lamp, so there is no tip, message
        // or animation flag. Every field after it is still applied.
        QTest::newRow("a network code without text ends only its own record")
            << QStringList{"A_STS11,022,40,00001:00,,,,,,,1,45,00101,0,75"}
            << QStringList{"port1.netLed=Yellow",
                           "port1.signalText=-66db",
                           "port1.antenna=Level3",
                           "port1.bcchText=BCCH: AUTO",
                           "port1.countText=Count:00001:00",
                           "port1.simLed=Green",
                           "port1.simTip=sim status:SIM ready",
                           "port1.shade=Active",
                           "port1.simLabel=SIM #1",
                           "port1.message=SIM ready"};
        // These four addresses are rejected, so the model does not change, but statusAnswers still
        // counts each of them.
        QTest::newRow("slave 2") << QStringList{"A_STS21,23,40,1,,,,,,,1,45,00101,8,75"} << QStringList{};
        QTest::newRow("module 3") << QStringList{"A_STS13,23,40,1,,,,,,,1,45,00101,8,75"} << QStringList{};
        QTest::newRow("letter in the address")
            << QStringList{"A_STS1x,23,40,1,,,,,,,1,45,00101,8,75"} << QStringList{};
        QTest::newRow("empty address") << QStringList{"A_STS,23,40,1,,,,,,,1,45,00101,8,75"} << QStringList{};
    }
    // A fresh rig is fed the same lines, so its count starts at zero and must end at one per line.
    void statusAnswers() {
        checkLines();
        // Every answer is reported as answered, applied or not.
        QFETCH(QStringList, lines);
        Rig rig;
        rig.feed(lines);
        QCOMPARE(rig.statusAnswers, lines.size());
    }

    void theStatusAnswerIsReportedAfterItWasApplied() {
        Rig rig;
        QString messageWhenReported;
        // The callback reads the port's message at the moment of the report. Finding MS CONNECTED
        // there proves that the answer was applied before onStatusAnswer ran.
        rig.onStatusAnswer = [&] { messageWhenReported = rig.status.port(1).message; };
        rig.feed({"A_STS11,50,40,00012:34,,,,,,,1,45,00101,8,75"});
        QCOMPARE(messageWhenReported, QStringLiteral("MS CONNECTED"));
    }

    // Lines that cannot be applied in full end quietly where they fail.
    void unusableRecords_data() {
        addLineColumns();
        // 04 has no text, yet the shade, SIM label and count are set before the record stops. The
        // message and the icon never are.
        QTest::newRow("a leading zero ends at the text lookup")
            << QStringList{"I_ALR111,04,00012:34"}
            << QStringList{"port1.shade=Active", "port1.simLabel=SIM #1", "port1.countText=Count:00012:34"};
        // The failed record leaves nothing that stops the next line from being read normally.
        QTest::newRow("the next line is applied as usual")
            << QStringList{"I_ALR111,04,00012:34", "I_ALR111,21,00101"}
            << QStringList{"port1.shade=Active",
                           "port1.simLabel=SIM #1",
                           "port1.countText=Count:00012:34",
                           "port1.netLed=Green",
                           "port1.netTip=Network status: REGISTERED",
                           "port1.networkId=00101"};
        // 026 clears the connected cell and turns the SIM lamp Red, then stops. No tip, message or
        // absenceLatch is set.
        QTest::newRow("026 clears the cell and lights the lamp before its lookup")
            << QStringList{"I_ALR111,4,00012:34", "I_ALR111,026"} << QStringList{"port1.simLed=Red"};
        // 022 gets its lamp and message in, but no tip and no animation flags.
        QTest::newRow("022 sets lamp and message before its lookup")
            << QStringList{"I_ALR111,022"}
            << QStringList{"port1.netLed=Yellow", "port1.message=REGISTRATION"};
        // Each of these addresses has a digit out of range, a letter or the wrong length, so the
        // line changes nothing.
        QTest::newRow("slave 2") << QStringList{"I_ALR211,4,1"} << QStringList{};
        QTest::newRow("module 3") << QStringList{"I_ALR131,4,1"} << QStringList{};
        QTest::newRow("slave 0") << QStringList{"I_ALR011,4,1"} << QStringList{};
        QTest::newRow("module 0") << QStringList{"I_ALR101,4,1"} << QStringList{};
        QTest::newRow("SIM 5") << QStringList{"I_ALR115,4,1"} << QStringList{};
        QTest::newRow("letter in the address") << QStringList{"I_ALR1a1,4,1"} << QStringList{};
        QTest::newRow("address of 12 digits") << QStringList{"I_ALR111111111111,4,1"} << QStringList{};
    }
    void unusableRecords() { checkLines(); }

    void cdmaPortsKeepTheirCaption() {
        Rig rig;
        // Module 2 of slave 1 is given the type CDM. UpdateCDMA then marks port 2, whose caption
        // reads CDMA instead of a BCCH number.
        rig.gateway.setModuleType(1, 1, "GSM");
        rig.gateway.setModuleType(1, 2, "CDM");
        rig.status.UpdateCDMA();
        QString problems = differences(rig.status, {"port2.isCdma=true", "port2.bcchText=CDMA"});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        // Signal reports still reach a CDMA port; BCCH reports and cell resets do not touch its caption.
        rig.feed({"I_ALR120,15,75,0", "I_ALR120,25,45"});
        // The reset keeps the signal text and the antenna as well as the caption, as resets do for
        // any port.
        rig.status.ResetPortStatus(2);
        problems = differences(rig.status, {"port2.isCdma=true", "port2.bcchText=CDMA",
                                            "port2.signalText=-66db", "port2.antenna=Level3"});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void resetPortStatusClearsOnlyTheCell() {
        Rig rig;
        // A_PRT11,1,01 enables port 1 on B-channel 1, and the two answers fill both cells.
        // Resetting port 1 must keep its B-channel fields and its roaming, signal and BCCH values,
        // while every call, lamp, SIM and message field returns to its start value.
        rig.feed({"A_PRT11,1,01", "A_STS11,50,40,00012:34,,,,,,,1,45,00101,8,75",
                  "A_STS12,50,40,1,,,,,,,1,45,1,8,7"});
        const PortStatus second = rig.status.port(2);
        rig.status.ResetPortStatus(1);
        rig.status.ResetPortStatus(3); // no such port: nothing happens
        const QString problems = differences(rig.status, {"port1.enabled=true",
                                                          "port1.bchNumber=1",
                                                          "port1.bchText=Port #1,  B-Ch #01",
                                                          "port1.roaming=Rm",
                                                          "port1.signalText=-66db",
                                                          "port1.antenna=Level3",
                                                          "port1.bcchText=BCCH: AUTO",
                                                          "port2.roaming=Rm",
                                                          "port2.signalText=-66db",
                                                          "port2.antenna=Level3",
                                                          "port2.bcchText=BCCH: AUTO",
                                                          "port2.netLed=Green",
                                                          "port2.netTip=Network status: REGISTERED",
                                                          "port2.countText=Count:1",
                                                          "port2.networkId=1",
                                                          "port2.simLed=Green",
                                                          "port2.simTip=sim status:SIM ready",
                                                          "port2.simLabel=SIM #1",
                                                          "port2.message=MS CONNECTED",
                                                          "port2.connectedIcon=true",
                                                          "port2.shade=Connected"});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        // Port 2 must also equal the copy taken before the resets, as judged by PortStatus's
        // operator==.
        QVERIFY(rig.status.port(2) == second);
    }

    void dynamicBChannel_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("bch");
        // A_PRT12,1,02 puts port 2 on B-channel 2. getDynamicBCH gives 0 when nothing is known and
        // for the indices 0 and 3.
        QTest::newRow("nothing known") << QStringList{} << 1 << 0;
        QTest::newRow("two-digit channel") << QStringList{"A_PRT12,1,02"} << 2 << 2;
        // A monitor reply alone sets no channel number.
        QTest::newRow("no channel number") << QStringList{"A_MON1111"} << 1 << 0;
        QTest::newRow("no such port") << QStringList{"A_PRT12,1,02"} << 3 << 0;
        QTest::newRow("port 0") << QStringList{"A_PRT12,1,02"} << 0 << 0;
    }
    void dynamicBChannel() {
        QFETCH(QStringList, lines);
        QFETCH(int, index);
        QFETCH(int, bch);
        Rig rig;
        rig.feed(lines);
        QCOMPARE(rig.status.getDynamicBCH(index), bch);
    }

    // Views repaint on these signals: each record signals exactly the parts it changed.
    void changeSignals_data() {
        // ports and channels list the index carried by each portChanged and bChannelChanged
        // emission, in order. system counts the systemChanged emissions.
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<int>("system");
        QTest::newRow("port 2 record")
            << QStringList{} << "I_ALR121,4,1" << QList<int>{2} << QList<int>{} << 0;
        // The same record a second time changes no field, so no signal is sent.
        QTest::newRow("a repeated record changes nothing")
            << QStringList{"I_ALR121,4,1"} << "I_ALR121,4,1" << QList<int>{} << QList<int>{} << 0;
        // The record stops at its lookup after changing the shade, label and count, and that is
        // enough to signal port 1.
        QTest::newRow("a record ended at its lookup still signals")
            << QStringList{} << "I_ALR111,04,1" << QList<int>{1} << QList<int>{} << 0;
        // Address 000 records with codes 021, 110 and 100 reach the system lamp, a B-channel cause
        // or a port link instead of a port.
        QTest::newRow("system lamp") << QStringList{} << "I_ALR000,021" << QList<int>{} << QList<int>{} << 1;
        QTest::newRow("B-channel cause")
            << QStringList{} << "I_ALR000,110,2,16" << QList<int>{} << QList<int>{2} << 0;
        QTest::newRow("port linked to a B-channel")
            << QStringList{} << "I_ALR000,100,1,2" << QList<int>{2} << QList<int>{} << 0;
        QTest::newRow("slave version from a port record")
            << QStringList{} << "I_ALR111,100,V2" << QList<int>{} << QList<int>{} << 1;
        // One monitor reply signals ports 1 and 2 once each, in that order, and B-channel 2.
        QTest::newRow("monitor reply")
            << QStringList{} << "A_MON1101" << QList<int>{1, 2} << QList<int>{2} << 0;
        QTest::newRow("bad address") << QStringList{} << "I_ALR131,4,1" << QList<int>{} << QList<int>{} << 0;
    }
    void changeSignals() {
        QFETCH(QStringList, before);
        QFETCH(QString, line);
        QFETCH(QList<int>, ports);
        QFETCH(QList<int>, channels);
        QFETCH(int, system);
        Rig rig;
        rig.feed(before);
        // The spies start after the before lines, so they count only the emissions of the line
        // under test.
        QSignalSpy portSpy(&rig.status, &StatusModel::portChanged);
        QSignalSpy channelSpy(&rig.status, &StatusModel::bChannelChanged);
        QSignalSpy systemSpy(&rig.status, &StatusModel::systemChanged);
        rig.feed({line});
        QList<int> portsSignalled;
        for (const auto& args : portSpy)
            portsSignalled << args.at(0).toInt();
        QList<int> channelsSignalled;
        for (const auto& args : channelSpy)
            channelsSignalled << args.at(0).toInt();
        QCOMPARE(portsSignalled, ports);
        QCOMPARE(channelsSignalled, channels);
        QCOMPARE(systemSpy.count(), system);
    }

    void aStatusAnswerSignalsOnlyItsPort() {
        Rig rig;
        QSignalSpy portSpy(&rig.status, &StatusModel::portChanged);
        rig.feed({"A_STS12,50,40,00012:34,,,,,,,1,45,00101,8,75"});
        QVERIFY(!portSpy.isEmpty());
        // Every emission, not just the first, must name port 2, so the answer never signals port
        // 1.
        for (const auto& args : portSpy)
            QCOMPARE(args.at(0).toInt(), 2);
    }

    void aGatewayResetRestoresTheStartValues() {
        Rig rig;
        // These lines fill a port, the system version and B-channel fields. After
        // ResetGatewayModel every field is back at its start value, and each of the three signals
        // was sent exactly once, the port and channel ones carrying 1.
        rig.feed({"A_STS11,50,40,00012:34,,,,,,,1,45,00101,8,75", "A_SYSV1,2,1,2", "A_SEL5", "A_BCH01,1",
                  "I_ALR111,100,V2"});
        QSignalSpy portSpy(&rig.status, &StatusModel::portChanged);
        QSignalSpy channelSpy(&rig.status, &StatusModel::bChannelChanged);
        QSignalSpy systemSpy(&rig.status, &StatusModel::systemChanged);
        rig.gateway.ResetGatewayModel();
        const QString problems = differences(rig.status, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QCOMPARE(portSpy.count(), 1);
        QCOMPARE(portSpy.at(0).at(0).toInt(), 1);
        QCOMPARE(channelSpy.count(), 1);
        QCOMPARE(channelSpy.at(0).at(0).toInt(), 1);
        QCOMPARE(systemSpy.count(), 1);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestPortStatus)
#include "tst_port_status.moc"
