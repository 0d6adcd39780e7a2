/*
 * Drives the alarm monitor with a status rig whose simulated clock is offset to a fixed Friday
 * 17:00 base. It checks each rule: a port left unregistered too long, a port without calls over
 * hours of its working time, and a SIM whose answer rate over its last calls falls below a limit.
 * AlarmRig wires the monitor to the rig's status and time, a recording tone player and a history
 * database in a temporary directory. It renders open and recorded alarms as short strings whose
 * seconds count from the base. Other cases check working-time arithmetic on its own, one judgement
 * at the end of a download, switching a rule off, losing the link, and loading and saving the
 * rules.
 */
#include "monitor/alarm_monitor.h"
#include "monitor/monitor_history.h"
#include "seams/tone_player.h"
#include "settings/settings_file.h"
#include "status_rig.h"
#include "test_main.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Friday 6 March 2026, 17:00 UTC.
const qint64 kAlarmBase = QDateTime(QDate(2026, 3, 6), QTime(17, 0), Qt::UTC).toMSecsSinceEpoch();
constexpr qint64 kMin = 60 * 1000;
constexpr qint64 kHour = 60 * kMin;

// Members are built in declaration order, so status, time and tones exist before the monitor that
// is given them. Destruction runs in reverse, so the monitor goes before the history it points to,
// and the history closes before its temporary directory is removed.
struct AlarmRig {
    statusrig::Rig status;
    RecordingTonePlayer tones;
    QTemporaryDir dir;
    MonitorHistory history;
    // The clock lambda reads now(), so the monitor's time is the base plus rig time.
    AlarmMonitor alarms{{status.status, status.time, tones, [this] { return now(); }}};

    explicit AlarmRig(const AlarmRules& rules) {
        // UTC makes working-time windows match the base's own hours, e.g. 08:00 means 08:00 UTC.
        alarms.setTimeZone(QTimeZone::utc());
        alarms.setRules(rules);
        history.open(dir.filePath("data/MonitorHG1.db"));
        // From here each raised or ended alarm shows up in history.alarms(), which recorded()
        // reads.
        alarms.setHistory(&history);
    }
    // Rig time starts at 0, so the first now() is exactly kAlarmBase.
    qint64 now() const { return kAlarmBase + status.time.now(); }
    void feed(const QString& line) { status.feed({line}); }
    void advance(qint64 ms) { status.time.advance(ms); }
    // The open alarms as "kind port sim started-offset", started counted from the base.
    QStringList open() const {
        QStringList out;
        for (const AlarmMonitor::Alarm& a : alarms.openAlarms())
            out << QStringLiteral("%1 %2 %3 +%4s")
                       .arg(AlarmMonitor::kindName(a.kind))
                       .arg(a.port)
                       .arg(a.sim)
                       .arg((a.started - kAlarmBase) / 1000);
        return out;
    }
    // The recorded alarms as "kind port started-offset..ended-offset" (ended "open").
    QStringList recorded() {
        QStringList out;
        // An ended value of 0 marks a row whose alarm is still open.
        for (const MonitorHistory::AlarmRow& r : history.alarms())
            out << QStringLiteral("%1 %2 +%3s..%4")
                       .arg(r.kind)
                       .arg(r.port)
                       .arg((r.started - kAlarmBase) / 1000)
                       .arg(r.ended ? QStringLiteral("+%1s").arg((r.ended - kAlarmBase) / 1000)
                                    : QStringLiteral("open"));
        return out;
    }
};

// Only the unregistered rule is set; every other field keeps its default value.
AlarmRules unregisteredRule(int minutes) {
    AlarmRules r;
    r.unregisteredMinutes = minutes;
    return r;
}

} // namespace

class TestAlarmMonitor : public QObject {
    Q_OBJECT

private slots:
    // Each row feeds a different lost state, and each must raise the same unregistered alarm.
    void aPortUnregisteredTooLongRaisesAnAlarmThatEndsWhenItRegisters_data() {
        QTest::addColumn<QString>("lost");
        QTest::newRow("unregistered") << "I_ALR110,24";
        QTest::newRow("no network") << "I_ALR110,20";
        QTest::newRow("registering") << "I_ALR110,22";
    }
    // Timeline: the port registers at 0 s and is lost at 60 s. At 359.999 s nothing is open; at
    // 360 s the alarm opens with start +360s and is stored open. Registering at 390 s closes it as
    // +360s..+390s, so changed fires twice, once on raising and once on ending.
    void aPortUnregisteredTooLongRaisesAnAlarmThatEndsWhenItRegisters() {
        QFETCH(QString, lost);
        AlarmRig rig(unregisteredRule(5));
        QSignalSpy changed(&rig.alarms, &AlarmMonitor::alarmsChanged);
        rig.feed("I_ALR110,23");
        rig.advance(60 * 1000);
        rig.feed(lost);
        rig.advance(5 * kMin - 1);
        QVERIFY(rig.open().isEmpty());
        QVERIFY(!rig.alarms.portAlarmed(1));
        rig.advance(1);
        QCOMPARE(rig.open(), QStringList{"unregistered 1 0 +360s"});
        QVERIFY(rig.alarms.portAlarmed(1));
        // Only the lost port is alarmed; port 2 was never fed.
        QVERIFY(!rig.alarms.portAlarmed(2));
        QCOMPARE(rig.recorded(), QStringList{"unregistered 1 +360s..open"});
        rig.advance(30 * 1000);
        rig.feed("I_ALR110,23");
        QVERIFY(rig.open().isEmpty());
        QCOMPARE(rig.recorded(), QStringList{"unregistered 1 +360s..+390s"});
        QCOMPARE(changed.count(), 2);
        QVERIFY(rig.tones.played().empty()); // no tone unless asked for
    }

    // A one-minute limit takes the singular word, any other the plural.
    void theAlarmTextNamesItsTimeInWords_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "Port 1 not registered for more than 1 minute";
        QTest::newRow("several") << 5 << "Port 1 not registered for more than 5 minutes";
    }
    void theAlarmTextNamesItsTimeInWords() {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        AlarmRig rig(unregisteredRule(minutes));
        rig.feed("I_ALR110,24");
        // Rig time 0 is the moment the port is lost, so exactly the limit raises one alarm.
        rig.advance(minutes * kMin);
        QCOMPARE(rig.alarms.openAlarms().size(), std::size_t(1));
        QCOMPARE(rig.alarms.openAlarms().front().text, text);
    }

    // Registering 1 ms before the limit cancels the pending alarm. An hour later nothing has
    // opened or been stored.
    void aPortThatRegistersAgainInTimeRaisesNothing() {
        AlarmRig rig(unregisteredRule(5));
        rig.feed("I_ALR110,24");
        rig.advance(5 * kMin - 1);
        rig.feed("I_ALR110,23");
        rig.advance(kHour);
        QVERIFY(rig.open().isEmpty());
        QVERIFY(rig.recorded().isEmpty());
    }

    // Working time 08:00 to 18:00, Monday to Friday; watching starts Friday 17:00, so two working hours
    // without a call end on Monday at 09:00.
    void aPortWithoutCallsForHoursOfItsWorkingTimeRaisesAnAlarmThatACallEnds() {
        AlarmRules rules;
        rules.noCallHours = 2;
        rules.workStartMinutes = 8 * 60;
        rules.workEndMinutes = 18 * 60;
        rules.workDays = "12345";
        AlarmRig rig(rules);
        rig.feed("I_ALR120,23");
        const qint64 monday9 = QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
        // 1 ms short of Monday 09:00, only 1 h 59 min 59.999 s of working time has passed: Friday
        // 17:00-18:00 plus Monday 08:00 to just before 09:00.
        rig.advance(monday9 - kAlarmBase - 1);
        QVERIFY(rig.open().isEmpty());
        rig.advance(1);
        QCOMPARE(rig.open(),
                 QStringList{QStringLiteral("no calls 2 0 +%1s").arg((monday9 - kAlarmBase) / 1000)});
        rig.advance(10 * kMin);
        // Fed at Monday 09:10, this line ends the no-calls alarm of port 2.
        rig.feed("I_ALR122,2,0501");
        QVERIFY(rig.open().isEmpty());
        // The next two working hours start with that call.
        rig.feed("I_ALR122,6,16");
        // From 09:10 the window runs to 18:00, so two full hours, to 11:10, pass before the alarm
        // opens again.
        rig.advance(2 * kHour - 1);
        QVERIFY(rig.open().isEmpty());
        rig.advance(1);
        QCOMPARE(rig.open().size(), 1);
    }

    // Hours are given in minutes of the day and days as weekday digits. Offsets count from the
    // base.
    void workingTimeCountsOnlyItsWindows_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("days");
        QTest::addColumn<qint64>("fromOffset"); // from Friday 17:00
        QTest::addColumn<qint64>("need");
        QTest::addColumn<qint64>("deadlineOffset"); // -1 never
        QTest::newRow("whole days") << 0 << 24 * 60 << "1234567" << qint64(0) << 3 * kHour << 3 * kHour;
        // Friday 17:00-18:00 gives one hour and Monday 08:00-09:00 the second, so the deadline
        // falls 2 days 16 hours after the base.
        QTest::newRow("over the weekend")
            << 8 * 60 << 18 * 60 << "12345" << qint64(0) << 2 * kHour << (2 * 24 + 16) * kHour;
        // Starting at 19:00, after Friday's window, the single hour is Monday 08:00-09:00, the
        // same deadline.
        QTest::newRow("starts outside")
            << 8 * 60 << 18 * 60 << "12345" << 2 * kHour << kHour << (2 * 24 + 16) * kHour;
        // An end before the start makes the window run past midnight. Friday's 22:00-06:00 window
        // yields three hours by Saturday 01:00, 8 hours after the base.
        QTest::newRow("past midnight") << 22 * 60 << 6 * 60 << "5" << qint64(0) << 3 * kHour << 8 * kHour;
        // With no working day there is no deadline, and the result is negative.
        QTest::newRow("no working day") << 8 * 60 << 18 * 60 << "" << qint64(0) << kHour << qint64(-1);
    }
    void workingTimeCountsOnlyItsWindows() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, days);
        QFETCH(qint64, fromOffset);
        QFETCH(qint64, need);
        QFETCH(qint64, deadlineOffset);
        const WorkingTime work(start, end, days, QTimeZone::utc());
        const qint64 due = work.deadline(kAlarmBase + fromOffset, need);
        QCOMPARE(due < 0 ? qint64(-1) : due - kAlarmBase, deadlineOffset);
        // Wherever a deadline exists, the working time counted up to it must equal need, so
        // deadline and between agree.
        if (due >= 0)
            QCOMPARE(work.between(kAlarmBase + fromOffset, due), need);
    }

    void aSimsAnswerRateBelowTheLimitOverItsLastCallsRaisesAnAlarmUntilItRecovers() {
        AlarmRules rules;
        rules.asrPercent = 50;
        rules.asrCalls = 4;
        rules.tone = true;
        AlarmRig rig(rules);
        // Calls are made from an hour before the base, one minute apart. Alarm starts follow the
        // rig clock, not these made times.
        qint64 made = kAlarmBase - kHour;
        const auto call = [&](int sim, bool answered) {
            rig.alarms.callRecorded(1, sim, made += kMin, answered);
        };
        for (bool answered : {true, false, false})
            call(2, answered);
        QVERIFY(rig.open().isEmpty()); // three calls are not yet four
        // The alarm is judged on the fourth call, so its start is rig time +1s.
        rig.advance(1000);
        call(2, false); // 1 of 4
        QCOMPARE(rig.open(), QStringList{"answer rate 1 2 +1s"});
        // SIMs are numbered 1 to 4 for the operator: the records' SIM 2 is the third.
        QCOMPARE(rig.alarms.openAlarms().front().text,
                 QStringLiteral("SIM 3 of port 1: 1 of its last 4 calls answered (below 50 %)"));
        // One tone plays on raising, because rules.tone is set.
        QCOMPARE(int(rig.tones.played().size()), 1);
        QVERIFY(!rig.tones.played().front().pcm.isEmpty());
        // Another SIM's calls change nothing of this one.
        for (int i = 0; i < 4; ++i)
            call(3, true);
        call(2, true); // 1 of 4: the first call fell out
        QCOMPARE(rig.open().size(), 1);
        rig.advance(1000);
        call(2, true); // 2 of 4 = 50 %: not below
        QVERIFY(rig.open().isEmpty());
        QCOMPARE(rig.recorded(), QStringList{"answer rate 1 +1s..+2s"});
        // Ending the alarm plays no further tone.
        QCOMPARE(int(rig.tones.played().size()), 1);
    }

    // Calls of SIM 1 of port 1 ("a" answered, "n" not), each made a minute after the one before and stored
    // in the order `arrival` gives (digits: the call's place in time, from 0), during one download.
    void aDownloadIsJudgedOnceOverTheCallsInTheOrderTheyWereMade_data() {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QList<int>>("arrival");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QStringList>("recorded");
        // Each row's digits index calls by their place in time.
        const QList<int> inOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        // Judged call by call these would raise and clear the alarm again and again.
        QTest::newRow("flapping backlog ending well")
            << "nnnnaaaannnnaaaa" << inOrder << QStringList{} << QStringList{};
        QTest::newRow("flapping backlog ending badly")
            << "aaaannnnaaaannnn" << inOrder << QStringList{"answer rate 1 0 +60s"}
            << QStringList{"answer rate 1 +60s..open"};
        // The newest calls went unanswered, though their records came first.
        QTest::newRow("newest calls stored first")
            << "aaaaaaaannnnnnnn" << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}
            << QStringList{"answer rate 1 0 +60s"} << QStringList{"answer rate 1 +60s..open"};
        QTest::newRow("oldest calls stored last")
            << "nnnnnnnnaaaaaaaa" << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}
            << QStringList{} << QStringList{};
    }
    void aDownloadIsJudgedOnceOverTheCallsInTheOrderTheyWereMade() {
        QFETCH(QString, calls);
        QFETCH(QList<int>, arrival);
        QFETCH(QStringList, open);
        QFETCH(QStringList, recorded);
        AlarmRules rules;
        rules.asrPercent = 50;
        rules.asrCalls = 4;
        AlarmRig rig(rules);
        QSignalSpy changed(&rig.alarms, &AlarmMonitor::alarmsChanged);
        rig.alarms.setDownloading(true);
        // Each record arrives 100 ms of rig time after the one before, so 16 records take 1.6 s.
        // The advance below brings the rig to 60 s, the +60s start expected when the download
        // ends.
        for (int place : arrival) {
            // Made time comes from the call's place in time, not its arrival, so judging by made
            // time gives the expected rows.
            rig.alarms.callRecorded(1, 0, kAlarmBase - kHour + place * kMin, calls[place] == u'a');
            rig.advance(100);
        }
        rig.advance(60 * 1000 - 1600);
        QVERIFY(rig.open().isEmpty()); // nothing is judged while the download runs
        // Ending the download judges once over the four calls newest by made time. In the flapping
        // rows these are "aaaa" (no alarm) or "nnnn" (alarm).
        rig.alarms.setDownloading(false);
        QCOMPARE(rig.open(), open);
        QCOMPARE(rig.recorded(), recorded);
        // The change signal fires once when an alarm opens and not at all otherwise.
        QCOMPARE(changed.count(), open.size());
        // A record stored after the download, of a call older than the SIM's last four, changes nothing.
        rig.alarms.callRecorded(1, 0, kAlarmBase - 2 * kHour, calls.back() != u'a');
        QCOMPARE(rig.open(), open);
    }

    void turningARuleOffEndsItsAlarm() {
        AlarmRig rig(unregisteredRule(1));
        rig.feed("I_ALR110,24");
        rig.advance(kMin);
        QCOMPARE(rig.open().size(), 1);
        // A default AlarmRules, the same value loaded from a missing file, has the unregistered
        // rule off, so its open alarm ends.
        rig.alarms.setRules(AlarmRules{});
        QVERIFY(rig.open().isEmpty());
    }

    // The console no longer watches a gateway it is not connected to.
    void aClosedLinkEndsEveryOpenAlarm() {
        AlarmRules rules = unregisteredRule(1);
        rules.noCallHours = 1;
        AlarmRig rig(rules);
        rig.feed("I_ALR110,24");
        rig.feed("I_ALR120,23");
        rig.advance(kHour);
        // Three alarms are open after an hour. All of them end at the moment of linkClosed,
        // +3600s.
        QCOMPARE(rig.open().size(), 3);
        rig.alarms.linkClosed();
        QVERIFY(rig.open().isEmpty());
        QCOMPARE(rig.recorded().filter("..+3600s").size(), 3);
        // Ten hours later nothing has reopened, though port 1 was never registered again.
        rig.advance(10 * kHour);
        QVERIFY(rig.open().isEmpty());
    }

    void rulesAreKeptInTheSettingsFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        // A settings file that does not exist yet loads as the default rules.
        QCOMPARE(AlarmRules::load(path), AlarmRules{});
        AlarmRules rules;
        rules.asrPercent = 35;
        rules.asrCalls = 20;
        rules.unregisteredMinutes = 10;
        rules.noCallHours = 3;
        rules.workStartMinutes = 7 * 60 + 30;
        rules.workEndMinutes = 24 * 60;
        rules.workDays = "135";
        rules.tone = true;
        QVERIFY(rules.save(path));
        // Times are stored as hh:mm text: 7 * 60 + 30 minutes becomes 07:30, and 24 * 60 becomes
        // 24:00.
        QCOMPARE(SettingsFile(path).get("Alarms", "WorkStart"), QStringLiteral("07:30"));
        QCOMPARE(SettingsFile(path).get("Alarms", "WorkEnd"), QStringLiteral("24:00"));
        // Loading what was saved gives back equal rules.
        QCOMPARE(AlarmRules::load(path), rules);
    }

    void unreadableRuleValuesLeaveTheRuleOff() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        {
            SettingsFile file(path);
            file.set("Alarms", "AsrPercent", "abc");
            file.set("Alarms", "AsrCalls", "-4");
            file.set("Alarms", "UnregisteredMinutes", "0");
            file.set("Alarms", "WorkStart", "25:00");
            file.set("Alarms", "WorkDays", "1x9");
        }
        const AlarmRules rules = AlarmRules::load(path);
        // Text, negative and zero values leave the answer-rate and unregistered rules off.
        QVERIFY(!rules.asrOn());
        QVERIFY(!rules.unregisteredOn());
        // 25:00 is out of range, so the work start stays 0.
        QCOMPARE(rules.workStartMinutes, 0);
        // From "1x9" only the 1 is kept; the x and the 9 are dropped.
        QCOMPARE(rules.workDays, QStringLiteral("1"));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestAlarmMonitor)
#include "tst_alarm_monitor.moc"
