/*
 * Drives the status bar's progress with one timer per progress kind, an animation timer and four
 * panel texts, reporting every change by signal. StartProgress stops all timers, then by key
 * starts the connect, receive or write timer or resets the bar and panels to the connected or
 * disconnected state. g_PROG_MOD names the current timer, which pressStop and pressPausePlay act
 * on. The connect and receive timers stop themselves at the end and raise progressTimeEnd, while
 * the write timer ends through EndProgress.
 */
#include "status_progress.h"

#include "seams/timer_source.h"

#include <algorithm>
#include <utility>

namespace {

// The marks read by mark(): a space while free to run, P when paused by pressPausePlay, S after
// EndProgress.
const QChar kMarkNone = QLatin1Char(' ');
const QChar kMarkPaused = QLatin1Char('P');
const QChar kMarkStopped = QLatin1Char('S');

// Timer 4 is stopped with every progress end, as the bar always did.
// Intervals below 1 ms (a time-out field left at 0) tick every millisecond
// rather than as fast as the event loop turns.
constexpr int kTimerFour = 4;

// value / maximum as a percentage, rounded half up (value and maximum positive).
int roundedPercent(int value, int maximum) {
    // Adding maximum before dividing by twice maximum adds a half: 1 of 8 gives 208 / 16 = 13, 1
    // of 3 gives 203 / 6 = 33. The 64-bit product keeps value * 200 from overflowing.
    return int((qint64(value) * 200 + maximum) / (qint64(maximum) * 2));
}

} // namespace

// Each animation tick advances the frame, wrapping at kAnimationFrames. The default time-outs are
// applied last.
StatusProgress::StatusProgress(TimerSource& timers, QObject* parent) : QObject(parent) {
    for (int i = 0; i < kTimerCount; ++i) {
        m_timers[i] = timers.createTimer();
        connect(m_timers[i].get(), &Timer::timeout, this, [this, i] { onTick(i); });
        m_marks[i] = kMarkNone;
    }
    m_animation = timers.createTimer();
    m_animation->setInterval(kAnimationMs);
    connect(m_animation.get(), &Timer::timeout, this, [this] {
        m_frame = qint16((m_frame + 1) % kAnimationFrames);
        emit stateChanged();
    });
    m_panels[ConnectPanel] = QStringLiteral("Disconnected");
    m_panels[TimePanel] = QStringLiteral("Time");
    m_panels[ReadyPanel] = QStringLiteral("Ready");
    setTimeOut(100, 100, 100, 50, 100);
}

StatusProgress::~StatusProgress() = default;

// An unknown name gives -1, which setPanelText ignores and panelText answers with an empty string.
int StatusProgress::panelIndex(const QString& sPanel) {
    if (sPanel == QLatin1String("connect"))
        return ConnectPanel;
    if (sPanel == QLatin1String("time"))
        return TimePanel;
    if (sPanel == QLatin1String("ready"))
        return ReadyPanel;
    if (sPanel == QLatin1String("progres"))
        return ProgresPanel;
    return -1;
}

void StatusProgress::StartProgress(const QString& sKey, int pCount, int writeMode, int pTimeToWrite) {
    stopAllTimers();
    // The bar first goes to a scale of 100, its value capped at 100; an unknown key leaves it that
    // way.
    setBar(std::min(m_value, 100), 100);

    if (sKey == QLatin1String("connecting")) {
        g_PROG_MOD = kConnectTimer;
        setBar(0, m_maximum);
        m_timers[kConnectTimer]->setInterval(std::max(1, m_connectTick));
        setPanel(ConnectPanel, QStringLiteral("Connecting..."));
        m_timers[kConnectTimer]->start();
        startAnimation();
    } else if (sKey == QLatin1String("receive")) {
        g_PROG_MOD = kReceiveTimer;
        setBar(0, m_maximum);
        m_timers[kReceiveTimer]->setInterval(std::max(1, m_receiveTick));
        setPanel(ConnectPanel, QStringLiteral("Waiting for Data..."));
        m_timers[kReceiveTimer]->start();
        startAnimation();
    } else if (sKey == QLatin1String("connected")) {
        m_connectedPicture = true;
        setPanel(ConnectPanel, QStringLiteral("Connected        "));
        setBar(0, m_maximum);
        stopAnimation();
        m_readyIcon = false;
        setPanel(ReadyPanel, QString());
    } else if (sKey == QLatin1String("disconnect")) {
        setBar(0, m_maximum);
        m_connectedPicture = false;
        setPanel(ConnectPanel, QStringLiteral("Disconnected"));
        setPanel(TimePanel, QString());
        m_readyIcon = false;
        setPanel(ReadyPanel, QString());
        stopAnimation();
    } else if (sKey == QLatin1String("write") || sKey == QLatin1String("file")) {
        // In write mode the bar counts entries, and the tick is kept in m_writeTick for
        // RestoreSpeed.
        setBar(0, pCount);
        g_FILE_LOAD = sKey == QLatin1String("file") ? 1 : 0;
        m_writeActive = true;
        emit otherBarsPaused();
        g_PROG_MOD = qint16(writeMode);
        emit writeFailuresCleared();
        setPanel(ConnectPanel, QStringLiteral("Sending Data..."));
        m_writeTick = pTimeToWrite;
        m_timers[kWriteTimer]->setInterval(std::max(1, m_writeTick));
        m_timers[kWriteTimer]->start();
        startAnimation();
    }

    // The current timer's mark is cleared so that a P or S from an earlier run does not carry
    // over; connected and disconnect leave g_PROG_MOD as it was.
    if (validTimer(g_PROG_MOD))
        m_marks[g_PROG_MOD] = kMarkNone;
    emit stateChanged();
}

// Whatever valid timer ends, timer 4 and the animation stop too and the bar and the ready panel
// reset.
void StatusProgress::EndProgress(int prog) {
    if (!validTimer(prog))
        return;
    m_timers[prog]->stop();
    m_held[prog] = false;
    m_marks[prog] = kMarkStopped;
    if (prog == kWriteTimer)
        endWrite();
    m_timers[kTimerFour]->stop();
    stopAnimation();
    setBar(0, m_maximum);
    m_readyIcon = false;
    setPanel(ReadyPanel, QString());
    emit stateChanged();
}

void StatusProgress::setProgressSpeed(int tCode, int speed) {
    if (!validTimer(tCode) || !m_timers[tCode]->isActive())
        return;
    m_timers[tCode]->stop();
    m_timers[tCode]->setInterval(std::max(1, speed));
    m_timers[tCode]->start();
}

// Returns the named timer to the write tick, whether it is running or not.
void StatusProgress::RestoreSpeed(int Index) {
    if (validTimer(Index))
        m_timers[Index]->setInterval(std::max(1, m_writeTick));
}

void StatusProgress::setWritePosition(int pos) {
    setProgresIndex(m_value + pos);
}

void StatusProgress::setPanelText(const QString& sText, const QString& sPanel) {
    const int panel = panelIndex(sPanel);
    if (panel >= 0)
        setPanel(Panel(panel), sText);
}

void StatusProgress::setTimeOut(int tCon, int tRec, int tWrite, int tCheckOK, int pMax) {
    m_connectTick = tCon;
    m_receiveTick = tRec;
    m_tWrite = tWrite;
    m_tCheckOK = tCheckOK;
    m_pMax = pMax;
}

void StatusProgress::setProgresIndex(int value) {
    setBar(std::clamp(value, 0, std::max(0, m_maximum)), m_maximum);
}

QString StatusProgress::panelText(const QString& sPanel) const {
    const int panel = panelIndex(sPanel);
    return panel >= 0 ? m_panels[panel] : QString();
}

bool StatusProgress::animating() const {
    return m_animation->isActive();
}

QChar StatusProgress::mark(int timer) const {
    return validTimer(timer) ? m_marks[timer] : kMarkNone;
}

bool StatusProgress::isTimerRunning(int timer) const {
    return validTimer(timer) && m_timers[timer]->isActive();
}

int StatusProgress::timerInterval(int timer) const {
    return validTimer(timer) ? m_timers[timer]->interval() : 0;
}

// Only a running timer can be held, and only a held one is released; EndProgress and stopAllTimers
// clear the flags.
void StatusProgress::holdTimer(int timer) {
    if (!validTimer(timer) || !m_timers[timer]->isActive())
        return;
    m_timers[timer]->stop();
    m_held[timer] = true;
    emit stateChanged();
}

void StatusProgress::releaseTimer(int timer) {
    if (!validTimer(timer) || !m_held[timer])
        return;
    m_held[timer] = false;
    m_timers[timer]->start();
    emit stateChanged();
}

void StatusProgress::pressStop(bool linkConnected) {
    EndProgress(g_PROG_MOD);
    StartProgress(linkConnected ? QStringLiteral("connected") : QStringLiteral("disconnect"));
}

void StatusProgress::pressPausePlay() {
    const int timer = g_PROG_MOD;
    if (!validTimer(timer))
        return;
    if (m_marks[timer] == kMarkNone) {
        // Nothing runs at rest: pausing then would start a progress on play.
        if (!m_timers[timer]->isActive())
            return;
        m_timers[timer]->stop();
        m_marks[timer] = kMarkPaused;
        m_animation->stop();
    } else if (m_marks[timer] == kMarkPaused) {
        m_timers[timer]->start();
        m_marks[timer] = kMarkNone;
        if (m_readyIcon)
            m_animation->start();
    } else {
        return;
    }
    emit stateChanged();
}

void StatusProgress::onTick(int timer) {
    if (timer == kConnectTimer || timer == kReceiveTimer)
        stepConnectOrReceive(timer);
    else if (timer == kWriteTimer)
        stepWrite();
}

// At a value of 99 or more the bar fills, the panel shows 100% and progressTimeEnd fires once as
// the timer stops itself. Otherwise the bar steps by one and reports a truncated percentage: 50 of
// 200 reports 25. A maximum of zero or below skips the report.
void StatusProgress::stepConnectOrReceive(int timer) {
    if (m_value >= 99) {
        setBar(m_maximum, m_maximum);
        setPanel(ReadyPanel, QStringLiteral("100%"));
        stopAnimation();
        m_timers[timer]->stop();
        emit stateChanged();
        emit progressTimeEnd(timer);
        return;
    }
    setBar(m_value + 1, m_maximum);
    if (m_maximum <= 0)
        return;
    showPercent();
    emit progressTime(timer, int(qint64(m_value) * 100 / m_maximum));
}

// progressTime here carries the entry count, not a percentage; reaching the maximum ends through
// EndProgress, which also raises writeEnded.
void StatusProgress::stepWrite() {
    if (m_value < m_maximum) {
        setBar(m_value + 1, m_maximum);
        showPercent();
        emit progressTime(g_PROG_MOD, m_value);
        return;
    }
    setBar(m_maximum, m_maximum);
    EndProgress(kWriteTimer);
}

void StatusProgress::showPercent() {
    if (m_maximum > 0 && m_value >= 0)
        setPanel(ReadyPanel, QString::number(roundedPercent(m_value, m_maximum)) + QLatin1Char('%'));
}

void StatusProgress::setPanel(Panel panel, const QString& text) {
    if (m_panels[panel] == text)
        return;
    m_panels[panel] = text;
    static const char* const keys[PanelCount] = {"connect", "time", "ready", "progres"};
    emit panelTextChanged(QLatin1String(keys[panel]), text);
}

void StatusProgress::setBar(int value, int maximum) {
    if (m_value == value && m_maximum == maximum)
        return;
    m_value = value;
    m_maximum = maximum;
    emit barChanged(m_value, m_maximum);
}

void StatusProgress::startAnimation() {
    m_readyIcon = true;
    m_animation->start();
}

void StatusProgress::stopAnimation() {
    m_animation->stop();
}

// Clears every hold and ends any write in progress.
void StatusProgress::stopAllTimers() {
    for (auto& timer : m_timers)
        timer->stop();
    m_held.fill(false);
    endWrite();
}

// The exchange makes writeEnded fire once per write, whichever path ends it.
void StatusProgress::endWrite() {
    if (!std::exchange(m_writeActive, false))
        return;
    emit writeEnded();
}
