#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Timer;
class TimerSource;

// The running total of talk minutes over both ports, recomputed every second
// from the SIM counters the port cells show ("Count:" + "MMMMM:SS").
class TalkTimeCounter : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    using CountTexts = std::function<QStringList()>;

    TalkTimeCounter(TimerSource& timers, CountTexts countTexts, QObject* parent = nullptr);
    ~TalkTimeCounter() override;

    // The total of the given count texts: minutes, " :", two digits of seconds.
    static QString totalText(const QStringList& countTexts);

    QString text() const { return m_text; }
    void tick();
    void reset();

signals:
    void textChanged(const QString& text);

private:
    std::unique_ptr<Timer> m_timer;
    CountTexts m_countTexts;
    QString m_text = QStringLiteral("0");
};
