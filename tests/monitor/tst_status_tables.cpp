// The status text table and the status image table of the monitor.

#include "monitor/status_model.h"
#include "monitor/status_tables.h"
#include "test_main.h"

#include <QTest>

using statustables::StatusPicture;

class TestStatusTables : public QObject {
    Q_OBJECT
private slots:
    // The table lists codes 1 to 13, 16, 21 to 24 and 26 to 40; codes 2 and 9 share one text.
    void everyCodeShowsItsText_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const QList<std::pair<const char*, const char*>> rows{
            {"1", "RING MS"},
            {"2", "DIAL ISDN"},
            {"3", "CONNECTING"},
            {"4", "MS CONNECTED"},
            {"5", "CLEAR ISDN"},
            {"6", "DISCONNECTED MS"},
            {"7", "BUSY MS"},
            {"8", "BUSY ISDN"},
            {"9", "DIAL ISDN"},
            {"10", "REJECTED-OUT OF SERVICE"},
            {"11", "EMERGENCY CALLS ONLY"},
            {"12", "ISDN CONNECTED"},
            {"13", "ERROR GSM"},
            {"16", "ALERTING"},
            {"21", "Network ID"},
            {"22", "REGISTRATION"},
            {"23", "REGISTERED"},
            {"24", "UNREGISTERED"},
            {"26", "SIM ABSENCE"},
            {"27", "PIN RIGHT"},
            {"28", "PIN2 RIGHT"},
            {"29", "Required PIN CODE"},
            {"30", "Required PIN2 CODE"},
            {"31", "Required PUK CODE"},
            {"32", "Required PUK2 CODE"},
            {"33", "PIN CODE absent"},
            {"34", "PIN2 CODE absent"},
            {"35", "PIN CODE wrong"},
            {"36", "PIN2 CODE wrong"},
            {"37", "SIM LOCK is required"},
            {"38", "NETWORK PERSONALIZATION is required"},
            {"39", "SIM failure"},
            {"40", "SIM ready"},
        };
        // Each row is named after its code, so a failing code is reported by name.
        for (const auto& [code, text] : rows)
            QTest::newRow(code) << QString::fromLatin1(code) << QString::fromLatin1(text);
    }
    void everyCodeShowsItsText() {
        QFETCH(QString, code);
        QFETCH(QString, text);
        // The lookup returns an optional, so comparing against an optional holding the text checks
        // both that the code is found and that its text matches exactly.
        QCOMPARE(statustables::statusText(code), std::optional<QString>(text));
    }

    // Lookup is by exact text: leading zeros, spaces, a sign or decimal point, codes in the gaps
    // of the table, larger numbers and the empty string all give no text.
    void codesWithoutText_data() {
        QTest::addColumn<QString>("code");
        for (const char* code : {"04", "4 ", " 4", "4.0", "+4",  "0",   "14",  "15",  "17",  "18",
                                 "19", "20", "25", "50",  "100", "104", "010", "021", "116", ""})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void codesWithoutText() {
        QFETCH(QString, code);
        QCOMPARE(statustables::statusText(code), std::nullopt);
    }

    // Antenna levels 0 to 4 are a trailing digit after IMG25; IMG25 alone, IMG255 and a lower-case
    // key are not found.
    void imageKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("picture"); // -1: no picture
        // Two keys map to one picture: IMG4 and IMG12 both give CallConnected.
        QTest::newRow("IMG4") << "IMG4" << int(StatusPicture::CallConnected);
        QTest::newRow("IMG12") << "IMG12" << int(StatusPicture::CallConnected);
        QTest::newRow("IMG250") << "IMG250" << int(StatusPicture::Antenna0);
        QTest::newRow("IMG251") << "IMG251" << int(StatusPicture::Antenna1);
        QTest::newRow("IMG252") << "IMG252" << int(StatusPicture::Antenna2);
        QTest::newRow("IMG253") << "IMG253" << int(StatusPicture::Antenna3);
        QTest::newRow("IMG254") << "IMG254" << int(StatusPicture::Antenna4);
        QTest::newRow("IMG24") << "IMG24" << int(StatusPicture::AntennaUnregistered);
        QTest::newRow("IMG25 needs a level") << "IMG25" << -1;
        QTest::newRow("IMG255 is no level") << "IMG255" << -1;
        QTest::newRow("IMG3") << "IMG3" << -1;
        QTest::newRow("lower case") << "img4" << -1;
    }
    void imageKeys() {
        QFETCH(QString, key);
        QFETCH(int, picture);
        const auto found = statustables::statusImage(key);
        // A found picture is cast to int and a missing one becomes -1, so one int column holds
        // both outcomes.
        QCOMPARE(found.has_value() ? int(*found) : -1, picture);
    }

    void antennaStatesNameTheirPictures_data() {
        QTest::addColumn<Antenna>("antenna");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("picture");
        // The None state has an empty key, and the image lookup finds nothing for it.
        QTest::newRow("none") << Antenna::None << "" << -1;
        QTest::newRow("level 0") << Antenna::Level0 << "IMG250" << int(StatusPicture::Antenna0);
        QTest::newRow("level 1") << Antenna::Level1 << "IMG251" << int(StatusPicture::Antenna1);
        QTest::newRow("level 2") << Antenna::Level2 << "IMG252" << int(StatusPicture::Antenna2);
        QTest::newRow("level 3") << Antenna::Level3 << "IMG253" << int(StatusPicture::Antenna3);
        QTest::newRow("level 4") << Antenna::Level4 << "IMG254" << int(StatusPicture::Antenna4);
        QTest::newRow("unregistered")
            << Antenna::Unregistered << "IMG24" << int(StatusPicture::AntennaUnregistered);
    }
    void antennaStatesNameTheirPictures() {
        QFETCH(Antenna, antenna);
        QFETCH(QString, key);
        QFETCH(int, picture);
        QCOMPARE(antennaImageKey(antenna), key);
        // Feeding the key back into the image table checks that every antenna state other than
        // None names a picture the table knows.
        const auto found = statustables::statusImage(antennaImageKey(antenna));
        QCOMPARE(found.has_value() ? int(*found) : -1, picture);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestStatusTables)
#include "tst_status_tables.moc"
