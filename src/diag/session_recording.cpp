#include "session_recording.h"

#include "link/c_spooling.h"
#include "pin_mask.h"
#include "seams/timer_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const QByteArray kHeader = "# halyard session\n";
const QString kTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
} // namespace

SessionRecorder::SessionRecorder(QObject* parent) : QObject(parent) {}

SessionRecorder::~SessionRecorder() {
    if (m_file)
        m_file->cancelWriting();
}

bool SessionRecorder::start(const QString& path) {
    if (m_file)
        stop();
    m_error.clear();
    m_path = path;
    const QFileInfo info(path);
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
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("the file cannot be created in the folder %1 (%2)")
                      .arg(folder, file->errorString());
        return false;
    }
    if (file->write(kHeader) != kHeader.size()) {
        m_error = QStringLiteral("the file cannot be written (%1)").arg(file->errorString());
        file->cancelWriting();
        file->commit();
        return false;
    }
    m_file = std::move(file);
    m_failed = false;
    m_lines = 0;
    return true;
}

bool SessionRecorder::stop() {
    if (!m_file)
        return false;
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (m_failed) {
        // m_error holds the write's error; the half-written file is dropped.
        file->cancelWriting();
        file->commit();
        return false;
    }
    if (file->commit())
        return true;
    m_error = QStringLiteral("the file could not be completed (%1)").arg(file->errorString());
    return false;
}

QByteArray SessionRecorder::format(const SessionLine& line) {
    QByteArray out = line.time.toString(kTimeFormat).toLatin1();
    out += '\t';
    out += char(line.direction.unicode());
    out += '\t';
    out += diag::maskPin(line.line).toUtf8();
    out += '\n';
    return out;
}

void SessionRecorder::record(char direction, const QString& line) {
    if (!m_file || m_failed)
        return;
    // A line feed inside a line would cut it in two in the file.
    QString text = line;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes =
        format({m_clock ? m_clock() : QDateTime::currentDateTime(), QLatin1Char(direction), text});
    if (m_file->write(bytes) != bytes.size()) {
        m_failed = true;
        m_error = QStringLiteral("the file cannot be written (%1)").arg(m_file->errorString());
    }
    ++m_lines;
}

std::optional<std::vector<SessionLine>> SessionRecorder::read(const QString& path, QString* why) {
    const auto fail = [why](const QString& reason) -> std::optional<std::vector<SessionLine>> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return fail(QStringLiteral("it is not a regular file"));
    if (info.size() > kMaxReadBytes)
        return fail(QStringLiteral("it is larger than %1 MiB").arg(kMaxReadBytes / (1024 * 1024)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.readLine(kHeader.size() + 1) != kHeader)
        return fail(QStringLiteral("it is not a session file (its first line is not \"%1\")")
                        .arg(QString::fromLatin1(kHeader.trimmed())));
    std::vector<SessionLine> lines;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        if (raw.endsWith('\n'))
            raw.chop(1);
        const qsizetype tab1 = raw.indexOf('\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : raw.indexOf('\t', tab1 + 1);
        if (tab2 != tab1 + 2)
            continue; // not a session line
        SessionLine line;
        line.time = QDateTime::fromString(QString::fromLatin1(raw.first(tab1)), kTimeFormat);
        line.direction = QLatin1Char(raw[tab1 + 1]);
        line.line = QString::fromUtf8(raw.sliced(tab2 + 1));
        if (!line.time.isValid())
            continue;
        lines.push_back(std::move(line));
    }
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return lines;
}

SessionReplayer::SessionReplayer(CSpooling& spool, TimerSource& timers, QObject* parent)
    : QObject(parent), m_spool(spool), m_timer(timers.createTimer()) {
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &SessionReplayer::step);
}

SessionReplayer::~SessionReplayer() {
    if (m_running)
        m_spool.setSendingSuppressed(m_wasSuppressed);
}

void SessionReplayer::start(std::vector<SessionLine> lines, bool recordedPace) {
    if (m_running)
        end(false);
    m_received.clear();
    for (auto& line : lines) {
        if (line.direction == QLatin1Char('R'))
            m_received.push_back(std::move(line));
    }
    m_next = 0;
    m_paced = recordedPace;
    m_running = true;
    m_wasSuppressed = m_spool.sendingSuppressed();
    m_spool.setSendingSuppressed(true);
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
    if (m_next >= m_received.size()) {
        end(true);
        return;
    }
    if (m_paced) {
        // Every line due now, then wait for the next one's time.
        const QDateTime now = m_received[m_next].time;
        while (m_next < m_received.size() && m_received[m_next].time <= now)
            m_spool.AnalyzeCmd(m_received[m_next++].line, true);
        if (m_next < m_received.size()) {
            m_timer->start(int(std::min<qint64>(now.msecsTo(m_received[m_next].time), 3'600'000)));
            return;
        }
    } else {
        const std::size_t end = std::min(m_received.size(), m_next + kLinesPerSlice);
        while (m_next < end)
            m_spool.AnalyzeCmd(m_received[m_next++].line, true);
        if (m_next < m_received.size()) {
            m_timer->start(0);
            return;
        }
    }
    end(true);
}

void SessionReplayer::end(bool completed) {
    m_timer->stop();
    m_running = false;
    m_spool.setSendingSuppressed(m_wasSuppressed);
    emit finished(completed);
}
