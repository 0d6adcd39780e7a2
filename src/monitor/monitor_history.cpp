#include "monitor_history.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <algorithm>

MonitorHistory::MonitorHistory()
    : m_connection(QStringLiteral("monitor-history-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

MonitorHistory::~MonitorHistory() {
    close();
}

bool MonitorHistory::fail(const QString& what, const QString& detail) {
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

bool MonitorHistory::open(const QString& path) {
    if (m_openPath == path && !path.isEmpty())
        return true;
    close();
    if (path.isEmpty())
        return fail(QStringLiteral("no history file"), QString());
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = false;
    QString detail;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=300"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = true;
            for (const char* sql :
                 {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
                  "CREATE TABLE IF NOT EXISTS TIMELINE (t INTEGER NOT NULL, port INTEGER NOT NULL, "
                  "signal INTEGER, registration INTEGER, call INTEGER, sim INTEGER)",
                  "CREATE INDEX IF NOT EXISTS TIMELINE_BY_PORT ON TIMELINE(port, t)",
                  // Retention drops the oldest samples: found through this index, never by a sort.
                  "CREATE INDEX IF NOT EXISTS TIMELINE_BY_TIME ON TIMELINE(t)",
                  "CREATE TABLE IF NOT EXISTS ALARMS (id INTEGER PRIMARY KEY, kind TEXT, port INTEGER, "
                  "sim INTEGER, text TEXT, started INTEGER NOT NULL, ended INTEGER)"}) {
                if (!q.exec(QLatin1String(sql))) {
                    ok = false;
                    detail = q.lastError().text();
                    break;
                }
            }
        } else {
            detail = db.lastError().text();
        }
        if (!ok)
            db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(m_connection);
        return fail(QStringLiteral("cannot open ") + path, detail);
    }
    m_openPath = path;
    m_rows = -1;
    return true;
}

void MonitorHistory::close() {
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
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
    if (m_gate && !m_gate())
        return fail(QStringLiteral("cannot write ") + m_openPath, QStringLiteral("disk I/O error"));
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.transaction())
        return fail(QStringLiteral("cannot write ") + m_openPath, db.lastError().text());
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO TIMELINE (t,port,signal,registration,call,sim) VALUES (?,?,?,?,?,?)"));
    for (const Row& row : rows) {
        const TimelineSample& s = row.sample;
        q.bindValue(0, s.t);
        q.bindValue(1, row.port);
        q.bindValue(2, s.hasSignal() ? QVariant(s.signalDb) : QVariant(QMetaType(QMetaType::Int)));
        q.bindValue(3, int(s.registration));
        q.bindValue(4, int(s.call));
        q.bindValue(5, s.sim);
        if (!q.exec()) {
            const QString detail = q.lastError().text();
            db.rollback();
            return fail(QStringLiteral("cannot write ") + m_openPath, detail);
        }
    }
    if (!db.commit()) {
        const QString detail = db.lastError().text();
        db.rollback();
        return fail(QStringLiteral("cannot write ") + m_openPath, detail);
    }
    ++m_sampleWrites;
    if (m_rows >= 0)
        m_rows += qint64(rows.size());
    return true;
}

bool MonitorHistory::prune(qint64 olderThan, qint64 maxRows) {
    if (!isOpen())
        return false;
    if (m_gate && !m_gate())
        return fail(QStringLiteral("cannot write ") + m_openPath, QStringLiteral("disk I/O error"));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("DELETE FROM TIMELINE WHERE t < ?"));
    q.addBindValue(olderThan);
    if (!q.exec())
        return fail(QStringLiteral("cannot write ") + m_openPath, q.lastError().text());
    if (q.numRowsAffected() > 0 && m_rows >= 0)
        m_rows -= q.numRowsAffected();
    if (maxRows <= 0)
        return true;
    // The row count is read once and then kept, so a batch never counts the whole table.
    if (m_rows < 0 && (m_rows = sampleCount()) < 0)
        return false;
    if (m_rows <= maxRows)
        return true;
    // The oldest go first.
    q.prepare(
        QStringLiteral("DELETE FROM TIMELINE WHERE rowid IN (SELECT rowid FROM TIMELINE ORDER BY t, rowid "
                       "LIMIT ?)"));
    q.addBindValue(m_rows - maxRows);
    if (!q.exec())
        return fail(QStringLiteral("cannot write ") + m_openPath, q.lastError().text());
    m_rows -= std::max(0, q.numRowsAffected());
    return true;
}

qint64 MonitorHistory::sampleCount() {
    if (!isOpen())
        return -1;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM TIMELINE")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

std::vector<TimelineSample> MonitorHistory::samples(int port, qint64 from, qint64 to, int maxPoints) {
    std::vector<TimelineSample> result;
    if (!isOpen() || to < from)
        return result;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    const qint64 slice = maxPoints > 0 ? std::max<qint64>(1, (to - from) / maxPoints + 1) : 0;
    if (slice > 0) {
        // SQLite gives the other columns of the row that holds max(t) of each slice.
        q.prepare(
            QStringLiteral("SELECT max(t),signal,registration,call,sim FROM TIMELINE WHERE port = ? AND t "
                           "BETWEEN ? AND ? GROUP BY (t - ?) / ? ORDER BY 1"));
        q.addBindValue(port);
        q.addBindValue(from);
        q.addBindValue(to);
        q.addBindValue(from);
        q.addBindValue(slice);
    } else {
        q.prepare(QStringLiteral("SELECT t,signal,registration,call,sim FROM TIMELINE WHERE port = ? AND t "
                                 "BETWEEN ? AND ? ORDER BY t, rowid"));
        q.addBindValue(port);
        q.addBindValue(from);
        q.addBindValue(to);
    }
    if (!q.exec()) {
        fail(QStringLiteral("cannot read ") + m_openPath, q.lastError().text());
        return result;
    }
    while (q.next()) {
        TimelineSample s;
        s.t = q.value(0).toLongLong();
        s.signalDb = q.value(1).isNull() ? TimelineSample::kNoSignal : q.value(1).toInt();
        s.registration = Registration(std::clamp(q.value(2).toInt(), 0, 4));
        s.call = CallState(std::clamp(q.value(3).toInt(), 0, 3));
        s.sim = q.value(4).toInt();
        result.push_back(s);
    }
    return result;
}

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

qint64 MonitorHistory::alarmStarted(const AlarmRow& alarm) {
    if (!isOpen() || (m_gate && !m_gate()))
        return 0;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("INSERT INTO ALARMS (kind,port,sim,text,started) VALUES (?,?,?,?,?)"));
    q.addBindValue(alarm.kind);
    q.addBindValue(alarm.port);
    q.addBindValue(alarm.sim);
    q.addBindValue(alarm.text);
    q.addBindValue(alarm.started);
    if (!q.exec()) {
        fail(QStringLiteral("cannot write ") + m_openPath, q.lastError().text());
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

bool MonitorHistory::alarmEnded(qint64 id, qint64 ended) {
    if (!isOpen() || id <= 0 || (m_gate && !m_gate()))
        return false;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.prepare(QStringLiteral("UPDATE ALARMS SET ended = ? WHERE id = ? AND ended IS NULL"));
    q.addBindValue(ended);
    q.addBindValue(id);
    if (!q.exec())
        return fail(QStringLiteral("cannot write ") + m_openPath, q.lastError().text());
    return true;
}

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
