#include "debug_log.h"

#include "pin_mask.h"
#include "seams/timer_source.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

DebugLog::DebugLog(TimerSource& timers, QObject* parent)
    : QObject(parent), m_flushTimer(timers.createTimer()) {
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushMs);
    connect(m_flushTimer.get(), &Timer::timeout, this, &DebugLog::flush);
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
    // Formatting a time costs more than a line; lines of the same second share it.
    const QTime now = QTime::currentTime();
    const int second = now.msecsSinceStartOfDay() / 1000;
    if (second != m_cachedSecond) {
        m_cachedSecond = second;
        m_cachedTime = QLocale::system().toString(now, m_timeFormat);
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
    const QString text = diag::maskPin(line);
    append({m_addTime ? currentTime() + QStringLiteral(" > ") + text : text, LogEntry::Kind::Received});
}

void DebugLog::echoSent(const QString& line, bool fRemote) {
    const QString text = diag::maskPin(line);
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
        m_flushTimer->start();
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
    if (!hasPending())
        return;
    LogBatch batch = std::exchange(m_batch, LogBatch{});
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
