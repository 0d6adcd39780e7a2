#pragma once

#include "timer_source.h"

#include <QDateTime>
#include <QtGlobal>
#include <vector>

class SimulatedTimer;

// Simulated time for tests: nothing fires until advance() moves the clock.
// advance() fires every due tick in time order (ties in the order the timers
// were started), and handlers may start, stop or re-time timers meanwhile.
class SimulatedTimeSource final : public TimerSource {
public:
    SimulatedTimeSource();
    ~SimulatedTimeSource() override;

    std::unique_ptr<Timer> createTimer() override;

    void advance(qint64 ms);
    qint64 now() const { return m_now; }
    // The simulated computer clock: a fixed local moment at time 0 (set it with
    // setCurrentDateTime), moving on with advance().
    QDateTime currentDateTime() const override { return m_wallAtZero.addMSecs(m_now); }
    void setCurrentDateTime(const QDateTime& now) { m_wallAtZero = now.addMSecs(-m_now); }
    // Milliseconds until the next tick of any running timer, or -1 when none runs.
    qint64 nextDueIn() const;

private:
    friend class SimulatedTimer;
    void attach(SimulatedTimer* timer);
    void detach(SimulatedTimer* timer);
    quint64 nextSequence() { return ++m_sequence; }
    SimulatedTimer* nextDue(qint64 limit) const;

    qint64 m_now = 0;
    QDateTime m_wallAtZero{QDate(2026, 12, 14), QTime(10, 0)};
    quint64 m_sequence = 0;
    std::vector<SimulatedTimer*> m_timers;
};
