/*
 * Checks the call statistics over a CdrStore. callstats::query reads a period's calls into
 * buckets, and callstats::fold turns the buckets into per-hour, per-day, per-port and per-SIM
 * Counts plus a total, optionally narrowed to one port or SIM. callstats::table and
 * csvtable::writeTableFile then turn the figures into CSV. StatsStore makes a store in a temporary
 * folder, and its figures() runs query and then fold. Calls come from statsCall or dayFirstCall,
 * so each case can write its dates year first or day first.
 */
#include "cdr/call_statistics.h"
#include "cdr/cdr_export.h"
#include "cdr/cdr_store.h"
#include "cdr_rig.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct StatsStore {
    QTemporaryDir dir;
    CdrStore store{dir.filePath("data/CDR.mdb")};
    StatsStore() {
        QDir().mkpath(dir.filePath("data"));
        CdrStore::makeTemplate(dir.filePath("data/CDR.mdb"));
        // The template is made as CDR.mdb first; setPath then points the store at the per-gateway
        // file it appends to.
        store.setPath(dir.filePath("data/CDRHG1.mdb"));
    }
    // A QVERIFY2 in a helper returns only from add, so a failed append reports lastError while the
    // calling test runs on to its own checks.
    void add(const CdrRecord& r) { QVERIFY2(store.append(r), qPrintable(store.lastError())); }
    callstats::Figures figures(const QDate& from, const QDate& to, const callstats::Subject& subject = {},
                               bool dayFirst = false) {
        // The period and date order go to query. A failed query is only warned about, so the
        // failure shows up in the comparisons that follow.
        const callstats::Buckets b = callstats::query(store.path(), {from, to, dayFirst});
        if (!b.ok)
            qWarning("%s", qPrintable(b.error));
        return callstats::fold(b.buckets, from, to, subject);
    }
};

// A day's figures as "calls/answered/seconds".
QString dayLine(const callstats::Figures& f, const QDate& day) {
    // Finds the day in perDay. "missing" marks a day with no entry, unlike "0/0/0" for a day
    // present with no calls.
    for (const auto& d : f.perDay)
        if (d.day == day)
            return QStringLiteral("%1/%2/%3")
                .arg(d.counts.calls)
                .arg(d.counts.answered)
                .arg(d.counts.seconds);
    return QStringLiteral("missing");
}

// Calls counted in that hour of that day, or "missing" when the hour has no entry.
QString hourLine(const callstats::Figures& f, const QDate& day, int hour) {
    for (const auto& h : f.perHour)
        if (h.hour.date() == day && h.hour.time().hour() == hour)
            return QString::number(h.counts.calls);
    return QStringLiteral("missing");
}

} // namespace

class TestCallStatistics : public QObject {
    Q_OBJECT

private slots:
    // Hand-counted: port 1 SIM 1 carries three calls on 1 March (two answered, 65 s and 2 min 5 s),
    // port 2 SIM 3 one unanswered call; 2 March has none; on 3 March a call of port 1 starts at
    // 23:59:30 and ends after midnight, and counts for 3 March at 23:00; one call on 28 February
    // lies outside the period.
    void figuresOfAPeriodMatchTheHandCountedTable_data() {
        // Every check runs once with dates year first and once day first. dayFirst goes both to
        // the record helper and to the query.
        QTest::addColumn<bool>("dayFirst");
        QTest::newRow("year first") << false;
        QTest::newRow("day first") << true;
    }
    void figuresOfAPeriodMatchTheHandCountedTable() {
        QFETCH(bool, dayFirst);
        StatsStore s;
        const auto add = [&](const QString& port, const QString& sim, const QString& at, const QString& d) {
            s.add(dayFirst ? dayFirstCall(port, sim, at, d) : statsCall(port, sim, at, d));
        };
        // Falls before the period and must not be counted.
        add("1", "1", "26-02-28 12:00:00", "1.00");
        add("1", "1", "26-03-01 09:15:00", "1.05");
        add("1", "1", "26-03-01 09:40:00", "2.05");
        add("1", "1", "26-03-01 10:05:00", "0");
        add("2", "3", "26-03-01 10:30:00", "0");
        // "3.00" is three minutes, the 180 s expected for 3 March.
        add("1", "2", "26-03-03 23:59:30", "3.00");
        const QDate from(2026, 3, 1), to(2026, 3, 3);
        const callstats::Figures f = s.figures(from, to, {}, dayFirst);

        // 1 March has four calls, two of them answered, and 65 s plus 125 s gives 190 s.
        QCOMPARE(dayLine(f, QDate(2026, 3, 1)), QStringLiteral("4/2/190"));
        QCOMPARE(dayLine(f, QDate(2026, 3, 2)), QStringLiteral("0/0/0"));
        QCOMPARE(dayLine(f, QDate(2026, 3, 3)), QStringLiteral("1/1/180"));
        // Days and hours without calls still get entries: 3 days and 3 × 24 = 72 hours.
        QCOMPARE(int(f.perDay.size()), 3);
        QCOMPARE(int(f.perHour.size()), 72);
        // 09:15 and 09:40 fall in the 09:00 hour; 10:05 and 10:30 fall in 10:00.
        QCOMPARE(hourLine(f, QDate(2026, 3, 1), 9), QStringLiteral("2"));
        QCOMPARE(hourLine(f, QDate(2026, 3, 1), 10), QStringLiteral("2"));
        QCOMPARE(hourLine(f, QDate(2026, 3, 1), 11), QStringLiteral("0"));
        QCOMPARE(hourLine(f, QDate(2026, 3, 3), 23), QStringLiteral("1"));
        // Four calls on 1 March and one on 3 March; the 28 February call is left out.
        QCOMPARE(f.total.calls, 5);

        // ASR 2 of 4 = 50 %; ACD 190 s / 2 = 95 s.
        QCOMPARE(f.perDay[0].counts.asr(), 50.0);
        QCOMPARE(f.perDay[0].counts.acd(), 95);
        // A day without calls gives 0 for both figures rather than dividing by zero calls.
        QCOMPARE(f.perDay[1].counts.asr(), 0.0);
        QCOMPARE(f.perDay[1].counts.acd(), 0);

        // Per port and per SIM over the period.
        QCOMPARE(int(f.perPort.size()), 2);
        // Port 1 covers its SIMs 1 and 2: 4 calls, 3 answered, 65 + 125 + 180 = 370 s.
        QCOMPARE(f.perPort[0].port, QStringLiteral("1"));
        QCOMPARE(f.perPort[0].counts, (callstats::Counts{4, 3, 370}));
        QCOMPARE(f.perPort[1].counts, (callstats::Counts{1, 0, 0}));
        // Port 1 SIM 1, port 1 SIM 2 and port 2 SIM 3; the third is checked through its port
        // field.
        QCOMPARE(int(f.perSim.size()), 3);
        QCOMPARE(f.perSim[0].sim, QStringLiteral("1"));
        // SIM 1 of port 1 has only the 1 March calls: 3 calls, 2 answered, 190 s.
        QCOMPARE(f.perSim[0].counts, (callstats::Counts{3, 2, 190}));
        QCOMPARE(f.perSim[1].sim, QStringLiteral("2"));
        QCOMPARE(f.perSim[2].port, QStringLiteral("2"));
    }

    // The subject is {port, SIM}. Port 1 SIM 2 has one unanswered call, giving 1/0/0. Port 2 with
    // an empty SIM matches its 30 s call, giving 1/1/30. The port table keeps both ports whatever
    // the subject.
    void aSubjectNarrowsTheHoursAndDaysButNotThePortTable() {
        StatsStore s;
        s.add(statsCall("1", "1", "26-03-01 09:15:00", "1.05"));
        s.add(statsCall("1", "2", "26-03-01 09:20:00", "0"));
        s.add(statsCall("2", "1", "26-03-01 09:25:00", "0.30"));
        const QDate day(2026, 3, 1);
        const callstats::Figures sim = s.figures(day, day, {"1", "2"});
        QCOMPARE(dayLine(sim, day), QStringLiteral("1/0/0"));
        const callstats::Figures port = s.figures(day, day, {"2", ""});
        QCOMPARE(dayLine(port, day), QStringLiteral("1/1/30"));
        QCOMPARE(int(port.perPort.size()), 2);
    }

    // April holds no stored calls, yet both days and all 48 hours are listed at zero, while the
    // port table stays empty.
    void aPeriodWithoutCallsHasEveryHourAndDayAtZero() {
        StatsStore s;
        s.add(statsCall("1", "1", "26-03-01 09:15:00", "1.05"));
        const callstats::Figures f = s.figures(QDate(2026, 4, 1), QDate(2026, 4, 2));
        QCOMPARE(int(f.perDay.size()), 2);
        QCOMPARE(int(f.perHour.size()), 48);
        for (const auto& h : f.perHour)
            QCOMPARE(h.counts.calls, 0);
        QVERIFY(f.perPort.empty());
        QCOMPARE(f.total.calls, 0);
    }

    // An empty originate, a time without a date and hour 99 all leave the call out of every
    // period, so only the complete 09:15 call counts.
    void callsWithoutACompleteOriginateTimeCountInNoPeriod() {
        StatsStore s;
        s.add(recordOf({"1", "1", "OUT", "Voice", "", "", "", "", "", "", "0"}));
        s.add(recordOf({"1", "1", "OUT", "Voice", "", "", "", " 00:00:00", "", "", "0"}));
        s.add(recordOf({"1", "1", "OUT", "Voice", "", "", "", "26-03-01 99:00:00 Mo", "", "", "0"}));
        s.add(statsCall("1", "1", "26-03-01 09:15:00", "0"));
        const callstats::Figures f = s.figures(QDate(2026, 3, 1), QDate(2026, 3, 1));
        QCOMPARE(f.total.calls, 1);
    }

    // A missing file is ok with no buckets, and the query does not create it. A period whose end
    // comes before its start is refused even though no file exists.
    void anEmptyOrMissingStoreHasNoCalls() {
        QTemporaryDir dir;
        const callstats::Buckets none =
            callstats::query(dir.filePath("none.mdb"), {QDate(2026, 3, 1), QDate(2026, 3, 1)});
        QVERIFY(none.ok);
        QVERIFY(none.buckets.empty());
        QVERIFY(!QFile::exists(dir.filePath("none.mdb")));
        const callstats::Buckets wrong =
            callstats::query(dir.filePath("x.mdb"), {QDate(2026, 3, 2), QDate(2026, 3, 1)});
        QVERIFY(!wrong.ok);
    }

    // The statistics query makes its index on a store the download goes on writing to.
    void theStoreKeepsWorkingAfterTheIndexIsMade() {
        StatsStore s;
        s.add(statsCall("1", "1", "26-03-01 09:15:00", "1.05"));
        QVERIFY(callstats::query(s.store.path(), {QDate(2026, 3, 1), QDate(2026, 3, 1)}).ok);
        // Appends after the query must still work and must be seen by later queries; clear() then
        // brings the count back to zero.
        s.add(statsCall("1", "1", "26-03-01 09:16:00", "0"));
        QCOMPARE(s.store.count(), 2);
        QCOMPARE(s.figures(QDate(2026, 3, 1), QDate(2026, 3, 1)).total.calls, 2);
        QVERIFY(s.store.clear());
        QCOMPARE(s.figures(QDate(2026, 3, 1), QDate(2026, 3, 1)).total.calls, 0);
    }

    // The figures table goes through the calls' CSV writer: the same quoting and line ends.
    void theTableIsExportedAsCsvWithTheCallsQuotingRules() {
        StatsStore s;
        s.add(statsCall("1", "1", "26-03-01 09:15:00", "1.05"));
        // A port holding a comma checks that the CSV writer quotes that field.
        s.add(statsCall("1,2", "1", "26-03-01 09:15:00", "0"));
        const QDate day(2026, 3, 1);
        const callstats::Figures f = s.figures(day, day);
        // Rows are a header, 24 hours, one day, two ports and two SIMs, because port "1,2" carries
        // its own SIM 1.
        const std::vector<QStringList> rows = callstats::table(f, datedisplay::DateOrder::YearFirst);
        QCOMPARE(rows.front().join('|'),
                 QStringLiteral("Figure|Period|Port|SIM|Calls|Answered|ASR %|ACD (s)"));
        QCOMPARE(int(rows.size()), 1 + 24 + 1 + 2 + 2);
        // Row 10 is 09:00, after the header and hours 00 to 08: 2 calls, 1 answered, ASR 50.0 and
        // ACD 65.
        QCOMPARE(rows[10].join('|'), QStringLiteral("hour|2026-03-01 09:00|all|all|2|1|50.0|65"));
        QCOMPARE(rows[25].join('|'), QStringLiteral("day|2026-03-01|all|all|2|1|50.0|65"));

        QTemporaryDir dir;
        const QString path = dir.filePath("stats.csv");
        QVERIFY(csvtable::writeTableFile(path, rows).ok);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Each line ends in a comma and CR before the LF it was split on, so every piece keeps its
        // "\r".
        QCOMPARE(lines[0], QByteArray("Figure,Period,Port,SIM,Calls,Answered,ASR %,ACD (s),\r"));
        QCOMPARE(lines[27], QByteArray("port,2026-03-01 to 2026-03-01,\"1,2\",all,1,0,0.0,0,\r"));

        // A folder that cannot be written leaves no file and says why.
        const cdrexport::Result refused = csvtable::writeTableFile(dir.filePath("missing/stats.csv"), rows);
        QVERIFY(!refused.ok);
        QVERIFY(!refused.error.isEmpty());
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCallStatistics)
#include "tst_call_statistics.moc"
