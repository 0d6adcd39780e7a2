#pragma once

#include "monitor/monitor_history.h"
#include "monitor/port_timeline_sample.h"
#include "settings/date_display.h"

#include <QObject>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class StatusModel;
class Timer;
class TimerSource;

// The ports' history for the monitor's strip charts: every change of a port's
// signal, registration, call or SIM becomes a sample. Samples are kept in
// memory (at most kMemorySamples per port, the oldest dropped) and written to
// the gateway's history file in batches, every kFlushMs, so a flood of
// indications never costs a write per line. Within one second a port keeps
// one sample, its last state, so a flood also never grows the history faster
// than a sample a second per port. When the console connects to a gateway its
// history file is opened and its last hour comes back into memory; the
// chart's longer views read the file, a bounded number of points each.
// Retention (KeepDays, MaxRows) runs after a write in short steps on a timer,
// so a file with millions of old samples never holds the window up.
//
// The timeline also knows when the console was connected: each connection is
// a period in the file whose end moves on every kLinkBeatMs while it lasts, so
// a connection cut by the program's end (or a crash) ends where it was last
// seen. A period without a connection is a gap in every band and line.
class PortTimeline : public QObject {
    Q_OBJECT
public:
    static constexpr int kPorts = 2;
    static constexpr int kFlushMs = 2000;
    static constexpr std::size_t kMemorySamples = 25 * 3600; // a day and an hour at one a second
    static constexpr std::size_t kMaxPending = 4 * 3600;     // what waits for a disk that fails
    static constexpr qint64 kReloadMs = 3600 * 1000LL;       // history brought back on connecting
    static constexpr int kReloadPoints = 3600;               // per port, at most: the newest
    static constexpr int kPruneStepMs = 10;                  // between two steps of retention
    static constexpr int kPruneRowsPerStep = 2000;           // samples dropped per step, at most
    static constexpr int kLinkBeatMs = 10 * 1000;            // a running connection's end moved on
    static constexpr std::size_t kMemoryLinks = 1000;        // connected periods kept in memory

    struct Parts {
        StatusModel& status;
        TimerSource& timers;
        std::function<qint64()> now; // milliseconds since the epoch
    };

    explicit PortTimeline(Parts parts, QObject* parent = nullptr);
    ~PortTimeline() override;

    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    qint64 now() const { return m_now(); }
    // How the timeline's views write dates (the console's date-order setting).
    void setDateOrder(datedisplay::DateOrder order) { m_dateOrder = order; }
    datedisplay::DateOrder dateOrder() const { return m_dateOrder; }
    // Retention of the history file.
    void setRetention(int keepDays, qint64 maxRows);
    // Opens the gateway's history file and reloads its recent samples (writes what was waiting
    // first); an empty path keeps the samples in memory only.
    bool attach(const QString& historyPath);
    // Writes what waits and closes the file.
    void detach();
    MonitorHistory& history() { return m_history; }

    // Samples of a port (1..kPorts) in memory, oldest first.
    const std::deque<TimelineSample>& samples(int port) const;
    // The samples of a port from..to (ms): from memory when it reaches back that far, otherwise from
    // the history file, at most maxPoints (slices keep their last sample).
    std::vector<TimelineSample> range(int port, qint64 from, qint64 to, int maxPoints);
    // The earliest moment the history holds for the port (memory or file), -1 when none.
    qint64 firstTime(int port);

    // The link closed: from now on nothing is known of the ports (a sample of unknown state each).
    void linkClosed();
    // The console's connection to the gateway came up (true) or ended (false).
    void setConnected(bool connected);
    bool connected() const { return m_link.has_value(); }
    // The periods the console was connected that overlap from..to, and the last one before it (see
    // timelineView); the running one reaches to now.
    std::vector<Period> connectedPeriods(qint64 from, qint64 to);
    // The samples and connected periods of a port from..to as the chart draws them.
    TimelineView view(int port, qint64 from, qint64 to, int maxPoints);
    // Writes the waiting samples now; false when the file refused them (they keep waiting).
    bool flush();
    std::size_t pendingCount() const { return m_pending.size(); }
    qint64 droppedCount() const { return m_dropped; }
    // Retention is still dropping samples, a step per kPruneStepMs.
    bool pruning() const;

signals:
    // New samples of a port (at most once per event loop turn per port when drawn).
    void samplesChanged(int port);
    // The history file could not be used (kept aside, a new one started, or not): the text for the operator.
    void historyProblem(const QString& text);

private:
    void onPortChanged(int port);
    void record(int port, const TimelineSample& sample);
    void pruneStep();
    // Moves the running connection's end on in the file (writing its row first when the file is new to it).
    void noteLinkLasted();

    StatusModel& m_status;
    std::function<qint64()> m_now;
    datedisplay::DateOrder m_dateOrder = datedisplay::DateOrder::YearFirst;
    std::unique_ptr<Timer> m_flushTimer;
    std::unique_ptr<Timer> m_pruneTimer;
    std::array<std::deque<TimelineSample>, kPorts> m_samples;
    std::vector<MonitorHistory::Row> m_pending;
    MonitorHistory m_history;
    struct Link {
        qint64 started = 0;
        qint64 id = 0; // its row in the file open now, 0 when not written there
    };
    std::optional<Link> m_link; // the running connection
    std::deque<Period> m_links; // this run's ended connections (to the gateway of the open file)
    std::unique_ptr<Timer> m_linkBeat;
    int m_keepDays = 7;
    qint64 m_maxRows = 2'000'000;
    qint64 m_dropped = 0;
};
