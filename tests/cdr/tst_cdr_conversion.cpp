/*
 * Checks the pure conversions that turn a gateway's record answer into the texts of the calls
 * list. These are the type byte into port, SIM, direction and call type, signal quality into an
 * RSSI text, the gateway's two-digit time pairs into a date text, two such texts into a duration,
 * a whole answer into a record, and MCU addresses into slot numbers and back. Every case is
 * table-driven through QTest data functions, and no link, simulator or store is involved.
 */
#include "cdr/cdr_conversion.h"
#include "test_main.h"

#include <QTest>

// The conversions of a record answer into the texts of the calls list.
class TestCdrConversion : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the type byte's layout. Bit 7 (128) marks an incoming call and bit 6 (64) picks
    // the higher port of the MCU. Bits 3 to 5 carry the SIM. The low bits carry the call type: 1
    // Voice, 2 Data, 3 Fax, 4 SMS, anything else empty. For example 72 = 64 | 8 gives port 2, SIM
    // 1 and type 0, so no type text.
    void typeByteGivesPortSimDirectionAndCallType_data() {
        QTest::addColumn<int>("typeByte");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("expected"); // port, sim, Direction, TypeOfCall
        QTest::newRow("129: incoming voice, first port")
            << 129 << "11" << QStringList{"1", "0", "IN", "Voice"};
        QTest::newRow("72: SIM 1, second port, outgoing") << 72 << "11" << QStringList{"2", "1", "OUT", ""};
        QTest::newRow("2 data") << 2 << "11" << QStringList{"1", "0", "OUT", "Data"};
        QTest::newRow("3 fax") << 3 << "11" << QStringList{"1", "0", "OUT", "Fax"};
        QTest::newRow("4 SMS") << 4 << "11" << QStringList{"1", "0", "OUT", "SMS"};
        QTest::newRow("5 unknown type") << 5 << "11" << QStringList{"1", "0", "OUT", ""};
        // 7 << 3 | 1 is 57: SIM 7 in bits 3 to 5 and Voice in the low bits.
        QTest::newRow("SIM 7") << (7 << 3 | 1) << "11" << QStringList{"1", "7", "OUT", "Voice"};
        // With address "13" the ports become 3 and 4, and bit 6 still chooses the higher one.
        QTest::newRow("second MCU, bit 6 clear") << 1 << "13" << QStringList{"3", "0", "OUT", "Voice"};
        QTest::newRow("second MCU, bit 6 set") << (64 | 1) << "13" << QStringList{"4", "0", "OUT", "Voice"};
        // 209 = 128 | 64 | 16 | 1 gives incoming, the higher port, SIM 2 (16 is 2 << 3) and Voice.
        QTest::newRow("board 2") << (128 | 64 | 16 | 1) << "21" << QStringList{"4", "2", "IN", "Voice"};
    }
    void typeByteGivesPortSimDirectionAndCallType() {
        QFETCH(int, typeByte);
        QFETCH(QString, address);
        QFETCH(QStringList, expected);
        // The address is split here: its first character's digit value goes in as a number, its
        // second character goes in as it is.
        const auto kind = cdrconv::decodeTypeByte(typeByte, address[0].digitValue(), address[1]);
        QCOMPARE((QStringList{kind.port, kind.sim, kind.Direction, kind.TypeOfCall}), expected);
    }

    // The rows follow rssi = -113 + 2 * quality. For example 20 gives -113 + 40 = -73, and 31
    // gives -51.
    void signalQualityBecomesRssi_data() {
        QTest::addColumn<QString>("quality");
        QTest::addColumn<QString>("rssi");
        QTest::newRow("0") << "0"
                           << "-113db";
        QTest::newRow("20") << "20"
                            << "-73db";
        QTest::newRow("31") << "31"
                            << "-51db";
        QTest::newRow("empty reads as 0") << ""
                                          << "-113db";
    }
    void signalQualityBecomesRssi() {
        QFETCH(QString, quality);
        QFETCH(QString, rssi);
        QCOMPARE(cdrconv::rssiText(quality), rssi);
    }

    // The raw text is read as two-digit pairs: seconds, minutes, hours, day, weekday, month, year.
    // "12341405050607" gives 14:34:12 on day 05, weekday 05 (Th), month 06, year 07. dayFirst only
    // swaps the order of day and year in the date.
    void gatewayTimeTextsInPairOrder_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("dayFirst");
        QTest::addColumn<QString>("text");
        QTest::newRow("year first") << "12341405050607" << false << "07-06-05 14:34:12 Th";
        QTest::newRow("day first") << "12341405050607" << true << "05-06-07 14:34:12 Th";
        // An hour out of range turns the time into 00:00:00 and drops the weekday, but the date is
        // still written.
        QTest::newRow("hour 56: time becomes midnight") << "12345605050607" << false << "07-06-05 00:00:00";
        // An invalid date leaves the date part empty, so the text starts with the space before the
        // time.
        QTest::newRow("month 13: no date") << "12341405051307" << false << " 14:34:12 Th";
        // Day 29 of month 02 is kept only when the year pair is a leap year: 08 is, 07 is not.
        QTest::newRow("29 February of a leap year") << "00000029030208" << false << "08-02-29 00:00:00 Tu";
        QTest::newRow("29 February otherwise") << "00000029030207" << false << " 00:00:00 Tu";
        QTest::newRow("weekday 01 Sunday") << "00300012010126" << false << "26-01-12 00:30:00 Su";
        // Weekday 01 is Su, 03 Tu, 04 We and 05 Th. A weekday outside the known ones is shown as
        // its two raw digits.
        QTest::newRow("weekday 08 stays") << "00000012080126" << false << "26-01-12 00:00:00 08";
        // This all-zero form is what an unanswered call produces, and duration() then reads it as
        // no answer.
        QTest::newRow("unanswered: all zeros") << "00000000000000" << false << " 00:00:00 00";
        QTest::newRow("empty") << "" << false << " 00:00:00";
    }
    void gatewayTimeTextsInPairOrder() {
        QFETCH(QString, raw);
        QFETCH(bool, dayFirst);
        QFETCH(QString, text);
        QCOMPARE(cdrconv::gatewayTime(raw, dayFirst), text);
    }

    // A duration is written as whole minutes, a dot, and two-digit seconds. For example 125 s
    // gives "2.05".
    void durationFromAnswerToDisconnect_data() {
        QTest::addColumn<QString>("answered");
        QTest::addColumn<QString>("disconnected");
        QTest::addColumn<bool>("dayFirst");
        QTest::addColumn<QString>("duration");
        QTest::newRow("2 min 5 s") << "07-06-21 14:00:00 Th"
                                   << "07-06-21 14:02:05 Th" << false << "2.05";
        QTest::newRow("7 s") << "07-06-21 14:00:00 Th"
                             << "07-06-21 14:00:07 Th" << false << "0.07";
        QTest::newRow("45 s") << "07-06-21 14:00:00 Th"
                              << "07-06-21 14:00:45 Th" << false << "0.45";
        QTest::newRow("no time") << "07-06-21 14:00:00 Th"
                                 << "07-06-21 14:00:00 Th" << false << "0.00";
        QTest::newRow("exactly a minute") << "07-06-21 14:00:00 Th"
                                          << "07-06-21 14:01:00 Th" << false << "1.00";
        // From 23:59:30 to 00:01:00 the next day is 30 + 60 = 90 s, so the result is "1.30".
        QTest::newRow("across midnight") << "07-06-21 23:59:30 Th"
                                         << "07-06-22 00:01:00 Fr" << false << "1.30";
        QTest::newRow("across a month end") << "07-06-30 23:58:00 Sa"
                                            << "07-07-01 00:00:10 Su" << false << "2.10";
        // From 23:59:59 on 31 December to 00:00:01 the next day is 2 s, so "0.02".
        QTest::newRow("across a year end") << "07-12-31 23:59:59 Mo"
                                           << "08-01-01 00:00:01 Tu" << false << "0.02";
        QTest::newRow("day first across a month end") << "30-06-07 23:58:00 Sa"
                                                      << "01-07-07 00:00:10 Su" << true << "2.10";
        // Minutes are not folded into hours: 70 min 9 s stays "70.09".
        QTest::newRow("an hour and more") << "07-06-21 14:00:00 Th"
                                          << "07-06-21 15:10:09 Th" << false << "70.09";
        // A call with no answer time gives a bare "0", not "0.00".
        QTest::newRow("unanswered") << " 00:00:00 00"
                                    << "07-06-21 14:00:00 Th" << false << "0";
        // An answer text without a weekday is the form gatewayTime() gives for an out-of-range
        // time, so it counts as no valid answer time.
        QTest::newRow("invalid answer time of a valid date: not midnight-based")
            << "07-06-21 00:00:00"
            << "07-06-21 14:00:00 Th" << false << "0";
        QTest::newRow("invalid disconnect date") << "07-06-21 14:00:00 Th"
                                                 << " 14:02:05 Th" << false << "0";
        QTest::newRow("disconnect before answer: never negative") << "07-06-21 14:02:05 Th"
                                                                  << "07-06-21 14:00:00 Th" << false << "0";
    }
    void durationFromAnswerToDisconnect() {
        QFETCH(QString, answered);
        QFETCH(QString, disconnected);
        QFETCH(bool, dayFirst);
        QFETCH(QString, duration);
        QCOMPARE(cdrconv::duration(answered, disconnected, dayFirst), duration);
    }

    // The three times read as 14:30:00, 14:30:12 and 14:32:17 on weekday 04 (We). The duration
    // runs from the answer at 14:30:12 to 14:32:17, which is 125 s and so "2.05". The quality 20
    // becomes "-73db". The result has sixteen values in all.
    void recordAnswerFillsEveryColumn() {
        const QString line = "A_CDR11,1,17,129,8997201234,0501234567,035551234,00301423040607,12301423040607,"
                             "17321423040607,16,0,20,62,42501";
        const Message message(line);
        const auto record = cdrconv::recordFromFields(message.fields(), false);
        QVERIFY(record);
        QCOMPARE(QStringList(record->values.begin(), record->values.end()),
                 (QStringList{"1", "0", "IN", "Voice", "8997201234", "0501234567", "035551234",
                              "07-06-23 14:30:00 We", "07-06-23 14:30:12 We", "07-06-23 14:32:17 We", "2.05",
                              "16", "0", "-73db", "62", "42501"}));
    }

    // The answer ends after the SIM ID. Later columns stay empty, and Duration is "0" because
    // there is no answer time to measure from.
    void recordAnswerWithMissingTrailingFieldsKeepsThemEmpty() {
        const QString line = "A_CDR11,1,18,1,8997";
        const Message message(line);
        const auto record = cdrconv::recordFromFields(message.fields(), false);
        QVERIFY(record);
        QCOMPARE((*record)[CdrRecord::SimID], QStringLiteral("8997"));
        QCOMPARE((*record)[CdrRecord::OperatorID], QString());
        QCOMPARE((*record)[CdrRecord::Dialed_CLI], QString());
        QCOMPARE((*record)[CdrRecord::Duration], QStringLiteral("0"));
    }

    // Each row breaks one check, and any one of them makes recordFromFields() return no record: a
    // type byte that is not a number or above 254, an empty ID, or an address that is not digits.
    void unreadableRecordAnswersGiveNoRecord_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("type byte not a number") << "A_CDR11,1,17,7x,1,2";
        QTest::newRow("type byte 255: no record") << "A_CDR11,1,17,255";
        QTest::newRow("type byte above 255") << "A_CDR11,1,17,300,1";
        QTest::newRow("no ID") << "A_CDR11,1,,1,1";
        QTest::newRow("address not digits") << "A_CDR1x,1,17,1,1";
    }
    void unreadableRecordAnswersGiveNoRecord() {
        QFETCH(QString, line);
        const Message message(line);
        QVERIFY(!cdrconv::recordFromFields(message.fields(), false));
    }

    // The rows follow slot = (board - 1) * 2 + 1 for a second digit of 1, and + 2 for 2 or 3. For
    // example "93" gives 8 * 2 + 2 = 18. Board 0, letters and any length other than two give 0.
    void mcuAddressesAndSlotNumbers_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("slot");
        QTest::newRow("11") << "11" << 1;
        QTest::newRow("13") << "13" << 2;
        QTest::newRow("12 reads as the second MCU") << "12" << 2;
        QTest::newRow("21") << "21" << 3;
        QTest::newRow("93") << "93" << 18;
        QTest::newRow("board 0") << "01" << 0;
        QTest::newRow("letters") << "a1" << 0;
        QTest::newRow("three digits") << "111" << 0;
    }
    void mcuAddressesAndSlotNumbers() {
        QFETCH(QString, address);
        QFETCH(int, slot);
        QCOMPARE(cdrconv::slotNumber(address), slot);
        // The round trip back to the address is checked only for valid slots whose second digit is
        // not 2, since slot 2 maps back to "13", not "12".
        if (slot > 0 && address[1] != u'2')
            QCOMPARE(cdrconv::mcuAddress(slot), address);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCdrConversion)
#include "tst_cdr_conversion.moc"
