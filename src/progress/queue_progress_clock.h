#pragma once

#include <QObject>
#include <QString>
#include <memory>

class Timer;
class TimerSource;

// The clock of the skinned progress bar in queue mode: a batch of N entries
// runs over 100 ticks of a time budget T per entry. Every writeStop ticks
// (writeStop = 100 / N rounded) the clock raises progressTime with its mode,
// so the owning queue takes its next step; after the last tick it raises
// progressTimeEnd on every tick until EndProgress stops it. A caller whose
// answer has come shortens the ticks with setProgressSpeed until the step
// ends, and the step handler restores them with RestoreSpeed.
//
// Variants: the loading bar (prgLoading, mode 3) and the monitor bar
// (ucCoolProgressBar, mode 2) round halves away from zero; the monitor bar
// ends once the percentage is past 98 instead of at 100. The CDR bar
// (ucCDRProg, mode 3) rounds halves to the even integer.
//
// PauseProgress holds the ticks while another operation shows its progress;
// a clock started or re-timed while paused waits for the resume. Pauses nest:
// the clock runs again only when every PauseProgress(true) has had its
// PauseProgress(false).
class QueueProgressClock : public QObject {
    Q_OBJECT
public:
    enum class Variant { LoadingBar, CdrBar, MonitorBar };
    static constexpr int kFallbackTickMs = 500;

    QueueProgressClock(TimerSource& timers, Variant variant, QObject* parent = nullptr);
    ~QueueProgressClock() override;

    void StartProgress(int mode, int budgetMs, int count);
    // The code names the clock's mode; other codes leave the clock alone.
    void EndProgress(int code);
    void setProgressSpeed(int code, int ms);
    void RestoreSpeed(int code);
    // Draws the given percentage; the ticks go on from it.
    void SetProgress(int percent);
    void PauseProgress(bool pause);

    int g_PROG_PERCENT() const { return m_percent; }
    void setPercent(int percent);
    int writeStop() const { return m_writeStop; }
    int tickInterval() const;
    // The interval StartProgress computed, which RestoreSpeed returns to.
    int normalInterval() const { return m_normalInterval; }
    bool isRunning() const;
    bool isStarted() const { return m_started; }
    bool isPaused() const { return m_pauseHolds > 0; }
    int mode() const { return m_mode; }
    Variant variant() const { return m_variant; }

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    // numerator / denominator (denominator > 0) rounded to a whole number, halves
    // away from zero or to the even integer.
    static int roundedQuotient(qint64 numerator, qint64 denominator, bool halvesToEven);

signals:
    void progressTime(int code, int percent);
    void progressTimeEnd(int code);
    void changed();

private:
    void onTick();
    bool pastEnd() const;
    void run();

    Variant m_variant;
    std::unique_ptr<Timer> m_timer;
    int m_mode = -1;
    int m_percent = 0;
    int m_writeStop = 0;
    int m_normalInterval = kFallbackTickMs;
    bool m_started = false;
    int m_pauseHolds = 0;
    QString m_text;
    bool m_visible = true;
};
