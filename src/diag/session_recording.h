#pragma once

#include "link/link_taps.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CSpooling;
class QSaveFile;
class Timer;
class TimerSource;

// A session file: one line per line sent or received, in the order they
// passed the link:
//   # halyard session
//   2026-12-13T13:25:07.123<TAB>R<TAB>A_MOD11,...
// R received, S sent by the console, P sent for the forwarding peer. The time
// is the local time to the millisecond. The SIM PIN is masked.
struct SessionLine {
    QDateTime time;
    QChar direction; // 'R', 'S' or 'P'
    QString line;
};

// "Record": writes the session file while the link runs. The file is
// written through QSaveFile and appears complete when recording stops.
class SessionRecorder : public QObject, public LineRecorder {
    Q_OBJECT
public:
    explicit SessionRecorder(QObject* parent = nullptr);
    ~SessionRecorder() override;

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Starts recording into path (the link must be told: CSpooling::setLineRecorder).
    // False when the file cannot be created there; errorString() says why.
    bool start(const QString& path);
    // Ends recording; true when the file was written completely, else
    // errorString() says why (a file of that name from before is left as it was).
    bool stop();
    QString errorString() const { return m_error; }
    // The file of the current or last recording.
    QString path() const { return m_path; }
    bool isRecording() const { return m_file != nullptr; }
    int linesRecorded() const { return m_lines; }

    void lineReceived(const QString& line) override { record('R', line); }
    void lineSent(const QString& line, bool fRemote) override { record(fRemote ? 'P' : 'S', line); }

    // A session file larger than this is not replayed (about a million lines).
    static constexpr qint64 kMaxReadBytes = 128 * 1024 * 1024;

    static QByteArray format(const SessionLine& line);
    // The lines of a session file; nothing when the file is unreadable or not
    // a session, and then *why (when given) says why, as a phrase for the operator.
    static std::optional<std::vector<SessionLine>> read(const QString& path, QString* why = nullptr);

private:
    void record(char direction, const QString& line);

    std::function<QDateTime()> m_clock;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
    QString m_path;
    bool m_failed = false;
    int m_lines = 0;
};

// "Replay": feeds a recorded session's received lines into the analysis,
// as fast as possible (in slices, so the window stays alive) or at the
// recorded pace. Nothing is sent to the gateway while it runs.
class SessionReplayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kLinesPerSlice = 2000;

    SessionReplayer(CSpooling& spool, TimerSource& timers, QObject* parent = nullptr);
    ~SessionReplayer() override;

    // Starts a replay of the given lines; a running replay ends first.
    void start(std::vector<SessionLine> lines, bool recordedPace);
    void stop();
    bool isRunning() const { return m_running; }
    int position() const { return int(m_next); }
    int total() const { return int(m_received.size()); }

signals:
    void started();
    // Once per replay: completed, or stopped (by the operator, a new replay or the link).
    void finished(bool completed);

private:
    void step();
    void end(bool completed);

    CSpooling& m_spool;
    std::unique_ptr<Timer> m_timer;
    std::vector<SessionLine> m_received;
    std::size_t m_next = 0;
    bool m_paced = false;
    bool m_running = false;
    bool m_wasSuppressed = false;
};
