#pragma once

#include "link/line_framer.h"
#include "link/link_taps.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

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
// written through QSaveFile and appears complete when recording stops. It
// never grows past its limit: the line that would pass it is not written,
// limitReached() is emitted once, and the file keeps every line before it.
class SessionRecorder : public QObject, public LineRecorder {
    Q_OBJECT
public:
    // A session file larger than this is not replayed.
    static constexpr qint64 kMaxReadBytes = 128 * 1024 * 1024;
    // The size a recording stops at unless told otherwise.
    static constexpr qint64 kDefaultLimitBytes = 64 * 1024 * 1024;

    explicit SessionRecorder(QObject* parent = nullptr);
    ~SessionRecorder() override;

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The largest file a recording may write (the header included); taken by the next start().
    void setLimitBytes(qint64 bytes) { m_limit = bytes; }
    qint64 limitBytes() const { return m_limit; }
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
    // True once the current recording has reached its limit: it records nothing more.
    bool isFull() const { return m_full; }
    int linesRecorded() const { return m_lines; }
    qint64 bytesRecorded() const { return m_bytes; }

    void lineReceived(const QString& line) override { record('R', line); }
    void lineSent(const QString& line, bool fRemote) override { record(fRemote ? 'P' : 'S', line); }

    // One line of the file: time, direction, the line (SIM PIN masked, line feeds as blanks).
    static QByteArray format(const SessionLine& line);

signals:
    // The current recording has reached its limit (emitted from inside the
    // link's send or receive path: act on it later, not there).
    void limitReached();

private:
    void record(char direction, const QString& line);

    std::function<QDateTime()> m_clock;
    std::unique_ptr<QSaveFile> m_file;
    QString m_error;
    QString m_path;
    bool m_failed = false;
    bool m_full = false;
    int m_lines = 0;
    qint64 m_bytes = 0;
    qint64 m_limit = kDefaultLimitBytes;
};

// Reads the received lines of a session file one at a time, never holding
// more of the file than one line: a line is cut to the link's line cap, as
// the link cuts a line that long, and the rest of it is skipped unread into
// memory. Reading is budgeted in bytes, so a caller can spread a large file
// (or one enormous line) over many turns of the event loop.
class SessionReader {
public:
    // Bytes of one file line kept for parsing: the time and direction, and
    // the longest line the link passes in its worst-case UTF-8 form.
    static constexpr qint64 kMaxRawLineBytes = 64 + 4 * LineFramer::kMaxLineBytes;

    enum class Status {
        Line,   // the next received line is in out
        More,   // the budget is spent: call again
        End,    // no more lines
        Failed, // the file could not be read; errorString() says why
    };

    // Opens path and checks it is a session file; otherwise *why (when given)
    // says why, as a phrase for the operator.
    bool open(const QString& path, QString* why = nullptr);
    // The next received line ('R'); lines of other directions and lines that
    // are not session lines are passed over. budget is decreased by the bytes read.
    Status nextReceived(SessionLine& out, qint64& budget);
    void close() { m_file.close(); }

    qint64 size() const { return m_size; }
    qint64 position() const { return m_position; }
    // How much of the file has been read, 0 to 100.
    int percent() const;
    QString errorString() const { return m_file.errorString(); }

private:
    bool parse(QByteArrayView raw, SessionLine& out) const;

    QFile m_file;
    QByteArray m_raw;   // the current file line, at most kMaxRawLineBytes of it
    QByteArray m_chunk; // read buffer
    bool m_skipping = false;
    qint64 m_size = 0;
    qint64 m_position = 0;
};

// "Replay": feeds a recorded session's received lines into the analysis,
// as fast as possible or at the recorded pace. The file is read as the replay
// goes, a slice per turn of the event loop (at most kLinesPerSlice lines and
// kBytesPerSlice bytes read), so the window stays alive whatever the file
// holds. Nothing is sent to the gateway while it runs.
class SessionReplayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kLinesPerSlice = 2000;
    static constexpr qint64 kBytesPerSlice = 1024 * 1024;
    // The pause between two slices of a fast replay: time for the window.
    static constexpr int kSliceGapMs = 1;
    // The longest wait between two lines at the recorded pace.
    static constexpr int kMaxPaceGapMs = 3'600'000;

    SessionReplayer(CSpooling& spool, TimerSource& timers, QObject* parent = nullptr);
    ~SessionReplayer() override;

    // Starts a replay of an open session file; first is its first received
    // line when it has been read already. A running replay ends first.
    void start(std::unique_ptr<SessionReader> reader, bool recordedPace,
               std::optional<SessionLine> first = std::nullopt);
    void stop();
    bool isRunning() const { return m_running; }
    // Lines replayed so far in the current or last replay.
    int linesReplayed() const { return m_replayed; }
    // How much of the file the current or last replay has read, 0 to 100.
    int percent() const { return m_percent; }
    // Why the last replay ended early on its own (the file failed or held no
    // received line); empty when it completed or was stopped.
    QString errorString() const { return m_error; }

signals:
    void started();
    // After every slice: linesReplayed() and percent() have moved on.
    void progressed();
    // Once per replay: completed, or not (stopped by the operator, a new
    // replay or the link, or the file failed: see errorString()).
    void finished(bool completed);

private:
    void step();
    void analyse(const SessionLine& line);
    void end(bool completed, const QString& error = {});

    CSpooling& m_spool;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<SessionReader> m_reader;
    std::optional<SessionLine> m_due; // read, not yet analysed
    QDateTime m_lastTime;             // recorded time of the last analysed line
    bool m_waited = false;            // the wait for m_due's recorded time is over
    bool m_paced = false;
    bool m_running = false;
    bool m_wasSuppressed = false;
    int m_replayed = 0;
    int m_percent = 0;
    quint64 m_generation = 0;
    QString m_error;
};
