#pragma once

#include "monitor/port_timeline_sample.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QSqlError;
class QSqlQuery;

// The monitor's history of one gateway in an SQLite file of the data folder,
// beside its CDR database: the port timeline (table TIMELINE), the periods the
// console was connected to the gateway (table LINKS, the end of a running one
// moved on as it goes) and the alarms with their start and end (table ALARMS). Every statement is prepared
// with bound values; samples are written in batches, one transaction each.
//
// A file that is no database, is cut short or is a folder, whether found on
// opening or by a statement later, is kept aside as "<path>.bad" (badfile)
// and a new file is started in its place; the operator is told once through
// the problem handler. No statement the window's thread runs here grows with
// the size of the file: retention and the chart's long views work in bounded
// steps.
class MonitorHistory {
public:
    struct Row {
        int port = 0;
        TimelineSample sample;
    };
    struct AlarmRow {
        qint64 id = 0;
        QString kind;
        int port = 0;
        int sim = 0;
        QString text;
        qint64 started = 0;
        qint64 ended = 0; // 0 while open
    };

    MonitorHistory();
    ~MonitorHistory();
    MonitorHistory(const MonitorHistory&) = delete;
    MonitorHistory& operator=(const MonitorHistory&) = delete;

    // Opens (creating) the file and its tables, starting a new one in place of an unusable file; false with
    // lastError() when it cannot.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return !m_openPath.isEmpty(); }
    QString path() const { return m_openPath; }
    QString lastError() const { return m_lastError; }

    // One transaction for the whole batch.
    bool append(const std::vector<Row>& rows);
    enum class Pruned { Done, More, Failed };
    // One bounded step of retention: drops at most `limit` samples, those older than the moment first, then
    // the oldest beyond maxRows (0: no bound). The rows are counted for maxRows once per opening, also in
    // steps. More while work is left, so the caller spreads a large clean-up over short steps.
    Pruned pruneStep(qint64 olderThan, qint64 maxRows, int limit);
    qint64 sampleCount();
    // A port's samples from..to (ms) in time order; with maxPoints > 0 and more samples than that, the
    // last sample of each of maxPoints equal slices of the span (so a change is never shown late), found
    // with one index look-up per slice, so the cost follows maxPoints, not the samples in the span.
    std::vector<TimelineSample> samples(int port, qint64 from, qint64 to, int maxPoints = 0);
    // The port's last `count` samples from..to (ms), in time order: as many rows read as returned.
    std::vector<TimelineSample> latest(int port, qint64 from, qint64 to, int count);
    // The port's first sample, -1 when it has none.
    qint64 firstSampleTime(int port);

    // Connected periods: a row when a connection starts (ended = started), its end moved on while it lasts.
    // linkStarted returns the row id (0 on failure).
    qint64 linkStarted(qint64 started);
    bool linkLasted(qint64 id, qint64 until);
    // The periods that overlap from..to, and the last one that ended before from, oldest first.
    std::vector<Period> links(qint64 from, qint64 to);

    // Alarms: a row when raised, its end when it clears. alarmStarted returns the row id (0 on failure).
    qint64 alarmStarted(const AlarmRow& alarm);
    bool alarmEnded(qint64 id, qint64 ended);
    std::vector<AlarmRow> alarms();

    // Called with the text for the operator when an unusable file was found: once per file kept aside, once
    // per path that could not be replaced.
    void setProblemHandler(std::function<void(const QString&)> handler) { m_problem = std::move(handler); }
    // Test seam: called before every write; the write fails when it returns false.
    void setWriteGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    // Transactions that wrote samples so far.
    int sampleWrites() const { return m_sampleWrites; }

private:
    enum class Opened { Ok, Unusable, Failed };
    // Counting the rows for maxRows, a range of rowids per step.
    struct Count {
        qint64 next = -1; // the first rowid not yet counted, -1 when not counting
        qint64 last = 0;  // the highest rowid when counting began; later rows are counted at the end
        qint64 counted = 0;
    };

    bool fail(const QString& what, const QString& detail);
    // Records the error; a damaged file is marked to be replaced once the statement is done with.
    bool fail(const QString& what, const QSqlError& error);
    Opened openFile(const QString& path, QString& detail);
    // The file turned out unusable: kept aside and a new one opened in its place. True when the new one is
    // open.
    bool startOver(const QString& path);
    bool replaceIfDamaged();
    // Runs a prepared query of samples and appends what it reads; a failure is recorded.
    void readSamples(QSqlQuery& q, std::vector<TimelineSample>& into);
    void tell(const QString& text);
    bool write(const std::vector<Row>& rows);
    qint64 alarmRow(const AlarmRow& alarm);
    // Deletes up to count samples older than the moment, oldest first; how many, -1 on failure.
    qint64 deleteOldest(qint64 olderThan, qint64 count);
    // Counts one range of rowids; false on failure. m_rows is known once the last range is counted.
    bool countStep(qint64 chunk);

    QString m_connection;
    QString m_openPath;
    QString m_lastError;
    std::function<bool()> m_gate;
    std::function<void(const QString&)> m_problem;
    QStringList m_told; // paths whose unusable file could not be replaced, already told
    bool m_damaged = false;
    int m_sampleWrites = 0;
    qint64 m_rows = -1; // samples in the file when known
    Count m_count;
};
