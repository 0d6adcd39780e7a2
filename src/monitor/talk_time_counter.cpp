/*
 * Sums the SIM talk counters of the port cells once a second and emits the total text whenever it
 * changes. The owned timer drives tick, which reads the current counters through the callback and
 * formats them with totalText.
 */
#include "talk_time_counter.h"

#include "seams/timer_source.h"

#include <QStringList>
#include <limits>

namespace {

// The leading digits of a text, 0 when there are none; saturating, never negative.
qint64 digitsValue(QStringView text) {
    text = text.trimmed();
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        // Stops before a further digit could overflow, so a huge run of digits gives a partial
        // value instead of wrapping.
        if (value > std::numeric_limits<qint64>::max() / 20)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

TalkTimeCounter::TalkTimeCounter(TimerSource& timers, CountTexts countTexts, QObject* parent)
    : QObject(parent), m_timer(timers.createTimer()), m_countTexts(std::move(countTexts)) {
    m_timer->setInterval(kTickMs);
    connect(m_timer.get(), &Timer::timeout, this, &TalkTimeCounter::tick);
    m_timer->start();
}

TalkTimeCounter::~TalkTimeCounter() = default;

QString TalkTimeCounter::totalText(const QStringList& countTexts) {
    qint64 minutes = 0;
    qint64 seconds = 0;
    for (const QString& count : countTexts) {
        // The counter is five digits of minutes, a separator and two of seconds.
        const QStringView tail = QStringView(count).right(8);
        // Example: "Count:00012:45" and "Count:00003:30" give 15 minutes and 75 seconds, which is
        // shown as "16 :15".
        minutes += digitsValue(tail.left(5));
        seconds += digitsValue(QStringView(count).right(2));
    }
    return QString::number(minutes + seconds / 60) + QStringLiteral(" :") +
           QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void TalkTimeCounter::tick() {
    // With no callback, the total is taken over an empty list, giving "0 :00".
    const QString text = totalText(m_countTexts ? m_countTexts() : QStringList());
    if (text == m_text)
        return;
    m_text = text;
    emit textChanged(m_text);
}

void TalkTimeCounter::reset() {
    // Always emits. Since "0" differs from any computed total, the next tick emits again.
    m_text = QStringLiteral("0");
    emit textChanged(m_text);
}
