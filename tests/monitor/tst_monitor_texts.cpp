/*
 * Tests the texts the monitor builds itself from gateway answers and counters. Statistics answers
 * are split on commas and given to simstatistics::updateSTR, and its ASR and ACD lines are also
 * checked alone through asrLine with countOf and through acdLine. Talk time is summed by
 * TalkTimeCounter, both as a pure function and as a counter driven by a SimulatedTimeSource, and
 * RegistrationAnimation is stepped one tick at a time. Nothing here waits on a real clock:
 * advancing the simulated time is what fires each refresh.
 */
#include "link/message_grammar.h"
#include "monitor/registration_animation.h"
#include "monitor/sim_statistics.h"
#include "monitor/talk_time_counter.h"
#include "seams/simulated_time.h"
#include "test_main.h"

#include <QTest>

// The texts the monitor computes itself: the statistics box with its ratios,
// the talk-time total and the registration dots.
class TestMonitorTexts : public QObject {
    Q_OBJECT

    static Fields fields(const QString& fieldText) { return splitString(fieldText, QLatin1Char(',')); }

private slots:
    // Each row gives the raw answer, the expected box text and the expected title, where an empty
    // title means no title at all.
    void statisticsText_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing dialled") << "11,1,0000:00,0,0,0,8997"
                                         << "Minutes of the conversation : 0000:00\r\nNumber dialed calls : "
                                            "0\r\nNumber success calls : 0\r\nASR : 0 %\r\nACD : 0 "
                                            "Minutes\r\nSIM ID : 8997\r\n"
                                         << "Statistics for sim : 1 ,Port : 1";
        QTest::newRow("two of three, five minutes each")
            << "12,4,0010:00,3,2,0,X"
            << "Minutes of the conversation : 0010:00\r\nNumber dialed calls : 3\r\nNumber success calls : "
               "2\r\nASR : 66 %\r\nACD : 05 Minutes 00 Seconds \r\nSIM ID : X\r\n"
            << "Statistics for sim : 4 ,Port : 2";
        // The row expects one second of talk over two answered calls, 0.5 s, to show as the bare
        // "0 Minutes " form.
        QTest::newRow("half a second rounds to even zero")
            << "11,2,0000:01,5,2,0,"
            << "Minutes of the conversation : 0000:01\r\nNumber dialed calls : 5\r\nNumber success calls : "
               "2\r\nASR : 40 %\r\nACD : 0 Minutes \r\nSIM ID : \r\n"
            << "Statistics for sim : 2 ,Port : 1";
        // The expected text reads each value one field earlier than the other rows do, and the
        // report carries no title.
        QTest::newRow("no SIM number: counts one field left, title kept")
            << "11,9,0002:05,1,1,0,ID"
            << "Minutes of the conversation : 9\r\nNumber dialed calls : 2\r\nNumber success calls : "
               "1\r\nASR : 50 %\r\nACD : 0 Minutes \r\nSIM ID : ID\r\n"
            << "";
        // Only four fields arrive, so the success count, the SIM ID and the ACD must come from
        // absent fields. ACD falls back to "0 Minutes" with no trailing space, as it does when
        // there are no answered calls.
        QTest::newRow("short answer: missing fields read empty, never <end>")
            << "11,3,0001:30,4"
            << "Minutes of the conversation : 0001:30\r\nNumber dialed calls : 4\r\nNumber success calls : "
               "0\r\nASR : 0 %\r\nACD : 0 Minutes\r\nSIM ID : \r\n"
            << "Statistics for sim : 3 ,Port : 1";
    }
    void statisticsText() {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(QString, title);
        const simstatistics::Report report = simstatistics::updateSTR(fields(answer));
        QCOMPARE(report.text, text);
        // value_or alone cannot tell an empty title from a missing one, so the next line also
        // checks has_value against the emptiness of the expected title.
        QCOMPARE(report.title.value_or(QString()), title);
        QCOMPARE(report.title.has_value(), !title.isEmpty());
    }

    // The ratio is success × 100 / dialled with the fraction cut off: 2 of 3 gives 66 and 4 of 7
    // gives 57. A dialled count of zero, or one that is non-numeric or negative, yields 0 %.
    // Success above dialled is not capped, so 5 of 4 gives 125 %.
    void answerSeizureRatioIsCutNotRounded_data() {
        QTest::addColumn<QString>("dialed");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("line");
        QTest::newRow("4 of 7") << "7"
                                << "4"
                                << "ASR : 57 %";
        QTest::newRow("29 of 100 (a binary fraction would give 28)") << "100"
                                                                     << "29"
                                                                     << "ASR : 29 %";
        QTest::newRow("2 of 3") << "3"
                                << "2"
                                << "ASR : 66 %";
        QTest::newRow("1 of 2") << "2"
                                << "1"
                                << "ASR : 50 %";
        QTest::newRow("3 of 3") << "3"
                                << "3"
                                << "ASR : 100 %";
        QTest::newRow("5 of 4") << "4"
                                << "5"
                                << "ASR : 125 %";
        QTest::newRow("none dialled") << "0"
                                      << "9"
                                      << "ASR : 0 %";
        QTest::newRow("non-numeric dialled") << "abc"
                                             << "1"
                                             << "ASR : 0 %";
        QTest::newRow("negative dialled reads 0") << "-5"
                                                  << "1"
                                                  << "ASR : 0 %";
        // Both counts sit at the 64-bit maximum, so multiplying by 100 must not overflow and the
        // result must still be exactly 100 %.
        QTest::newRow("huge counts do not overflow") << "9223372036854775807"
                                                     << "9223372036854775807"
                                                     << "ASR : 100 %";
        // A success count too large for 64 bits saturates instead of failing, and the percentage
        // comes out larger than any 64-bit value.
        QTest::newRow("counts past 64 bits saturate") << "3"
                                                      << "99999999999999999999999"
                                                      << "ASR : 307445734561825860233 %";
    }
    void answerSeizureRatioIsCutNotRounded() {
        QFETCH(QString, dialed);
        QFETCH(QString, success);
        QFETCH(QString, line);
        QCOMPARE(simstatistics::asrLine(simstatistics::countOf(dialed), simstatistics::countOf(success)),
                 line);
    }

    // ACD is the total talk seconds divided by the answered calls, rounded half to even. For
    // example, 5 s / 2 gives 2, 7 s / 2 gives 4 and 13 s / 5 gives 3. Minutes get at least two
    // digits and are never cut, as in 125.
    void averageCallDuration_data() {
        QTest::addColumn<QString>("talk");
        QTest::addColumn<qint64>("success");
        QTest::addColumn<QString>("line");
        QTest::newRow("125 s") << "0002:05" << qint64(1) << "ACD : 02 Minutes 05 Seconds ";
        QTest::newRow("7530 s") << "0125:30" << qint64(1) << "ACD : 125 Minutes 30 Seconds ";
        QTest::newRow("2.5 s rounds to 2") << "0000:05" << qint64(2) << "ACD : 00 Minutes 02 Seconds ";
        QTest::newRow("3.5 s rounds to 4") << "0000:07" << qint64(2) << "ACD : 00 Minutes 04 Seconds ";
        QTest::newRow("2.6 s rounds to 3") << "0000:13" << qint64(5) << "ACD : 00 Minutes 03 Seconds ";
        QTest::newRow("no success") << "0010:00" << qint64(0) << "ACD : 0 Minutes";
        // A talk time without the minutes:seconds form, or one that is not numeric, still gives
        // the zero line with its trailing space.
        QTest::newRow("talk time too short") << "59" << qint64(3) << "ACD : 0 Minutes ";
        QTest::newRow("non-numeric talk time") << "ab:cd" << qint64(3) << "ACD : 0 Minutes ";
        QTest::newRow("huge minutes do not overflow")
            << "99999999999999999999:00" << qint64(1) << "ACD : 153722867280912930 Minutes 07 Seconds ";
    }
    void averageCallDuration() {
        QFETCH(QString, talk);
        QFETCH(qint64, success);
        QFETCH(QString, line);
        QCOMPARE(simstatistics::acdLine(talk, success), line);
    }

    // Each cell reads "Count:" followed by minutes:seconds, and the seconds carry over. For
    // example, 12:34 + 3:50 is 754 + 230 = 984 s, shown as 16 :24, and 59 + 59 s gives 1 :58.
    // Empty or malformed counts add nothing.
    void talkTimeTotal_data() {
        QTest::addColumn<QStringList>("counts");
        QTest::addColumn<QString>("total");
        QTest::newRow("both ports") << QStringList{"Count:00012:34", "Count:00003:50"} << "16 :24";
        QTest::newRow("no counters") << QStringList{"Count:", "Count:"} << "0 :00";
        QTest::newRow("one counter") << QStringList{"Count:00100:00", "Count:"} << "100 :00";
        QTest::newRow("seconds carry into minutes")
            << QStringList{"Count:00000:59", "Count:00000:59"} << "1 :58";
        QTest::newRow("garbage counts 0") << QStringList{"Count:<end>", "Count:-0001:-5"} << "0 :00";
    }
    void talkTimeTotal() {
        QFETCH(QStringList, counts);
        QFETCH(QString, total);
        QCOMPARE(TalkTimeCounter::totalText(counts), total);
    }

    // The counter reads its cells through the lambda only on whole-second ticks. Changing the
    // cells shows nothing at 999 ms, and the new total appears once the second completes.
    void talkTimeTicksEverySecondFromTheCells() {
        SimulatedTimeSource time;
        QStringList counts{"Count:", "Count:"};
        TalkTimeCounter counter(time, [&] { return counts; });
        // Before any tick the text is the bare "0" rather than the "0 :00" form.
        QCOMPARE(counter.text(), QStringLiteral("0"));
        counts = {"Count:00012:34", "Count:00003:50"};
        time.advance(999);
        QCOMPARE(counter.text(), QStringLiteral("0"));
        time.advance(1);
        QCOMPARE(counter.text(), QStringLiteral("16 :24"));
        counts[1] = QStringLiteral("Count:");
        time.advance(1000);
        // When the port 2 cell is emptied, the next tick drops its 3:50, which leaves 12 :34.
        QCOMPARE(counter.text(), QStringLiteral("12 :34"));
    }

    // Calling follow with true and an empty text starts the dots. Each kTickMs adds one dot until
    // there are eight, and the ninth tick empties the cell and starts again.
    void registrationAnimationCountsEightDotsThenStartsAgain() {
        SimulatedTimeSource time;
        RegistrationAnimation animation(time);
        animation.follow(false, QStringLiteral("00101"));
        QCOMPARE(animation.text(), QStringLiteral("00101"));
        // Registration starts on a cleared cell.
        animation.follow(true, QString());
        QCOMPARE(animation.text(), QString());
        QStringList seen;
        for (int i = 0; i < 10; ++i) {
            time.advance(RegistrationAnimation::kTickMs);
            seen << animation.text();
        }
        QCOMPARE(seen,
                 (QStringList{".", "..", "...", "....", ".....", "......", ".......", "........", "", "."}));
        // Registered: the dots stop and the operator code shows (none yet).
        animation.follow(false, QString());
        time.advance(1000);
        QCOMPARE(animation.text(), QString());
        animation.follow(false, QStringLiteral("42501"));
        QCOMPARE(animation.text(), QStringLiteral("42501"));
        // Calling follow with false stops the animation, so after it no wake-up is left scheduled
        // on the simulated clock and nextDueIn reports -1.
        QVERIFY(!animation.isRunning());
        QCOMPARE(time.nextDueIn(), qint64(-1));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestMonitorTexts)
#include "tst_monitor_texts.moc"
