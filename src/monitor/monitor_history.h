#pragma once

#include "monitor/port_timeline_sample.h"

#include <QString>
#include <functional>
#include <vector>

// The monitor's history of one gateway in an SQLite file of the data folder,
// beside its CDR database: the port timeline (table TIMELINE) and the alarms
// with their start and end (table ALARMS). Every statement is prepared with
// bound values; samples are written in batches, one transaction each.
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

    // Opens (creating) the file and its tables; false with lastError() when it cannot.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return !m_openPath.isEmpty(); }
    QString path() const { return m_openPath; }
    QString lastError() const { return m_lastError; }

    // One transaction for the whole batch.
    bool append(const std::vector<Row>& rows);
    // Drops samples older than the moment, then the oldest beyond maxRows.
    bool prune(qint64 olderThan, qint64 maxRows);
    qint64 sampleCount();
    // A port's samples from..to (ms) in time order; with maxPoints > 0 and more samples than that, the
    // last sample of each of maxPoints equal slices of the span (so a change is never shown late).
    std::vector<TimelineSample> samples(int port, qint64 from, qint64 to, int maxPoints = 0);
    // The port's first sample, -1 when it has none.
    qint64 firstSampleTime(int port);

    // Alarms: a row when raised, its end when it clears. alarmStarted returns the row id (0 on failure).
    qint64 alarmStarted(const AlarmRow& alarm);
    bool alarmEnded(qint64 id, qint64 ended);
    std::vector<AlarmRow> alarms();

    // Test seam: called before every write; the write fails when it returns false.
    void setWriteGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    // Transactions that wrote samples so far.
    int sampleWrites() const { return m_sampleWrites; }

private:
    bool fail(const QString& what, const QString& detail);

    QString m_connection;
    QString m_openPath;
    QString m_lastError;
    std::function<bool()> m_gate;
    int m_sampleWrites = 0;
    qint64 m_rows = -1; // samples in the file when known
};
