// The monitor's history file when it is large: how long the window's thread is held at a time.
// Two files, made fresh in a temporary folder:
//   A. 3,000,000 samples of both ports, the newest 10 days old (a console left off for a week and more);
//   B. 6,000,000 samples of both ports over the last 12 days, up to now (past both KeepDays 7 and
//      MaxRows 2,000,000, and a full day in the chart's range).
// For each, the whole console with real timers and its default retention: connecting to the gateway (the
// file opened and its recent samples brought back), the first write of a sample and the clean-up after
// it, measured by a 5 ms probe timer as the longest the event loop was held, and the chart's redraw of
// the last 24 hours and of everything stored (both ports, 1,500 points each).
//
// The source builds against any version of the timeline (one without stepwise clean-up cleans up inside
// the write), so the same program measures two builds side by side.
//
// Usage: bench_timeline_cleanup [A|B]   (default both)

#include "console_flood_rig.h"
#include "monitor/gateway_monitor.h"
#include "monitor/monitor_history.h"
#include "monitor/port_timeline.h"
#include "seams/scripted_prompter.h"
#include "seams/timer_source.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr qint64 kDayMs = 24 * 3600 * 1000LL;

// count samples alternating between the ports, evenly spread over [newest - span, newest].
void fill(const QString& path, qint64 count, qint64 newest, qint64 spanMs) {
    {
        MonitorHistory schema;
        if (!schema.open(path))
            std::printf("cannot make %s: %s\n", qPrintable(path), qPrintable(schema.lastError()));
    }
    QElapsedTimer t;
    t.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.prepare(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
            "INSERT INTO TIMELINE (t,port,signal,registration,call,sim) "
            "SELECT ? - ? + i * ? / ?, 1 + i % 2, -60 - i % 40, 3, (i / 7) % 4, 1 + (i / 1000) % 4 FROM n"));
        q.addBindValue(count);
        q.addBindValue(newest);
        q.addBindValue(spanMs);
        q.addBindValue(spanMs);
        q.addBindValue(count);
        if (!q.exec())
            std::printf("fill failed: %s\n", qPrintable(q.lastError().text()));
        q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    std::printf("  made %lld samples in %lld ms (%.0f MB)\n", static_cast<long long>(count),
                static_cast<long long>(t.elapsed()), double(QFileInfo(path).size()) / 1048576.0);
}

// CPU time of this thread (ms): what a block costs whatever else the machine runs.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Whether the clean-up still runs; a timeline without stepwise clean-up has none left after its write.
template <class Timeline> bool stillPruning(const Timeline& timeline) {
    if constexpr (requires { timeline.pruning(); })
        return timeline.pruning();
    else
        return false;
}

qint64 redraw(PortTimeline& timeline, qint64 from, qint64 now) {
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    std::size_t points = 0;
    for (int port = 1; port <= 2; ++port)
        points += timeline.range(port, from, now, 1500).size();
    const qint64 ms = t.elapsed();
    std::printf(" (%zu points, %.0f ms of CPU)", points, threadCpuMs() - cpu);
    return ms;
}

void scenario(const char* name, const QString& dir, qint64 count, qint64 newestAgo, qint64 spanMs) {
    std::printf("%s: %lld samples, the newest %.1f days old, over %.1f days\n", name,
                static_cast<long long>(count), double(newestAgo) / kDayMs, double(spanMs) / kDayMs);
    const QString program = dir + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(program + "/data");
    const QString path = program + "/data/MonitorBENCH.db";
    fill(path, count, QDateTime::currentMSecsSinceEpoch() - newestAgo, spanMs);

    RealTimerSource timers;
    ScriptedPrompter prompter;
    Console console(AppPaths(program), timers, prompter);
    console.fillPortKeys();
    PortTimeline& timeline = console.monitor().timeline();
    EventLoopProbe probe;
    probe.measureIdle(1000);

    QElapsedTimer t;
    t.start();
    double cpu = threadCpuMs();
    console.monitor().attachHistory(path);
    const qint64 connectMs = t.elapsed();
    std::printf("  connect: %lld ms, %.0f ms of CPU (%zu + %zu samples in memory)\n",
                static_cast<long long>(connectMs), threadCpuMs() - cpu, timeline.samples(1).size(),
                timeline.samples(2).size());

    console.objSpool().AnalyzeCmd(QStringLiteral("I_ALR110,25,40"), true);
    t.restart();
    cpu = threadCpuMs();
    timeline.flush();
    const qint64 flushMs = t.elapsed();
    std::printf("  first write: %lld ms, %.0f ms of CPU\n", static_cast<long long>(flushMs),
                threadCpuMs() - cpu);

    // The clean-up on the event loop, new samples arriving meanwhile as they would.
    probe.restart();
    t.restart();
    int line = 0;
    double longestTurnCpu = 0;
    while (stillPruning(timeline) || t.elapsed() < 1000) {
        // One wake-up of the loop at a time (the probe's 5 ms timer wakes it at the latest), so the CPU time
        // of a turn is what the events of that wake-up cost, and none of the waiting.
        cpu = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        longestTurnCpu = std::max(longestTurnCpu, threadCpuMs() - cpu);
        if (t.elapsed() / 500 > line)
            console.objSpool().AnalyzeCmd(QStringLiteral("I_ALR120,25,%1").arg(1 + ++line % 60), true);
        if (t.elapsed() > 600000)
            break;
    }
    std::printf("  clean-up on the event loop: %lld ms, the longest turn %.0f ms of CPU; ",
                static_cast<long long>(t.elapsed()), longestTurnCpu);
    probe.report("held at most");

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::printf("  redraw, last 24 hours:");
    const qint64 dayMs = redraw(timeline, now - kDayMs, now);
    std::printf(" %lld ms\n", static_cast<long long>(dayMs));
    const qint64 first = std::min(timeline.firstTime(1), timeline.firstTime(2));
    std::printf("  redraw, everything stored:");
    const qint64 allMs = redraw(timeline, first, now);
    std::printf(" %lld ms\n", static_cast<long long>(allMs));
    std::printf("  left in the file: %lld samples, the oldest %.2f days old\n",
                static_cast<long long>(timeline.history().sampleCount()), double(now - first) / kDayMs);
    console.monitor().attachHistory(QString());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const char* only = argc > 1 ? argv[1] : "";
    QTemporaryDir dir;
    if (!*only || !std::strcmp(only, "A"))
        scenario("A", dir.path(), 3'000'000, 10 * kDayMs, 17 * kDayMs);
    if (!*only || !std::strcmp(only, "B"))
        scenario("B", dir.path(), 6'000'000, 0, 12 * kDayMs);
    return 0;
}
