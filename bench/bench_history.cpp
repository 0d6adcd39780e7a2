// The monitor's history and the call statistics:
// 1. the statistics of a month of 1,000,000 stored calls (the grouped query and the figures of the
//    period), the first time (which makes the index) and after; then the same month of one gateway
//    on a PostgreSQL server whose table holds as many calls of 19 other gateways beside them;
// 2. 10,000 status indications a second for 10 s from a loopback peer into the whole console with its port
//    timeline writing to its history file and every alarm rule on, while a 5 ms timer measures how late the
//    event loop answers;
// 3. the timeline's memory over a simulated day and a half of a port changing every second.
//
// Usage: bench_history [calls]   (default 1000000)

#include "cdr/call_statistics.h"
#include "cdr/cdr_store.h"
#include "cdr_fill.h"
#include "console_flood_rig.h"
#include "monitor/gateway_monitor.h"
#include "monitor/port_timeline.h"
#include "pg_cluster.h"
#include "seams/scripted_prompter.h"
#include "seams/timer_source.h"
#include "settings/monitor_history_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Reads the line of /proc/self/status that starts with key, for example "VmRSS:     20480 kB",
// takes the first word after the key and divides by 1024, giving 20.0 MB here. It returns -1 when
// the file cannot be opened or no line has the key.
double memoryMb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// A month (March 2026) of calls on two ports and four SIMs each, two of three answered.
void fillMonth(const QString& path, int rows) {
    // 31 days of seconds, 2,678,400, kept in 64 bits because it is multiplied by the row index
    // below.
    const qint64 monthSeconds = 31LL * 24 * 3600;
    fillCdrFile(path, rows, [rows, monthSeconds](int i) {
        // Spreads the calls evenly over the month: with 1,000,000 rows, call i starts at i *
        // 2.6784 s, so the last one falls just before April.
        const qint64 at = qint64(i) * monthSeconds / rows;
        const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC).addSecs(at);
        // Every third call (i = 0, 3, 6, …) is unanswered, so two of three are answered.
        const bool answered = i % 3 != 0;
        // Times are stored as text such as "26-03-01 00:00:00 Mo", not as a date type.
        const QString text = start.toString(QStringLiteral("yy-MM-dd HH:mm:ss")) + QStringLiteral(" Mo");
        // Port alternates 1, 2 with i while the SIM steps 1 to 4 every two calls, so each port
        // cycles through four SIMs. An answered call gets text like "5.05" for i = 5, and an
        // unanswered one gets "0".
        const QString values[CdrRecord::kColumns] = {
            QString::number(1 + i % 2),
            QString::number(1 + (i / 2) % 4),
            "OUT",
            "Voice",
            "8997201200",
            QStringLiteral("05%1").arg(i % 100000000),
            "",
            text,
            answered ? text : "",
            answered ? text : "",
            answered ? QStringLiteral("%1.%2").arg(i % 9).arg(i % 60, 2, 10, QLatin1Char('0')) : "0",
            "16",
            "0",
            "-73db",
            "62",
            "42501"};
        CdrRecord record;
        // values has exactly CdrRecord::kColumns entries, so each record column is set by index in
        // the same order.
        for (int c = 0; c < CdrRecord::kColumns; ++c)
            record[c] = values[c];
        return record;
    });
}

// Fills the month file, then runs the month query four times, timing the query separately from the
// fold into figures and table. A final run over one week shows the cost of a narrower range.
void statistics(const QString& dir, int rows) {
    const QString path = dir + "/CDRmonth.mdb";
    QElapsedTimer t;
    t.start();
    fillMonth(path, rows);
    std::printf("filled %d calls in %lld ms (%.0f MB file)\n", rows, static_cast<long long>(t.elapsed()),
                QFileInfo(path).size() / 1048576.0);
    const callstats::Query month{QDate(2026, 3, 1), QDate(2026, 3, 31), false};
    for (int run = 0; run < 4; ++run) {
        t.restart();
        // std::clock counts process CPU time, so comparing it with the wall time shows how much of
        // the query is waiting rather than computing.
        const std::clock_t cpu = std::clock();
        const callstats::Buckets b = callstats::query(path, month);
        const qint64 queryMs = t.elapsed();
        const double cpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
        t.restart();
        const callstats::Figures f = callstats::fold(b.buckets, month.from, month.to);
        const std::vector<QStringList> table = callstats::table(f);
        const qint64 foldMs = t.elapsed();
        std::printf(
            "%s: query %lld ms (%.0f ms of CPU), %zu buckets; figures and table %lld ms; %lld calls, ASR "
            "%.1f %%, ACD %lld s\n",
            run == 0 ? "statistics, first (makes the index)" : "statistics", static_cast<long long>(queryMs),
            cpuMs, b.buckets.size(), static_cast<long long>(foldMs), static_cast<long long>(f.total.calls),
            f.total.asr(), static_cast<long long>(f.total.acd()));
    }
    const callstats::Query week{QDate(2026, 3, 9), QDate(2026, 3, 15), false};
    t.restart();
    const callstats::Buckets b = callstats::query(path, week);
    std::printf("statistics of one week: query %lld ms (%zu buckets)\n", static_cast<long long>(t.elapsed()),
                b.buckets.size());
}

// The same month, as a fleet's server holds it: rows calls of the gateway counted, spread over March as
// fillMonth spreads them, and as many calls of 19 other gateways in the same table.
void serverStatistics(int rows) {
    testsupport::PgCluster pg;
    // Without a server the whole server part is skipped with the reason, and the remaining stages
    // still run.
    if (!pg.start()) {
        std::printf("statistics on a server: skipped (%s)\n", qPrintable(pg.error()));
        return;
    }
    {
        // The store has no file path and is used only to create the server tables. Its scope ends
        // before the bulk insert.
        CdrStore tables{QString()}; // makes the server's tables as the console and the collector do
        tables.setServer(pg.url());
        tables.setEsn(QStringLiteral("MONTH-0"));
        if (!tables.open()) {
            std::printf("statistics on a server: %s\n", qPrintable(tables.lastError()));
            return;
        }
    }
    // Column names in CdrRecord order, so the generated values in the SELECT line up with them
    // after the leading esn.
    QStringList names(CdrRecord::columnNames().begin(), CdrRecord::columnNames().end());
    // Server-side start time of row i. Even and odd rows share the slot i / 2, so the gateway's
    // own calls get the same spacing as fillMonth, for example i = 10 → 5 × 2.6784 s ≈ 13.4 s with
    // 1,000,000 rows.
    const QString at = QStringLiteral("timestamp '2026-03-01' + (i / 2) * interval '1 second' * %1 / %2")
                           .arg(31LL * 24 * 3600)
                           .arg(rows);
    // Even rows belong to MONTH-0. Odd rows go to 'OTHER-' plus i % 19, which takes the 19 values
    // 0 to 18. Port, SIM and answered state are derived from i / 2 just as fillMonth derives them
    // from i.
    const QString values =
        QStringLiteral("CASE WHEN i % 2 = 0 THEN 'MONTH-0' ELSE 'OTHER-' || (i % 19) END, "
                       "((i / 2) % 2 + 1)::text, ((i / 4) % 4 + 1)::text, 'OUT', 'Voice', '8997201200', "
                       "'05' || (i % 100000000), '', to_char(%1, 'YY-MM-DD HH24:MI:SS') || ' Mo', '', '', "
                       "CASE WHEN (i / 2) % 3 = 0 THEN '0' ELSE ((i / 2) % 9) || '.' || "
                       "lpad(((i / 2) % 60)::text, 2, '0') END, '16', '0', '-73db', '62', '42501'")
            .arg(at);
    QElapsedTimer t;
    t.start();
    // generate_series(0, 2·rows − 1) inserts 2·rows calls, half of them the gateway's. ANALYZE
    // refreshes the planner's statistics before any query is timed.
    pg.query(QStringLiteral("INSERT INTO cdr (esn,") + names.join(u',') + QStringLiteral(") SELECT ") +
             values + QStringLiteral(" FROM generate_series(0, %1) i; ANALYZE cdr").arg(2LL * rows - 1));
    // The count shows that exactly rows calls carry the gateway's esn.
    const QStringList counted = pg.query(QStringLiteral("SELECT count(*) FROM cdr WHERE esn = 'MONTH-0'"));
    std::printf("filled the server with %lld calls, %s of the gateway counted, in %lld ms\n", 2LL * rows,
                qPrintable(counted.value(0)), static_cast<long long>(t.elapsed()));
    // No file path, only the server and the gateway's esn, so the query is limited to MONTH-0
    // among the other gateways' calls.
    const callstats::Source source{QString(), pg.url(), QStringLiteral("MONTH-0")};
    const callstats::Query month{QDate(2026, 3, 1), QDate(2026, 3, 31), false};
    for (int run = 0; run < 3; ++run) {
        t.restart();
        const callstats::Buckets b = callstats::query(source, month);
        const qint64 queryMs = t.elapsed();
        const callstats::Figures f = callstats::fold(b.buckets, month.from, month.to);
        std::printf(
            "statistics on the server: query %lld ms, %zu buckets; %lld calls, ASR %.1f %%, ACD %lld s%s\n",
            static_cast<long long>(queryMs), b.buckets.size(), static_cast<long long>(f.total.calls),
            f.total.asr(), static_cast<long long>(f.total.acd()),
            b.ok ? "" : qPrintable(QStringLiteral(" (failed: ") + b.error + QLatin1Char(')')));
    }
}

// Lines of signal and registration changes of both ports, paced by the caller.
QByteArray indicationSlice(int count, int& n) {
    // n carries on across slices, so the pattern continues from one slice to the next. n = 0 gives
    // "I_ALR110,24", n = 500 gives "I_ALR110,23", and n = 1 gives "I_ALR120,25,2".
    QByteArray out;
    for (int i = 0; i < count; ++i, ++n) {
        const int port = 1 + n % 2;
        if (n % 500 == 0)
            out += QByteArray("I_ALR1") + QByteArray::number(port) + (n % 1000 ? "0,23\r" : "0,24\r");
        else
            out += QByteArray("I_ALR1") + QByteArray::number(port) + "0,25," +
                   QByteArray::number(1 + n % 62) + "\r";
    }
    return out;
}

void timelineFlood(const QString& dir) {
    // Every alarm rule on, so their checks run with every indication too.
    AlarmRules rules;
    // The rules are written to Setting.xml before the console below is built.
    rules.unregisteredMinutes = 1;
    rules.noCallHours = 1;
    rules.asrPercent = 50;
    rules.asrCalls = 10;
    rules.save(dir + "/Setting.xml");
    RealTimerSource timers;
    ScriptedPrompter prompter;
    Console console(AppPaths(dir), timers, prompter);
    console.fillPortKeys();
    // The history file goes under data/, which main creates first.
    console.monitor().attachHistory(dir + "/data/MonitorBENCH.db");

    LoopbackPeer peer(console);
    qint64 analysed = 0;
    console.objSpool().dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer,
                                                [&](const QString&) { ++analysed; });

    EventLoopProbe probe;
    probe.measureIdle(2000);

    // 10,000 lines a second: 100 every 10 ms, for 10 s.
    constexpr int kSeconds = 10, kPerSlice = 100, kSliceMs = 10;
    // 10 s × 100 slices a second × 100 lines = 100,000 indications.
    const int total = kSeconds * 1000 / kSliceMs * kPerSlice;
    std::atomic<bool> done{false};
    std::atomic<qint64> writerEndMs{0};
    QElapsedTimer writerClock;
    writerClock.start();
    std::thread writer([&] {
        int n = 0;
        const auto begin = std::chrono::steady_clock::now();
        for (int slice = 0; slice < total / kPerSlice; ++slice) {
            // Sleeping until begin plus the slice offset keeps the pace at 10 ms a slice, however
            // long each write takes, instead of drifting.
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(slice * kSliceMs));
            const QByteArray bytes = indicationSlice(kPerSlice, n);
            // On a failed write the thread returns without setting done, and the loop below then
            // ends only at its 60 s limit.
            if (!peer.writeAll(bytes.constData(), bytes.size()))
                return;
        }
        writerEndMs = writerClock.elapsed();
        done = true;
    });
    const double rssBefore = memoryMb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    probe.restart();
    qint64 lastAnalysedMs = 0;
    // Keeps the event loop running until every line is analysed and the writer has finished, or 60
    // s pass.
    while ((analysed < total || !done) && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Updated only while lines are still outstanding, so it ends as the time of the last turn
        // before the count reached total.
        if (analysed < total)
            lastAnalysedMs = clock.elapsed();
    }
    std::printf("timeline: the peer wrote its last line after %lld ms, the console analysed it by %lld ms\n",
                static_cast<long long>(writerEndMs.load()), static_cast<long long>(lastAnalysedMs));
    // The last batch goes out with the next flush.
    QElapsedTimer settle;
    settle.start();
    // Waits one flush period plus 500 ms so the final batch reaches the history before the counts
    // are read.
    while (settle.elapsed() < PortTimeline::kFlushMs + 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The writer has finished or returned by now, so this join does not block the measurement.
    writer.join();
    PortTimeline& timeline = console.monitor().timeline();
    std::printf("timeline: %lld of %d indications analysed in %lld ms (%.0f lines/s)\n",
                static_cast<long long>(analysed), total, static_cast<long long>(lastAnalysedMs),
                double(analysed) * 1000.0 / double(std::max<qint64>(1, lastAnalysedMs)));
    std::printf("timeline: %zu + %zu samples in memory, %lld stored, %d batch writes, %zu waiting; RSS %.1f "
                "-> %.1f MB\n",
                timeline.samples(1).size(), timeline.samples(2).size(),
                static_cast<long long>(timeline.history().sampleCount()), timeline.history().sampleWrites(),
                timeline.pendingCount(), rssBefore, memoryMb("VmRSS:"));
    probe.report("10,000 indications/s");
}

void timelineMemory(const QString& dir) {
    RealTimerSource timers;
    ScriptedPrompter prompter;
    Console console(AppPaths(dir), timers, prompter);
    // Simulated wall clock read through the lambda by reference. Each simulated second advances it
    // 1000 ms, so 36 hours run in far less real time.
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    console.monitor().setWallClock([&now] { return now; });
    console.monitor().attachHistory(dir + "/data/MonitorMEM.db");
    PortTimeline& timeline = console.monitor().timeline();
    const double before = memoryMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    // A day and a half, one change a second on both ports.
    const int seconds = 36 * 3600;
    for (int s = 0; s < seconds; ++s) {
        now += 1000;
        console.objSpool().AnalyzeCmd(QStringLiteral("I_ALR110,25,%1").arg(1 + s % 62), true);
        // Port 2's signal is offset by 7 from port 1's, so the two ports never report the same
        // value in the same second.
        console.objSpool().AnalyzeCmd(QStringLiteral("I_ALR120,25,%1").arg(1 + (s + 7) % 62), true);
        // Flushes every 600 simulated seconds and prints every 36,000, that is at 0, 10, 20 and 30
        // h.
        if (s % 600 == 0) {
            timeline.flush();
            if (s % 36000 == 0)
                std::printf("  after %5.1f h: %zu samples in memory per port, RSS %.1f MB\n", s / 3600.0,
                            timeline.samples(1).size(), memoryMb("VmRSS:"));
        }
    }
    // The final flush makes the stored count include the samples since the last 600-second flush.
    timeline.flush();
    std::printf("timeline memory: %d s of changes in %lld ms: %zu samples in memory per port (cap %zu), RSS "
                "%.1f -> %.1f MB, %lld stored\n",
                seconds, static_cast<long long>(t.elapsed()), timeline.samples(1).size(),
                PortTimeline::kMemorySamples, before, memoryMb("VmRSS:"),
                static_cast<long long>(timeline.history().sampleCount()));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A missing argument gives 1,000,000. A zero or unreadable one is raised to 1.
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 1000000;
    QTemporaryDir dir;
    // Both timeline stages put their history files in data/, so it must exist first.
    QDir().mkpath(dir.filePath("data"));
    statistics(dir.path(), rows);
    serverStatistics(rows);
    timelineFlood(dir.path());
    timelineMemory(dir.path());
    return 0;
}
