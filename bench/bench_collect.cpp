// The collector program against in-process simulated gateways (real time, real loopback TCP):
//  1. G gateways with R records each, collected once (--once) into memory, SQLite files and a
//     PostgreSQL server (fsync on), in one run: total time and records per second of each.
//  2. The collector's resident memory with L gateway links open over repeated downloads: one sample
//     every S seconds for M minutes, while every simulated gateway adds a call every few seconds.
//  3. With --unreachable: fleets of N gateways that all refuse connections, run --once (wall time), run
//     until SIGTERM (the time from the signal to the program's end), and one fleet of --over-limit
//     gateways under a descriptor limit of --descriptors, each beside --compare (another build of the
//     collector, main's) in the same run. No PostgreSQL server is needed for this part.
//
//   build/bin/bench_collect [--gateways 20] [--records 2000] [--rounds 1] [--links 100] [--minutes 10]
//                           [--sample 30]
//   build/bin/bench_collect --unreachable 2000,5000,20000 [--program THIS] [--compare OTHER]
//                           [--limit 600] [--over-limit 1200] [--descriptors 1024]
#include "collect_program.h"
#include "gateway_sim.h"
#include "pg_cluster.h"
#include "seams/timer_source.h"
#include "test_support.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// Owns the simulated gateways of one phase. The timer source is declared before the vector, so it
// is destroyed after every sim that uses it.
struct Sims {
    RealTimerSource time;
    std::vector<std::unique_ptr<GatewaySim>> all;
    void make(int count, int records, const QString& prefix) {
        // make() throws away the previous fleet, so every phase starts with fresh gateways that
        // each hold exactly records calls.
        all.clear();
        for (int i = 0; i < count; ++i) {
            auto sim = std::make_unique<GatewaySim>(time);
            // The ESN is the prefix plus a 1-based index; the prefix "B0-1-" gives "B0-1-1",
            // "B0-1-2" and so on.
            sim->setEsn(prefix + QString::number(i + 1));
            sim->listen();
            sim->cdr().addSampleCalls(records);
            all.push_back(std::move(sim));
        }
    }
    // Sums the records still held on every gateway; after a --once run, gateways * records minus
    // this is the amount collected.
    int held() const {
        int n = 0;
        for (const auto& sim : all)
            n += sim->cdr().held();
        return n;
    }
    QString fleet(const QString& dir, int intervalSeconds) const {
        QStringList entries;
        for (const auto& sim : all)
            entries << QStringLiteral(R"({"name": "%1", "host": "127.0.0.1", "port": %2, "interval": %3})")
                           .arg(sim->state().esn)
                           .arg(sim->port())
                           .arg(intervalSeconds);
        const QString file = dir + QStringLiteral("/fleet.json");
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(
            (QStringLiteral(R"({"gateways": [)") + entries.join(QStringLiteral(",\n")) + QStringLiteral("]}"))
                .toUtf8());
        return file;
    }
};

// The collector is expected next to this benchmark's own binary.
QString program() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/halyard-collect");
}

// Gives another process's resident memory in KiB as the status file reports it; mid(6) skips the
// six characters of "VmRSS:". The result is -1 when the file can't be read, for example after the
// process has exited.
long rssKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Ctrl+C or SIGTERM ends the run early; returning from main stops the collector and the server.
std::atomic<bool> g_interrupted{false};

// The handler only sets the atomic flag; every waiting loop checks it through waitFor.
extern "C" void onInterrupt(int) {
    g_interrupted = true;
}

// Waits until done or for ms at most; false once the run was interrupted.
bool waitFor(const std::function<bool()>& done, int ms) {
    // The result is also true when ms runs out before done holds, so a caller that needs done must
    // check it again.
    testsupport::waitUntil([&done] { return g_interrupted || done(); }, ms);
    return !g_interrupted;
}

void say(const QString& text) {
    // The flush shows each line at once, even when stdout is redirected to a file.
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

int interrupted() {
    say(QStringLiteral("Interrupted: the collector and the server are stopped."));
    // 130 is the usual shell exit status for a process ended by SIGINT (128 + 2).
    return 130;
}

// One run of a collector over a fleet of refusing gateways, its output in a file.
struct UnreachableRun {
    double seconds = -1;     // to the end (or to the limit)
    double stopSeconds = -1; // from SIGTERM to the end
    // True only if the process exited by itself within the limit; otherwise it was killed and
    // exitCode stays -1.
    bool ended = false;
    int exitCode = -1;
    int refused = 0;        // lines saying "Connection refused"
    int timedOut = 0;       // lines saying "no connection ... within"
    int outOfResources = 0; // lines saying "Out of resources"

    // With stop, ended and stopSeconds 0.4, the text reads "0.40 s to stop (exit 0; 3 refused, 0
    // timed out, 0 out of resources)".
    QString describe(bool stop) const {
        QString text = stop ? (ended ? QStringLiteral("%1 s to stop").arg(stopSeconds, 0, 'f', 2)
                                     : QStringLiteral("not stopped after %1 s").arg(stopSeconds, 0, 'f', 0))
                            : (ended ? QStringLiteral("%1 s").arg(seconds, 0, 'f', 1)
                                     : QStringLiteral("> %1 s (killed)").arg(seconds, 0, 'f', 0));
        return text + QStringLiteral(" (exit %1; %2 refused, %3 timed out, %4 out of resources)")
                          .arg(ended ? QString::number(exitCode) : QStringLiteral("-"))
                          .arg(refused)
                          .arg(timedOut)
                          .arg(outOfResources);
    }
};

// once: --once to its end; otherwise SIGTERM once the first refusal is reported and a second has
// passed, and the time to the end from there. descriptors > 0 lowers the program's open-file limit.
UnreachableRun runUnreachable(const QString& collector, int gateways, quint16 port, bool once, int limitS,
                              int descriptors) {
    QTemporaryDir dir;
    const QString fleet = dir.filePath(QStringLiteral("fleet.json"));
    // Every gateway of the fleet points at the same refusing port, and the collector stores into
    // memory, so only connection handling is timed.
    collectprogram::writeFile(fleet, collectprogram::fleetAtOnePort(gateways, port));
    const QString log = dir.filePath(QStringLiteral("collect.log"));
    QProcess process;
    process.setStandardOutputFile(log);
    process.setStandardErrorFile(QProcess::nullDevice());
    if (descriptors > 0) {
        // The modifier runs in the child between fork and exec, so only the collector gets the
        // limit. Soft and hard limits are both set, so the collector can't raise it again.
        process.setChildProcessModifier([descriptors] {
            const rlimit limit{rlim_t(descriptors), rlim_t(descriptors)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
    }
    QStringList arguments{QStringLiteral("--fleet"),    fleet,
                          QStringLiteral("--data-dir"), dir.path(),
                          QStringLiteral("--store"),    QStringLiteral("memory")};
    if (once)
        arguments << QStringLiteral("--once");
    // Each poll reopens the log and reads it whole.
    const auto logHolds = [&log](const char* text) {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
    };
    UnreachableRun run;
    QElapsedTimer clock;
    clock.start();
    process.start(collector, arguments);
    const auto ended = [&process] { return process.state() == QProcess::NotRunning; };
    if (!once) {
        // The wait is for the first refusal in the log, or for an early exit. The next call then
        // waits up to one more second before SIGTERM is sent.
        waitFor([&] { return ended() || logHolds("Connection refused"); }, limitS * 1000);
        waitFor(ended, 1000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QElapsedTimer stopClock;
        stopClock.start();
        // stopSeconds runs from the signal to the exit, or to the limit.
        waitFor(ended, limitS * 1000);
        run.stopSeconds = stopClock.elapsed() / 1000.0;
    } else {
        waitFor(ended, limitS * 1000);
    }
    // In SIGTERM mode this total also includes the time it took to stop.
    run.seconds = clock.elapsed() / 1000.0;
    run.ended = ended();
    if (!run.ended) {
        // waitForFinished reaps the killed process, which then counts as a crash, so exitCode
        // becomes -1.
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    QFile file(log);
    file.open(QIODevice::ReadOnly);
    const QByteArray output = file.readAll();
    run.refused = int(output.count("Connection refused"));
    run.timedOut = int(output.count("no connection to "));
    run.outOfResources = int(output.count("Out of resources"));
    return run;
}

// Prints other divided by this; 10.0 s against 2.0 s prints 5.0. The "> " prefix marks a killed
// other run, whose time is only a lower bound. Nothing is printed if either time is not positive,
// such as the -1 of a missing measurement.
void sayRatio(const UnreachableRun& mine, const UnreachableRun& other, bool stop) {
    const double a = stop ? mine.stopSeconds : mine.seconds;
    const double b = stop ? other.stopSeconds : other.seconds;
    if (a > 0 && b > 0)
        say(QStringLiteral("    other / this: %1%2")
                .arg(other.ended ? QString() : QStringLiteral("> "))
                .arg(b / a, 0, 'f', 1));
}

int unreachableFleets(const QCommandLineParser& parser) {
    collectprogram::RefusingPort refusing;
    // Port 0 means no port was found that refuses connections, and the fleet runs can't be built.
    if (refusing.port() == 0) {
        say(QStringLiteral("no loopback port to refuse connections"));
        return 1;
    }
    const QString other = parser.value("compare");
    const QString self = parser.isSet("program") ? parser.value("program") : program();
    const int limitS = parser.value("limit").toInt();
    // Runs this collector first and then the --compare build with the same arguments. The second
    // run is skipped if there is no --compare or an interrupt has arrived.
    const auto both = [&](const QString& what, bool stop,
                          const std::function<UnreachableRun(const QString&)>& one) {
        say(what);
        const UnreachableRun mine = one(self);
        say(QStringLiteral("    this:  ") + mine.describe(stop));
        if (other.isEmpty() || g_interrupted)
            return;
        const UnreachableRun theirs = one(other);
        say(QStringLiteral("    other: ") + theirs.describe(stop));
        sayRatio(mine, theirs, stop);
    };
    // Empty parts between commas are skipped; text that is not a number gives 0 gateways.
    for (const QString& size : parser.value("unreachable").split(u',', Qt::SkipEmptyParts)) {
        const int gateways = size.toInt();
        both(QStringLiteral("  %1 refusing gateways, --once:").arg(gateways), false,
             [&](const QString& collector) {
                 return runUnreachable(collector, gateways, refusing.port(), true, limitS, 0);
             });
        both(
            QStringLiteral("  %1 refusing gateways, SIGTERM a second after the first refusal:").arg(gateways),
            true, [&](const QString& collector) {
                return runUnreachable(collector, gateways, refusing.port(), false, limitS, 0);
            });
        // The interrupt is checked once per size, after both of its runs.
        if (g_interrupted)
            return interrupted();
    }
    const int overLimit = parser.value("over-limit").toInt();
    const int descriptors = parser.value("descriptors").toInt();
    // With the defaults, 1200 gateways run under 1024 descriptors; an over-limit of 0 skips this
    // run.
    if (overLimit > 0) {
        both(QStringLiteral("  %1 refusing gateways under a limit of %2 descriptors, --once:")
                 .arg(overLimit)
                 .arg(descriptors),
             false, [&](const QString& collector) {
                 return runUnreachable(collector, overLimit, refusing.port(), true, limitS, descriptors);
             });
    }
    return g_interrupted ? interrupted() : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{"gateways", "Gateways of the throughput run.", "n", "20"},
         {"records", "Records per gateway.", "n", "2000"},
         {"links", "Gateway links of the memory run.", "n", "100"},
         {"minutes", "Length of the memory run.", "m", "10"},
         {"sample", "Seconds between memory samples.", "s", "30"},
         {"stores", "Stores of the throughput run, comma-separated.", "list", "memory,sqlite,postgresql"},
         {"rounds", "Throughput rounds (each store once per round; ratios are per round).", "n", "1"},
         {"skip-throughput", "Only the memory run."},
         {"skip-memory", "Only the throughput run."},
         {"unreachable", "Only fleets of refusing gateways of these sizes, comma-separated.", "list"},
         {"program", "The halyard-collect of --unreachable (default: the one beside this program).",
          "program"},
         {"compare", "Another build of halyard-collect, run beside it.", "program"},
         {"limit", "Seconds each run of --unreachable may take.", "s", "600"},
         {"over-limit", "Refusing gateways of the descriptor run (0: none).", "n", "1200"},
         {"descriptors", "The open-file limit of the descriptor run.", "n", "1024"}});
    parser.addHelpOption();
    parser.process(app);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // The --unreachable path returns before the PostgreSQL server below is started.
    if (parser.isSet("unreachable"))
        return unreachableFleets(parser);
    const int gateways = parser.value("gateways").toInt();
    const int records = parser.value("records").toInt();

    testsupport::PgCluster pg(testsupport::PgCluster::Options{true});
    if (!pg.start()) {
        say(QStringLiteral("PostgreSQL: ") + pg.error());
        return 1;
    }
    Sims sims;

    if (!parser.isSet("skip-throughput")) {
        say(QStringLiteral("%1 gateways x %2 records, collected once (halyard-collect --once):")
                .arg(gateways)
                .arg(records));
        QStringList stores = parser.value("stores").split(u',');
        // The name postgresql is replaced by the server's URL, so --store receives a connection
        // URL; other names are passed unchanged.
        stores.replaceInStrings(QStringLiteral("postgresql"), pg.url());
        const int rounds = std::max(1, parser.value("rounds").toInt());
        // The machine is shared: the stores of one round run back to back, and each ratio compares
        // runs of the same round.
        std::vector<std::vector<double>> ratios(std::size_t(stores.size()));
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::pair<QString, double>> seconds;
            for (const QString& store : stores) {
                QTemporaryDir dir;
                // The prefix differs per round and per store, so every run's ESNs are distinct;
                // round 1 with the third store gives "B1-2-".
                sims.make(gateways, records, QStringLiteral("B%1-%2-").arg(round).arg(seconds.size()));
                QProcess collector;
                collector.setStandardOutputFile(QProcess::nullDevice());
                QElapsedTimer clock;
                clock.start();
                collector.start(program(), {QStringLiteral("--fleet"), sims.fleet(dir.path(), 60),
                                            QStringLiteral("--data-dir"), dir.path(),
                                            QStringLiteral("--once"), QStringLiteral("--store"), store});
                // waitFor returns false only on an interrupt. After 30 minutes the run is measured
                // as it stands.
                if (!waitFor([&] { return collector.state() == QProcess::NotRunning; }, 30 * 60 * 1000))
                    return interrupted();
                const double s = clock.elapsed() / 1000.0;
                // 20 gateways with 2000 records each and none left gives 40000 stored.
                const int stored = gateways * records - sims.held();
                // A PostgreSQL store is printed as postgresql, not as its URL. Width -10 pads the
                // name on the right to 10 characters.
                const QString name =
                    store.startsWith(QLatin1String("postgresql")) ? QStringLiteral("postgresql") : store;
                say(QStringLiteral(
                        "  %1: %2 records in %3 s = %4 records/s (exit %5, %6 left on the gateways)")
                        .arg(name, -10)
                        .arg(stored)
                        .arg(s, 0, 'f', 1)
                        .arg(stored / s, 0, 'f', 0)
                        .arg(collector.exitCode())
                        .arg(sims.held()));
                seconds.emplace_back(name, s);
            }
            for (std::size_t i = 1; i < seconds.size(); ++i) {
                // Each store is compared with the first store of the same round; memory at 2 s and
                // sqlite at 5 s prints "sqlite took 250 % of the memory time".
                ratios[i].push_back(seconds[i].second / seconds[0].second);
                say(QStringLiteral("  %1 took %2 % of the %3 time")
                        .arg(seconds[i].first)
                        .arg(100.0 * seconds[i].second / seconds[0].second, 0, 'f', 0)
                        .arg(seconds[0].first));
            }
        }
        // Only with more than one round: the sorted ratios give the median at size / 2, so element
        // 1 of 3 rounds.
        for (std::size_t i = 1; rounds > 1 && i < ratios.size(); ++i) {
            std::sort(ratios[i].begin(), ratios[i].end());
            QStringList each;
            for (double r : ratios[i])
                each << QString::number(100.0 * r, 'f', 0);
            say(QStringLiteral("  %1 / %2 over %3 rounds: median %4 % (%5)")
                    .arg(i < std::size_t(stores.size()) &&
                                 stores[int(i)].startsWith(QLatin1String("postgresql"))
                             ? QStringLiteral("postgresql")
                             : stores[int(i)])
                    .arg(stores[0])
                    .arg(rounds)
                    .arg(100.0 * ratios[i][ratios[i].size() / 2], 0, 'f', 0)
                    .arg(each.join(QStringLiteral(", "))));
        }
    }

    if (!parser.isSet("skip-memory")) {
        const int links = parser.value("links").toInt();
        const int minutes = parser.value("minutes").toInt();
        const int sampleSeconds = parser.value("sample").toInt();
        say(QStringLiteral(
                "Memory: %1 links into postgresql, each gateway adding a call every 3 s, downloaded "
                "every 10 s, for %2 min:")
                .arg(links)
                .arg(minutes));
        QTemporaryDir dir;
        // The "M-" prefix lets the count query below match only this run's rows, not the
        // throughput run's "B" ESNs in the same server.
        sims.make(links, 20, QStringLiteral("M-"));
        for (auto& sim : sims.all)
            sim->cdr().startCalls(3000);
        QProcess collector;
        collector.setStandardOutputFile(dir.filePath(QStringLiteral("collect.log")));
        collector.start(program(),
                        {QStringLiteral("--fleet"), sims.fleet(dir.path(), 10), QStringLiteral("--data-dir"),
                         dir.path(), QStringLiteral("--store"), pg.url()});
        QElapsedTimer clock;
        clock.start();
        QStringList curve;
        // Samples are taken at 0, S, 2S and so on, up to minutes * 60 inclusive; 10 minutes every
        // 30 s gives 21 samples. Each wait may last twice the gap, so only an interrupt makes it
        // fail.
        for (int t = 0; t <= minutes * 60; t += sampleSeconds) {
            if (!waitFor([&] { return clock.elapsed() >= qint64(t) * 1000; }, sampleSeconds * 2000))
                return interrupted();
            const QStringList rows =
                pg.query(QStringLiteral("SELECT count(*) FROM cdr WHERE esn LIKE 'M-%'"));
            curve << QStringLiteral("%1 s: %2 KiB (%3 records stored)")
                         .arg(t)
                         .arg(rssKiB(collector.processId()))
                         .arg(rows.value(0));
            say(QStringLiteral("  ") + curve.back());
        }
        // terminate sends SIGTERM; the wait then lasts up to 30 s before the exit code is printed.
        collector.terminate();
        waitFor([&] { return collector.state() == QProcess::NotRunning; }, 30000);
        say(QStringLiteral("  stopped with exit code %1").arg(collector.exitCode()));
    }
    return 0;
}
