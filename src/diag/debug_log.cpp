#include "debug_log.h"

#include "link/gateway_line.h"
#include "seams/timer_source.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <limits>

DebugLog::DebugLog(TimerSource& timers, QObject* parent)
    : QObject(parent), m_flushTimer(timers.createTimer()) {
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushMs);
    connect(m_flushTimer.get(), &Timer::timeout, this, &DebugLog::flushSlice);
    // The system's time of day with seconds, without the time zone.
    m_timeFormat = QLocale::system().timeFormat(QLocale::LongFormat);
    m_timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
    m_timeFormat = m_timeFormat.trimmed();
}

DebugLog::~DebugLog() = default;

void DebugLog::setMaxLinesText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    m_maxLines = ok ? value : 0;
}

QString DebugLog::currentTime() {
    if (m_timeText)
        return m_timeText();
    // Formatting a time costs more than a line; lines of the same second share
    // it. The local time is looked up only when the second changes: reading it
    // checks the time zone file on every call.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != m_cachedSecond) {
        m_cachedSecond = second;
        m_cachedTime = QLocale::system().toString(QTime::currentTime(), m_timeFormat);
    }
    return m_cachedTime;
}

void DebugLog::echoReceived(const QString& line) {
    if (m_filterEnabled && m_filter.hides(line, m_invert))
        return;
    // The count is the number of pieces of the log's text cut at CR LF: an
    // empty log has none, one line ends in CR LF and so gives two.
    const int count = m_entries.empty() ? 0 : int(m_entries.size()) + 1;
    m_shownCount = count;
    if (count > m_maxLines) {
        m_entries.clear();
        m_batch = LogBatch{};
        m_batch.clearFirst = true;
        m_flushedCount = 0;
        m_shownCount = 1;
    }
    const QString text = gatewayline::masked(line);
    append({m_addTime ? currentTime() + QStringLiteral(" > ") + text : text, LogEntry::Kind::Received});
}

void DebugLog::echoSent(const QString& line, bool fRemote) {
    const QString text = gatewayline::masked(line);
    append({m_addTime ? currentTime() + QStringLiteral(" >  ") + text : text,
            fRemote ? LogEntry::Kind::PeerSent : LogEntry::Kind::Sent});
}

void DebugLog::append(LogEntry entry) {
    m_entries.push_back(entry);
    m_batch.entries.push_back(std::move(entry));
    if (int(m_entries.size()) > kKeptLinesCap) {
        m_entries.pop_front();
        // The oldest line is either already in the view or still pending.
        if (m_flushedCount > 0) {
            --m_flushedCount;
            ++m_batch.dropFront;
        } else {
            m_batch.entries.pop_front();
        }
    }
    scheduleFlush();
}

void DebugLog::scheduleFlush() {
    if (!m_flushTimer->isActive())
        m_flushTimer->start(kFlushMs);
}

void DebugLog::clear() {
    m_entries.clear();
    m_batch = LogBatch{};
    m_batch.clearFirst = true;
    m_flushedCount = 0;
    m_shownCount = 0;
    scheduleFlush();
}

void DebugLog::flush() {
    m_flushTimer->stop();
    handOver(std::numeric_limits<qsizetype>::max());
}

void DebugLog::flushSlice() {
    handOver(kFlushSliceLines);
    if (!m_batch.entries.isEmpty())
        m_flushTimer->start(0); // the rest on the next turn of the event loop
}

void DebugLog::handOver(qsizetype mostLines) {
    if (!hasPending())
        return;
    LogBatch batch;
    if (m_batch.entries.size() <= mostLines) {
        batch = std::exchange(m_batch, LogBatch{});
    } else {
        // The first slice carries the clearing and the dropping; later lines stay pending.
        batch.clearFirst = std::exchange(m_batch.clearFirst, false);
        batch.dropFront = std::exchange(m_batch.dropFront, 0);
        batch.entries = m_batch.entries.first(mostLines);
        m_batch.entries.remove(0, mostLines);
    }
    m_flushedCount += int(batch.entries.size());
    emit batchReady(batch);
    emit lineCountChanged(lineCountText());
}

QString DebugLog::plainText() const {
    QString text;
    qsizetype size = 0;
    for (const auto& entry : m_entries)
        size += entry.text.size() + 2;
    text.reserve(size);
    for (const auto& entry : m_entries) {
        text += entry.text;
        text += QLatin1String("\r\n");
    }
    return text;
}
