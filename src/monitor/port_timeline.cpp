/*
 * Keeps each port's state timeline: every portChanged from the status model becomes a sample kept
 * in memory, bounded per port, and queued for the history file. A single-shot timer flushes the
 * queue in one batch; each successful write starts retention steps on a second timer that repeat
 * while the history reports more work. Connected periods are recorded too: while connected, a beat
 * timer moves the running period's end forward in the file, and periods ended in this run stay in
 * memory. attach switches files, writing and carrying over what waits, and range answers the chart
 * from memory when it covers the span, else from the file.
 */
#include "port_timeline.h"

#include "monitor/status_model.h"
#include "seams/timer_source.h"

#include <QDateTime>
#include <algorithm>

PortTimeline::PortTimeline(Parts parts, QObject* parent)
    : QObject(parent), m_status(parts.status), m_now(std::move(parts.now)),
      m_flushTimer(parts.timers.createTimer()), m_pruneTimer(parts.timers.createTimer()),
      m_linkBeat(parts.timers.createTimer()) {
    // Without a clock from the parts, the wall clock in ms is used.
    if (!m_now)
        m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushMs);
    connect(m_flushTimer.get(), &Timer::timeout, this, [this] { flush(); });
    m_pruneTimer->setSingleShot(true);
    m_pruneTimer->setInterval(kPruneStepMs);
    connect(m_pruneTimer.get(), &Timer::timeout, this, &PortTimeline::pruneStep);
    m_linkBeat->setInterval(kLinkBeatMs);
    connect(m_linkBeat.get(), &Timer::timeout, this, &PortTimeline::noteLinkLasted);
    // Problems the history finds reach the window as historyProblem.
    m_history.setProblemHandler([this](const QString& text) { emit historyProblem(text); });
    connect(&m_status, &StatusModel::portChanged, this, &PortTimeline::onPortChanged);
}

PortTimeline::~PortTimeline() {
    // Writes what still waits and moves the running connection's end to now before the history
    // goes away.
    flush();
    noteLinkLasted();
}

void PortTimeline::setRetention(int keepDays, qint64 maxRows) {
    // At least one day is kept; maxRows 0 sets no row bound.
    m_keepDays = std::max(1, keepDays);
    m_maxRows = maxRows;
}

const std::deque<TimelineSample>& PortTimeline::samples(int port) const {
    return m_samples.at(std::size_t(port - 1));
}

void PortTimeline::onPortChanged(int port) {
    // Port numbers outside 1..kPorts are ignored.
    if (port < 1 || port > kPorts)
        return;
    record(port, sampleOf(m_status.port(port), m_now()));
}

void PortTimeline::record(int port, const TimelineSample& sample) {
    std::deque<TimelineSample>& kept = m_samples[std::size_t(port - 1)];
    // A sample with the same state as the last one adds nothing.
    if (!kept.empty() && kept.back().sameState(sample))
        return;
    // One sample per port and second: the last state of that second.
    const bool sameSecond = !kept.empty() && kept.back().t / 1000 == sample.t / 1000;
    if (sameSecond) {
        kept.back() = sample;
        // The one still waiting is replaced too; one already written stays, and this one follows it.
        for (auto it = m_pending.rbegin(); it != m_pending.rend() && it - m_pending.rbegin() < kPorts; ++it) {
            if (it->port == port) {
                if (it->sample.t / 1000 == sample.t / 1000) {
                    it->sample = sample;
                    emit samplesChanged(port);
                    return;
                }
                break;
            }
        }
    } else {
        kept.push_back(sample);
        // Memory keeps at most kMemorySamples per port, dropping the oldest.
        if (kept.size() > kMemorySamples)
            kept.pop_front();
    }
    m_pending.push_back({port, sample});
    // The queue stays bounded: with three samples over kMaxPending, the three oldest go and
    // m_dropped grows by 3.
    if (m_pending.size() > kMaxPending) {
        // The disk keeps failing: the oldest waiting samples go (memory still shows them).
        const std::size_t excess = m_pending.size() - kMaxPending;
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(excess));
        m_dropped += qint64(excess);
    }
    // A running timer is not restarted, so a steady stream of changes is still written kFlushMs
    // after the first unwritten one.
    if (!m_flushTimer->isActive())
        m_flushTimer->start();
    emit samplesChanged(port);
}

bool PortTimeline::flush() {
    m_flushTimer->stop();
    // True only when nothing waits; with no file open the samples stay queued.
    if (m_pending.empty() || !m_history.isOpen())
        return m_pending.empty();
    if (!m_history.append(m_pending)) {
        // Tried again at the next flush.
        m_flushTimer->start();
        return false;
    }
    m_pending.clear();
    // Retention follows in steps; one already under way goes on.
    if (!m_pruneTimer->isActive())
        m_pruneTimer->start();
    return true;
}

bool PortTimeline::pruning() const {
    return m_pruneTimer->isActive();
}

void PortTimeline::pruneStep() {
    // Seven days give 604,800,000 ms; samples older than now minus that go first, at most
    // kPruneRowsPerStep per step, and the timer runs again only while the history reports More.
    const qint64 keepMs = qint64(m_keepDays) * 24 * 3600 * 1000;
    // A step that failed is tried again after the next write.
    if (m_history.pruneStep(m_now() - keepMs, m_maxRows, kPruneRowsPerStep) == MonitorHistory::Pruned::More)
        m_pruneTimer->start();
}

bool PortTimeline::attach(const QString& historyPath) {
    // The same file already open: nothing to do.
    if (m_history.isOpen() && m_history.path() == historyPath)
        return true;
    // What waits is written to the old file before it closes; anything that fails to write stays
    // queued.
    flush();
    m_pruneTimer->stop();
    m_history.close();
    if (historyPath.isEmpty())
        return false;
    // The queue is held aside while the new file opens; if opening fails it goes back unchanged.
    const std::vector<MonitorHistory::Row> waiting = std::move(m_pending);
    m_pending.clear();
    // Ended connections of this run were to another gateway, or are in that file already.
    m_links.clear();
    // Id 0 makes noteLinkLasted start a new row in the new file for the connection still running.
    if (m_link)
        m_link->id = 0;
    if (!m_history.open(historyPath)) {
        m_pending = waiting;
        return false;
    }
    noteLinkLasted();
    // What this gateway showed before: its recent history, then anything recorded since connecting.
    const qint64 now = m_now();
    // For each port, fresh holds memory samples still in the queue, not yet in any file; memory is
    // rebuilt from the file's last kReloadPoints samples within kReloadMs, trimmed to
    // kMemorySamples, then the fresh samples not older than the last stored one are appended.
    for (int port = 1; port <= kPorts; ++port) {
        std::deque<TimelineSample>& kept = m_samples[std::size_t(port - 1)];
        std::deque<TimelineSample> fresh;
        for (const TimelineSample& s : kept)
            for (const MonitorHistory::Row& row : waiting)
                if (row.port == port && row.sample == s) {
                    fresh.push_back(s);
                    break;
                }
        const std::vector<TimelineSample> stored =
            m_history.latest(port, now - kReloadMs, now, kReloadPoints);
        kept.clear();
        const std::size_t skip = stored.size() > kMemorySamples ? stored.size() - kMemorySamples : 0;
        kept.insert(kept.end(), stored.begin() + std::ptrdiff_t(skip), stored.end());
        for (const TimelineSample& s : fresh)
            if (kept.empty() || s.t >= kept.back().t)
                kept.push_back(s);
        while (kept.size() > kMemorySamples)
            kept.pop_front();
        emit samplesChanged(port);
    }
    // The held samples go into the new file now.
    m_pending = waiting;
    flush();
    return true;
}

void PortTimeline::linkClosed() {
    for (int port = 1; port <= kPorts; ++port) {
        if (samples(port).empty())
            continue;
        // A default sample marks the state unknown; ports that never had a sample get none.
        TimelineSample unknown;
        unknown.t = m_now();
        record(port, unknown);
    }
    flush();
}

void PortTimeline::detach() {
    flush();
    noteLinkLasted();
    m_pruneTimer->stop();
    m_history.close();
}

std::vector<TimelineSample> PortTimeline::range(int port, qint64 from, qint64 to, int maxPoints) {
    const std::deque<TimelineSample>& kept = samples(port);
    std::vector<TimelineSample> result;
    if (!kept.empty() &&
        (kept.front().t <= from || !m_history.isOpen() || m_history.firstSampleTime(port) < 0 ||
         m_history.firstSampleTime(port) >= kept.front().t)) {
        // The state at `from` is the last sample before it; the chart starts with it.
        auto first = std::upper_bound(kept.begin(), kept.end(), from,
                                      [](qint64 t, const TimelineSample& s) { return t < s.t; });
        // Samples at 10, 20, 30 with from 25: upper_bound finds 30, the step back gives 20, the
        // state in force at 25.
        if (first != kept.begin())
            --first;
        const auto last = std::upper_bound(first, kept.end(), to,
                                           [](qint64 t, const TimelineSample& s) { return t < s.t; });
        const qint64 count = last - first;
        if (maxPoints <= 0 || count <= maxPoints) {
            result.assign(first, last);
            return result;
        }
        // The last sample of each slice of the span.
        const qint64 slice = std::max<qint64>(1, (to - from) / maxPoints + 1);
        for (auto it = first; it != last; ++it) {
            const auto next = it + 1;
            // A sample is kept when the next one falls in another slice or it is the last, so each
            // slice shows the state it ended with.
            if (next == last || (next->t - from) / slice != (it->t - from) / slice)
                result.push_back(*it);
        }
        return result;
    }
    flush();
    return m_history.samples(port, from, to, maxPoints);
}

qint64 PortTimeline::firstTime(int port) {
    const qint64 stored = m_history.isOpen() ? m_history.firstSampleTime(port) : -1;
    const std::deque<TimelineSample>& kept = samples(port);
    const qint64 memory = kept.empty() ? -1 : kept.front().t;
    // The earlier of file and memory, -1 when neither has a sample.
    if (stored < 0)
        return memory;
    if (memory < 0)
        return stored;
    return std::min(stored, memory);
}

void PortTimeline::setConnected(bool connected) {
    // Only a change acts; repeated reports of the same state are ignored.
    if (connected == m_link.has_value())
        return;
    const qint64 now = m_now();
    if (connected) {
        // Id 0 until the row exists; noteLinkLasted creates it when a file is open.
        m_link = Link{now, 0};
        noteLinkLasted();
        m_linkBeat->start();
        return;
    }
    noteLinkLasted();
    m_linkBeat->stop();
    // The ended period stays in memory, at most kMemoryLinks of them.
    m_links.push_back({m_link->started, now});
    if (m_links.size() > kMemoryLinks)
        m_links.pop_front();
    m_link.reset();
}

void PortTimeline::noteLinkLasted() {
    if (!m_link || !m_history.isOpen())
        return;
    // The row is made on first need, such as a file attached after connecting; if linkStarted
    // returns 0 the next beat tries again.
    if (m_link->id == 0)
        m_link->id = m_history.linkStarted(m_link->started);
    m_history.linkLasted(m_link->id, m_now());
}

std::vector<Period> PortTimeline::connectedPeriods(qint64 from, qint64 to) {
    std::vector<Period> periods = m_history.links(from, to);
    // Periods from memory are appended as they are, not filtered by the span.
    periods.insert(periods.end(), m_links.begin(), m_links.end());
    if (m_link)
        periods.push_back({m_link->started, std::max(to, m_now())});
    return periods;
}

TimelineView PortTimeline::view(int port, qint64 from, qint64 to, int maxPoints) {
    // Samples and connected periods of the same span, combined for the chart.
    return timelineView(range(port, from, to, maxPoints), connectedPeriods(from, to), from, to);
}
