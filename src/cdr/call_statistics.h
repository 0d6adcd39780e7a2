#pragma once

#include "settings/date_display.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CdrStore;
class QThread;

// Call statistics of a gateway's CDR database: calls per hour, answer-seizure
// ratio (ASR) and average call duration (ACD) per day, per port and per SIM,
// for a period of days.
//
// The database does the counting: one grouped query reduces the calls of the
// period to one bucket per day, hour, port and SIM (calls, answered calls,
// answered seconds), read through an index on those keys so that a month of a
// million calls is one pass over the index without a sort. The figures are
// sums of those few thousand buckets.
//
// Rules of counting:
// - A call counts for the day and hour of its originate time, also when it is
//   answered or ends after midnight: its whole duration belongs to the day it
//   started on. A call whose originate time is no complete date and time is
//   counted in no period.
// - A call is answered when its duration is anything but empty or "0" (the
//   download writes "0" for a call that was never answered, "0.07" for one of
//   seven seconds). ASR = answered calls / calls; ACD = answered seconds /
//   answered calls.
// - Dates in the records have two-digit years, read as 2000 to 2099, in the
//   order the date format setting gives them (year first or day first).
namespace callstats {

struct Counts {
    qint64 calls = 0;
    qint64 answered = 0;
    qint64 seconds = 0; // talk time of the answered calls

    // Percent of calls answered; 0 for no call.
    double asr() const { return calls > 0 ? 100.0 * double(answered) / double(calls) : 0.0; }
    // Average seconds of an answered call, rounded; 0 for none.
    qint64 acd() const { return answered > 0 ? (seconds + answered / 2) / answered : 0; }
    Counts& operator+=(const Counts& other);
    bool operator==(const Counts&) const = default;
};

// The database's answer: the calls of one day, hour, port and SIM.
struct Bucket {
    QDate day;
    int hour = 0;
    QString port;
    QString sim;
    Counts counts;
};

struct Query {
    QDate from; // first day of the period
    QDate to;   // last day of the period (included)
    bool dayFirst = false;
};

struct Buckets {
    bool ok = false;
    QString error;
    std::vector<Bucket> buckets;
};

// Runs the grouped query on the database file (its own connection, opened and
// closed here, so it may run on any thread). Makes the index first when the
// file has none (once per file; on a large old file that takes a while).
Buckets query(const QString& databasePath, const Query& request);

// Where a gateway's calls are: its database file, or its rows in a server's
// table shared by every gateway.
struct Source {
    QString file;
    QString server; // a postgresql:// address
    QString esn;    // the gateway whose rows the server holds
};
// The calls of the store as it is now.
Source sourceOf(const CdrStore& store);
// The grouped query on either kind of source (a server's: one gateway's rows,
// on a connection of its own, counted by the same rules as a file's).
Buckets query(const Source& source, const Query& request);

// Which calls a figure counts: a port ("" all ports) and a SIM of it ("" all SIMs).
struct Subject {
    QString port;
    QString sim;
};

struct HourFigure {
    QDateTime hour; // start of the hour (local date and time as the records give it, Qt::UTC)
    Counts counts;
};
struct DayFigure {
    QDate day;
    Counts counts;
};
struct GroupFigure {
    QString port;
    QString sim; // empty in the per-port figures
    Counts counts;
};

struct Figures {
    QDate from, to;
    Subject subject;
    std::vector<HourFigure> perHour;  // every hour of the period, empty hours included
    std::vector<DayFigure> perDay;    // every day of the period, empty days included
    std::vector<GroupFigure> perPort; // every port with a call in the period (all SIMs)
    std::vector<GroupFigure> perSim;  // every port and SIM with a call in the period
    Counts total;
};

// Sums the buckets into the figures of the period: hours and days for the
// subject, ports and SIMs for every call of the period.
Figures fold(const std::vector<Bucket>& buckets, const QDate& from, const QDate& to,
             const Subject& subject = {});

// The figures as one table, header first: what the statistics view lists and
// exports. Columns "Figure", "Period", "Port", "SIM", "Calls", "Answered",
// "ASR %", "ACD (s)". Days are written in the console's date order.
std::vector<QStringList> table(const Figures& figures, datedisplay::DateOrder order);

// The ports and SIMs the buckets name, sorted, for the subject choice.
QStringList portsOf(const std::vector<Bucket>& buckets);
QStringList simsOf(const std::vector<Bucket>& buckets, const QString& port);

} // namespace callstats

// Runs the statistics query away from the window's thread, one at a time: a start while one runs is
// refused (false), and the answer comes back as finished() on this object's thread.
class CallStatisticsRunner : public QObject {
    Q_OBJECT
public:
    explicit CallStatisticsRunner(QObject* parent = nullptr);
    ~CallStatisticsRunner() override;

    bool start(const callstats::Source& source, const callstats::Query& request);
    bool isRunning() const { return m_thread != nullptr; }
    // Waits for a running query to end (used when the program closes).
    void wait();

signals:
    void finished(const callstats::Buckets& result);

private:
    QThread* m_thread = nullptr;
};
