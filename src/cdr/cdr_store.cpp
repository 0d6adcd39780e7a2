/*
 * Keeps call detail records either in a local SQLite file or in a PostgreSQL database that every
 * CdrStore of the process naming the same URL shares through one Session. A record first arrives
 * as a pending row in CDR_PENDING. When it is committed it moves into CDR, and CDR_STORED keeps
 * its key so a record offered again can be recognised as stored. Writes can be tied to a gateway
 * lock: a QLockFile beside the file, or a PostgreSQL session advisory lock per ESN. Each operation
 * calls open() first, which creates the tables when needed and, on a server, reconnects a session
 * that does not answer. fail() sets m_lastError and marks the shared session suspect.
 */
#include "cdr_store.h"

#include "cdr/cdr_server_writer.h"
#include "cdr/cdr_store_session.h"
#include "cdr/cdr_store_sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <set>
#include <sqlite3.h>

namespace {

// The first key of the advisory locks of gateway downloads ("HALY"); the second is the ESN's hash.
constexpr int kLockClass = 0x48414C59;

// The address with its password removed. It serves both in messages and as path(), so the password
// never shows in either.
QString serverAddressText(const QString& url) {
    return QUrl(url).toString(QUrl::RemovePassword);
}

// A row of the pending table (mcu, record_id, digest, the sixteen columns) as the gateway sent it.
CdrStore::Pending pendingAt(const QSqlQuery& query) {
    // Column positions must follow the SELECT lists of readPending: mcu, record_id and digest at 0
    // to 2, and the sixteen record columns from 3.
    return {cdrsql::sentTextAt(query, 0), cdrsql::sentTextAt(query, 1), cdrsql::sentTextAt(query, 2),
            cdrsql::sentRecordAt(query, 3)};
}

} // namespace

// The process-wide map from server URL to the Session that every store of that URL shares.
// setServer counts the stores in users and removes the entry when the last one leaves.
std::map<QString, std::unique_ptr<CdrStore::Session>>& CdrStore::sessions() {
    static std::map<QString, std::unique_ptr<Session>> all;
    return all;
}

// The UUID gives each store its own name in Qt's global connection registry, so several stores can
// each hold a SQLite connection at once.
CdrStore::CdrStore(QString templatePath, QObject* parent)
    : QObject(parent), m_templatePath(std::move(templatePath)),
      m_connection(QStringLiteral("cdr-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

// Clearing the server lets go of any lock and gives up this store's share of the session, closing
// its connections if it was the last user. close() then removes the store's own SQLite connection.
CdrStore::~CdrStore() {
    setServer(QString());
    close();
}

// The text is trimmed before its scheme is read. Only "postgresql" and "postgres" count, so an
// empty text or a file path gives false.
bool CdrStore::isServerUrl(const QString& text) {
    const QString scheme = QUrl(text.trimmed()).scheme();
    return scheme == u"postgresql" || scheme == u"postgres";
}

// An empty text means the file store. A non-empty one must parse strictly, use a server scheme,
// name a host, and have a path of exactly one segment. For example, "/db" passes, while "/" (size
// 1) and "/a/b" (a '/' at index 2) fail. The error text is written only when a pointer is given.
bool CdrStore::setServer(const QString& url, QString* error) {
    const QString text = url.trimmed();
    if (!text.isEmpty()) {
        const QUrl parsed(text, QUrl::StrictMode);
        QString problem;
        if (!parsed.isValid() || !isServerUrl(text))
            problem = QStringLiteral("not a postgresql:// address");
        else if (parsed.host().isEmpty())
            problem = QStringLiteral("no host in ") + serverAddressText(text);
        else if (parsed.path().size() < 2 || parsed.path().indexOf(u'/', 1) >= 0)
            problem = QStringLiteral("no database name in ") + serverAddressText(text);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
    }
    // The same address, once trimmed, keeps the lock, the session and the statements as they are.
    if (text == m_server)
        return true;
    // The lock goes before anything else, because letGoOfLock flushes queued work and unlocks over
    // the session connection, which is still there at this point.
    letGoOfLock();
    close();
    if (!m_server.isEmpty()) {
        auto found = sessions().find(m_server);
        // Only the last store to leave flushes the session and closes every connection name the
        // session recorded. Any other store just lowers the count.
        if (found != sessions().end() && --found->second->users == 0) {
            flushQueued(found->second.get()); // nothing queued is dropped unsaid
            for (const QString& name : found->second->names) {
                if (!QSqlDatabase::contains(name))
                    continue;
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
            sessions().erase(found);
        }
    }
    m_server = text;
    // A generation of -1 matches no session, so the next open or statement forgets the statements
    // prepared before. A count of -1 means the count must be read again.
    m_generation = -1;
    m_count = -1;
    if (!m_server.isEmpty()) {
        // operator[] leaves a null entry for a new URL, so the first store of that URL makes the
        // Session and gives it a unique base name.
        std::unique_ptr<Session>& entry = sessions()[m_server];
        if (!entry) {
            entry = std::make_unique<Session>();
            entry->url = m_server;
            entry->baseName =
                QStringLiteral("cdr-server-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        ++entry->users;
    }
    // Emitted for every change of source, including a switch back to the file store.
    emit sourceChanged();
    return true;
}

// Gives nullptr for the file store, and also when no entry exists for the URL.
CdrStore::Session* CdrStore::session() const {
    if (m_server.isEmpty())
        return nullptr;
    const auto found = sessions().find(m_server);
    return found == sessions().end() ? nullptr : found->second.get();
}

// The server lock is held per ESN, so a new ESN first lets go of the old lock and forgets the
// count.
void CdrStore::setEsn(const QString& esn) {
    if (esn == m_esn)
        return;
    letGoOfLock();
    m_esn = esn;
    m_count = -1;
    emit sourceChanged();
}

QString CdrStore::path() const {
    return usesServer() ? serverAddressText(m_server) : m_path;
}

// The esn placeholder always comes first, so callers bind m_esn before the rest. For example, with
// "mcu = ?" a server gives " WHERE esn = ? AND mcu = ?" and a file gives " WHERE mcu = ?". An
// empty rest gives " WHERE esn = ?" or nothing.
QString CdrStore::esnFilter(const QString& rest) const {
    return usesServer() ? QStringLiteral(" WHERE esn = ?") +
                              (rest.isEmpty() ? QString() : QStringLiteral(" AND ") + rest)
                        : (rest.isEmpty() ? QString() : QStringLiteral(" WHERE ") + rest);
}

// Drops every statement this store prepared, for instance ones prepared on a connection of an
// older session generation.
void CdrStore::forgetStatements() {
    m_statements.clear();
}

// A new session: what the old one held (statements, locks, tables checked) is gone. The old driver
// goes with its connection, so the statements prepared on it are let go without a word to a server
// that is no longer there.
bool CdrStore::connectServer(Session* s) {
    // A generation above zero means an earlier connection was made under this name, so it is
    // removed before a new one is added.
    if (s->generation > 0 && QSqlDatabase::contains(s->connection()))
        QSqlDatabase::removeDatabase(s->connection());
    s->prepared.clear(); // after its driver: nothing is said to the lost server
    // Raising the generation makes every sharing store forget its statements, and makes
    // holdsGatewayLock false for locks taken before. The advisory locks ended with the old server
    // session, so the locked set is emptied.
    ++s->generation;
    s->suspect = false;
    s->tablesReady = false;
    s->locked.clear();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), s->connection());
    // The connection name is recorded so that setServer, for the last user, can close and remove
    // it.
    s->names.push_back(s->connection());
    cdrserver::configureConnection(db, m_server, kServerConnectSeconds);
    // A failed open leaves the session suspect, so the next open tries to connect again.
    if (!db.open()) {
        s->suspect = true;
        return fail(QStringLiteral("cannot open ") + path(), db.lastError().text());
    }
    // Only a pending record must be on disk before its acknowledgement goes out: its
    // transaction asks for that itself. Everything else (the move into cdr above all) may
    // reach the disk a moment later; lost to a crash, the record is still pending and the
    // next download settles it by its ID.
    QString error;
    if (!cdrserver::setUpSession(db, cdrserver::SessionUse::General, &error)) {
        s->suspect = true;
        return fail(QStringLiteral("cannot open ") + path(), error);
    }
    return true;
}

// Tables are checked once per session generation, because connectServer clears tablesReady. The
// statements of a store are forgotten when the session it last used has been replaced.
bool CdrStore::openServer() {
    Session* s = session();
    if (!s)
        return fail(QStringLiteral("no server"), QString());
    if (!s->answers() && !connectServer(s))
        return false;
    if (m_generation != s->generation) {
        forgetStatements();
        m_generation = s->generation;
    }
    if (s->tablesReady)
        return true;
    QSqlDatabase db = database();
    QSqlQuery query(db);
    // The columns the pending and the stored tables share. The trailing ", " lets the next
    // definitions follow straight on.
    const QString bookkeeping = QStringLiteral(
        "esn TEXT NOT NULL, mcu TEXT NOT NULL, record_id TEXT NOT NULL, digest TEXT NOT NULL, ");
    // Two collectors starting together must not both make the tables: the transaction lock orders them.
    const QStringList statements{
        QStringLiteral("SELECT pg_advisory_xact_lock(%1, 0)").arg(kLockClass),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR (row_id BIGSERIAL PRIMARY KEY, esn TEXT NOT NULL, ") +
            cdrsql::columnDefinitions() + QLatin1Char(')'),
        QStringLiteral("CREATE INDEX IF NOT EXISTS cdr_esn_row ON CDR (esn, row_id)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR_PENDING (seq BIGSERIAL, ") + bookkeeping +
            cdrsql::columnDefinitions() + QStringLiteral(", PRIMARY KEY (esn, mcu, record_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR_STORED (") + bookkeeping +
            QStringLiteral("stored_at TIMESTAMPTZ NOT NULL DEFAULT now(), "
                           "PRIMARY KEY (esn, mcu, record_id, digest))"),
    };
    // The advisory lock taken first is a transaction lock, so it is held until the commit or
    // rollback. A second collector waits at that SELECT until the first has made the tables.
    if (!db.transaction())
        return fail(QStringLiteral("cannot prepare ") + path(), db.lastError().text());
    // If any statement fails, the transaction is rolled back, which also ends the advisory lock,
    // and tablesReady stays false so the next open tries again.
    for (const QString& sql : statements) {
        if (!query.exec(sql)) {
            const QString detail = query.lastError().text();
            db.rollback();
            return fail(QStringLiteral("cannot prepare ") + path(), detail);
        }
    }
    if (!db.commit())
        return fail(QStringLiteral("cannot prepare ") + path(), db.lastError().text());
    s->tablesReady = true;
    return true;
}

// m_lockTaken is set only when a lock is really held. From then on writeAllowed refuses writes
// once the lock is lost. A file store with no path or ":memory:" answers Taken without holding
// anything.
CdrStore::LockResult CdrStore::tryLockGateway() {
    const LockResult result = usesServer() ? lockServerGateway() : lockFileGateway();
    // A store in memory has no lock to hold, and nobody to share it with.
    if (result == LockResult::Taken && holdsGatewayLock())
        m_lockTaken = true;
    return result;
}

// The lock query runs on the session connection, so the store must be open first.
CdrStore::LockResult CdrStore::lockServerGateway() {
    if (!open())
        return LockResult::Failed;
    // A lock already held for this ESN and generation is answered without a second query to the
    // server.
    if (holdsGatewayLock())
        return LockResult::Taken;
    const LockResult result = askServerLock();
    // A session lost while nothing used it (the server restarted between two downloads) shows at the
    // first statement of the next download, this one, before anything is written: the lock is asked
    // for on a new session rather than the download failing on the old one.
    Session* s = session();
    // This is a single retry on a new session, taken only when the failure came from a session
    // that no longer answers.
    if (result == LockResult::Failed && !s->answers() && connectServer(s) && open())
        return askServerLock();
    return result;
}

// PostgreSQL grants a session advisory lock again to the session that already holds it. Two stores
// of this process on one session would therefore both get it, and the locked set refuses the
// second.
CdrStore::LockResult CdrStore::askServerLock() {
    Session* s = session();
    // The session's lock is one per ESN however many stores of this process share the session.
    if (s->locked.count(m_esn)) {
        fail(QStringLiteral("the gateway is locked"), m_esn);
        return LockResult::HeldElsewhere;
    }
    QSqlQuery query(database());
    // hashtext turns the ESN into the integer second key. The first key keeps these locks apart
    // from other advisory locks.
    query.prepare(QStringLiteral("SELECT pg_try_advisory_lock(%1, hashtext(?))").arg(kLockClass));
    cdrsql::bindAt(query, {m_esn});
    // A failed query leaves the session suspect, which lets lockServerGateway retry on a new
    // session.
    if (!run(query, QStringLiteral("cannot lock ") + path()) || !query.next())
        return LockResult::Failed;
    // false means another server session, such as another collector, holds the lock for this ESN.
    if (!query.value(0).toBool()) {
        fail(QStringLiteral("the gateway is locked"), m_esn);
        return LockResult::HeldElsewhere;
    }
    s->locked.insert(m_esn);
    // The pending cache is valid only under the lock (see pendingCacheUsable), so it is read again
    // once the lock is taken.
    m_pendingCached = false;
    // The ESN and the generation are both kept, so holdsGatewayLock and letGoOfLock can tell
    // whether this lock still exists.
    m_lockedEsn = m_esn;
    m_lockGeneration = s->generation;
    return LockResult::Taken;
}

CdrStore::LockResult CdrStore::lockFileGateway() {
    if (m_lockFile && m_lockFile->isLocked())
        return LockResult::Taken;
    takeFallbackPathWhenEmpty();
    // Nothing outside this process can write to an unnamed or in-memory database, so no lock is
    // needed.
    if (m_path.isEmpty() || m_path == QLatin1String(":memory:"))
        return LockResult::Taken; // nobody else can write there
    // The lock goes beside the file, which the first record makes.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // The lock file is the database path with ".lock" added, for example "CDR.mdb.lock".
    m_lockFile = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    // Never stale by age: a lock file whose process is gone is taken over.
    m_lockFile->setStaleLockTime(0);
    // A timeout of 0 tries once, without waiting.
    if (m_lockFile->tryLock(0))
        return LockResult::Taken;
    // LockFailedError means another holder has the lock. Any other error, such as a lock file that
    // cannot be written, is reported as Failed. Either way the object is dropped, so isLocked is
    // false afterwards.
    const bool held = m_lockFile->error() == QLockFile::LockFailedError;
    m_lockFile.reset();
    if (held) {
        fail(QStringLiteral("the gateway is locked"), m_path);
        return LockResult::HeldElsewhere;
    }
    fail(QStringLiteral("cannot lock ") + m_path, QStringLiteral("the lock file cannot be written"));
    return LockResult::Failed;
}

// Clearing m_lockTaken means writes no longer need the lock, unless m_lockRequired asks for it.
void CdrStore::unlockGateway() {
    letGoOfLock();
    m_lockTaken = false;
}

// Queued work is flushed while the lock is still held. The lock file, if any, is then released and
// the pending cache dropped.
void CdrStore::letGoOfLock() {
    // Work queued under the lock is written while it is held.
    if (Session* s = session(); s && serverLockTaken())
        flushQueued(s);
    m_lockFile.reset();
    m_pendingCached = false;
    // Only a server lock needs an unlock statement.
    if (!serverLockTaken())
        return;
    Session* s = session();
    // The unlock is sent only on the generation that took the lock. A newer session never held it,
    // and the old one took it along when it ended. The answer of the unlock is not checked.
    if (s && m_lockGeneration == s->generation && QSqlDatabase::contains(s->connection())) {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("SELECT pg_advisory_unlock(%1, hashtext(?))").arg(kLockClass));
        cdrsql::bindAt(query, {m_lockedEsn});
        query.exec();
        s->locked.erase(m_lockedEsn);
    }
    // Cleared in every case, so serverLockTaken reads false from here on.
    m_lockedEsn.clear();
    m_lockGeneration = -1;
}

// A server lock counts only for the current ESN on the current generation. A reconnect therefore
// makes the lock read as lost.
bool CdrStore::holdsGatewayLock() const {
    if (usesServer()) {
        const Session* s = session();
        return s && serverLockTaken() && m_lockedEsn == m_esn && m_lockGeneration == s->generation;
    }
    return m_lockFile && m_lockFile->isLocked();
}

// For a file store, the WAL is checkpointed into the file so the file alone holds every row; the
// path, or empty on failure, is returned. For a server, a fresh SQLite file named CDR.mdb is built
// in a temporary directory that the store keeps, filled with this ESN's rows in one transaction.
QString CdrStore::databaseFileForCopy() {
    if (!usesServer()) {
        ensureDatabase();
        return checkpoint() ? m_path : QString();
    }
    if (!m_copyDir || !m_copyDir->isValid())
        m_copyDir = std::make_unique<QTemporaryDir>();
    const QString file = m_copyDir->filePath(QStringLiteral("CDR.mdb"));
    QString error;
    // makeTemplate removes any copy left from before, so each call starts from an empty table.
    if (!m_copyDir->isValid() || !makeTemplate(file, &error)) {
        fail(QStringLiteral("cannot write a copy"), error);
        return QString();
    }
    const QString name = QStringLiteral("cdr-copy-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        copy.setDatabaseName(file);
        if (copy.open() && copy.transaction()) {
            QSqlQuery insert(copy);
            insert.prepare(QStringLiteral("INSERT INTO CDR (") + cdrsql::columnList() +
                           QStringLiteral(") VALUES (") + cdrsql::placeholders(CdrRecord::kColumns) +
                           QLatin1Char(')'));
            bool inserted = true;
            // A failure while reading and a failed insert both leave ok false, and the empty name
            // is returned.
            ok = forEachRecord([&](const CdrRecord& record) {
                // The text is in its stored form already, the same in both stores.
                int column = 0;
                for (const QString& value : record.values)
                    insert.bindValue(column++, value.isNull() ? QStringLiteral("") : value);
                // After the first failed insert, the && skips the remaining execs.
                inserted = inserted && insert.exec();
            });
            ok = ok && inserted && copy.commit();
            // The query and the inner QSqlDatabase are let go before removeDatabase, because Qt
            // removes a connection cleanly only once nothing of it is left in use.
            insert = QSqlQuery();
        }
        copy.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok ? file : QString();
}

// One schema serves both the template file and the file store's CDR table.
QString CdrStore::createTableSql() {
    return QStringLiteral("CREATE TABLE IF NOT EXISTS CDR (") + cdrsql::columnDefinitions() +
           QLatin1Char(')');
}

// Any old file at the path is removed first, so the template holds only the empty CDR table. The
// connection has a unique name and is removed before returning.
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

// The old file's lock and connection are let go before the path changes, so none of them stays on
// the old file.
void CdrStore::setPath(const QString& path) {
    if (path == m_path)
        return;
    letGoOfLock();
    close();
    m_path = path;
    emit sourceChanged();
}

// The second argument false means a connection is returned but never opened here. On a server it
// is the session's shared connection.
QSqlDatabase CdrStore::database() const {
    if (const Session* s = session())
        return QSqlDatabase::database(s->connection(), false);
    return QSqlDatabase::database(m_connection, false);
}

// m_generation is reset in every case, so statements are prepared again. The path and the count
// are cleared only when this store had its own connection.
void CdrStore::close() {
    m_statements.clear();
    m_generation = -1;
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

// A failure of any kind marks the shared session suspect. It returns false, so callers can write
// "return fail(...)".
bool CdrStore::fail(const QString& what, const QString& detail) {
    if (Session* s = session())
        s->suspect = true;
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

void CdrStore::takeFallbackPathWhenEmpty() {
    if (m_path.isEmpty())
        m_path = m_fallbackPath;
}

// Returns true only when it made a new file by copying the template. It returns false for a
// server, an empty path, ":memory:", a file that already exists, or a missing template.
bool CdrStore::ensureDatabase() {
    if (usesServer())
        return false;
    takeFallbackPathWhenEmpty();
    if (m_path.isEmpty() || m_path == QLatin1String(":memory:") || QFileInfo::exists(m_path))
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // Without a template SQLite makes the file itself when it opens it.
    if (!QFileInfo::exists(m_templatePath))
        return false;
    return QFile::copy(m_templatePath, m_path);
}

bool CdrStore::open() {
    if (usesServer())
        return openServer();
    ensureDatabase();
    if (m_path.isEmpty())
        return fail(QStringLiteral("no database file"), QString());
    // The template is refused as a database, so it stays the empty schema that new files are
    // copied from.
    if (QFileInfo(m_path).absoluteFilePath() == QFileInfo(m_templatePath).absoluteFilePath())
        return fail(QStringLiteral("the template is never written"), m_path);
    // An open connection to the same path is reused as it is.
    if (m_openPath == m_path && database().isOpen())
        return true;
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_path);
    // The busy timeout makes a statement wait for another writer of the file instead of failing at
    // once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        return fail(QStringLiteral("cannot open ") + m_path, db.lastError().text());
    m_openPath = m_path;
    QSqlQuery query(db);
    const QString pendingColumns =
        QStringLiteral("mcu TEXT NOT NULL, record_id TEXT NOT NULL, digest TEXT, ");
    // WAL with FULL synchronisation puts each commit on disk before it returns. fileMove lowers
    // this for its own transaction. 268435456 bytes is 256 MiB.
    const QStringList statements{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=FULL"),
        // Large reads (the list, the exports) map the file instead of copying every page.
        QStringLiteral("PRAGMA mmap_size=268435456"),
        createTableSql(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR_PENDING (") + pendingColumns +
            cdrsql::columnDefinitions() + QStringLiteral(", PRIMARY KEY (mcu, record_id))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS CDR_STORED (") + pendingColumns +
            QStringLiteral("PRIMARY KEY (mcu, record_id))"),
    };
    for (const QString& sql : statements) {
        if (!query.exec(sql)) {
            const QString detail = query.lastError().text();
            // Qt removes a connection cleanly only once no query or handle of it is left.
            query = QSqlQuery();
            db = QSqlDatabase();
            // A failed set-up closes the connection, so the next open starts again from the
            // beginning.
            close();
            return fail(QStringLiteral("cannot prepare ") + m_path, detail);
        }
    }
    return true;
}

// On a server, this only flushes queued work. For a file, the TRUNCATE checkpoint returns a row: a
// busy flag, frames in the log, and frames moved. For example, 0, 12, 12 means done, while 0, 12,
// 8 fails as busy. A file not yet opened has no log to fold, so the answer is true.
bool CdrStore::checkpoint() {
    if (Session* s = session())
        return flushQueued(s);
    if (!QSqlDatabase::contains(m_connection) || !database().isOpen())
        return true;
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next())
        return fail(QStringLiteral("cannot write ") + m_path, query.lastError().text());
    // busy, frames in the log, frames moved into the file
    const bool done = query.value(0).toInt() == 0 && query.value(1).toInt() == query.value(2).toInt();
    return done || fail(QStringLiteral("cannot write ") + m_path, QStringLiteral("the database is busy"));
}

// A gate that answers false is reported as a disk I/O error. The lock is demanded when it is
// required, or once it has been taken.
bool CdrStore::writeAllowed() {
    if (m_gate && !m_gate())
        return fail(QStringLiteral("cannot write ") + path(), QStringLiteral("disk I/O error"));
    if ((m_lockRequired || m_lockTaken) && !holdsGatewayLock())
        return fail(QStringLiteral("cannot write ") + path(), QStringLiteral("the gateway's lock was lost"));
    return true;
}

// Statements are cached by their SQL text. A session whose generation changed first clears the
// whole cache, so no statement of a dead connection is ever run.
QSqlQuery& CdrStore::statement(const QString& sql) {
    if (Session* s = session(); s && m_generation != s->generation) {
        forgetStatements();
        m_generation = s->generation;
    }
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

// In the file, INSERT OR REPLACE on (mcu, record_id) replaces a record that is offered again. The
// server path goes through putServerPending.
bool CdrStore::putPending(const Pending& p) {
    if (!open() || !writeAllowed())
        return false;
    if (usesServer())
        return putServerPending(p);
    QSqlQuery& query = statement(QStringLiteral("INSERT OR REPLACE INTO CDR_PENDING (mcu,record_id,digest,") +
                                 cdrsql::columnList() + QStringLiteral(") VALUES (?,?,?,") +
                                 cdrsql::placeholders(CdrRecord::kColumns) + QLatin1Char(')'));
    cdrsql::bindAt(query, {p.mcu, p.recordId, p.digest}, &p.record);
    return run(query, QStringLiteral("cannot write ") + m_path);
}

// *ok is false until a complete read ends. Under the server lock, with the lock required, all
// pending rows of the ESN are read once and kept grouped by MCU. Otherwise each call queries the
// table.
std::vector<CdrStore::Pending> CdrStore::readPending(const QString& mcu, bool all, bool* ok) {
    std::vector<Pending> result;
    if (ok)
        *ok = false;
    if (!open())
        return result;
    if (pendingCacheUsable()) {
        // The cache is read again when it is empty or was filled on an older session generation.
        if (!m_pendingCached || m_pendingCacheGeneration != session()->generation) {
            m_pendingCached = false;
            bool read = false;
            const std::vector<Pending> every = [&] {
                std::vector<Pending> rows;
                QSqlQuery query(database());
                query.setForwardOnly(true);
                query.prepare(QStringLiteral("SELECT mcu,record_id,digest,") + cdrsql::columnList() +
                              QStringLiteral(" FROM CDR_PENDING WHERE esn = ? ORDER BY seq"));
                cdrsql::bindAt(query, {m_esn});
                if (!run(query, QStringLiteral("cannot read ") + path()))
                    return rows;
                while (query.next())
                    rows.push_back(pendingAt(query));
                // After the loop, the error is checked, so a fetch that broke partway is not taken
                // as the whole list.
                read = !query.lastError().isValid();
                return rows;
            }();
            // A failed read leaves the cache unfilled and *ok false.
            if (!read)
                return result;
            m_pendingCache.clear();
            for (const Pending& p : every)
                m_pendingCache[p.mcu].push_back(p);
            m_pendingCached = true;
            m_pendingCacheGeneration = session()->generation;
        }
        // With all, rows come grouped by MCU in the map's key order, each group in seq order. They
        // are not in one seq order across MCUs.
        if (all) {
            for (const auto& [key, list] : m_pendingCache)
                result.insert(result.end(), list.begin(), list.end());
        } else {
            // operator[] adds an empty list for an MCU with no rows, and a copy of that list is
            // returned.
            result = m_pendingCache[mcu];
        }
        if (ok)
            *ok = true;
        return result;
    }
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT mcu,record_id,digest,") + cdrsql::columnList() +
                  QStringLiteral(" FROM CDR_PENDING") +
                  esnFilter(all ? QString() : QStringLiteral("mcu = ?")) +
                  (usesServer() ? QStringLiteral(" ORDER BY seq") : QStringLiteral(" ORDER BY rowid")));
    // On a server the esn is bound first, and the MCU takes the next placeholder.
    const int at = usesServer() ? cdrsql::bindAt(query, {m_esn}) : 0;
    if (!all)
        cdrsql::bindAt(query, {mcu}, nullptr, at);
    if (!run(query, QStringLiteral("cannot read ") + path()))
        return result;
    while (query.next())
        result.push_back(pendingAt(query));
    if (query.lastError().isValid()) {
        fail(QStringLiteral("cannot read ") + path(), query.lastError().text());
        return result;
    }
    if (ok)
        *ok = true;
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
    QSqlQuery& query = statement(QStringLiteral("SELECT 1 FROM CDR_PENDING") +
                                 esnFilter(QStringLiteral("mcu = ? AND record_id = ?")));
    if (usesServer())
        cdrsql::bindAt(query, {m_esn, mcu, recordId});
    else
        cdrsql::bindAt(query, {mcu, recordId});
    const bool found = run(query, QStringLiteral("cannot read ") + path()) && query.next();
    // On a server, finish also frees the result before the next use.
    query.finish(); // a statement left open would keep the log from being folded into the file
    return found;
}

// A failure and a record that is not pending both return nullopt here, because takePending's
// failed flag is dropped.
std::optional<CdrRecord> CdrStore::commitPending(const QString& mcu, const QString& recordId) {
    bool failed = false;
    return takePending(mcu, recordId, &failed);
}

// *failed stays true unless the chosen move says otherwise.
std::optional<CdrRecord> CdrStore::takePending(const QString& mcu, const QString& recordId, bool* failed) {
    *failed = true;
    if (!open())
        return std::nullopt;
    return usesServer() ? serverMove(mcu, recordId, failed) : fileMove(mcu, recordId, failed);
}

// The move holds the file's write lock from its first statement, so the pending row it reads is the
// row its delete takes: a writer that moved the record a moment before leaves nothing to move here.
std::optional<CdrRecord> CdrStore::fileMove(const QString& mcu, const QString& recordId, bool* failed) {
    *failed = true;
    if (!writeAllowed())
        return std::nullopt;
    QSqlDatabase db = database();
    const QString what = QStringLiteral("cannot write ") + path();
    // The move need not reach the disk before the next commit: should it be lost, the record
    // is still pending and the next download settles it by its ID. The write-ahead log keeps
    // the file whole either way; the next pending record's commit syncs this one with it.
    QSqlQuery sync(db);
    // NORMAL applies only to this move. The guard restores FULL on every return, after the
    // rollback guard below has run, since guards end in reverse order.
    sync.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    const auto syncAgain = qScopeGuard([&sync] { sync.exec(QStringLiteral("PRAGMA synchronous=FULL")); });
    QSqlQuery begin(db);
    // BEGIN IMMEDIATE takes the write lock now rather than at the first write.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        fail(what, begin.lastError().text());
        return std::nullopt;
    }
    // Every early return rolls back. The guard is dismissed only after a successful commit.
    auto rollback = qScopeGuard([&db] { db.rollback(); });
    const QString byKey = QStringLiteral(" FROM CDR_PENDING WHERE mcu = ? AND record_id = ?");
    QSqlQuery& read = statement(QStringLiteral("SELECT ") + cdrsql::columnList() + byKey);
    cdrsql::bindAt(read, {mcu, recordId});
    if (!run(read, what))
        return std::nullopt;
    const bool pending = read.next();
    const CdrRecord record = pending ? cdrsql::recordAt(read, 0) : CdrRecord{};
    read.finish(); // a statement left open would keep the log from being folded into the file
    // No pending row is no failure: another writer may already have moved it.
    if (!pending) {
        *failed = false;
        return std::nullopt;
    }
    // The row is copied as the file holds it, and moved only when this transaction's delete takes it.
    QSqlQuery& insert = statement(QStringLiteral("INSERT INTO CDR (") + cdrsql::columnList() +
                                  QStringLiteral(") SELECT ") + cdrsql::columnList() + byKey);
    QSqlQuery& remember = statement(
        QStringLiteral(
            "INSERT OR REPLACE INTO CDR_STORED (mcu,record_id,digest) SELECT mcu,record_id,digest") +
        byKey);
    QSqlQuery& remove = statement(QStringLiteral("DELETE") + byKey);
    // Keeps only the last kRememberedIds rows by rowid. For example, with a highest rowid of 1500
    // and 1000 to keep, rowids up to 500 are deleted.
    QSqlQuery& forget = statement(
        QStringLiteral("DELETE FROM CDR_STORED WHERE rowid <= (SELECT max(rowid) FROM CDR_STORED) - ?"));
    for (QSqlQuery* query : {&insert, &remember, &remove})
        cdrsql::bindAt(*query, {mcu, recordId});
    cdrsql::bindAt(forget, {kRememberedIds});
    if (!run(insert, what) || !run(remember, what) || !run(remove, what))
        return std::nullopt;
    // If the delete took no row, the rollback also undoes the insert and the remember, and the
    // call is not a failure.
    if (remove.numRowsAffected() != 1) {
        *failed = false;
        return std::nullopt;
    }
    if (!run(forget, what))
        return std::nullopt;
    if (!db.commit()) {
        fail(what, db.lastError().text());
        return std::nullopt;
    }
    rollback.dismiss();
    *failed = false;
    // The count is raised only when it is already known. A value of -1 stays unknown.
    if (m_count >= 0)
        ++m_count;
    // The record emitted is the one read inside the transaction, which is the row that went into
    // CDR.
    emit recordStored(record);
    return record;
}

// Only a server store holding the lock it requires can trust its cache, because no other writer
// can then add pending rows for this ESN.
bool CdrStore::pendingCacheUsable() const {
    return usesServer() && m_lockRequired && holdsGatewayLock();
}

// Only a filled cache is updated. A record already listed is replaced in place, just as the
// table's update keeps the row's seq.
void CdrStore::cachePending(const Pending& pending) {
    if (!m_pendingCached)
        return;
    std::vector<Pending>& list = m_pendingCache[pending.mcu];
    const auto same = std::find_if(list.begin(), list.end(),
                                   [&pending](const Pending& p) { return p.recordId == pending.recordId; });
    if (same != list.end())
        *same = pending; // an update keeps its place, as the row does
    else
        list.push_back(pending);
}

// Like cachePending, this does nothing until the cache is filled. operator[] may add an empty list
// for the MCU.
void CdrStore::uncachePending(const QString& mcu, const QString& recordId) {
    if (!m_pendingCached)
        return;
    std::vector<Pending>& list = m_pendingCache[mcu];
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&recordId](const Pending& p) { return p.recordId == recordId; }),
               list.end());
}

// The key and the digest must both match. A record whose key was stored with another fingerprint
// counts as not stored.
bool CdrStore::wasStored(const QString& mcu, const QString& recordId, const QString& digest) {
    if (!open())
        return false;
    QSqlQuery& query = statement(QStringLiteral("SELECT 1 FROM CDR_STORED") +
                                 esnFilter(QStringLiteral("mcu = ? AND record_id = ? AND digest = ?")));
    if (usesServer())
        cdrsql::bindAt(query, {m_esn, mcu, recordId, digest});
    else
        cdrsql::bindAt(query, {mcu, recordId, digest});
    const bool found = run(query, QStringLiteral("cannot read ") + path()) && query.next();
    query.finish();
    return found;
}

// A record with both port and SIM empty is skipped, and true is returned.
bool CdrStore::append(const CdrRecord& record) {
    // A record without port and SIM is no call: neither stored nor listed.
    if (record[CdrRecord::port].isEmpty() && record[CdrRecord::sim].isEmpty())
        return true;
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery query(database());
    if (usesServer()) {
        query.prepare(QStringLiteral("INSERT INTO CDR (esn,") + cdrsql::columnList() +
                      QStringLiteral(") VALUES (?,") + cdrsql::placeholders(CdrRecord::kColumns) +
                      QLatin1Char(')'));
        cdrsql::bindAt(query, {m_esn}, &record);
    } else {
        query.prepare(QStringLiteral("INSERT INTO CDR (") + cdrsql::columnList() +
                      QStringLiteral(") VALUES (") + cdrsql::placeholders(CdrRecord::kColumns) +
                      QLatin1Char(')'));
        cdrsql::bindAt(query, {}, &record);
    }
    if (!run(query, QStringLiteral("cannot write ") + path()))
        return false;
    if (m_count >= 0)
        ++m_count;
    // The signal carries the record in the form cdrsql::storedRecord gives, not the record as
    // passed in.
    emit recordStored(cdrsql::storedRecord(record));
    return true;
}

// Gives -1 when the store cannot be opened or read. A file's count is kept and then raised by
// fileMove and append.
qint64 CdrStore::count() {
    if (!open())
        return -1;
    if (m_count >= 0)
        return m_count;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT count(*) FROM CDR") + esnFilter());
    if (usesServer())
        cdrsql::bindAt(query, {m_esn});
    if (!run(query, QStringLiteral("cannot read ") + path()) || !query.next())
        return -1;
    // Other programs add rows to a server's table: its count is never kept.
    if (!usesServer())
        m_count = query.value(0).toLongLong();
    return query.value(0).toLongLong();
}

// Gives 0 for an empty table and -1 on failure. The value can bound forEachRow and deleteRowsUpTo.
qint64 CdrStore::lastRowId() {
    if (!open())
        return -1;
    QSqlQuery query(database());
    if (usesServer()) {
        query.prepare(QStringLiteral("SELECT coalesce(max(row_id), 0) FROM CDR WHERE esn = ?"));
        cdrsql::bindAt(query, {m_esn});
    } else {
        query.prepare(QStringLiteral("SELECT coalesce(max(rowid), 0) FROM CDR"));
    }
    if (!run(query, QStringLiteral("cannot read ") + path()) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// An upToRowId below zero visits every row. On a server the rows come in row_id order, while a
// file query has no ORDER BY.
bool CdrStore::forEachRow(const std::function<void(const QSqlQuery&)>& visit, qint64 upToRowId) {
    if (!open())
        return false;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    const QString rowColumn = usesServer() ? QStringLiteral("row_id") : QStringLiteral("rowid");
    query.prepare(QStringLiteral("SELECT ") + cdrsql::columnList() + QStringLiteral(" FROM CDR") +
                  esnFilter(upToRowId < 0 ? QString() : rowColumn + QStringLiteral(" <= ?")) +
                  (usesServer() ? QStringLiteral(" ORDER BY row_id") : QString()));
    const int at = usesServer() ? cdrsql::bindAt(query, {m_esn}) : 0;
    if (upToRowId >= 0)
        cdrsql::bindAt(query, {upToRowId}, nullptr, at);
    if (!run(query, QStringLiteral("cannot read ") + path()))
        return false;
    while (query.next())
        visit(query);
    // An error during iteration fails the call even when some rows were already visited.
    if (query.lastError().isValid())
        return fail(QStringLiteral("cannot read ") + path(), query.lastError().text());
    return true;
}

bool CdrStore::forEachRecord(const std::function<void(const CdrRecord&)>& visit, qint64 upToRowId) {
    return forEachRow([&visit](const QSqlQuery& query) { visit(cdrsql::recordAt(query, 0)); }, upToRowId);
}

// For a live SQLite handle, rows are read straight from SQLite. Each view points into SQLite's
// buffers and is valid only until the next step, so visit must copy anything it keeps. Every other
// driver, the server's included, is read through forEachRow.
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
    // The query has no esn filter, since only a SQLite file reaches this point.
    const QByteArray sql = (QStringLiteral("SELECT ") + cdrsql::columnList() + QStringLiteral(" FROM CDR") +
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
            // A NULL column gives a null pointer, which becomes an empty view of length 0.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            cells[std::size_t(c)] = QByteArrayView(text, text ? sqlite3_column_bytes(statement, c) : 0);
        }
        visit(cells);
    }
    sqlite3_finalize(statement);
    // Any end other than SQLITE_DONE is a read error, reported after the statement has been
    // finalised.
    if (rc != SQLITE_DONE)
        return fail(QStringLiteral("cannot read ") + m_path, QString::fromUtf8(sqlite3_errmsg(db)));
    return true;
}

bool CdrStore::deleteRowsUpTo(qint64 rowId) {
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery query(database());
    if (usesServer()) {
        query.prepare(QStringLiteral("DELETE FROM CDR WHERE esn = ? AND row_id <= ?"));
        cdrsql::bindAt(query, {m_esn, rowId});
    } else {
        query.prepare(QStringLiteral("DELETE FROM CDR WHERE rowid <= ?"));
        cdrsql::bindAt(query, {rowId});
    }
    // The count is forgotten before the delete runs, so it is read again even when the delete
    // fails.
    m_count = -1;
    if (!run(query, QStringLiteral("cannot write ") + path()))
        return false;
    emit cleared();
    return true;
}

bool CdrStore::clear() {
    // If no file exists yet there is nothing to delete. Returning here avoids open(), which would
    // make the file from the template.
    if (!usesServer() && !QFileInfo::exists(m_path.isEmpty() ? m_fallbackPath : m_path)) {
        emit cleared();
        return true;
    }
    if (!open() || !writeAllowed())
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM CDR") + esnFilter());
    if (usesServer())
        cdrsql::bindAt(query, {m_esn});
    m_count = -1;
    if (!run(query, QStringLiteral("cannot write ") + path()))
        return false;
    emit cleared();
    return true;
}
