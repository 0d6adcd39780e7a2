// Call records: exports of a million records beside the sqlite3 command-line
// tool, the calls list's load/sort/append, and a download from the simulator.
#include "cdr/calls_list_model.h"
#include "cdr/cdr_download.h"
#include "cdr/cdr_export.h"
#include "cdr/cdr_store.h"
#include "cdr_fill.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "progress/queue_progress_clock.h"
#include "seams/scripted_prompter.h"
#include "seams/timer_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// One stream over stdout is shared by every report in this file, so lines from different phases
// keep their order; each report ends with Qt::endl, which also flushes it.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Resident memory now and at its peak, in MB (Linux).
double memoryMb(const char* key) {
    // The status file lists sizes in kB, so the first number after the key is divided by 1024; a
    // line "VmRSS:   204800 kB" gives 200.0. The result is -1 when the file can't be opened or no
    // line starts with the key.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Resets the peak so the next phase's peak can be read (Linux 4.0+).
void resetPeak() {
    // If the file can't be opened, nothing is reset, and VmHWM keeps the process-wide peak reached
    // so far.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Every field is a pure function of i, so the same index always gives the same record. The fields
// cycle with different periods (2, 4, 3, 100000, 60, 100), so sorts by most columns meet many
// equal values.
CdrRecord sample(int i) {
    CdrRecord r;
    // The loop below copies the first kColumns of these 16 values, so CdrRecord::kColumns must not
    // exceed 16. Field width 6 with '0' padding turns i = 42 into a value ending in 000042. When i
    // % 3 is 0 the record is "IN" and the seventh field holds a number ending in i % 100 (i = 3
    // ends in 03); every other record is "OUT" with that field empty.
    const QStringList v{QString::number(1 + i % 2),
                        QString::number(i % 4),
                        i % 3 ? "OUT" : "IN",
                        "Voice",
                        QStringLiteral("89972012%1").arg(i % 100000, 6, 10, QLatin1Char('0')),
                        QStringLiteral("05%1").arg((i * 7919) % 100000000, 8, 10, QLatin1Char('0')),
                        i % 3 ? QString() : QStringLiteral("0355512%1").arg(i % 100, 2, 10, QLatin1Char('0')),
                        "26-03-31 23:58:40 Tu",
                        "26-03-31 23:58:52 Tu",
                        "26-04-01 00:01:07 We",
                        QString::number(i % 60) + ".05",
                        "16",
                        "0",
                        "-73db",
                        "62",
                        "42501"};
    for (int c = 0; c < CdrRecord::kColumns; ++c)
        r[c] = v[c];
    return r;
}

// Fills the file at path with rows records, using sample as the generator of each row.
void fill(const QString& path, int rows) {
    fillCdrFile(path, rows, sample);
}

// The lambda captures the store by reference, so the returned source must not outlive it. It hands
// each visitor to forEachCells and returns that call's result.
cdrexport::RowSource storeRows(CdrStore& store) {
    // As the automatic export reads it.
    return [&store](const auto& visit) { return store.forEachCells(visit); };
}

// Measures the sqlite3 command-line tool dumping the CDR table as CSV into target, from start to
// exit, in seconds. It returns -1 if the tool can't start or doesn't finish; waitForFinished(-1)
// sets no timeout.
double timeSqlite3(const QString& db, const QString& target) {
    QProcess p;
    p.setStandardOutputFile(target);
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-csv"), db, QStringLiteral("SELECT * FROM CDR;")});
    if (!p.waitForStarted() || !p.waitForFinished(-1))
        return -1;
    return t.elapsed() / 1000.0;
}

// listOnly: only the calls list, sorted by every column (no store exports, no peer tool).
void exports(const QString& dir, int rows, bool listOnly) {
    // The store is built with the CDR.mdb path that main created from the template, then setPath
    // points it at the freshly filled bench file.
    const QString db = dir + "/CDRBENCH.mdb";
    fill(db, rows);
    CdrStore store(dir + "/CDR.mdb");
    store.setPath(db);
    out() << "rows: " << store.count() << Qt::endl;
    QElapsedTimer t;
    double peerBest = 0;
    if (!listOnly) {
        // sqlite3 runs once before and once after the two exports, and the faster of the two runs
        // is the baseline for both ratios.
        const double peer = timeSqlite3(db, dir + "/peer.csv");
        // The peak is reset and the current RSS is taken as the base, so VmHWM minus the base is
        // the growth the exports cause.
        resetPeak();
        const double before = memoryMb("VmRSS:");
        t.start();
        const auto csv =
            cdrexport::writeFile(dir + "/out.csv", cdrexport::Format::Csv, storeRows(store), true, {});
        const double csvSeconds = t.elapsed() / 1000.0;
        const double csvPeak = memoryMb("VmHWM:") - before;
        t.restart();
        const auto xml =
            cdrexport::writeFile(dir + "/out.xml", cdrexport::Format::Xml, storeRows(store), false, "CDR");
        const double xmlSeconds = t.elapsed() / 1000.0;
        // The peak is not reset between the exports, so this figure is the largest growth over
        // both the CSV and the XML export.
        const double xmlPeak = memoryMb("VmHWM:") - before;
        const double peer2 = timeSqlite3(db, dir + "/peer2.csv");
        // In list mode this stays 0, and the ratio after the list export is then left out.
        peerBest = std::min(peer, peer2);
        out() << QStringLiteral("sqlite3 -csv: %1 s / %2 s (best %3 s)").arg(peer).arg(peer2).arg(peerBest)
              << Qt::endl;
        out() << QStringLiteral(
                     "CSV export from the store: %1 s (%2 rows, ok %3), ratio %4, memory growth %5 MB")
                     .arg(csvSeconds)
                     .arg(csv.rows)
                     .arg(csv.ok)
                     .arg(csvSeconds / peerBest, 0, 'f', 2)
                     .arg(csvPeak, 0, 'f', 1)
              << Qt::endl;
        out() << QStringLiteral(
                     "XML export from the store: %1 s (%2 rows, ok %3), ratio %4, memory growth %5 MB")
                     .arg(xmlSeconds)
                     .arg(xml.rows)
                     .arg(xml.ok)
                     .arg(xmlSeconds / peerBest, 0, 'f', 2)
                     .arg(xmlPeak, 0, 'f', 1)
              << Qt::endl;
    }

    // The calls list.
    CallsListModel list;
    // Same method as for the exports: reset the peak, take RSS as the base, and read VmHWM after
    // the load.
    resetPeak();
    const double listBefore = memoryMb("VmRSS:");
    t.restart();
    list.loadFrom(store);
    const double loadSeconds = t.elapsed() / 1000.0;
    const double listPeak = memoryMb("VmHWM:") - listBefore;
    out() << QStringLiteral("list load: %1 rows in %2 s, list holds %3 MB, peak growth %4 MB")
                 .arg(list.total())
                 .arg(loadSeconds)
                 .arg(list.bytesHeld() / 1048576.0, 0, 'f', 1)
                 .arg(listPeak, 0, 'f', 1)
          << Qt::endl;
    // By default only these two columns are sorted; in list mode every column from 0 to kColumns -
    // 1 is sorted.
    std::vector<int> columns{CdrRecord::Dialed_CLI, CdrRecord::Duration};
    if (listOnly) {
        columns.clear();
        for (int column = 0; column < CdrRecord::kColumns; ++column)
            columns.push_back(column);
    }
    for (int column : columns) {
        t.restart();
        // The descending sort is timed separately and starts from the ascending order that was
        // just produced.
        list.sort(column, Qt::AscendingOrder);
        const double asc = t.elapsed() / 1000.0;
        t.restart();
        list.sort(column, Qt::DescendingOrder);
        out() << QStringLiteral("sort by %1: %2 s, reversed %3 s")
                     .arg(CdrRecord::columnNames()[std::size_t(column)])
                     .arg(asc)
                     .arg(t.elapsed() / 1000.0)
              << Qt::endl;
    }
    // 1000 single appends, each timed on its own. After sorting, element 500 is the median and the
    // last element is the worst.
    std::vector<qint64> ns;
    for (int i = 0; i < 1000; ++i) {
        // The record is built before the timer starts, so only append itself is measured.
        const CdrRecord r = sample(i);
        QElapsedTimer one;
        one.start();
        list.append(r);
        ns.push_back(one.nsecsElapsed());
    }
    std::sort(ns.begin(), ns.end());
    out() << QStringLiteral("append one row: median %1 us, worst %2 us")
                 .arg(ns[ns.size() / 2] / 1000.0)
                 .arg(ns.back() / 1000.0)
          << Qt::endl;
    t.restart();
    // The manual export reads the in-memory list rather than the store. The row source visits
    // every row and then always reports true.
    const auto fromList = cdrexport::writeFile(dir + "/list.csv", cdrexport::Format::Csv,
                                               [&list](const auto& visit) {
                                                   list.forEachRow(visit);
                                                   return true;
                                               },
                                               true, {});
    out() << QStringLiteral("CSV export from the list (manual export): %1 s").arg(t.elapsed() / 1000.0);
    if (peerBest > 0)
        out() << QStringLiteral(", ratio %1").arg(t.elapsed() / 1000.0 / peerBest, 0, 'f', 2);
    out() << Qt::endl;
    Q_UNUSED(fromList);
}

// Runs one whole download from a loopback gateway simulator holding records calls into storePath,
// and returns its wall time in seconds. Removing the file first makes each run start from an empty
// store; ":memory:" is reported as an in-memory database.
double download(const QString& dir, int records, const QString& storePath) {
    RealTimerSource timers;
    ScriptedPrompter prompter;
    GatewaySim sim(timers);
    sim.listen();
    sim.cdr().addSampleCalls(records);
    CSpooling spool(timers);
    QueueProgressClock bar(timers, QueueProgressClock::Variant::CdrBar);
    CdrStore store(dir + "/CDR.mdb");
    QFile::remove(storePath);
    store.setPath(storePath);
    CdrDownload dl({spool, bar, timers, prompter, store});
    // The download's handlers are registered on the spool's dispatcher before the link is opened,
    // so they are in place when the first lines arrive.
    dl.registerCodes(spool.dispatcher());
    spool.InitNET("127.0.0.1", QString::number(sim.port()));
    spool.FillBuffer();
    // WaitForMoreEvents blocks for up to 10 ms while idle, so this wait sleeps rather than spins.
    while (!spool.isConnected())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QElapsedTimer t;
    // The clock starts only after the link is up, so connecting is not part of the measured time.
    t.start();
    dl.Start();
    while (dl.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double seconds = t.elapsed() / 1000.0;
    // Records per second is the store's count divided by seconds; 10000 records in 2 s gives 5000.
    out() << QStringLiteral("download into %1: %2 records in %3 s, %4 records/s, left on the gateway %5, "
                            "prompts %6")
                 .arg(storePath == ":memory:" ? "an in-memory database" : "the store file")
                 .arg(store.count())
                 .arg(seconds)
                 .arg(store.count() / seconds, 0, 'f', 0)
                 .arg(sim.cdr().held())
                 .arg(prompter.prompts().size())
          << Qt::endl;
    spool.Disconnect();
    return seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The first argument picks the phases (all, export, list or download) and the second gives the
    // row count; the defaults are all and 1000000. A non-numeric count becomes 0.
    const QString what = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("all");
    const int rows = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 1000000;
    // The temporary directory sits under the current directory, and it and its files are removed
    // when main returns.
    QTemporaryDir dir(QDir::currentPath() + "/bench-cdr-XXXXXX");
    CdrStore::makeTemplate(dir.filePath("CDR.mdb"));
    if (what == "all" || what == "export" || what == "list")
        exports(dir.path(), rows, what == "list");
    if (what == "all" || what == "download") {
        // The download uses the second argument's count when one is given, and 10000 otherwise.
        const int records = argc > 2 ? rows : 10000;
        const double safe = download(dir.path(), records, dir.filePath("CDRDL.mdb"));
        const double memory = download(dir.path(), records, ":memory:");
        // A ratio above 1 means the file store took longer; 3 s against 1.5 s prints 2.000.
        out() << QStringLiteral("safe store / in-memory: %1").arg(safe / memory, 0, 'f', 3) << Qt::endl;
    }
    return 0;
}
