#include "cdr_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <sqlite3.h>

namespace {

QString columnList(const QString& prefix = QString()) {
    QStringList names;
    for (const QString& name : CdrRecord::columnNames())
        names << prefix + name;
    return names.join(QLatin1Char(','));
}

QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QString columnDefinitions() {
    QStringList defs;
    for (const QString& name : CdrRecord::columnNames())
        defs << name + QStringLiteral(" TEXT");
    return defs.join(QLatin1Char(','));
}

// Binds the values to the first places of a statement and the record's columns after them, by
// position: a prepared statement used again never keeps a binding from its last use.
void bindAt(QSqlQuery& query, std::initializer_list<QVariant> values, const CdrRecord* record = nullptr) {
    int at = 0;
    for (const QVariant& value : values)
        query.bindValue(at++, value);
    if (record)
        for (const QString& value : record->values)
            query.bindValue(at++, value.isNull() ? QStringLiteral("") : value);
}

CdrRecord recordAt(const QSqlQuery& query, int first) {
    CdrRecord record;
    for (int i = 0; i < CdrRecord::kColumns; ++i)
        record[i] = query.value(first + i).toString();
    return record;
}

} // namespace

CdrStore::CdrStore(QString templatePath, QObject* parent)
    : QObject(parent), m_templatePath(std::move(templatePath)),
      m_connection(QStringLiteral("cdr-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

CdrStore::~CdrStore() {
    close();
}

QString CdrStore::createTableSql() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS CDR (") + columnDefinitions() + QLatin1Char(')');
}

bool CdrStore::makeTemplate(const QString& path, QString* error) {
    QFile::remove(path);
    const QString name = QStringLiteral("cdr-template-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(createTableSql());
            if (!ok && error)
                *error = query.lastError().text();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

void CdrStore::setPath(const QString& path) {
    if (path == m_path)
        return;
    close();
    m_path = path;
}

QSqlDatabase CdrStore::database() const {
    return QSqlDatabase::database(m_connection, false);
}

void CdrStore::close() {
    m_statements.clear();
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_openPath.clear();
    m_count = -1;
}

bool CdrStore::fail(const QString& what, const QString& detail) {
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

bool CdrStore::ensureDatabase() {
    if (m_path.isEmpty())
        m_path = m_fallbackPath;
    if (m_path.isEmpty() || m_path == QLatin1String(":memory:") || QFileInfo::exists(m_path))
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Without a template SQLite makes the file itself when it opens it.
    if (!QFileInfo::exists(m_templatePath))
        return false;
    return QFile::copy(m_templatePath, m_path);
}

bool CdrStore::open() {
    ensureDatabase();
    if (m_path.isEmpty())
        return fail(QStringLiteral("no database file"), QString());
    if (QFileInfo(m_path).absoluteFilePath() == QFileInfo(m_templatePath).absoluteFilePath())
        return fail(QStringLiteral("the template is never written"), m_path);
    if (m_openPath == m_path && database().isOpen())
        return true;
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        return fail(QStringLiteral("cannot open ") + m_path, db.lastError().text());
    m_openPath = m_path;
    QSqlQuery query(db);
    const QString pendingColumns =
        QStringLiteral("mcu TEXT NOT NULL, record_id TEXT NOT NULL, digest TEXT, ");
    const QStringList statements{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=FULL"),
        // Large reads (the list, the exports) map the file instead of copying every page.
        QStringLiteral("PRAGMA mmap_size=268435456"),
        createTableSql(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR_PENDING (") + pendingColumns + columnDefinitions() +
            QStringLiteral(", PRIMARY KEY (mcu, record_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR_STORED (") + pendingColumns +
            QStringLiteral("PRIMARY KEY (mcu, record_id))"),
    };
    for (const QString& sql : statements) {
        if (!query.exec(sql)) {
            const QString detail = query.lastError().text();
            // Qt removes a connection cleanly only once no query or handle of it is left.
            query = QSqlQuery();
            db = QSqlDatabase();
            close();
            return fail(QStringLiteral("cannot prepare ") + m_path, detail);
        }
    }
    return true;
}

bool CdrStore::checkpoint() {
    if (!QSqlDatabase::contains(m_connection) || !database().isOpen())
        return true;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next())
        return fail(QStringLiteral("cannot write ") + m_path, query.lastError().text());
    // busy, frames in the log, frames moved into the file
    const bool done = query.value(0).toInt() == 0 && query.value(1).toInt() == query.value(2).toInt();
    return done || fail(QStringLiteral("cannot write ") + m_path, QStringLiteral("the database is busy"));
}

bool CdrStore::writeAllowed() {
    if (m_gate && !m_gate())
        return fail(QStringLiteral("cannot write ") + m_path, QStringLiteral("disk I/O error"));
    return true;
}

QSqlQuery& CdrStore::statement(const QString& sql) {
    std::unique_ptr<QSqlQuery>& query = m_statements[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(database());
        query->prepare(sql);
    }
    return *query;
}

bool CdrStore::run(QSqlQuery& query, const QString& what) {
    if (query.exec())
        return true;
    return fail(what, query.lastError().text());
}

bool CdrStore::putPending(const Pending& p) {
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery& query =
        statement(QStringLiteral("INSERT OR REPLACE INTO CDR_PENDING (mcu,record_id,digest,") + columnList() +
                  QStringLiteral(") VALUES (?,?,?,") + placeholders(CdrRecord::kColumns) + QLatin1Char(')'));
    bindAt(query, {p.mcu, p.recordId, p.digest}, &p.record);
    return run(query, QStringLiteral("cannot write ") + m_path);
}

std::vector<CdrStore::Pending> CdrStore::readPending(const QString& mcu, bool all, bool* ok) {
    std::vector<Pending> result;
    if (ok)
        *ok = false;
    if (!open())
        return result;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT mcu,record_id,digest,") + columnList() +
                  QStringLiteral(" FROM CDR_PENDING") + (all ? QString() : QStringLiteral(" WHERE mcu = ?")) +
                  QStringLiteral(" ORDER BY rowid"));
    if (!all)
        query.addBindValue(mcu);
    if (!run(query, QStringLiteral("cannot read ") + m_path))
        return result;
    while (query.next())
        result.push_back({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                          recordAt(query, 3)});
    if (ok)
        *ok = !query.lastError().isValid();
    return result;
}

std::vector<CdrStore::Pending> CdrStore::pendingFor(const QString& mcu, bool* ok) {
    return readPending(mcu, false, ok);
}

std::vector<CdrStore::Pending> CdrStore::allPending(bool* ok) {
    return readPending(QString(), true, ok);
}

bool CdrStore::isPending(const QString& mcu, const QString& recordId) {
    if (!open())
        return false;
    QSqlQuery& query = statement(QStringLiteral("SELECT 1 FROM CDR_PENDING WHERE mcu = ? AND record_id = ?"));
    bindAt(query, {mcu, recordId});
    const bool found = run(query, QStringLiteral("cannot read ") + m_path) && query.next();
    query.finish(); // a statement left open would keep the log from being folded into the file
    return found;
}

std::optional<CdrRecord> CdrStore::commitPending(const QString& mcu, const QString& recordId) {
    if (!open())
        return std::nullopt;
    QSqlDatabase db = database();
    QSqlQuery& read = statement(QStringLiteral("SELECT digest,") + columnList() +
                                QStringLiteral(" FROM CDR_PENDING WHERE mcu = ? AND record_id = ?"));
    bindAt(read, {mcu, recordId});
    if (!run(read, QStringLiteral("cannot read ") + m_path) || !read.next()) {
        read.finish();
        return std::nullopt;
    }
    const QString digest = read.value(0).toString();
    const CdrRecord record = recordAt(read, 1);
    read.finish();
    if (!writeAllowed())
        return std::nullopt;
    const QString what = QStringLiteral("cannot write ") + m_path;
    // The move need not reach the disk before the next commit: should it be lost, the record
    // is still pending and the next download settles it by its ID. The write-ahead log keeps
    // the file whole either way; the next pending record's commit syncs this one with it.
    QSqlQuery sync(db);
    sync.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    const auto syncAgain = qScopeGuard([&sync] { sync.exec(QStringLiteral("PRAGMA synchronous=FULL")); });
    if (!db.transaction()) {
        fail(what, db.lastError().text());
        return std::nullopt;
    }
    QSqlQuery& insert =
        statement(QStringLiteral("INSERT INTO CDR (") + columnList() + QStringLiteral(") VALUES (") +
                  placeholders(CdrRecord::kColumns) + QLatin1Char(')'));
    bindAt(insert, {}, &record);
    QSqlQuery& remember =
        statement(QStringLiteral("INSERT OR REPLACE INTO CDR_STORED (mcu,record_id,digest) VALUES (?,?,?)"));
    bindAt(remember, {mcu, recordId, digest});
    QSqlQuery& remove = statement(QStringLiteral("DELETE FROM CDR_PENDING WHERE mcu = ? AND record_id = ?"));
    bindAt(remove, {mcu, recordId});
    QSqlQuery& forget = statement(
        QStringLiteral("DELETE FROM CDR_STORED WHERE rowid <= (SELECT max(rowid) FROM CDR_STORED) - ?"));
    bindAt(forget, {kRememberedIds});
    const bool ok = run(insert, what) && run(remember, what) && run(remove, what) && run(forget, what);
    if (!ok || !db.commit()) {
        if (ok)
            fail(what, db.lastError().text());
        db.rollback();
        return std::nullopt;
    }
    if (m_count >= 0)
        ++m_count;
    emit recordStored(record);
    return record;
}

bool CdrStore::wasStored(const QString& mcu, const QString& recordId, const QString& digest) {
    if (!open())
        return false;
    QSqlQuery& query =
        statement(QStringLiteral("SELECT 1 FROM CDR_STORED WHERE mcu = ? AND record_id = ? AND digest = ?"));
    bindAt(query, {mcu, recordId, digest});
    const bool found = run(query, QStringLiteral("cannot read ") + m_path) && query.next();
    query.finish();
    return found;
}

bool CdrStore::append(const CdrRecord& record) {
    // A record without port and SIM is no call: neither stored nor listed.
    if (record[CdrRecord::port].isEmpty() && record[CdrRecord::sim].isEmpty())
        return true;
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO CDR (") + columnList() + QStringLiteral(") VALUES (") +
                  placeholders(CdrRecord::kColumns) + QLatin1Char(')'));
    bindAt(query, {}, &record);
    if (!run(query, QStringLiteral("cannot write ") + m_path))
        return false;
    if (m_count >= 0)
        ++m_count;
    emit recordStored(record);
    return true;
}

qint64 CdrStore::count() {
    if (!open())
        return -1;
    if (m_count >= 0)
        return m_count;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT count(*) FROM CDR"));
    if (!run(query, QStringLiteral("cannot read ") + m_path) || !query.next())
        return -1;
    m_count = query.value(0).toLongLong();
    return m_count;
}

qint64 CdrStore::lastRowId() {
    if (!open())
        return -1;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM CDR"));
    if (!run(query, QStringLiteral("cannot read ") + m_path) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool CdrStore::forEachRow(const std::function<void(const QSqlQuery&)>& visit, qint64 upToRowId) {
    if (!open())
        return false;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (upToRowId < 0) {
        query.prepare(QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM CDR"));
    } else {
        query.prepare(QStringLiteral("SELECT ") + columnList() +
                      QStringLiteral(" FROM CDR WHERE rowid <= ?"));
        query.addBindValue(upToRowId);
    }
    if (!run(query, QStringLiteral("cannot read ") + m_path))
        return false;
    while (query.next())
        visit(query);
    if (query.lastError().isValid())
        return fail(QStringLiteral("cannot read ") + m_path, query.lastError().text());
    return true;
}

bool CdrStore::forEachRecord(const std::function<void(const CdrRecord&)>& visit, qint64 upToRowId) {
    return forEachRow([&visit](const QSqlQuery& query) { visit(recordAt(query, 0)); }, upToRowId);
}

bool CdrStore::forEachCells(const std::function<void(const CdrCells&)>& visit, qint64 upToRowId) {
    if (!open())
        return false;
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 ||
        !*static_cast<sqlite3* const*>(handle.constData())) {
        // Another driver build: read through Qt SQL.
        std::array<QByteArray, CdrRecord::kColumns> utf8;
        CdrCells cells;
        return forEachRow(
            [&](const QSqlQuery& query) {
                for (int c = 0; c < CdrRecord::kColumns; ++c) {
                    utf8[std::size_t(c)] = query.value(c).toString().toUtf8();
                    cells[std::size_t(c)] = utf8[std::size_t(c)];
                }
                visit(cells);
            },
            upToRowId);
    }
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    const QByteArray sql = (QStringLiteral("SELECT ") + columnList() + QStringLiteral(" FROM CDR") +
                            (upToRowId < 0 ? QString() : QStringLiteral(" WHERE rowid <= ?")))
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        return fail(QStringLiteral("cannot read ") + m_path, QString::fromUtf8(sqlite3_errmsg(db)));
    if (upToRowId >= 0)
        sqlite3_bind_int64(statement, 1, upToRowId);
    CdrCells cells;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < CdrRecord::kColumns; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            cells[std::size_t(c)] = QByteArrayView(text, text ? sqlite3_column_bytes(statement, c) : 0);
        }
        visit(cells);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("cannot read ") + m_path, QString::fromUtf8(sqlite3_errmsg(db)));
    return true;
}

bool CdrStore::deleteRowsUpTo(qint64 rowId) {
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM CDR WHERE rowid <= ?"));
    query.addBindValue(rowId);
    m_count = -1;
    if (!run(query, QStringLiteral("cannot write ") + m_path))
        return false;
    emit cleared();
    return true;
}

bool CdrStore::clear() {
    if (!QFileInfo::exists(m_path.isEmpty() ? m_fallbackPath : m_path)) {
        emit cleared();
        return true;
    }
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM CDR"));
    m_count = -1;
    if (!run(query, QStringLiteral("cannot write ") + m_path))
        return false;
    emit cleared();
    return true;
}
