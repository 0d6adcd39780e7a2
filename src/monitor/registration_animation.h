#pragma once

#include <QObject>
#include <QString>
#include <memory>

class Timer;
class TimerSource;

// The network identifier of one port cell while the port registers: every
// 200 ms one more dot, up to eight, then empty and again from one dot. When
// the port is not registering the cell shows the operator code it last got.
class RegistrationAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 200;
    static constexpr int kMaxDots = 8;

    explicit RegistrationAnimation(TimerSource& timers, QObject* parent = nullptr);
    ~RegistrationAnimation() override;

    // Follows the port's state: the animation runs while registering (a new
    // operator code shows until the next dots); otherwise the identifier shows
    // the operator code, empty when the port has none.
    void follow(bool registering, const QString& networkId);
    bool isRunning() const;
    // What the cell's network identifier shows.
    QString text() const { return m_text; }
    // Back to the start (nothing shown, no dots counted, stopped).
    void reset();

signals:
    void textChanged(const QString& text);

private:
    void tick();
    void setText(const QString& text);

    std::unique_ptr<Timer> m_timer;
    QString m_text;
    QString m_tag; // the dots counted so far
    QString m_networkId;
};
