/*
 * Tests the ISDN settings codes and the clock command helpers. An A_ISD answer, through
 * isdn::registerCodes, fills an image of isdn::FieldCount stored strings in the model, and field 0
 * holds the ISM version. isdn::show turns the stored strings into control selections and texts,
 * and isdn::composeWrite turns controls back into a C_ISD line, or gives an empty line with a
 * title and message when a value is refused. A C_ISD echo rewrites every field after the first.
 * The clockcommand tests cover the C_CLK line, the date range it accepts, dates for the picker,
 * gateway time and the clock offset text.
 */
#include "config/clock_command.h"
#include "config/isdn_settings.h"
#include "isdn_controls.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "test_main.h"

#include <QTest>

Q_DECLARE_METATYPE(isdn::Controls)

namespace {

// Stored image matching the answer in answerShowsEveryControl: eleven fields, with the ISM version
// at index 0. The unknown-codes test edits a copy of it.
const QStringList kStored{"1.2", "8", "1", "26", "1000", "11", "0", "123", "1", "0", "1"};

} // namespace

class TestIsdnCodes : public QObject {
    Q_OBJECT
private slots:
    void answerShowsEveryControl() {
        ReplyDispatcher dispatcher;
        GatewayModel model;
        isdn::registerCodes(dispatcher, model);
        dispatcher.AnalyzeCmd("A_ISD1.2,8,1,26,1000,11,0,123,1,0,1", false);
        // show takes the stored strings, the system version text and the earlier controls. Here
        // the earlier controls are empty; they matter only when a stored code has no matching
        // selection.
        const isdn::Controls shown = isdn::show(isdn::stored(model), "V3.12", {});
        QCOMPARE(shown.ismVersion, QStringLiteral("1.2"));
        QCOMPARE(shown.systemVersion, QStringLiteral("V3.12"));
        QCOMPARE(isdn::texts(isdn::networkAccessTable()).value(shown.networkAccess), QStringLiteral("NT"));
        QCOMPARE(isdn::texts(isdn::connectionModeTable()).value(shown.connectionMode),
                 QStringLiteral("Point To Point"));
        QCOMPARE(isdn::texts(isdn::incomingCallsTable()).value(shown.incomingCalls),
                 QStringLiteral("In block"));
        QCOMPARE(isdn::texts(isdn::countryTable()).value(shown.country), QStringLiteral("Euro-ISND"));
        QCOMPARE(isdn::texts(isdn::isdnVersionTable()).value(shown.isdnVersion), QStringLiteral("EuroISDN"));
        QCOMPARE(shown.minCalledDigits, QStringLiteral("0"));
        QCOMPARE(shown.localAddress, QStringLiteral("123"));
        QCOMPARE(shown.localSubAddress, QStringLiteral("1"));
        QCOMPARE(isdn::typeOfNumberTexts().value(shown.typeOfNumber), QStringLiteral("Unknown"));
        QCOMPARE(isdn::numberingPlanTexts().value(shown.numberingPlan),
                 QStringLiteral("ISDN/telephony numbering plan\t"));
        // Writing what was shown gives the line the gateway sent back.
        QCOMPARE(isdn::composeWrite(shown, isdn::stored(model)).line,
                 QStringLiteral("C_ISD8,1,26,1000,11,0,123,1,0,1"));
    }

    void shortAnswerLeavesMissingFieldsEmpty() {
        ReplyDispatcher dispatcher;
        GatewayModel model;
        isdn::registerCodes(dispatcher, model);
        // The answer has only three fields. stored still has isdn::FieldCount entries, and every
        // field past the third must be an empty string.
        dispatcher.AnalyzeCmd("A_ISD1.2,8,1", false);
        const QStringList stored = isdn::stored(model);
        QCOMPARE(stored.mid(0, 3), (QStringList{"1.2", "8", "1"}));
        for (int i = 3; i < isdn::FieldCount; ++i)
            QVERIFY2(stored[i].isEmpty(), qPrintable(stored[i]));
    }

    void echoStoresEveryFieldButTheIsmVersion_data() {
        QTest::addColumn<QString>("echo");
        QTest::addColumn<QStringList>("stored");
        // The ten echo fields land at indices 1 to 10, while index 0 keeps "1.2" from the earlier
        // answer.
        QTest::newRow("all fields") << "C_ISD4,2,130,49,3,5,777,22,2,9"
                                    << QStringList{"1.2", "4",   "2",  "130", "49", "3",
                                                   "5",   "777", "22", "2",   "9"};
        // What the write emptied is empty in the image too.
        QTest::newRow("empty connection mode")
            << "C_ISD8,,26,1000,11,0,123,1,0,1"
            << QStringList{"1.2", "8", "", "26", "1000", "11", "0", "123", "1", "0", "1"};
        // Two adjacent empty fields in the echo empty both stored fields, and the fields after
        // them still land at their own indices.
        QTest::newRow("empty country and version")
            << "C_ISD8,1,26,,,0,123,1,0,1"
            << QStringList{"1.2", "8", "1", "26", "", "", "0", "123", "1", "0", "1"};
        // A one-field echo empties every field after it, so an echo replaces the image rather than
        // merging into it.
        QTest::newRow("short echo") << "C_ISD8"
                                    << QStringList{"1.2", "8", "", "", "", "", "", "", "", "", ""};
    }
    void echoStoresEveryFieldButTheIsmVersion() {
        QFETCH(QString, echo);
        QFETCH(QStringList, stored);
        ReplyDispatcher dispatcher;
        GatewayModel model;
        isdn::registerCodes(dispatcher, model);
        dispatcher.AnalyzeCmd("A_ISD1.2,8,1,26,1000,11,0,123,1,0,1", false);
        dispatcher.AnalyzeCmd(echo, false);
        QCOMPARE(isdn::stored(model), stored);
    }

    void numberingPlanMapsBothWays_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("code");
        // Positions 0 to 4 match their codes, but positions 5 to 9 map to codes 6, 9, 12, 14 and
        // 15. The test checks both directions, reading the code back as a number.
        const int positions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        const char* codes[] = {"0", "1", "2", "3", "4", "6", "9", "12", "14", "15"};
        for (int i = 0; i < 10; ++i)
            QTest::addRow("position %d", positions[i]) << positions[i] << codes[i];
    }
    void numberingPlanMapsBothWays() {
        QFETCH(int, position);
        QFETCH(QString, code);
        QCOMPARE(isdn::numberingPlanCode(position), code);
        QCOMPARE(isdn::numberingPlanPosition(code.toLongLong()), position);
    }

    // Network access code "5" has no selection, so the control keeps its earlier value. Numbering
    // plan "7" likewise keeps the earlier position 3. Country "44" and version "99" have no text
    // and fall to -1. The write then sends 44 and 99 as they were stored, and numbering plan
    // position 3 as code 3.
    void unknownCodesLeaveSelectorsAndGoBackAsReceived() {
        isdn::Controls before = filledIsdnControls();
        before.numberingPlan = 3;
        QStringList stored = kStored;
        stored[isdn::NetworkAccess] = "5";
        stored[isdn::NumberingPlan] = "7";
        stored[isdn::Country] = "44";
        stored[isdn::IsdnVersion] = "99";
        const isdn::Controls shown = isdn::show(stored, {}, before);
        QCOMPARE(shown.networkAccess, before.networkAccess);
        QCOMPARE(shown.numberingPlan, 3);
        QCOMPARE(shown.country, -1);
        QCOMPARE(shown.isdnVersion, -1);
        // The codes the console has no text for go back unchanged.
        QCOMPARE(isdn::composeWrite(shown, stored).line, QStringLiteral("C_ISD8,1,26,44,99,0,123,1,0,3"));
    }

    void emptySelectionsWrite_data() {
        QTest::addColumn<int>("connectionMode");
        QTest::addColumn<int>("typeOfNumber");
        QTest::addColumn<int>("numberingPlan");
        QTest::addColumn<QString>("line");
        // An unselected connection mode is an empty field; an unselected type
        // of number or numbering plan is written as its position, -1.
        QTest::newRow("no connection mode") << -1 << 0 << 1 << "C_ISD8,,26,1000,11,0,123,1,0,1";
        // Type of number -1 is written as the text "-1" in its field, and the other fields are
        // unchanged.
        QTest::newRow("no type of number") << 0 << -1 << 1 << "C_ISD8,1,26,1000,11,0,123,1,-1,1";
        QTest::newRow("no numbering plan") << 0 << 0 << -1 << "C_ISD8,1,26,1000,11,0,123,1,0,-1";
        QTest::newRow("none of the three") << -1 << -1 << -1 << "C_ISD8,,26,1000,11,0,123,1,-1,-1";
    }
    void emptySelectionsWrite() {
        QFETCH(int, connectionMode);
        QFETCH(int, typeOfNumber);
        QFETCH(int, numberingPlan);
        QFETCH(QString, line);
        isdn::Controls c = filledIsdnControls();
        c.connectionMode = connectionMode;
        c.typeOfNumber = typeOfNumber;
        c.numberingPlan = numberingPlan;
        // The stored image is empty, so every field in the line comes from the filled controls.
        QCOMPARE(isdn::composeWrite(c, {}).line, line);
    }

    // Each row spoils one control of a filled set. composeWrite must then give an empty line
    // together with the expected title and message. Empty Controls{} fail on network access first,
    // so network access is checked before the other controls, and only its error has the title
    // "Error".
    void composeRefusesBadValues_data() {
        QTest::addColumn<isdn::Controls>("controls");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const QString digits = "The min number of called number digit have to be number between 0 to 99 ";
        const QString address = "The local address have to be between 1 to 16 digits";
        isdn::Controls c = filledIsdnControls();
        c.networkAccess = -1;
        QTest::newRow("nothing received") << isdn::Controls{} << "Error"
                                          << "Error: Network Access";
        QTest::newRow("no network access") << c << "Error"
                                           << "Error: Network Access";
        c = filledIsdnControls();
        c.incomingCalls = -1;
        QTest::newRow("no incoming calls") << c << "Palvex message"
                                           << "Error: Type of incoming calls.";
        // Out of range (-1, 100), empty and non-numeric ("5x") minimum digit values all give the
        // same message.
        for (const char* value : {"-1", "100", "", "5x"}) {
            c = filledIsdnControls();
            c.minCalledDigits = value;
            QTest::addRow("min digits '%s'", value) << c << "Palvex message" << digits;
        }
        c = filledIsdnControls();
        // A comma is refused, since inside a C_ISD line it would split one value into two fields.
        c.minCalledDigits = "5,1";
        QTest::newRow("min digits with a comma") << c << "Palvex message" << digits;
        c = filledIsdnControls();
        // The local address must be 1 to 16 digits. Empty, 17 digits, a comma, a carriage return
        // followed by another command, and a letter are each refused.
        c.localAddress = "";
        QTest::newRow("empty address") << c << "Palvex message" << address;
        c.localAddress = QString(17, '1');
        QTest::newRow("17 digit address") << c << "Palvex message" << address;
        c.localAddress = "12,34";
        QTest::newRow("comma in address") << c << "Palvex message" << address;
        c.localAddress = "12\rC_DAC";
        QTest::newRow("CR in address") << c << "Palvex message" << address;
        c.localAddress = "12a";
        QTest::newRow("letter in address") << c << "Palvex message" << address;
        c = filledIsdnControls();
        c.localSubAddress = "";
        QTest::newRow("empty sub-address") << c << "Palvex message"
                                           << "The local sub adderss have to be between 1 to 4 digits";
        // A line feed inside the sub-address is refused with the same message as an empty one.
        c.localSubAddress = "1\n2";
        QTest::newRow("LF in sub-address") << c << "Palvex message"
                                           << "The local sub adderss have to be between 1 to 4 digits";
    }
    void composeRefusesBadValues() {
        QFETCH(isdn::Controls, controls);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const isdn::Composed composed = isdn::composeWrite(controls, {});
        QVERIFY(composed.line.isEmpty());
        QCOMPARE(composed.title, title);
        QCOMPARE(composed.message, message);
    }

    // The two ends of the 0..99 range must compose.
    void minDigitsBoundsPass_data() {
        QTest::addColumn<QString>("digits");
        QTest::newRow("0") << "0";
        QTest::newRow("99") << "99";
    }
    void minDigitsBoundsPass() {
        QFETCH(QString, digits);
        isdn::Controls c = filledIsdnControls();
        c.minCalledDigits = digits;
        // Position 8 is written as code 14, following the numbering plan table.
        c.numberingPlan = 8;
        QCOMPARE(isdn::composeWrite(c, {}).line,
                 QStringLiteral("C_ISD8,1,26,1000,11,%1,123,1,0,14").arg(digits));
    }

    // A C_CLK line holds day, month, two-digit year, a weekday number, hour and minute, each zero
    // padded. From these rows the weekday runs Sunday 1 to Saturday 7: 2026-12-13 is a Sunday (1),
    // 2007-06-21 a Thursday (5), 2000-01-01 a Saturday (7).
    void clockLine_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("line");
        QTest::newRow("summer morning") << QDate(2007, 6, 21) << QTime(9, 5) << "C_CLK21,06,07,5,09,05";
        QTest::newRow("leap day") << QDate(2024, 2, 29) << QTime(23, 59) << "C_CLK29,02,24,5,23,59";
        QTest::newRow("month end") << QDate(2026, 1, 31) << QTime(0, 0) << "C_CLK31,01,26,7,00,00";
        QTest::newRow("first year") << QDate(2000, 1, 1) << QTime(12, 0) << "C_CLK01,01,00,7,12,00";
        QTest::newRow("last year") << QDate(2099, 12, 31) << QTime(12, 0) << "C_CLK31,12,99,5,12,00";
        QTest::newRow("a Sunday") << QDate(2026, 12, 13) << QTime(14, 7) << "C_CLK13,12,26,1,14,07";
    }
    void clockLine() {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, line);
        QCOMPARE(clockcommand::compose(date, time).line, line);
        // weekdayPosition indexes weekdayTexts, which has seven entries, each ending in a space.
        QCOMPARE(clockcommand::weekdayTexts().size(), 7);
        QVERIFY(clockcommand::weekdayTexts().at(clockcommand::weekdayPosition(date)).endsWith(' '));
    }

    // Only years 2000 to 2099 fit the two-digit year field. 29 February 2023 is an invalid QDate
    // and is refused with the same message.
    void clockRefusesDatesItCannotSend_data() {
        QTest::addColumn<QDate>("date");
        QTest::newRow("1999") << QDate(1999, 12, 31);
        QTest::newRow("2100") << QDate(2100, 1, 1);
        QTest::newRow("invalid") << QDate(2023, 2, 29);
    }
    void clockRefusesDatesItCannotSend() {
        QFETCH(QDate, date);
        const isdn::Composed composed = clockcommand::compose(date, QTime(10, 0));
        QVERIFY(composed.line.isEmpty());
        QCOMPARE(composed.title, QStringLiteral("Palvex message"));
        QCOMPARE(composed.message, QStringLiteral("The date have to be between 01/01/2000 and 31/12/2099"));
    }

    // pickerDate reads a two-digit year as 20yy, so "07" becomes 2007. It gives no value when the
    // three texts do not form a real date, or when a short answer left the month or year empty.
    void pickerDateFromAnswer_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "21"
                               << "06"
                               << "07" << QDate(2007, 6, 21);
        QTest::newRow("leap day") << "29"
                                  << "02"
                                  << "24" << QDate(2024, 2, 29);
        QTest::newRow("31 February") << "31"
                                     << "02"
                                     << "07" << QDate();
        QTest::newRow("29 February of a common year") << "29"
                                                      << "02"
                                                      << "23" << QDate();
        QTest::newRow("day zero") << "00"
                                  << "06"
                                  << "07" << QDate();
        QTest::newRow("month 13") << "01"
                                  << "13"
                                  << "07" << QDate();
        // A short clock answer: the missing fields read as empty.
        QTest::newRow("no year") << "21"
                                 << "06"
                                 << "" << QDate();
        QTest::newRow("no month nor year") << "21"
                                           << ""
                                           << "" << QDate();
    }
    void pickerDateFromAnswer() {
        QFETCH(QString, day);
        QFETCH(QString, month);
        QFETCH(QString, year);
        QFETCH(QDate, date);
        const auto picked = clockcommand::pickerDate(day, month, year);
        QCOMPARE(picked.has_value(), date.isValid());
        if (picked)
            QCOMPARE(*picked, date);
    }

    // The computer time is fixed at 14:03:12. Rows check the sign word and that the unit grows
    // from minutes to hours to days: 2 h ahead, 2 d behind. Gateway times whose seconds fall
    // inside the same minute window count as agreeing.
    void offsetBetweenClocks_data() {
        QTest::addColumn<QDateTime>("gateway");
        QTest::addColumn<QString>("text");
        QTest::newRow("behind") << QDateTime(QDate(2026, 12, 13), QTime(14, 0, 0))
                                << "gateway is 3 min behind";
        QTest::newRow("ahead") << QDateTime(QDate(2026, 12, 13), QTime(16, 3, 12)) << "gateway is 2 h ahead";
        QTest::newRow("agree") << QDateTime(QDate(2026, 12, 13), QTime(14, 3, 12))
                               << "gateway and computer clocks agree to the minute";
        // Read at 14:02 and advanced 52 s since, the gateway may be anywhere in 14:02:52..14:03:51.
        QTest::newRow("seconds the gateway does not give")
            << QDateTime(QDate(2026, 12, 13), QTime(14, 2, 52))
            << "gateway and computer clocks agree to the minute";
        QTest::newRow("minutes ahead")
            << QDateTime(QDate(2026, 12, 13), QTime(14, 5, 0)) << "gateway is 2 min ahead";
        QTest::newRow("days") << QDateTime(QDate(2026, 12, 11), QTime(14, 3, 12)) << "gateway is 2 d behind";
    }
    void offsetBetweenClocks() {
        QFETCH(QDateTime, gateway);
        QFETCH(QString, text);
        const QDateTime computer(QDate(2026, 12, 13), QTime(14, 3, 12));
        QCOMPARE(clockcommand::offsetText(gateway, computer), text);
        // An invalid gateway time gives empty text, whatever the computer time is.
        QVERIFY(clockcommand::offsetText(QDateTime(), computer).isEmpty());
    }

    // gatewayTime builds a UTC date and time from the day, month, year, hour, minute and seconds
    // texts, skipping the weekday. An impossible date or all-empty texts give an invalid result.
    void gatewayTimeFromClockTexts() {
        QCOMPARE(clockcommand::gatewayTime({"21", "06", "07", "5", "14", "35", "09"}),
                 QDateTime(QDate(2007, 6, 21), QTime(14, 35, 9), Qt::UTC));
        QVERIFY(!clockcommand::gatewayTime({"31", "02", "07", "5", "14", "35", "09"}).isValid());
        QVERIFY(!clockcommand::gatewayTime({"", "", "", "", "", "", ""}).isValid());
    }
};

HALYARD_TEST_GUILESS_MAIN(TestIsdnCodes)
#include "tst_isdn_codes.moc"
