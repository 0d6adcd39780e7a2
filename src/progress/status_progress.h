#pragma once

#include <QChar>
#include <QObject>
#include <QString>
#include <array>
#include <memory>

class Timer;
class TimerSource;

// The status bar's progress logic (ucProgress): the connection, time and ready
// panels, the progress bar's value, the eight progress timers with their marks
// and the ready panel's animation. It paces connecting (timer 0), receiving
// (timer 2) and writing (timer 3) and reports each step through progressTime.
// No widgets: StatusBarView shows it.
class StatusProgress : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimerCount = 8;
    static constexpr int kConnectTimer = 0;
    static constexpr int kReceiveTimer = 2;
    static constexpr int kWriteTimer = 3;
    static constexpr int kAnimationMs = 500;
    static constexpr int kAnimationFrames = 4;

    explicit StatusProgress(TimerSource& timers, QObject* parent = nullptr);
    ~StatusProgress() override;

    // Starts or shows a state: "connecting", "receive", "connected", "disconnect", "write", "file".
    void StartProgress(const QString& sKey, int pCount = 100, int writeMode = 5, int pTimeToWrite = 3000);
    // Stops timer prog (mark "S"), the animation and the bar; the connection panel keeps its text.
    void EndProgress(int prog);
    // Re-times a running timer; a stopped timer stays stopped and keeps its interval.
    void setProgressSpeed(int tCode, int speed);
    // Sets timer Index back to the interval of the last write progress.
    void RestoreSpeed(int Index);
    // Moves the bar by pos (negative to step back), kept within 0..maximum.
    void setWritePosition(int pos);
    void setPanelText(const QString& sText, const QString& sPanel = QStringLiteral("connect"));
    // Only tCon and tRec are used: the connecting and receiving tick intervals.
    void setTimeOut(int tCon, int tRec, int tWrite, int tCheckOK, int pMax);

    int ProgresIndex() const { return m_value; }
    void setProgresIndex(int value);
    int maximum() const { return m_maximum; }

    // "connect", "time", "ready" (and "progres", which the bar covers); empty for other keys.
    QString panelText(const QString& sPanel) const;
    // The connection panel's icon: true for the connected picture, false for the idle one.
    bool connectedPicture() const { return m_connectedPicture; }
    // The ready panel's icon is shown (it may be frozen when the animation is stopped).
    bool readyIconShown() const { return m_readyIcon; }
    bool animating() const;
    int animationFrame() const { return m_frame; }
    // ' ' (running or ready), 'P' (paused), 'S' (stopped); ' ' for timers outside 0..7.
    QChar mark(int timer) const;
    bool isTimerRunning(int timer) const;
    int timerInterval(int timer) const;
    int writeTick() const { return m_writeTick; }

    // Holds a running timer while its owner waits for the operator's answer,
    // without a pause mark; releaseTimer restarts it if nothing ended or
    // restarted the progress meanwhile. Either does nothing otherwise.
    void holdTimer(int timer);
    void releaseTimer(int timer);
    bool isTimerHeld(int timer) const { return validTimer(timer) && m_held[timer]; }

    // The stop image: ends the running progress and shows the link's state.
    void pressStop(bool linkConnected);
    // The pause/play image: pauses the running progress or resumes a paused one;
    // nothing when neither (at rest, or after the progress ended).
    void pressPausePlay();

    qint16 g_PROG_MOD = 0;
    qint16 g_FILE_LOAD = 0;

signals:
    void progressTime(int tCode, int pIndex);
    void progressTimeEnd(int tCode);
    void panelTextChanged(const QString& sPanel, const QString& sText);
    void barChanged(int value, int maximum);
    void stateChanged();
    // A write (or file load) starts: the other bars hold their clocks until writeEnded.
    void otherBarsPaused();
    // The write has ended, whichever way: its last step, its tick count, an
    // abandon, a disconnect or another progress taking over. Once per otherBarsPaused.
    void writeEnded();
    void writeFailuresCleared();

private:
    enum Panel { ConnectPanel, TimePanel, ReadyPanel, ProgresPanel, PanelCount };

    static int panelIndex(const QString& sPanel);
    static bool validTimer(int timer) { return timer >= 0 && timer < kTimerCount; }

    void onTick(int timer);
    void stepConnectOrReceive(int timer);
    void stepWrite();
    void endWrite();
    void setPanel(Panel panel, const QString& text);
    void setBar(int value, int maximum);
    void showPercent();
    void startAnimation();
    void stopAnimation();
    void stopAllTimers();

    std::array<std::unique_ptr<Timer>, kTimerCount> m_timers;
    std::array<QChar, kTimerCount> m_marks;
    std::array<bool, kTimerCount> m_held{};
    std::unique_ptr<Timer> m_animation;
    std::array<QString, PanelCount> m_panels;
    int m_value = 0;
    int m_maximum = 100;
    int m_connectTick = 100;
    int m_receiveTick = 100;
    int m_writeTick = 3000;
    int m_tWrite = 100;
    int m_tCheckOK = 50;
    int m_pMax = 100;
    qint16 m_frame = 0;
    bool m_connectedPicture = false;
    bool m_readyIcon = false;
    bool m_writeActive = false;
};
