/*
 * Backs the Timer interface with a QTimer held by each wrapper, whose timeout signal is forwarded
 * unchanged.
 */
#include "timer_source.h"

#include <QTimer>

namespace {

class QtTimer final : public Timer {
public:
    QtTimer() {
        // PreciseTimer asks Qt to keep millisecond accuracy rather than the coarse default.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &Timer::timeout);
    }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    int interval() const override { return m_timer.interval(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

} // namespace

std::unique_ptr<Timer> RealTimerSource::createTimer() {
    return std::make_unique<QtTimer>();
}
