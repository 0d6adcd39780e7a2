/*
 * Writes, reads back and replays session files. SessionRecorder formats each line the link reports
 * and appends it through a QSaveFile, stopping at a byte limit and committing the file only in
 * stop(). SessionReader hands out the received lines of an opened file one at a time under a byte
 * budget; it shares kHeader and kTimeFormat with the recorder, so what one writes the other
 * parses. SessionReplayer drives an opened reader from a single-shot timer and feeds each line to
 * CSpooling::AnalyzeCmd in slices while the spool's sending is suppressed. It restores the earlier
 * suppression when the replay ends.
 */
#include "session_recording.h"

#include "link/c_spooling.h"
#include "link/gateway_line.h"
#include "seams/timer_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <utility>

namespace {
// start() writes this first, and SessionReader::open() compares it byte for byte, so any file
// whose first line differs is refused for replay.
const QByteArray kHeader = "# halyard session\n";
// format() and parse() both use this format, so a written time parses back with its milliseconds.
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
} // namespace

SessionRecorder::SessionRecorder(QObject* parent) : QObject(parent) {}

SessionRecorder::~SessionRecorder() {
    // Without a commit(), the temporary file is discarded and any existing file at the path is
    // untouched.
    if (m_file)
        m_file->cancelWriting();
}

bool SessionRecorder::start(const QString& path) {
    // A second start() first ends the current recording by stop()'s rules, so that recording is
    // committed or dropped before the new path is taken.
    if (m_file)
        stop();
    m_error.clear();
    m_path = path;
    const QFileInfo info(path);
    // These checks come before QSaveFile is created, so the operator gets a plain reason instead
    // of a generic open error.
    if (info.isDir()) {
        m_error = QStringLiteral("it is a folder");
        return false;
    }
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    const QFileInfo folderInfo(info.absolutePath());
    if (!folderInfo.exists()) {
        m_error = QStringLiteral("the folder %1 does not exist").arg(folder);
        return false;
    }
    if (!folderInfo.isDir()) {
        m_error = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only on a successful commit(),
    // so an older file of that name survives any failure.
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("the file cannot be created in the folder %1 (%2)")
                      .arg(folder, file->errorString());
        return false;
    }
    if (file->write(kHeader) != kHeader.size()) {
        m_error = QStringLiteral("the file cannot be written (%1)").arg(file->errorString());
        file->cancelWriting();
        // commit() after cancelWriting() fails and removes the temporary file, leaving the target
        // as it was.
        file->commit();
        return false;
    }
    // Counters are reset only once the header is written, so a failed start leaves isRecording()
    // false and the previous figures readable.
    m_file = std::move(file);
    m_failed = false;
    m_full = false;
    m_lines = 0;
    // The header counts towards the limit, so the lines share m_limit minus the header's size.
    m_bytes = kHeader.size();
    return true;
}

bool SessionRecorder::stop() {
    if (!m_file)
        return false;
    // m_file is emptied before committing, so isRecording() is false whatever the outcome below.
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (m_failed) {
        // m_error holds the write's error; the half-written file is dropped.
        file->cancelWriting();
        file->commit();
        return false;
    }
    // commit() renames the temporary file over the target; on failure the target keeps its
    // previous content.
    if (file->commit())
        return true;
    m_error = QStringLiteral("the file could not be completed (%1)").arg(file->errorString());
    return false;
}

QByteArray SessionRecorder::format(const SessionLine& line) {
    QByteArray out = line.time.toString(kTimeFormat).toLatin1();
    out += '\t';
    // Only the low byte of the direction is kept; the callers pass 'R', 'S' or 'P'.
    out += char(line.direction.unicode());
    out += '\t';
    // The PIN is masked where the gateway reads it, before a line feed inside the line, which would cut
    // it in two in the file, becomes a blank.
    QString text = gatewayline::masked(line.line);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The time and direction are single-byte text and only the line is UTF-8, so parse() can find
    // both tabs by byte.
    out += text.toUtf8();
    out += '\n';
    return out;
}

void SessionRecorder::record(char direction, const QString& line) {
    if (!m_file || m_failed || m_full)
        return;
    // An injected clock lets the timestamps be fixed; without one, the current local time is used.
    const QByteArray bytes =
        format({m_clock ? m_clock() : QDateTime::currentDateTime(), QLatin1Char(direction), line});
    // Example: with a limit of 100 and 90 bytes written, an 11-byte line is refused and a 10-byte
    // line still fits exactly.
    if (m_bytes + bytes.size() > m_limit) {
        // Whole lines only: the file ends with the last line that fits.
        m_full = true;
        // m_full stays set until the next start(), so this is emitted once per recording and every
        // later line is dropped in the early return.
        emit limitReached();
        return;
    }
    if (m_file->write(bytes) != bytes.size()) {
        // m_failed stops further writes, and stop() then discards the file, keeping this message
        // in m_error.
        m_failed = true;
        m_error = QStringLiteral("the file cannot be written (%1)").arg(m_file->errorString());
    }
    m_bytes += bytes.size();
    ++m_lines;
}

bool SessionReader::open(const QString& path, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // The state is reset before any check, so a failed open leaves a closed reader whose percent()
    // is 100 because m_size is 0.
    m_file.close();
    m_raw.clear();
    m_skipping = false;
    m_position = 0;
    m_size = 0;
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a regular file"));
    // The size is checked before opening, so an oversized file is refused without being read.
    if (info.size() > SessionRecorder::kMaxReadBytes)
        return fail(
            QStringLiteral("it is larger than %1 MiB").arg(SessionRecorder::kMaxReadBytes / (1024 * 1024)));
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(m_file.errorString());
    const QByteArray header = m_file.readLine(kHeader.size() + 1);
    // Only the exact header line passes: a missing line feed, extra text or a different first line
    // all fail the comparison.
    if (header != kHeader) {
        m_file.close();
        return fail(QStringLiteral("it is not a session file (its first line is not \"%1\")")
                        .arg(QString::fromLatin1(kHeader.trimmed())));
    }
    m_size = m_file.size();
    // Reading starts after the header, which already counts as read in percent().
    m_position = header.size();
    return true;
}

int SessionReader::percent() const {
    if (m_size <= 0)
        return 100;
    // Example: size 1000 and position 250 give 25; std::min keeps the result at 100 or below.
    return int(std::min<qint64>(100, m_position * 100 / m_size));
}

SessionReader::Status SessionReader::nextReceived(SessionLine& out, qint64& budget) {
    constexpr qint64 kReadChunk = 64 * 1024;
    if (!m_file.isOpen())
        return Status::End;
    if (m_chunk.size() < kReadChunk + 1)
        m_chunk.resize(kReadChunk + 1);
    while (true) {
        // At the end of the file, whatever is left in m_raw is the last line. It is parsed once,
        // and the next pass finds m_raw empty and returns End, even when the budget is spent.
        if (m_file.atEnd()) {
            // A last line without its line end.
            m_skipping = false;
            if (m_raw.isEmpty())
                return Status::End;
            const bool found = parse(m_raw, out);
            m_raw.clear();
            if (found)
                return Status::Line;
            continue;
        }
        // The budget is checked only before a read, so one read may take it below zero by up to
        // kReadChunk bytes.
        if (budget <= 0)
            return Status::More;
        // While a line is being kept, room never lets m_raw grow past kMaxRawLineBytes. For
        // example, with 10 bytes left under the cap, at most 10 are read. While skipping, whole
        // chunks go by.
        const qint64 room = m_skipping ? kReadChunk : std::min(kReadChunk, kMaxRawLineBytes - m_raw.size());
        // readLine() stops after a line feed or room bytes, whichever comes first.
        const qint64 n = m_file.readLine(m_chunk.data(), room + 1);
        if (n <= 0)
            return m_file.atEnd() ? Status::End : Status::Failed;
        budget -= n;
        m_position += n;
        // The trailing line feed is not stored, so m_raw holds only the line's text.
        const bool lineEnds = m_chunk[n - 1] == '\n';
        if (!m_skipping)
            m_raw.append(m_chunk.constData(), lineEnds ? n - 1 : n);
        if (!lineEnds) {
            // A line longer than anything the link passes: keep its head, pass over the rest.
            if (m_raw.size() >= kMaxRawLineBytes)
                m_skipping = true;
            continue;
        }
        // The line end closes any skip, so the next line starts out kept.
        m_skipping = false;
        const bool found = parse(m_raw, out);
        m_raw.resize(0);
        if (found)
            return Status::Line;
    }
}

bool SessionReader::parse(QByteArrayView raw, SessionLine& out) const {
    const qsizetype tab1 = raw.indexOf('\t');
    // A session line needs exactly one character between the first two tabs. "T\tR" is refused
    // because nothing follows the direction, while "T\tR\t" passes with an empty line.
    if (tab1 < 0 || tab1 + 2 >= raw.size() || raw[tab1 + 2] != '\t')
        return false; // not a session line
    if (raw[tab1 + 1] != 'R')
        return false; // sent, not received
    // A time that does not match kTimeFormat makes the line count as not a session line, and it is
    // passed over.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(raw.first(tab1)), kTimeFormat);
    if (!time.isValid())
        return false;
    out.time = time;
    out.direction = QLatin1Char('R');
    // The link never passes more of a line than its cap: it keeps the line's head.
    out.line = QString::fromUtf8(raw.sliced(tab1 + 3)).left(LineFramer::kMaxLineBytes);
    return true;
}

SessionReplayer::SessionReplayer(CSpooling& spool, TimerSource& timers, QObject* parent)
    : QObject(parent), m_spool(spool), m_timer(timers.createTimer()) {
    // Single-shot: each step() re-arms the timer through pause(), so no slice starts before the
    // previous one returns.
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &SessionReplayer::step);
}

SessionReplayer::~SessionReplayer() {
    // Destroyed mid-replay, the spool gets its earlier suppression back, but finished() is not
    // emitted.
    if (m_running)
        m_spool.setSendingSuppressed(m_wasSuppressed);
}

void SessionReplayer::start(std::unique_ptr<SessionReader> reader, bool recordedPace,
                            std::optional<SessionLine> first) {
    if (m_running)
        end(false);
    // step() compares this counter after each analysed line to notice that the analysis started
    // another replay.
    ++m_generation;
    m_reader = std::move(reader);
    m_due = std::move(first);
    m_lastTime = QDateTime();
    m_waited = false;
    m_paced = recordedPace;
    m_replayed = 0;
    // A null reader is allowed: only first is replayed, and step() then ends the replay.
    m_percent = m_reader ? m_reader->percent() : 100;
    m_error.clear();
    m_running = true;
    m_wasSuppressed = m_spool.sendingSuppressed();
    m_spool.setSendingSuppressed(true);
    // A zero timeout runs the first slice from the event loop, after start() and its started()
    // signal have returned.
    m_timer->start(0);
    emit started();
}

void SessionReplayer::stop() {
    if (m_running)
        end(false);
}

void SessionReplayer::step() {
    if (!m_running)
        return;
    const quint64 generation = m_generation;
    // Each slice gets a fresh byte budget of kBytesPerSlice for reading.
    qint64 budget = kBytesPerSlice;
    int lines = 0;
    const auto pause = [this](int ms) {
        if (m_reader)
            m_percent = m_reader->percent();
        m_timer->start(ms);
        emit progressed();
    };
    while (true) {
        // With no pending line and no reader, the replay ends, counting as completed only if a
        // line was analysed.
        if (!m_due && !m_reader) {
            end(m_replayed > 0); // given no file
            return;
        }
        if (!m_due) {
            SessionLine line;
            switch (m_reader->nextReceived(line, budget)) {
            case SessionReader::Status::Line:
                m_due = std::move(line);
                break;
            case SessionReader::Status::More:
                pause(kSliceGapMs);
                return;
            case SessionReader::Status::End:
                // A file that yields no received line at all ends with an error instead of
                // completing.
                if (m_replayed == 0)
                    end(false, QStringLiteral("it holds no received line"));
                else
                    end(true);
                return;
            case SessionReader::Status::Failed:
                end(false, QStringLiteral("it cannot be read (%1)").arg(m_reader->errorString()));
                return;
            }
        }
        // Pacing waits only between lines: the first line and lines not later than the previous
        // one go at once. Example: a line recorded 1500 ms after the previous one waits 1500 ms,
        // and gaps over an hour are cut to kMaxPaceGapMs. m_waited makes the line go without
        // another wait when the timer fires.
        if (m_paced && !m_waited && m_lastTime.isValid() && m_due->time > m_lastTime) {
            // Wait for the line's recorded time.
            m_waited = true;
            pause(int(std::min<qint64>(m_lastTime.msecsTo(m_due->time), kMaxPaceGapMs)));
            return;
        }
        // The line cap is checked after pacing, so a paced wait never counts against it.
        if (lines >= kLinesPerSlice) {
            pause(kSliceGapMs);
            return;
        }
        m_waited = false;
        // m_due is emptied before the analysis, so a stop() or start() made from inside it finds
        // no pending line.
        const SessionLine line = *std::exchange(m_due, std::nullopt);
        m_lastTime = line.time;
        ++lines;
        ++m_replayed;
        analyse(line);
        // The analysis may have stopped this replay or started another.
        if (!m_running || generation != m_generation)
            return;
    }
}

void SessionReplayer::analyse(const SessionLine& line) {
    m_spool.AnalyzeCmd(line.line, true);
}

void SessionReplayer::end(bool completed, const QString& error) {
    // The timer stops and m_running clears before finished() is emitted, so a handler may start a
    // new replay at once.
    m_timer->stop();
    m_running = false;
    m_due.reset();
    if (m_reader) {
        // The last percentage is taken before the reader goes, so percent() still reports it after
        // the replay.
        m_percent = m_reader->percent();
        m_reader.reset(); // closes the file
    }
    m_error = error;
    m_spool.setSendingSuppressed(m_wasSuppressed);
    emit finished(completed);
}
