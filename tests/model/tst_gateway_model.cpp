/*
 * Checks that GatewayModel is filled from reply lines: the port and SIM codecs register their code
 * handlers on a ReplyDispatcher, lines go through AnalyzeCmd, and the tests read back port and SIM
 * records, module types and read flags, or watch the model's signals. Answers set every field they
 * carry, confirmed commands keep what they leave empty, and lines whose address lies outside the
 * gateway change nothing. A second group checks how esnnames turns an ESN into file names,
 * including the choice between files under a legacy stem and today's stem in a data directory.
 */
#include "config/port_settings_codec.h"
#include "config/sim_settings_codec.h"
#include "link/reply_dispatcher.h"
#include "model/esn_names.h"
#include "model/gateway_model.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestGatewayModel : public QObject {
    Q_OBJECT

    struct Fixture {
        // The codecs are registered in the constructor, so each analyse call goes through the full
        // dispatch path; no debug tap is set, so every line is analysed.
        ReplyDispatcher dispatcher;
        GatewayModel model;
        Fixture() {
            portsettings::registerCodes(dispatcher, model);
            simsettings::registerCodes(dispatcher, model);
        }
        void analyse(const QString& line) { dispatcher.AnalyzeCmd(line, true); }
    };

private slots:
    void portAnswersFillTheRecord_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>(
            "expected"); // maker, type, noReg, tx, rx, min, max, pause, send, relax, audio
        // Field 1 picks the module kind: 2 gives maker 1 and GSM, 0 gives maker 0 and GSM, 1 gives
        // maker 0 and CDM. Field 11 is divided by 50 for the relax time: 125 gives 2.5.
        QTest::newRow("Siemens port 1")
            << "A_MOD11,2,,0,120,3,2,3,16,40,1,125,2"
            << QStringList{"1", "GSM", "120", "3", "2", "3", "16", "40", "1", "2.5", "2"};
        // Field 1 is 0 here, so the volume codes 254 and 35 become positions 2 and 4 through the
        // tx and rx position functions checked further down; with field 1 of 2, as above, 3 and 2
        // are kept as they stand.
        QTest::newRow("WaveCom port 2")
            << "A_MOD12,0,,0,0,254,35,4,20,100,0,50,0"
            << QStringList{"0", "GSM", "0", "2", "4", "4", "20", "100", "0", "1", "0"};
        // Volume codes 0 and 0 become positions 3 and 6, and 25 over 50 gives a relax time of 0.5.
        QTest::newRow("CDMA module") << "A_MOD11,1,5551234,0,0,0,0,3,16,40,1,25,0"
                                     << QStringList{"0",  "CDM", "0", "3",   "6", "3",
                                                    "16", "40",  "1", "0.5", "0"};
    }
    void portAnswersFillTheRecord() {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        Fixture f;
        f.analyse(line);
        // The sixth character of the line is the module digit, so "A_MOD12..." is read back as
        // slave 1, module 2.
        const PortRecord* r = f.model.port(1, line.mid(6, 1).toInt());
        const QStringList actual{r->makerFlag,    r->moduleType, r->noRegTimer, r->txVolume,
                                 r->rxVolume,     r->minDigits,  r->maxDigits,  r->interDigitPause,
                                 r->sendComplete, r->relaxTime,  r->audioBits};
        QCOMPARE(actual, expected);
        // The answer stores the same value in restoreDay as in noRegTimer.
        QCOMPARE(r->restoreDay, r->noRegTimer);
    }

    // Slave 2, module 3, SIM 0 and SIM 5 are outside the gateway; the letter and twelve-digit rows
    // are invalid addresses, where reading a digit throws and the dispatcher drops the line. In
    // every row no signal fires and nothing is marked read.
    void addressesOutsideTheGatewayChangeNothing_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("slave 2") << "A_MOD21,2,,0,120,3,2,3,16,40,1,125,2";
        QTest::newRow("module 3") << "A_MOD13,2,,0,120,3,2,3,16,40,1,125,2";
        QTest::newRow("letter in address") << "A_MOD1A,2,,0,120";
        QTest::newRow("SIM 5") << "A_SIM115,123,1234,,1,100,,0,3,0,0,00002359,127,,,,,,,0";
        QTest::newRow("SIM 0") << "A_SIM110,123,1234,,1,100";
        QTest::newRow("twelve digit address") << "A_MOD111111111111,2";
    }
    void addressesOutsideTheGatewayChangeNothing() {
        QFETCH(QString, line);
        Fixture f;
        QSignalSpy ports(&f.model, &GatewayModel::portChanged);
        QSignalSpy sims(&f.model, &GatewayModel::simChanged);
        f.analyse(line);
        QCOMPARE(ports.size(), 0);
        QCOMPARE(sims.size(), 0);
        QVERIFY(!f.model.isPortRead(1, 1));
        QVERIFY(!f.model.isSimRead(1, 1, 1));
    }

    void confirmedPortCommandKeepsWhatItLeavesEmpty() {
        Fixture f;
        f.analyse("A_MOD11,2,,0,120,3,2,3,16,40,1,125,2");
        // Field 4 sets 60, field 5 sets 1, field 8 sets 18 and field 12 sets 3; every other field
        // is empty and leaves what the answer stored, such as the relax time 2.5.
        f.analyse("C_MOD11,,,,60,1,,,18,,,,3");
        const PortRecord* r = f.model.port(1, 1);
        QCOMPARE(r->makerFlag, QStringLiteral("1")); // only answers carry the module kind
        QCOMPARE(r->noRegTimer, QStringLiteral("60"));
        QCOMPARE(r->txVolume, QStringLiteral("1"));
        QCOMPARE(r->rxVolume, QStringLiteral("2")); // empty Siemens volume leaves it
        QCOMPARE(r->minDigits, QStringLiteral("3"));
        QCOMPARE(r->maxDigits, QStringLiteral("18"));
        QCOMPARE(r->relaxTime, QStringLiteral("2.5"));
        QCOMPARE(r->audioBits, QStringLiteral("3"));
    }

    // Each function returns -1 for a code it does not map, and they map different codes: 6 maps in
    // both, 250 and 254 only for tx, 15 to 111 only for rx.
    void wavecomVolumeCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("tx");
        QTest::addColumn<int>("rx");
        QTest::newRow("0") << 0 << 3 << 6;
        QTest::newRow("15") << 15 << -1 << 6;
        QTest::newRow("16") << 16 << -1 << 5;
        QTest::newRow("35") << 35 << -1 << 4;
        QTest::newRow("99") << 99 << -1 << 0;
        QTest::newRow("111") << 111 << -1 << 0;
        QTest::newRow("112") << 112 << -1 << -1;
        QTest::newRow("250") << 250 << 0 << -1;
        QTest::newRow("254") << 254 << 2 << -1;
        QTest::newRow("6") << 6 << 6 << 6;
        QTest::newRow("negative") << -1 << -1 << -1;
    }
    void wavecomVolumeCodes() {
        QFETCH(int, code);
        QFETCH(int, tx);
        QFETCH(int, rx);
        QCOMPARE(portsettings::wavecomTxPosition(code), tx);
        QCOMPARE(portsettings::wavecomRxPosition(code), rx);
    }

    void simAnswerFillsRecordAndTimeTable() {
        Fixture f;
        // Row 1 from 08:30 to 17:45 on Saturday (64) and Sunday (1); row 2 unused.
        f.analyse("A_SIM121,00,1234,,02,120,,55,3,10,42001,30084517,65,00000000,0,,,,,0");
        // Field 0 "121" addresses slave 1, module 2, SIM 1, and field 4 "02" is stored as "2". The
        // time field "30084517" holds two four-digit times written minutes then hours: 3008 is
        // 08:30 and 4517 is 17:45. The day mask 65 is 64 + 1, with flag 0 for mask 64 and flag 6
        // for mask 1.
        const SimRecord* r = f.model.sim(1, 2, 1);
        QVERIFY(f.model.isSimRead(1, 2, 1));
        QCOMPARE(r->predial, QStringLiteral("00"));
        QCOMPARE(r->pin, QStringLiteral("1234"));
        QCOMPARE(r->callerId, QStringLiteral("2"));
        QCOMPARE(r->callMinutes, QStringLiteral("120"));
        QCOMPARE(r->bcchLock, QStringLiteral("55"));
        QCOMPARE(r->rssiIndex, QStringLiteral("3"));
        QCOMPARE(r->bcchTimer, QStringLiteral("10"));
        QCOMPARE(r->operatorId, QStringLiteral("42001"));
        QCOMPARE(r->fromTime[0], QStringLiteral("08:30"));
        QCOMPARE(r->toTime[0], QStringLiteral("17:45"));
        QCOMPARE(r->dayFlags[0][0], QStringLiteral("1")); // Saturday, mask 64
        QCOMPARE(r->dayFlags[0][1], QStringLiteral("0"));
        QCOMPARE(r->dayFlags[0][6], QStringLiteral("1")); // Sunday, mask 1
        QCOMPARE(r->fromTime[1], QStringLiteral("00:00"));
        // Flag 7 and time row 4 can be read but this answer leaves them empty.
        QVERIFY(r->dayFlags[0][7].isEmpty());
        QVERIFY(r->fromTime[4].isEmpty());
    }

    void confirmedSimCommandWithoutTimeTableKeepsIt() {
        Fixture f;
        f.analyse("A_SIM121,00,1234,,02,120,,55,3,10,42001,30084517,65,00000000,0,,,,,0");
        // Field 1 is a single space, blank once trimmed, so "00" stays; field 4 sets caller id 1;
        // the empty time fields keep the table the answer filled.
        f.analyse("C_SIM121, ,,,1,,,,,,,,,,,,,,,0,");
        const SimRecord* r = f.model.sim(1, 2, 1);
        QCOMPARE(r->predial, QStringLiteral("00")); // blank after trimming: kept
        QCOMPARE(r->callerId, QStringLiteral("1"));
        QCOMPARE(r->callMinutes, QStringLiteral("120"));
        QCOMPARE(r->fromTime[0], QStringLiteral("08:30"));
    }

    void moduleTypeOfKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("type");
        // A key is MOD followed by slave and module digits; a pair without a set module type, or a
        // key too short to hold both digits, gives an empty string.
        QTest::newRow("port 1") << "MOD11"
                                << "GSM";
        QTest::newRow("SIM row's parent") << "MOD12"
                                          << "ERR";
        QTest::newRow("slave 2") << "MOD21"
                                 << "";
        QTest::newRow("module 3") << "MOD13"
                                  << "";
        QTest::newRow("short key") << "MOD"
                                   << "";
    }
    void moduleTypeOfKey() {
        QFETCH(QString, key);
        QFETCH(QString, type);
        GatewayModel model;
        model.setModuleType(1, 1, "GSM");
        model.setModuleType(1, 2, "ERR");
        QCOMPARE(model.moduleTypeOfKey(key), type);
    }

    void resetEmptiesEverything() {
        Fixture f;
        f.analyse("A_MOD11,2,,0,120,3,2,3,16,40,1,125,2");
        f.analyse("A_SIM111,00,1234,,02,120,,55,3,10,42001,30084517,65,00000000,0,,,,,0");
        f.model.setEsn("HG1");
        f.model.prefixes()[0] = "0912";
        QSignalSpy reset(&f.model, &GatewayModel::modelReset);
        // One reset clears ports, SIMs, the ESN, the prefixes and the module types, and emits
        // modelReset once.
        f.model.ResetGatewayModel();
        QCOMPARE(reset.size(), 1);
        QVERIFY(!f.model.isPortRead(1, 1));
        QVERIFY(!f.model.isSimRead(1, 1, 1));
        QVERIFY(f.model.esn().isEmpty());
        QVERIFY(f.model.prefixes()[0].isEmpty());
        QVERIFY(f.model.moduleType(1, 1).isEmpty());
    }

    // A plain ESN names its files as it stands (stored files rely on it); any other ESN
    // names them by a stand-in of its own, which no plain ESN and no other ESN shares.
    void everyEsnNamesFilesOfItsOwn() {
        // Plain ESNs, of letters, digits, '-' and '_' up to 64 characters, are used unchanged as
        // the stem.
        const QStringList plain{"HG0012345678", "HGx", "a-b_C9", QString(64, 'A')};
        QSet<QString> stems;
        for (const QString& esn : plain) {
            QCOMPARE(esnnames::fileStem(esn), esn);
            QCOMPARE(esnnames::groupsFileName(esn), "data/groups" + esn + ".dat");
            QCOMPARE(esnnames::cdrDatabaseName(esn), "data/CDR" + esn + ".mdb");
            stems.insert(esn);
        }
        // Path separators, dots, spaces, control and non-ASCII characters, and lengths of 65 or
        // more make an ESN unsafe; the pairs that differ in one character check that similar ESNs
        // still get different stems.
        const QStringList unsafe{"HG/../x",
                                 "HG/../y",
                                 "HG ../x",
                                 "HG\\..\\x",
                                 "HG..x",
                                 "..",
                                 QString(65, 'A'),
                                 QString(66, 'A'),
                                 QStringLiteral("HG") + QChar(0),
                                 QStringLiteral("HG") + QChar(1),
                                 QStringLiteral("HG") + QChar(0xC4),
                                 QStringLiteral("HG") + QChar(0xC5)};
        // An unsafe stem keeps up to 32 allowed characters, then '+' and 16 lowercase hex digits.
        const QRegularExpression standIn("^[A-Za-z0-9_-]{0,32}\\+[0-9a-f]{16}$");
        for (const QString& esn : unsafe) {
            const QString stem = esnnames::fileStem(esn);
            QVERIFY2(standIn.match(stem).hasMatch(), qPrintable(stem));
            QCOMPARE(esnnames::fileStem(esn), stem); // the same gateway, the same files
            // No unsafe stem may equal a plain ESN or any unsafe stem already seen.
            QVERIFY2(!stems.contains(stem), qPrintable(stem));
            stems.insert(stem);
            QCOMPARE(esnnames::groupsFileName(esn), "data/groups" + stem + ".dat");
            QCOMPARE(esnnames::cdrDatabaseName(esn), "data/CDR" + stem + ".mdb");
        }
        // Disallowed characters are dropped from the readable part: "HG/../x" keeps "HGx".
        QVERIFY(esnnames::fileStem("HG/../x").startsWith("HGx+")); // readable where it can be
        // No ESN, no file of a gateway: the caller names the files of a gateway without ESN.
        QVERIFY(esnnames::fileStem("").isEmpty());
        QVERIFY(esnnames::groupsFileName("").isEmpty());
        QVERIFY(esnnames::cdrDatabaseName("").isEmpty());
    }

    // Two unsafe ESNs whose stand-ins of earlier versions were one and the same (found by
    // trying ESNs of these eight characters: the 8 hex digits met after 105,928 of them).
    void esnsWhoseOldStandInsMetGetFilesOfTheirOwn() {
        const QString a = QStringLiteral("HG@.@$~~..");
        const QString b = QStringLiteral("HG^.^%~@..");
        // Both legacy stems are equal, yet today's stems, and with them the CDR and groups names,
        // differ.
        QCOMPARE(esnnames::legacyFileStem(a), QStringLiteral("HG+fac93753"));
        QCOMPARE(esnnames::legacyFileStem(b), QStringLiteral("HG+fac93753"));
        QVERIFY(esnnames::fileStem(a) != esnnames::fileStem(b));
        QVERIFY(esnnames::cdrDatabaseName(a) != esnnames::cdrDatabaseName(b));
        QVERIFY(esnnames::groupsFileName(a) != esnnames::groupsFileName(b));
        // A file another gateway left under the shared old name is not taken for theirs.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("data"));
        QVERIFY(touch(dir.filePath("data/CDRHG+fac93753.mdb")));
        QVERIFY(touch(dir.filePath("data/CDR" + esnnames::fileStem(a) + ".mdb")));
        // With a file under the shared legacy name and one under today's name, a gets today's CDR
        // name.
        QCOMPARE(esnnames::cdrDatabaseName(a, dir.path()), "data/CDR" + esnnames::fileStem(a) + ".mdb");
    }

    // A gateway whose files an earlier version named goes on using them; a gateway
    // without such a file gets today's name, and a plain ESN names its files as ever.
    void filesNamedByAnEarlierVersionAreStillUsed_data() {
        // Column wanted names the stem the resolved names must use; "claimed" and "mine" write no
        // data files, only an owner file for the legacy stem.
        QTest::addColumn<QString>("esn");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("wanted"); // "legacy", "today" or the plain name
        QTest::newRow("old file only") << "HG/../x" << QStringList{"legacy"} << "legacy";
        QTest::newRow("no file yet") << "HG/../x" << QStringList{} << "today";
        QTest::newRow("both: today's wins") << "HG/../x" << QStringList{"legacy", "today"} << "today";
        QTest::newRow("plain ESN") << "HG0012345678" << QStringList{"legacy"} << "plain";
        // The old stand-in of "HG/../x" shared with another ESN, which used the files first.
        QTest::newRow("old file claimed by another ESN")
            << "HG/../x" << QStringList{"legacy", "claimed"} << "today";
        QTest::newRow("old file claimed by this ESN")
            << "HG/../x" << QStringList{"legacy", "mine"} << "legacy";
    }
    void filesNamedByAnEarlierVersionAreStillUsed() {
        QFETCH(QString, esn);
        QFETCH(QStringList, existing);
        QFETCH(QString, wanted);
        // "plain" maps to the ESN itself, the stem a plain ESN gets.
        const QMap<QString, QString> stems{
            {"legacy", esnnames::legacyFileStem(esn)}, {"today", esnnames::fileStem(esn)}, {"plain", esn}};
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("data"));
        for (const QString& which : existing) {
            if (which == "claimed" || which == "mine") {
                // The owner file sits beside the data files as the legacy stem plus ".owner" and
                // holds the hex SHA-256 of the UTF-8 ESN that claimed the legacy files; another
                // ESN's hash sends this ESN to today's name, its own hash keeps the legacy name.
                QFile owner(dir.filePath("data/" + stems["legacy"] + ".owner"));
                QVERIFY(owner.open(QIODevice::WriteOnly));
                const QString by = which == "mine" ? esn : "HG/../other";
                owner.write(QCryptographicHash::hash(by.toUtf8(), QCryptographicHash::Sha256).toHex());
                continue;
            }
            // Each stem gets a groups, a CDR and a Monitor file, so all three lookups below see
            // the same set of files.
            QVERIFY(touch(dir.filePath("data/groups" + stems[which] + ".dat")));
            QVERIFY(touch(dir.filePath("data/CDR" + stems[which] + ".mdb")));
            QVERIFY(touch(dir.filePath("data/Monitor" + stems[which] + ".db")));
        }
        QCOMPARE(esnnames::groupsFileName(esn, dir.path()), "data/groups" + stems[wanted] + ".dat");
        QCOMPARE(esnnames::cdrDatabaseName(esn, dir.path()), "data/CDR" + stems[wanted] + ".mdb");
        // fileName applies the same choice to any prefix and suffix, here the Monitor database.
        QCOMPARE(esnnames::fileName(u"data/Monitor", esn, u".db", dir.path()),
                 "data/Monitor" + stems[wanted] + ".db");
    }

private:
    // Opening for writing creates an empty file, and QFile closes it when it goes out of scope;
    // false means the file could not be created.
    static bool touch(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestGatewayModel)
#include "tst_gateway_model.moc"
