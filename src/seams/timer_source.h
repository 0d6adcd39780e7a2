#pragma once

#include <QDateTime>
#include <QObject>
#include <memory>

// Every timer of the console comes from a TimerSource, so tests can run the
// progress clocks, time-outs and countdowns in simulated time.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    // Changing the interval of a running timer restarts it with the new interval.
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

    void start(int ms) {
        setInterval(ms);
        start();
    }

signals:
    void timeout();
};

class TimerSource {
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> createTimer() = 0;
    // The computer's clock (local time). In simulated time it moves only with
    // the simulated milliseconds, so tests can let minutes pass.
    virtual QDateTime currentDateTime() const { return QDateTime::currentDateTime(); }
};

// Wall-clock timers backed by QTimer.
class RealTimerSource final : public TimerSource {
public:
    std::unique_ptr<Timer> createTimer() override;
};
