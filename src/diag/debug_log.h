#pragma once

#include "debug_filter.h"
#include "link/link_taps.h"
#include "log_entry.h"

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

class Timer;
class TimerSource;

// The debug console's log and switches (txtBuf and the check boxes of the
// debug page), as the dispatcher and the link see them through DebugTap.
// Lines are logged at once (count, limit, search and save see them) but
// reach the view in batches: they gather in a pending list that is handed
// over at most every kFlushMs, so a flood of lines costs one repaint per
// flush (a large one goes in slices of kFlushSliceLines, one per turn of the
// event loop). The line count is kept as lines come and go, never recounted.
class DebugLog : public QObject, public DebugTap {
    Q_OBJECT
public:
    static constexpr int kFlushMs = 100;
    // A timed flush hands the view at most this many lines; the rest follow on
    // the next turns of the event loop, so a large flush never holds the window.
    static constexpr int kFlushSliceLines = 2000;
    // Sent lines pass no limit; past this many lines the oldest ones go, so a
    // busy peer with "Show send CMD" ticked cannot fill the memory.
    static constexpr int kKeptLinesCap = 20000;

    explicit DebugLog(TimerSource& timers, QObject* parent = nullptr);
    ~DebugLog() override;

    // DebugTap
    bool debugEnabled() const override { return m_debugEnabled; }
    bool analyzeEnabled() const override { return m_analyzeEnabled; }
    bool showSent() const override { return m_showSent; }
    void echoReceived(const QString& line) override;
    void echoSent(const QString& line, bool fRemote) override;

    // The page's switches, with their start values.
    void setDebugEnabled(bool on) { m_debugEnabled = on; }
    void setAnalyzeEnabled(bool on) { m_analyzeEnabled = on; }
    void setFilterEnabled(bool on) { m_filterEnabled = on; }
    bool filterEnabled() const { return m_filterEnabled; }
    void setAddTime(bool on) { m_addTime = on; }
    bool addTime() const { return m_addTime; }
    void setShowSent(bool on) { m_showSent = on; }
    void setInvert(bool on) { m_invert = on; }
    bool invert() const { return m_invert; }
    // "Max lines": its numeric value is the limit (empty or not a number: 0).
    void setMaxLinesText(const QString& text);
    int maxLines() const { return m_maxLines; }

    // g_DBG_Filter: set by "Set Filter" only; parsed here once.
    void setFilter(const QString& filter) { m_filter.set(filter); }
    QString g_DBG_Filter() const { return m_filter.text(); }

    // The time of day in front of time-stamped lines; tests fix it.
    void setTimeText(std::function<QString()> timeText) { m_timeText = std::move(timeText); }

    // "Clear Buffer".
    void clear();
    // Hands all pending lines to the view now, in one batch.
    void flush();

    const std::deque<LogEntry>& entries() const { return m_entries; }
    int lineCount() const { return int(m_entries.size()); }
    // lblDBGLineCount: the pieces of the log's text cut at CR LF, as counted
    // before the last received line was appended.
    QString lineCountText() const { return QString::number(m_shownCount); }
    // The log as text: every line followed by CR LF.
    QString plainText() const;
    bool hasPending() const {
        return m_batch.clearFirst || m_batch.dropFront > 0 || !m_batch.entries.isEmpty();
    }

signals:
    void batchReady(const LogBatch& batch);
    void lineCountChanged(const QString& text);

private:
    void append(LogEntry entry);
    void scheduleFlush();
    void flushSlice();
    void handOver(qsizetype mostLines);
    QString currentTime();

    bool m_debugEnabled = false;
    bool m_analyzeEnabled = true;
    bool m_filterEnabled = true;
    bool m_addTime = false;
    bool m_showSent = true;
    bool m_invert = false;
    int m_maxLines = 2000;
    DebugFilter m_filter;
    std::function<QString()> m_timeText;
    qint64 m_cachedSecond = -1;
    QString m_cachedTime;
    QString m_timeFormat;

    std::deque<LogEntry> m_entries;
    int m_shownCount = 0;
    int m_flushedCount = 0;
    LogBatch m_batch;
    std::unique_ptr<Timer> m_flushTimer;
};
