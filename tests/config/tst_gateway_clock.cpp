/*
 * Tests a clock that registers its codes with a reply dispatcher, reads clock answer and echo
 * lines into seven text fields, and builds a display from them. It also tests how the display date
 * order follows the date format, how ticking carries seconds into minutes and hours, and which ESN
 * strings may become file names. Each clock test builds a fresh dispatcher and clock and calls
 * registerCodes before feeding any line through AnalyzeCmd; a line that arrives before
 * registration would reach no handler.
 */
#include "config/gateway_clock.h"
#include "link/reply_dispatcher.h"
#include "model/esn_names.h"
#include "test_main.h"

#include <QTest>

Q_DECLARE_METATYPE(GatewayClock::Display)

class TestGatewayClock : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a date format and the date header it should produce for day 21, month 06,
    // year 07. Format "0" puts the year first, giving "07/06/21". The row for "2" shows that any
    // value other than "0" puts the day first, as "1" does.
    void dateOrderFollowsTheDateFormat_data() {
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("header");
        QTest::newRow("year first") << "0"
                                    << "07/06/21";
        QTest::newRow("day first") << "1"
                                   << "21/06/07";
        QTest::newRow("any other number is day first") << "2"
                                                       << "21/06/07";
    }
    void dateOrderFollowsTheDateFormat() {
        QFETCH(QString, dateFormat);
        QFETCH(QString, header);
        ReplyDispatcher dispatcher;
        GatewayClock clock;
        clock.registerCodes(dispatcher);
        clock.setDateFormat(dateFormat);
        // The answer gives day, month, year, one more field, hour 14 and minute 35, with no
        // seconds, so the display shows seconds as "00". monitorDate is expected day first for
        // every format, so only the display header depends on the format.
        dispatcher.AnalyzeCmd("A_CLK21,06,07,2,14,35", true);
        QCOMPARE(clock.display(), (GatewayClock::Display{"14", "35", "00", header}));
        QCOMPARE(clock.monitorDate(), QStringLiteral("21/06/07"));
    }

    // Each row sets the hour and minute through an echo line, ticks a number of times from second
    // 00, and gives the expected hh:mm:ss. For example, 23:59 plus 60 ticks wraps to 00:00:00
    // while the date stays 07/06/21, and 09:08 plus 9 ticks shows the seconds as "09" with a
    // leading zero.
    void tickRollsOver_data() {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one second") << "10"
                                    << "20" << 1 << "10:20:01";
        QTest::newRow("minute rolls") << "10"
                                      << "20" << 60 << "10:21:00";
        QTest::newRow("hour rolls") << "10"
                                    << "59" << 60 << "11:00:00";
        QTest::newRow("midnight keeps the date") << "23"
                                                 << "59" << 60 << "00:00:00";
        QTest::newRow("single digits get a zero") << "09"
                                                  << "08" << 9 << "09:08:09";
    }
    void tickRollsOver() {
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(int, ticks);
        QFETCH(QString, shown);
        ReplyDispatcher dispatcher;
        GatewayClock clock;
        clock.registerCodes(dispatcher);
        // A C_CLK echo also sets the clock, just as an A_CLK answer does, so this test does not
        // need the answer form.
        dispatcher.AnalyzeCmd(QStringLiteral("C_CLK21,06,07,2,%1,%2").arg(hour, minute), false);
        for (int i = 0; i < ticks; ++i)
            QVERIFY(clock.tick());
        const auto& d = clock.display();
        QCOMPARE(d.hour + ":" + d.minute + ":" + d.second, shown);
        QCOMPARE(d.date, QStringLiteral("07/06/21"));
        QCOMPARE(clock.timeText(), shown + " - 07/06/21");
        // Field 6 of texts holds the seconds and must match the display after ticking.
        QCOMPARE(clock.texts()[6], d.second);
    }

    // Each row is a clock line cut short. Fields it lacks read as empty strings, except field 6
    // (seconds), which reads "00". The "day and month" row shows an empty year joined into the
    // date as "/06/21".
    void shortAnswerReadsMissingFieldsAsEmpty_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<GatewayClock::Display>("display");
        QTest::newRow("no minute") << "A_CLK21,06,07,5,14"
                                   << QStringList{"21", "06", "07", "5", "14", "", "00"}
                                   << GatewayClock::Display{"14", "", "00", "07/06/21"};
        QTest::newRow("date only") << "C_CLK21,06,07" << QStringList{"21", "06", "07", "", "", "", "00"}
                                   << GatewayClock::Display{"", "", "00", "07/06/21"};
        QTest::newRow("day and month") << "A_CLK21,06" << QStringList{"21", "06", "", "", "", "", "00"}
                                       << GatewayClock::Display{"", "", "00", "/06/21"};
    }
    void shortAnswerReadsMissingFieldsAsEmpty() {
        QFETCH(QString, line);
        QFETCH(QStringList, texts);
        QFETCH(GatewayClock::Display, display);
        ReplyDispatcher dispatcher;
        GatewayClock clock;
        clock.registerCodes(dispatcher);
        QStringList answered;
        // The lambda copies the seven fields that clockAnswered carries, so the test can compare
        // them with what the clock stores.
        connect(&clock, &GatewayClock::clockAnswered, this, [&answered](const Fields& fields) {
            for (int i = 0; i < 7; ++i)
                answered << fields[std::size_t(i)];
        });
        dispatcher.AnalyzeCmd(line, true);
        QCOMPARE(QStringList(clock.texts().begin(), clock.texts().end()), texts);
        QCOMPARE(clock.display(), display);
        QCOMPARE(clock.monitorDate().contains("<end>"), false);
        // Only the first six fields are compared. The seventh is "00" in texts, and the test does
        // not check it in the signal.
        QCOMPARE(answered.mid(0, 6), texts.mid(0, 6));
        // A time with a missing part does not run on.
        QCOMPARE(clock.tick(), !display.minute.isEmpty() && !display.hour.isEmpty());
    }

    // Before any answer, tick returns false and the seconds field stays empty, so the display
    // never runs from an unset time.
    void tickDoesNothingBeforeTheFirstAnswer() {
        GatewayClock clock;
        QVERIFY(!clock.tick());
        QVERIFY(clock.display().second.isEmpty());
    }

    // Only non-empty strings of ASCII letters, digits, dash and underscore pass. Dots, slashes,
    // backslashes, NUL, non-ASCII letters and a 65-character string are refused.
    void onlyPlainEsnsNameFiles_data() {
        QTest::addColumn<QString>("esn");
        QTest::addColumn<bool>("safe");
        QTest::newRow("letters and digits") << "HG0012345678" << true;
        QTest::newRow("dash and underscore") << "HG-00_1" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("path") << "../x" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("dot") << "a.b" << false;
        QTest::newRow("NUL") << QString("ab") + QChar(0) << false;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("Ä1") << false;
        QTest::newRow("too long") << QString(65, 'A') << false;
    }
    void onlyPlainEsnsNameFiles() {
        QFETCH(QString, esn);
        QFETCH(bool, safe);
        QCOMPARE(esnnames::isSafeForFileName(esn), safe);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestGatewayClock)
#include "tst_gateway_clock.moc"
