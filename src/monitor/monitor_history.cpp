/*
 * Stores per-port timeline samples, alarms and connected periods in a SQLite file, reached through
 * a Qt SQL connection named with a UUID. open creates the schema. A file that is cut short, not a
 * database or damaged is moved aside by startOver, a fresh file is started, and the problem
 * callback tells the user. Errors go through fail, which records the message and sets m_damaged on
 * corruption codes; callers then call replaceIfDamaged, which restarts the file so later calls use
 * the new one. Pruning runs in bounded steps: an incremental row count first, then deletion of old
 * links and samples.
 */
#include "monitor_history.h"

#include "settings/bad_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {

// Rowids counted per step while the file's rows are counted for maxRows.
constexpr qint64 kCountChunk = 50'000;

// Run in order on every open. Every statement can be repeated, so an existing file keeps its data.
const char* const kSchema[] = {
    "PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
    // Checkpoints small and often: each one runs on the window's thread, inside a write.
    "PRAGMA wal_autocheckpoint=100",
    "CREATE TABLE IF NOT EXISTS TIMELINE (t INTEGER NOT NULL, port INTEGER NOT NULL, "
    "signal INTEGER, registration INTEGER, call INTEGER, sim INTEGER)",
    "CREATE INDEX IF NOT EXISTS TIMELINE_BY_PORT ON TIMELINE(port, t)",
    // Retention drops the oldest samples: found through this index, never by a sort.
    "CREATE INDEX IF NOT EXISTS TIMELINE_BY_TIME ON TIMELINE(t)",
    "CREATE TABLE IF NOT EXISTS ALARMS (id INTEGER PRIMARY KEY, kind TEXT, port INTEGER, "
    "sim INTEGER, text TEXT, started INTEGER NOT NULL, ended INTEGER)",
    "CREATE TABLE IF NOT EXISTS LINKS (id INTEGER PRIMARY KEY, started INTEGER NOT NULL, "
    "ended INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS LINKS_BY_END ON LINKS(ended)"};

// SQLite's answer for a file whose content is damaged (SQLITE_CORRUPT) or that is no database at all
// (SQLITE_NOTADB).
bool isDamage(const QSqlError& error) {
    bool ok = false;
    // Qt hands over SQLite's extended result code, and masking the low byte gives the primary
    // code: 267 & 0xff = 11.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

// A database file shorter than its header says: pages at its end were cut off. SQLite would read them as
// zeros and only fail at the statement that reaches them.
bool cutShort(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false; // SQLite itself tells a file that is no database
    const auto be16 = [&header](int at) { return qFromBigEndian<quint16>(header.constData() + at); };
    const auto be32 = [&header](int at) { return qFromBigEndian<quint32>(header.constData() + at); };
    // Offset 16 holds the page size as a big-endian 16-bit number, where 1 stands for 65536
    // because that size does not fit in 16 bits.
    const qint64 pageSize = be16(16) == 1 ? 65536 : be16(16);
    // Below 512 is no valid page size, so the file is left for SQLite to judge. This also keeps
    // the modulo below from dividing by zero.
    if (pageSize < 512)
        return false;
    // The page count in the header holds when it was written with the change counter it names.
    const bool countValid = be32(92) == be32(24);
    // A size that is not a whole number of pages is always cut short. With 4096-byte pages, a
    // valid count of 10 and a 32768-byte file (8 pages), the file is cut short too.
    return file.size() % pageSize != 0 || (countValid && qint64(be32(28)) * pageSize > file.size());
}

// There are three outcomes: nothing kept aside, kept and restarted, or kept but not restarted.
// Only the first and last warn that data lasts only until the program ends.
QString problemText(const QString& path, const QString& keptAs, bool started) {
    const QString lastsUntilEnd =
        QStringLiteral(" The port timeline and the alarms are kept only until the program ends.");
    const QString text = QStringLiteral("The monitor history file \"%1\" could not be read.")
                             .arg(QDir::toNativeSeparators(path));
    if (keptAs.isEmpty())
        return text + QStringLiteral(" It could not be replaced either.") + lastsUntilEnd;
    const QString kept = QStringLiteral(" It was kept as \"%1\"").arg(QDir::toNativeSeparators(keptAs));
    if (started)
        return text + kept + QStringLiteral(" and a new file was started.");
    return text + kept + QStringLiteral(", but no new file could be started.") + lastsUntilEnd;
}

TimelineSample sampleAt(const QSqlQuery& q) {
    TimelineSample s;
    s.t = q.value(0).toLongLong();
    // A NULL signal becomes kNoSignal. Registration and call are clamped, so a stored 9 becomes 4
    // or 3 rather than an unlisted enum value.
    s.signalDb = q.value(1).isNull() ? TimelineSample::kNoSignal : q.value(1).toInt();
    s.registration = Registration(std::clamp(q.value(2).toInt(), 0, 4));
    s.call = CallState(std::clamp(q.value(3).toInt(), 0, 3));
    s.sim = q.value(4).toInt();
    return s;
}

} // namespace

// The UUID keeps each instance's name distinct in Qt's process-wide connection registry.
MonitorHistory::MonitorHistory()
    : m_connection(QStringLiteral("monitor-history-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

MonitorHistory::~MonitorHistory() {
    close();
}

bool MonitorHistory::fail(const QString& what, const QString& detail) {
    // Always returns false, so callers can write return fail(...).
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

bool MonitorHistory::fail(const QString& what, const QSqlError& error) {
    // Damage sticks until close clears it; a later error of another kind does not reset it.
    m_damaged = m_damaged || isDamage(error);
    return fail(what, error.text());
}

void MonitorHistory::tell(const QString& text) {
    if (m_problem)
        m_problem(text);
}

MonitorHistory::Opened MonitorHistory::openFile(const QString& path, QString& detail) {
    // A directory or a truncated file is reported as Unusable without being opened, so open hands
    // it to startOver.
    if (QFileInfo(path).isDir() || cutShort(path))
        return Opened::Unusable;
    Opened result = Opened::Ok;
    {
        // This handle lives only inside the block. removeDatabase below must run after every copy
        // is gone, or Qt reports the connection as still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        // Waits up to 300 ms for a lock held by another connection before a statement fails as
        // busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
        if (db.open()) {
            QSqlQuery q(db);
            for (const char* sql : kSchema) {
                if (!q.exec(QLatin1String(sql))) {
                    // Damage makes the file replaceable. Any other error, such as missing
                    // permission, is a plain failure that leaves the file in place.
                    result = isDamage(q.lastError()) ? Opened::Unusable : Opened::Failed;
                    detail = q.lastError().text();
                    break;
                }
            }
        } else {
            result = isDamage(db.lastError()) ? Opened::Unusable : Opened::Failed;
            detail = db.lastError().text();
        }
        if (result != Opened::Ok)
            db.close();
    }
    if (result != Opened::Ok)
        QSqlDatabase::removeDatabase(m_connection);
    return result;
}

bool MonitorHistory::open(const QString& path) {
    // Opening the open path again does nothing, so callers may call open repeatedly.
    if (m_openPath == path && !path.isEmpty())
        return true;
    close();
    if (path.isEmpty())
        return fail(QStringLiteral("no history file"), QString());
    // The parent directory is created first so that SQLite can create a new file there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString detail;
    const Opened opened = openFile(path, detail);
    if (opened == Opened::Unusable)
        return startOver(path);
    if (opened == Opened::Failed)
        return fail(QStringLiteral("cannot open ") + path, detail);
    m_openPath = path;
    return true;
}

bool MonitorHistory::startOver(const QString& path) {
    close();
    // Its journal goes with it: left behind, it would be played into the new file.
    const QString keptAs = badfile::keepAside(path);
    // Companions move only when the main file was kept aside, and they take its new name plus
    // their suffix.
    for (const char* companion : {"-wal", "-shm"})
        if (!keptAs.isEmpty() && QFileInfo::exists(path + QLatin1String(companion)))
            QDir().rename(path + QLatin1String(companion), keptAs + QLatin1String(companion));
    QString detail = QStringLiteral("unusable file");
    const bool started = !keptAs.isEmpty() && openFile(path, detail) == Opened::Ok;
    if (started)
        m_openPath = path;
    // A file that could not be moved aside is reported once per path, since every later open fails
    // the same way. Successful moves are always reported.
    if (!keptAs.isEmpty() || !m_told.contains(path)) {
        if (keptAs.isEmpty())
            m_told << path;
        tell(problemText(path, keptAs, started));
    }
    // fail runs only when no file was started, recording the last open error or "unusable file".
    return started || fail(QStringLiteral("cannot open ") + path, detail);
}

bool MonitorHistory::replaceIfDamaged() {
    if (!m_damaged)
        return false;
    const QString path = m_openPath;
    return !path.isEmpty() && startOver(path);
}

void MonitorHistory::close() {
    // The cached count and any count in progress belong to the closed file, so they are dropped.
    m_damaged = false;
    m_rows = -1;
    m_count = {};
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        // Passing false fetches the registered connection without opening it again.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_openPath.clear();
}

bool MonitorHistory::append(const std::vector<Row>& rows) {
    if (!isOpen())
        return fail(QStringLiteral("no history file"), QString());
    if (rows.empty())
        return true;
    // A gate that returns false refuses the write with an I/O error message and leaves the file
    // untouched.
    if (m_gate && !m_gate())
        return fail(QStringLiteral("cannot write ") + m_openPath, QStringLiteral("disk I/O error"));
    // A file found damaged now is replaced, and the batch goes into the new one.
    return write(rows) || (replaceIfDamaged() && write(rows));
}

bool MonitorHistory::write(const std::vector<Row>& rows) {
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // All rows go into one transaction, so a failure rolls back the whole batch and the file never
    // holds part of it.
    if (!db.transaction())
        return fail(QStringLiteral("cannot write ") + m_openPath, db.lastError());
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "INSERT INTO TIMELINE (t,port,signal,registration,call,sim) VALUES (?,?,?,?,?,?)"));
        for (const Row& row : rows) {
            const TimelineSample& s = row.sample;
            q.bindValue(0, s.t);
            q.bindValue(1, row.port);
            // An Int QVariant with no value binds SQL NULL, which sampleAt reads back as
            // kNoSignal.
            q.bindValue(2, s.hasSignal() ? QVariant(s.signalDb) : QVariant(QMetaType(QMetaType::Int)));
            q.bindValue(3, int(s.registration));
            q.bindValue(4, int(s.call));
            q.bindValue(5, s.sim);
            if (!q.exec()) {
                const QSqlError error = q.lastError();
                // finish releases the statement before the rollback ends the transaction.
                q.finish();
                db.rollback();
                return fail(QStringLiteral("cannot write ") + m_openPath, error);
            }
        }
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        return fail(QStringLiteral("cannot write ") + m_openPath, error);
    }
    ++m_sampleWrites;
    // m_rows is -1 while unknown. It is adjusted only once a full count exists.
    if (m_rows >= 0)
        m_rows += qint64(rows.size());
    return true;
}

qint64 MonitorHistory::deleteOldest(qint64 olderThan, qint64 count) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Ties in t are deleted in rowid order, oldest insert first.
    q.prepare(QStringLiteral("DELETE FROM TIMELINE WHERE rowid IN (SELECT rowid FROM TIMELINE WHERE t < ? "
                             "ORDER BY t, rowid LIMIT ?)"));
    q.addBindValue(olderThan);
    q.addBindValue(count);
    if (!q.exec()) {
        fail(QStringLiteral("cannot write ") + m_openPath, q.lastError());
        return -1;
    }
    // numRowsAffected gives -1 when the count is unknown, and the clamp turns that into 0.
    const qint64 deleted = std::max(0, q.numRowsAffected());
    if (m_rows >= 0)
        m_rows -= deleted;
    return deleted;
}

bool MonitorHistory::countStep(qint64 chunk) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // A new count begins by reading the lowest and highest rowid.
    if (m_count.next < 0) {
        // Each end on its own: asked together, SQLite reads the whole table for them.
        if (!q.exec(QStringLiteral(
                "SELECT (SELECT min(rowid) FROM TIMELINE), (SELECT max(rowid) FROM TIMELINE)")) ||
            !q.next())
            return fail(QStringLiteral("cannot read ") + m_openPath, q.lastError());
        // An empty table is counted at once as 0 rows.
        if (q.value(0).isNull()) {
            m_rows = 0;
            return true;
        }
        m_count = {q.value(0).toLongLong(), q.value(1).toLongLong(), 0};
    }
    // Rows written since counting began lie above the last rowid; they are counted with the last range.
    const bool lastRange = m_count.last - m_count.next < chunk;
    q.prepare(lastRange ? QStringLiteral("SELECT count(*) FROM TIMELINE WHERE rowid >= ?")
                        : QStringLiteral("SELECT count(*) FROM TIMELINE WHERE rowid >= ? AND rowid < ?"));
    q.addBindValue(m_count.next);
    if (!lastRange)
        q.addBindValue(m_count.next + chunk);
    if (!q.exec() || !q.next())
        return fail(QStringLiteral("cannot read ") + m_openPath, q.lastError());
    m_count.counted += q.value(0).toLongLong();
    m_count.next += chunk;
    if (lastRange) {
        m_rows = m_count.counted;
        m_count = {};
    }
    return true;
}

// The caller repeats the call while it returns More. Each call deletes at most limit samples, plus
// links.
MonitorHistory::Pruned MonitorHistory::pruneStep(qint64 olderThan, qint64 maxRows, int limit) {
    if (!isOpen())
        return Pruned::Failed;
    if (m_gate && !m_gate()) {
        fail(QStringLiteral("cannot write ") + m_openPath, QStringLiteral("disk I/O error"));
        return Pruned::Failed;
    }
    const auto failed = [this] {
        replaceIfDamaged();
        return Pruned::Failed;
    };
    // Counting comes first and deletes nothing, so no row is counted that is gone by the end.
    if (maxRows > 0 && m_rows < 0) {
        if (!countStep(kCountChunk))
            return failed();
        // While the count is unfinished nothing is deleted, and More asks for another step.
        if (m_rows < 0)
            return Pruned::More;
    }
    // A limit of zero or less still deletes one row per call, so pruning keeps moving.
    limit = std::max(1, limit);
    {
        // Connected periods are few: those that ended before the samples kept go in one statement.
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(QStringLiteral("DELETE FROM LINKS WHERE ended < ?"));
        q.addBindValue(olderThan);
        if (!q.exec()) {
            fail(QStringLiteral("cannot write ") + m_openPath, q.lastError());
            return failed();
        }
    }
    const qint64 aged = deleteOldest(olderThan, limit);
    if (aged < 0)
        return failed();
    // A full batch means older samples may remain, so trimming to size waits for a later call.
    if (aged == limit)
        return Pruned::More;
    // With no size cap, or with m_rows within it, age alone decides.
    if (maxRows <= 0 || m_rows <= maxRows)
        return Pruned::Done;
    // Trimming to size uses what is left of this call's budget. With limit 1000, 200 aged out,
    // m_rows 10500 and maxRows 10000, min(500, 800) = 500 of the oldest rows go, whatever their
    // age.
    const qint64 excess = std::min(m_rows - maxRows, limit - aged);
    if (excess <= 0)
        return Pruned::More;
    if (deleteOldest(std::numeric_limits<qint64>::max(), excess) < 0)
        return failed();
    return m_rows > maxRows ? Pruned::More : Pruned::Done;
}

// The count is exact on each call, unlike the cached m_rows. -1 means the file is closed or the
// query failed.
qint64 MonitorHistory::sampleCount() {
    if (!isOpen())
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM TIMELINE")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// On failure fail records the error and any rows already read stay. Callers then check damage
// through replaceIfDamaged.
void MonitorHistory::readSamples(QSqlQuery& q, std::vector<TimelineSample>& into) {
    if (!q.exec()) {
        fail(QStringLiteral("cannot read ") + m_openPath, q.lastError());
        return;
    }
    while (q.next())
        into.push_back(sampleAt(q));
}

// Returns every sample in [from, to] when there are at most maxPoints of them, otherwise the
// latest sample per time slice. maxPoints <= 0 binds LIMIT -1, which SQLite treats as no limit.
std::vector<TimelineSample> MonitorHistory::samples(int port, qint64 from, qint64 to, int maxPoints) {
    std::vector<TimelineSample> result;
    if (!isOpen() || to < from)
        return result;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        // Every sample when they fit: at most one more than that is read to find out.
        q.prepare(QStringLiteral("SELECT t,signal,registration,call,sim FROM TIMELINE WHERE port = ? AND t "
                                 "BETWEEN ? AND ? ORDER BY t, rowid LIMIT ?"));
        q.addBindValue(port);
        q.addBindValue(from);
        q.addBindValue(to);
        q.addBindValue(maxPoints > 0 ? maxPoints + 1 : -1);
        readSamples(q, result);
    }
    // The first result stands when there is no limit, when it fits, or when damage was flagged. A
    // replaced file yields an empty list.
    if (maxPoints <= 0 || int(result.size()) <= maxPoints || m_damaged) {
        if (replaceIfDamaged())
            result.clear();
        return result;
    }
    result.clear();
    {
        // The last sample of each slice: one look-up in the port's index per slice.
        const qint64 slice = std::max<qint64>(1, (to - from) / maxPoints + 1);
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        // The recursive CTE yields k from 0 up to the slice count minus one. Each k picks the
        // latest sample in [from + k*slice, from + (k+1)*slice) that is not past to. An empty
        // slice gives NULL, which matches no rowid.
        q.prepare(QStringLiteral(
            "WITH RECURSIVE slice(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM slice WHERE k + 1 < ?) "
            "SELECT t,signal,registration,call,sim FROM TIMELINE WHERE rowid IN (SELECT (SELECT rowid FROM "
            "TIMELINE WHERE port = ? AND t >= ? + k * ? AND t < ? + (k + 1) * ? AND t <= ? ORDER BY t DESC, "
            "rowid DESC LIMIT 1) FROM slice) ORDER BY t, rowid"));
        q.addBindValue((to - from) / slice + 1);
        q.addBindValue(port);
        q.addBindValue(from);
        q.addBindValue(slice);
        q.addBindValue(from);
        q.addBindValue(slice);
        q.addBindValue(to);
        readSamples(q, result);
    }
    if (replaceIfDamaged())
        result.clear();
    return result;
}

// The newest count samples are read in descending order so that LIMIT keeps the newest. They are
// then reversed into ascending time.
std::vector<TimelineSample> MonitorHistory::latest(int port, qint64 from, qint64 to, int count) {
    std::vector<TimelineSample> result;
    if (!isOpen() || to < from || count <= 0)
        return result;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT t,signal,registration,call,sim FROM TIMELINE WHERE port = ? AND t "
                                 "BETWEEN ? AND ? ORDER BY t DESC, rowid DESC LIMIT ?"));
        q.addBindValue(port);
        q.addBindValue(from);
        q.addBindValue(to);
        q.addBindValue(count);
        readSamples(q, result);
    }
    if (replaceIfDamaged())
        result.clear();
    std::reverse(result.begin(), result.end());
    return result;
}

// Returns -1 when the port has no samples, the file is closed or the query fails.
qint64 MonitorHistory::firstSampleTime(int port) {
    if (!isOpen())
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("SELECT min(t) FROM TIMELINE WHERE port = ?"));
    q.addBindValue(port);
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return -1;
    return q.value(0).toLongLong();
}

// A period starts with ended equal to started, and linkLasted extends it. 0 means no row, since
// SQLite row ids start at 1. When damage caused the failure, the insert is retried once in the new
// file.
qint64 MonitorHistory::linkStarted(qint64 started) {
    if (!isOpen() || (m_gate && !m_gate()))
        return 0;
    const auto insert = [&]() -> qint64 {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.prepare(QStringLiteral("INSERT INTO LINKS (started,ended) VALUES (?,?)"));
        q.addBindValue(started);
        q.addBindValue(started);
        if (!q.exec()) {
            fail(QStringLiteral("cannot write ") + m_openPath, q.lastError());
            return 0;
        }
        return q.lastInsertId().toLongLong();
    };
    if (const qint64 id = insert())
        return id;
    return replaceIfDamaged() ? insert() : 0;
}

bool MonitorHistory::linkLasted(qint64 id, qint64 until) {
    if (!isOpen() || id <= 0 || (m_gate && !m_gate()))
        return false;
    bool done = false;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // The condition ended < ? lets ended only grow, so a repeated or earlier time changes
        // nothing. done is still true because the statement ran.
        q.prepare(QStringLiteral("UPDATE LINKS SET ended = ? WHERE id = ? AND ended < ?"));
        q.addBindValue(until);
        q.addBindValue(id);
        q.addBindValue(until);
        done = q.exec() || fail(QStringLiteral("cannot write ") + m_openPath, q.lastError());
    }
    // Runs even on success. It does nothing unless this call or an earlier one flagged damage.
    replaceIfDamaged();
    return done;
}

std::vector<Period> MonitorHistory::links(qint64 from, qint64 to) {
    std::vector<Period> periods;
    if (!isOpen() || to < from)
        return periods;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        q.setForwardOnly(true);
        // Besides the periods that overlap [from, to], the one that ended last before from is
        // returned as well.
        q.prepare(QStringLiteral("SELECT started, ended FROM LINKS WHERE id IN (SELECT id FROM LINKS WHERE "
                                 "ended < ? ORDER BY ended "
                                 "DESC LIMIT 1) OR (ended >= ? AND started <= ?) ORDER BY started"));
        q.addBindValue(from);
        q.addBindValue(from);
        q.addBindValue(to);
        // After a failed query next() is false, so the list stays empty.
        if (!q.exec())
            fail(QStringLiteral("cannot read ") + m_openPath, q.lastError());
        while (q.next())
            periods.push_back({q.value(0).toLongLong(), q.value(1).toLongLong()});
    }
    if (replaceIfDamaged())
        periods.clear();
    return periods;
}

// As with links, a failed insert is retried once after a damaged file has been replaced.
qint64 MonitorHistory::alarmStarted(const AlarmRow& alarm) {
    if (!isOpen() || (m_gate && !m_gate()))
        return 0;
    if (const qint64 id = alarmRow(alarm))
        return id;
    return replaceIfDamaged() ? alarmRow(alarm) : 0;
}

qint64 MonitorHistory::alarmRow(const AlarmRow& alarm) {
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO ALARMS (kind,port,sim,text,started) VALUES (?,?,?,?,?)"));
    q.addBindValue(alarm.kind);
    q.addBindValue(alarm.port);
    q.addBindValue(alarm.sim);
    q.addBindValue(alarm.text);
    q.addBindValue(alarm.started);
    if (!q.exec()) {
        fail(QStringLiteral("cannot write ") + m_openPath, q.lastError());
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

bool MonitorHistory::alarmEnded(qint64 id, qint64 ended) {
    if (!isOpen() || id <= 0 || (m_gate && !m_gate()))
        return false;
    bool done = false;
    {
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        // The IS NULL test ends an alarm only once; a second call keeps the first end time.
        q.prepare(QStringLiteral("UPDATE ALARMS SET ended = ? WHERE id = ? AND ended IS NULL"));
        q.addBindValue(ended);
        q.addBindValue(id);
        done = q.exec() || fail(QStringLiteral("cannot write ") + m_openPath, q.lastError());
    }
    replaceIfDamaged();
    return done;
}

// An alarm that is still open has a NULL ended, which comes back as 0. A failed query returns an
// empty list without calling fail.
std::vector<MonitorHistory::AlarmRow> MonitorHistory::alarms() {
    std::vector<AlarmRow> rows;
    if (!isOpen())
        return rows;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id,kind,port,sim,text,started,ended FROM ALARMS ORDER BY id")))
        return rows;
    while (q.next())
        rows.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                        q.value(3).toInt(), q.value(4).toString(), q.value(5).toLongLong(),
                        q.value(6).isNull() ? 0 : q.value(6).toLongLong()});
    return rows;
}
