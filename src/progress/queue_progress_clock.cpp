/*
 * Counts a percentage on one timer: StartProgress derives the step size and the tick from the
 * count and the budget, and each tick adds one percent. run is the only place the timer starts,
 * and it needs a started clock with no pause holds, so a start or resume during a pause waits.
 */
#include "queue_progress_clock.h"

#include "seams/timer_source.h"

#include <algorithm>

QueueProgressClock::QueueProgressClock(TimerSource& timers, Variant variant, QObject* parent)
    : QObject(parent), m_variant(variant), m_timer(timers.createTimer()) {
    m_timer->setInterval(m_normalInterval);
    connect(m_timer.get(), &Timer::timeout, this, &QueueProgressClock::onTick);
}

QueueProgressClock::~QueueProgressClock() = default;

// A negative numerator is rounded by its magnitude and negated. 100 / 8 is 12 with a rest of 4,
// whose double equals 8: away from zero gives 13, to even keeps 12.
int QueueProgressClock::roundedQuotient(qint64 numerator, qint64 denominator, bool halvesToEven) {
    if (numerator < 0)
        return -roundedQuotient(-numerator, denominator, halvesToEven);
    const qint64 whole = numerator / denominator;
    const qint64 twiceRest = (numerator % denominator) * 2;
    const bool up =
        twiceRest > denominator || (twiceRest == denominator && (!halvesToEven || whole % 2 != 0));
    return int(whole + (up ? 1 : 0));
}

void QueueProgressClock::StartProgress(int mode, int budgetMs, int count) {
    const bool halvesToEven = m_variant == Variant::CdrBar;
    m_timer->stop();
    m_mode = mode;
    m_percent = 0;
    // No entries leave no step size: the clock then only runs out.
    m_writeStop = count > 0 ? roundedQuotient(100, count, halvesToEven) : 0;
    // Budget 2000 ms and 8 entries give writeStop 13 and a tick of 154 ms (2000 / 13 = 153.8); the
    // CDR bar gets 12 and 167.
    const int tick = m_writeStop > 0 ? roundedQuotient(budgetMs, m_writeStop, halvesToEven) : 0;
    m_normalInterval = tick > 0 ? tick : kFallbackTickMs;
    m_timer->setInterval(m_normalInterval);
    m_started = true;
    run();
    emit changed();
}

void QueueProgressClock::EndProgress(int code) {
    if (code != m_mode)
        return;
    m_started = false;
    m_timer->stop();
}

void QueueProgressClock::setProgressSpeed(int code, int ms) {
    if (code != m_mode || !m_started)
        return;
    // A paused clock keeps the new interval for its resume.
    m_timer->setInterval(std::max(1, ms));
}

void QueueProgressClock::RestoreSpeed(int code) {
    if (code != m_mode || !m_started)
        return;
    m_timer->setInterval(m_normalInterval);
}

void QueueProgressClock::SetProgress(int percent) {
    const int clamped = std::clamp(percent, 0, 100);
    if (clamped == m_percent)
        return;
    m_percent = clamped;
    emit changed();
}

void QueueProgressClock::setPercent(int percent) {
    SetProgress(percent);
}

// Each pause adds a hold and stops the timer; each resume drops a hold, never below zero, and run
// restarts only when none is left.
void QueueProgressClock::PauseProgress(bool pause) {
    if (pause) {
        ++m_pauseHolds;
        m_timer->stop();
        return;
    }
    if (m_pauseHolds > 0)
        --m_pauseHolds;
    run();
}

int QueueProgressClock::tickInterval() const {
    return m_timer->interval();
}

bool QueueProgressClock::isRunning() const {
    return m_timer->isActive();
}

void QueueProgressClock::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    emit changed();
}

void QueueProgressClock::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    emit changed();
}

void QueueProgressClock::run() {
    if (m_started && m_pauseHolds == 0 && !m_timer->isActive())
        m_timer->start();
}

bool QueueProgressClock::pastEnd() const {
    return m_variant == Variant::MonitorBar ? m_percent > 98 : m_percent >= 100;
}

// Past the end, the percent stops growing and progressTimeEnd repeats each tick. With writeStop
// 13, progressTime fires at 13, 26 and so on up to 91.
void QueueProgressClock::onTick() {
    if (pastEnd()) {
        emit progressTimeEnd(m_mode);
        return;
    }
    ++m_percent;
    emit changed();
    if (m_writeStop > 0 && m_percent % m_writeStop == 0)
        emit progressTime(m_mode, m_percent);
}
