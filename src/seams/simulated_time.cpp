/*
 * Runs timers on a manual clock. Each SimulatedTimer registers with its source and records when it
 * is due, with a sequence number taken from the source. advance fires the earliest due timer,
 * again and again, until none is due by the target time. The source's destructor orphans its
 * timers so they can outlive it.
 */
#include "simulated_time.h"

#include <algorithm>
#include <limits>

class SimulatedTimer final : public Timer {
public:
    explicit SimulatedTimer(SimulatedTimeSource* source) : m_source(source) { m_source->attach(this); }
    ~SimulatedTimer() override {
        if (m_source)
            m_source->detach(this);
    }

    void start() override {
        m_active = true;
        // A negative interval is treated as 0. A fresh sequence number puts a restarted timer
        // behind others that are due at the same moment.
        m_dueAt = m_source->now() + std::max(0, m_interval);
        m_sequence = m_source->nextSequence();
    }
    void stop() override { m_active = false; }
    void setInterval(int ms) override {
        m_interval = ms;
        if (m_active)
            start();
    }
    int interval() const override { return m_interval; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    // Called by the source when this timer's tick is due.
    void fire() {
        if (m_singleShot) {
            m_active = false;
        } else {
            // A zero interval still moves on by one millisecond so time always advances.
            m_dueAt += std::max(1, m_interval);
            m_sequence = m_source->nextSequence();
        }
        // The timer is rescheduled before timeout is emitted, so a handler that stops or re-times
        // it has the last word.
        emit timeout();
    }

    void orphan() { m_source = nullptr; }

    SimulatedTimeSource* m_source;
    int m_interval = 0;
    bool m_active = false;
    bool m_singleShot = false;
    qint64 m_dueAt = 0;
    quint64 m_sequence = 0;
};

SimulatedTimeSource::SimulatedTimeSource() = default;

SimulatedTimeSource::~SimulatedTimeSource() {
    for (auto* timer : m_timers)
        timer->orphan();
}

std::unique_ptr<Timer> SimulatedTimeSource::createTimer() {
    return std::make_unique<SimulatedTimer>(this);
}

void SimulatedTimeSource::attach(SimulatedTimer* timer) {
    m_timers.push_back(timer);
}

void SimulatedTimeSource::detach(SimulatedTimer* timer) {
    std::erase(m_timers, timer);
}

SimulatedTimer* SimulatedTimeSource::nextDue(qint64 limit) const {
    SimulatedTimer* best = nullptr;
    for (auto* timer : m_timers) {
        if (!timer->m_active || timer->m_dueAt > limit)
            continue;
        if (!best || timer->m_dueAt < best->m_dueAt ||
            (timer->m_dueAt == best->m_dueAt && timer->m_sequence < best->m_sequence))
            best = timer;
    }
    return best;
}

void SimulatedTimeSource::advance(qint64 ms) {
    const qint64 target = m_now + std::max<qint64>(0, ms);
    while (SimulatedTimer* timer = nextDue(target)) {
        // Time never moves backward. For example, a zero-interval timer started at 100 fires at
        // 100, then 101, 102 and so on up to the target.
        m_now = std::max(m_now, timer->m_dueAt);
        timer->fire();
    }
    m_now = target;
}

qint64 SimulatedTimeSource::nextDueIn() const {
    const SimulatedTimer* due = nextDue(std::numeric_limits<qint64>::max());
    // A result of 0 means a tick is due now.
    return due ? due->m_dueAt - m_now : -1;
}
