// The system lamps, B-channels, port enable lines and allocation text of the
// status model, the write acknowledgements among the indications, and the
// network text that indications leave in the SIM records.

#include "status_rig.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace statusrig;

// Most cases list input lines fed in order and the fields expected to differ from a fresh model
// afterwards, as part.field=value, so a field written and then restored does not appear.
class TestSystemStatus : public QObject {
    Q_OBJECT

private slots:
    void systemIndications_data() {
        addLineColumns();
        // ISDN uses codes 010 and 011, COM 020 to 024 and LAN 030 to 034; for both COM and LAN,
        // codes ending in 0 or 3 give Yellow, 1 Green, and 2 or 4 Red.
        const QList<std::pair<const char*, const char*>> lamps{
            {"010", "system.isdnLed=Green"}, {"011", "system.isdnLed=Red"},   {"020", "system.comLed=Yellow"},
            {"023", "system.comLed=Yellow"}, {"021", "system.comLed=Green"},  {"022", "system.comLed=Red"},
            {"024", "system.comLed=Red"},    {"030", "system.lanLed=Yellow"}, {"033", "system.lanLed=Yellow"},
            {"031", "system.lanLed=Green"},  {"032", "system.lanLed=Red"},    {"034", "system.lanLed=Red"},
        };
        // Each code is sent on address 000 and the row is named after it, e.g. "lamp 021".
        for (const auto& [code, change] : lamps)
            QTest::addRow("lamp %s", code)
                << QStringList{QStringLiteral("I_ALR000,") + code} << QStringList{change};
        // Codes are matched as text, so 21 is not read as 021.
        QTest::newRow("a code without its leading zero is no system code")
            << QStringList{"I_ALR000,21"} << QStringList{};
        // Call states 110, 101 and 115 all set the same busy shade value and copy the cause field
        // as given, 0 included.
        QTest::newRow("B-channel busy with a cause")
            << QStringList{"I_ALR000,110,1,16"}
            << QStringList{"bChannel1.shade=13434823", "bChannel1.cause=16"};
        QTest::newRow("B-channel call state 101")
            << QStringList{"I_ALR000,101,2,0"}
            << QStringList{"bChannel2.shade=13434823", "bChannel2.cause=0"};
        QTest::newRow("B-channel call state 115")
            << QStringList{"I_ALR000,115,2,31"}
            << QStringList{"bChannel2.shade=13434823", "bChannel2.cause=31"};
        // Only the shade differs after the idle code 140, so the cause from the busy line no
        // longer differs from a fresh model either.
        QTest::newRow("B-channel idle again")
            << QStringList{"I_ALR000,110,2,16", "I_ALR000,140,2"} << QStringList{"bChannel2.shade=16760748"};
        // Code 100 takes the B-channel then the port, while code 120 takes the port then the
        // B-channel: the same fields 1,2 link port 2 to channel 1 in one and port 1 to channel 2
        // in the other.
        QTest::newRow("port 2 linked to B-channel 1")
            << QStringList{"I_ALR000,100,1,2"}
            << QStringList{"port2.bchText=Port #2,  B-Ch #1", "port2.bchNumber=1"};
        QTest::newRow("port 1 linked to B-channel 2")
            << QStringList{"I_ALR000,120,1,2"}
            << QStringList{"port1.bchText=Port #1,  B-Ch #2", "port1.bchNumber=2"};
        // Code 116 carries the channel, the new state and a result; only a trailing OK applies it,
        // so ERR or no result changes nothing.
        QTest::newRow("B-channel enable confirmed")
            << QStringList{"I_ALR000,116,2,1,OK"} << QStringList{"bChannel2.shade=13434823"};
        // Disabling, after A_BCH02,1 enabled the channel and set its shade, returns the shade to
        // its fresh value but leaves the enabled flag set.
        QTest::newRow("B-channel disable confirmed leaves the check box")
            << QStringList{"A_BCH02,1", "I_ALR000,116,2,0,OK"} << QStringList{"bChannel2.enabled=true"};
        QTest::newRow("B-channel change not confirmed")
            << QStringList{"I_ALR000,116,2,1,ERR"} << QStringList{};
        QTest::newRow("B-channel change without confirmation")
            << QStringList{"I_ALR000,116,2,1"} << QStringList{};
        // For code 136, address 11 names port 1 and 12 port 2; a confirmed disable marks the
        // port's B-channel text red.
        QTest::newRow("port disable confirmed")
            << QStringList{"I_ALR000,136,11,0,OK"} << QStringList{"port1.bchRed=true"};
        // The enable confirmation clears the red mark set by the disabled A_PRT record, leaving
        // only the number and text from that record; the enabled flag itself stays unset.
        QTest::newRow("port enable confirmed")
            << QStringList{"A_PRT12,0,02", "I_ALR000,136,12,1,OK"}
            << QStringList{"port2.bchText=Port #2,  B-Ch #02", "port2.bchNumber=2"};
        QTest::newRow("port change not confirmed") << QStringList{"I_ALR000,136,11,0,ERR"} << QStringList{};
        // Unknown codes and channel or port numbers above 2 leave the model as it was.
        QTest::newRow("unknown system code") << QStringList{"I_ALR000,999,1,2,OK"} << QStringList{};
        QTest::newRow("B-channel 3") << QStringList{"I_ALR000,110,3,16"} << QStringList{};
        QTest::newRow("port 3 linked") << QStringList{"I_ALR000,100,1,3"} << QStringList{};
    }
    void systemIndications() { checkLines(); }

    void systemAnswers_data() {
        addLineColumns();
        // The three values are the COM, LAN and ISDN lamps in that order, with 0 Red, 1 Yellow and
        // 2 Green.
        QTest::newRow("red, yellow, green")
            << QStringList{"A_SYSV1.0,0,1,2"}
            << QStringList{"system.comLed=Red", "system.lanLed=Yellow", "system.isdnLed=Green"};
        // A COM value of 2 hides the LAN row and a LAN value of 2 hides the COM row; when both are
        // 2, only the COM row is hidden.
        QTest::newRow("COM link in use") << QStringList{"A_SYSV1.0,2,0,1"}
                                         << QStringList{"system.comLed=Green", "system.lanLed=Red",
                                                        "system.isdnLed=Yellow", "system.lanRowShown=false"};
        QTest::newRow("LAN link in use") << QStringList{"A_SYSV1.0,1,2,0"}
                                         << QStringList{"system.comLed=Yellow", "system.lanLed=Green",
                                                        "system.isdnLed=Red", "system.comRowShown=false"};
        QTest::newRow("the LAN row wins when both are up")
            << QStringList{"A_SYSV1.0,2,2,2"}
            << QStringList{"system.comLed=Green", "system.lanLed=Green", "system.isdnLed=Green",
                           "system.comRowShown=false"};
        // A later answer with neither value at 2 keeps the row hidden by the earlier one.
        QTest::newRow("the shown row stays until a link is up again")
            << QStringList{"A_SYSV1.0,2,1,0", "A_SYSV1.0,1,1,0"}
            << QStringList{"system.comLed=Yellow", "system.lanLed=Yellow", "system.isdnLed=Red",
                           "system.lanRowShown=false"};
        // Values outside 0 to 2 leave each lamp at its earlier colour.
        QTest::newRow("other values leave the lamps")
            << QStringList{"A_SYSV1.0,2,1,0", "A_SYSV1.0,3,9,7"}
            << QStringList{"system.comLed=Green", "system.lanLed=Yellow", "system.isdnLed=Red",
                           "system.lanRowShown=false"};
    }
    void systemAnswers() { checkLines(); }

    void allocationAnswers_data() {
        addLineColumns();
        // Modes 0, 1, 2, 5 and 6 have texts; 5 and 6 put "By Prefixes" before the cyclic and
        // random texts.
        QTest::newRow("0") << QStringList{"A_SEL0"}
                           << QStringList{"system.allocationText=Static allocation of B-channels and Ports"};
        QTest::newRow("1") << QStringList{"A_SEL1"}
                           << QStringList{"system.allocationText=Cyclic allocation of B-channels and Ports"};
        QTest::newRow("2") << QStringList{"A_SEL2"}
                           << QStringList{"system.allocationText=Random allocation of B-channels and Ports"};
        QTest::newRow("5")
            << QStringList{"A_SEL5"}
            << QStringList{"system.allocationText=By Prefixes Cyclic allocation of B-channels and Ports"};
        QTest::newRow("6")
            << QStringList{"A_SEL6"}
            << QStringList{"system.allocationText=By Prefixes Random allocation of B-channels and Ports"};
        QTest::newRow("3 is no mode") << QStringList{"A_SEL3"} << QStringList{};
        // An unknown mode keeps the text of the last known one.
        QTest::newRow("an unknown mode leaves the text")
            << QStringList{"A_SEL5", "A_SEL3"}
            << QStringList{"system.allocationText=By Prefixes Cyclic allocation of B-channels and Ports"};
    }
    void allocationAnswers() { checkLines(); }

    void portAndChannelRecords_data() {
        addLineColumns();
        // The key digits after A_PRT are 1 and then the port; the next fields are the enable value
        // and the B-channel number, kept as given in the text, e.g. 01 stays "#01" while bchNumber
        // is 1.
        QTest::newRow("enabled port")
            << QStringList{"A_PRT11,1,01,1"}
            << QStringList{"port1.enabled=true", "port1.bchNumber=1", "port1.bchText=Port #1,  B-Ch #01"};
        QTest::newRow("disabled port is drawn red")
            << QStringList{"A_PRT12,0,02,2"}
            << QStringList{"port2.bchNumber=2", "port2.bchText=Port #2,  B-Ch #02", "port2.bchRed=true"};
        // Only bit 0 of the enable value counts, so 2 leaves the port disabled and drawn red.
        QTest::newRow("only bit 0 enables")
            << QStringList{"A_PRT11,2,01"}
            << QStringList{"port1.bchNumber=1", "port1.bchText=Port #1,  B-Ch #01", "port1.bchRed=true"};
        // B-channel numbers 31 and 32 replace the channel part of the text with a RESERVED label.
        QTest::newRow("reserved 1") << QStringList{"A_PRT11,1,31"}
                                    << QStringList{"port1.enabled=true", "port1.bchNumber=31",
                                                   "port1.bchText=Port #1 (RESERVED1)"};
        QTest::newRow("reserved 2") << QStringList{"A_PRT12,1,32"}
                                    << QStringList{"port2.enabled=true", "port2.bchNumber=32",
                                                   "port2.bchText=Port #2 (RESERVED2)"};
        // An empty number leaves bchNumber at its fresh value and ends the text at "#".
        QTest::newRow("empty B-channel number")
            << QStringList{"A_PRT11,1,"}
            << QStringList{"port1.enabled=true", "port1.bchText=Port #1,  B-Ch #"};
        // Port 3 and a key with a letter in it are ignored.
        QTest::newRow("port 3") << QStringList{"A_PRT21,1,01"} << QStringList{};
        QTest::newRow("letter in the port key") << QStringList{"A_PRT1x,1,01"} << QStringList{};
        // An enabled B-channel gets the same shade value as a busy one.
        QTest::newRow("enabled B-channel")
            << QStringList{"A_BCH01,1,5551000"}
            << QStringList{"bChannel1.enabled=true", "bChannel1.shade=13434823"};
        QTest::newRow("B-channel disabled again") << QStringList{"A_BCH2,1", "A_BCH2,0"} << QStringList{};
        QTest::newRow("B-channel 3") << QStringList{"A_BCH03,1"} << QStringList{};
        // The four digits are the states of port 1, port 2, B-channel 1 and B-channel 2; each
        // port's text loses its channel number, and disabled ports are drawn red.
        QTest::newRow("monitor reply")
            << QStringList{"A_MON1101"}
            << QStringList{"port1.enabled=true",     "port1.bchText=Port #1,  B-Ch #",
                           "port2.enabled=true",     "port2.bchText=Port #2,  B-Ch #",
                           "bChannel2.enabled=true", "bChannel2.shade=13434823"};
        // The reply returns port 1's bchNumber from A_PRT11 to its fresh value and keeps B-channel
        // 1, enabled earlier, enabled.
        QTest::newRow("monitor reply drops the B-channel number")
            << QStringList{"A_PRT11,1,02", "A_BCH01,1", "A_MON0010"}
            << QStringList{"port1.bchText=Port #1,  B-Ch #", "port1.bchRed=true",
                           "port2.bchText=Port #2,  B-Ch #", "port2.bchRed=true",
                           "bChannel1.enabled=true",         "bChannel1.shade=13434823"};
        // With a single digit, only port 1 is on; B-channel 2, enabled by A_BCH02,1, is turned off
        // and port 2 is drawn red.
        QTest::newRow("short monitor reply reads missing states as off")
            << QStringList{"A_BCH02,1", "A_MON1"}
            << QStringList{"port1.enabled=true", "port1.bchText=Port #1,  B-Ch #",
                           "port2.bchText=Port #2,  B-Ch #", "port2.bchRed=true"};
    }
    void portAndChannelRecords() { checkLines(); }

    void writeAcknowledgements_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<bool>>("results");
        // A line whose first value is exactly OK or ERROR is an acknowledgement, recorded as true
        // or false whatever the address.
        QTest::newRow("OK") << "I_ALR111,OK" << QList<bool>{true};
        QTest::newRow("ERROR") << "I_ALR111,ERROR" << QList<bool>{false};
        QTest::newRow("system address") << "I_ALR000,OK" << QList<bool>{true};
        QTest::newRow("with more fields") << "I_ALR121,ERROR,3" << QList<bool>{false};
        QTest::newRow("the address does not matter") << "I_ALR1x1,OK" << QList<bool>{true};
        // Case and suffixes count: ok and OK1 are taken as status codes and produce no
        // acknowledgement.
        QTest::newRow("lower case is a status code") << "I_ALR111,ok" << QList<bool>{};
        QTest::newRow("OK with a suffix is a status code") << "I_ALR111,OK1" << QList<bool>{};
    }
    void writeAcknowledgements() {
        QFETCH(QString, line);
        QFETCH(QList<bool>, results);
        Rig rig;
        rig.feed({line});
        QCOMPARE(rig.acknowledgements, results);
        // An empty expected list means the acknowledgement must leave the whole model equal to a
        // fresh one.
        const QString problems = differences(rig.status, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void simNetworkStatus_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("sim"); // slave, module, SIM digits; empty when no SIM gets a text
        QTest::addColumn<QString>("text");
        // The address digits are slave, module and SIM; code 21 stores the identifier that
        // follows, codes 22 to 24 store fixed texts, and other codes store nothing.
        QTest::newRow("network identifier") << "I_ALR111,21,00101"
                                            << "111"
                                            << "00101";
        QTest::newRow("registering") << "I_ALR112,22"
                                     << "112"
                                     << "REGISTERATION";
        QTest::newRow("registered") << "I_ALR113,23"
                                    << "113"
                                    << "REGISTERED";
        QTest::newRow("unregistered on port 2") << "I_ALR124,24"
                                                << "124"
                                                << "UNREGISTERED";
        QTest::newRow("roaming has no text") << "I_ALR111,50"
                                             << ""
                                             << "";
        // With no identifier present, the end marker that closes the split fields is what gets
        // stored.
        QTest::newRow("missing identifier") << "I_ALR111,21"
                                            << "111"
                                            << "<end>";
        QTest::newRow("other codes store nothing") << "I_ALR111,40"
                                                   << ""
                                                   << "";
        // SIM 0, SIM 5 and module 3 fall outside the records and store nothing.
        QTest::newRow("no SIM") << "I_ALR110,23"
                                << ""
                                << "";
        QTest::newRow("SIM 5") << "I_ALR115,23"
                               << ""
                               << "";
        QTest::newRow("module 3") << "I_ALR131,23"
                                  << ""
                                  << "";
        QTest::newRow("acknowledgement") << "I_ALR111,OK"
                                         << ""
                                         << "";
    }
    void simNetworkStatus() {
        QFETCH(QString, line);
        QFETCH(QString, sim);
        QFETCH(QString, text);
        Rig rig;
        rig.feed({line});
        // Slave 1 has records for modules 1 and 2 with SIMs 1 to 4; each must exist, and only the
        // addressed one may hold text.
        for (int module = 1; module <= 2; ++module) {
            for (int k = 1; k <= 4; ++k) {
                const QString address = QStringLiteral("1%1%2").arg(module).arg(k);
                const SimRecord* record = rig.gateway.sim(1, module, k);
                QVERIFY(record);
                QCOMPARE(record->networkStatus, address == sim ? text : QString());
            }
        }
    }

    void theAlarmRecordKeepsTheEndMarker() {
        // Listeners of "ALR" see the indication's fields as split, end marker included.
        Rig rig;
        QList<QStringList> seen;
        // The listener copies the first eight fields, so the split record must hold at least that
        // many.
        rig.spool.dispatcher().addRealTimeListener(
            "ALR", [&](const Fields& fields) { seen << QStringList(fields.begin(), fields.begin() + 8); });
        rig.feed({"I_ALR121,1", "I_ALR000,116,2,1,OK"});
        QCOMPARE(seen.size(), 2);
        // The address 121 is split into three one-digit fields before the code; after the first
        // line's only value come the end marker and then empty fields.
        QCOMPARE(seen[0], (QStringList{"1", "2", "1", "1", "<end>", "", "", ""}));
        // The address 000 gives three zeros, followed by the four values of the line.
        QCOMPARE(seen[1], (QStringList{"0", "0", "0", "116", "2", "1", "OK", ""}));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestSystemStatus)
#include "tst_system_status.moc"
