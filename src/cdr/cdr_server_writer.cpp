#include "cdr/cdr_server_writer.h"

#include "cdr/cdr_store_sql.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <bit>
#include <libpq-fe.h>

namespace cdrserver {
namespace {

// n rows of cdr_pending; a record offered again (same gateway, MCU and ID) is updated in its place,
// and, when asked, a record whose key cdr_stored holds is not written at all: it was stored before.
// Answers the keys written.
QString pendingRowsSql(int rows, bool leaveOutStored) {
    QStringList updates{QStringLiteral("digest = EXCLUDED.digest")};
    for (const QString& name : CdrRecord::columnNames())
        updates << name + QStringLiteral(" = EXCLUDED.") + name;
    QStringList typed;
    for (int i = 0; i < 4 + CdrRecord::kColumns; ++i)
        typed << QStringLiteral("CAST(? AS TEXT)");
    QStringList values{QLatin1Char('(') + typed.join(u',') + QLatin1Char(')')};
    const QString row =
        QStringLiteral("(?,?,?,?,") + cdrsql::placeholders(CdrRecord::kColumns) + QLatin1Char(')');
    for (int i = 1; i < rows; ++i)
        values << row;
    return QStringLiteral("INSERT INTO CDR_PENDING (esn,mcu,record_id,digest,") + cdrsql::columnList() +
           QStringLiteral(") SELECT * FROM (VALUES ") + values.join(u',') +
           QStringLiteral(") AS v (esn,mcu,record_id,digest,") + cdrsql::columnList() +
           (leaveOutStored
                ? QStringLiteral(") WHERE NOT EXISTS (SELECT 1 FROM CDR_STORED s WHERE s.esn = v.esn "
                                 "AND s.mcu = v.mcu AND s.record_id = v.record_id AND s.digest = "
                                 "v.digest)")
                : QStringLiteral(")")) +
           QStringLiteral(" ON CONFLICT (esn, mcu, record_id) DO UPDATE SET ") + updates.join(u',') +
           QStringLiteral(" RETURNING esn, mcu, record_id");
}

QString moveRowsSql(int keys) {
    QStringList values;
    values << QStringLiteral("(CAST(? AS TEXT),CAST(? AS TEXT),CAST(? AS TEXT))");
    for (int i = 1; i < keys; ++i)
        values << QStringLiteral("(?,?,?)");
    const QString sameKey = QStringLiteral("r.esn = m.esn AND r.mcu = m.mcu AND r.record_id = m.record_id");
    return QStringLiteral("WITH keys (esn, mcu, record_id) AS (VALUES ") + values.join(u',') +
           QStringLiteral("), moved AS (DELETE FROM CDR_PENDING p USING keys k WHERE p.esn = k.esn AND "
                          "p.mcu = k.mcu AND p.record_id = k.record_id RETURNING p.seq, p.esn, p.mcu, "
                          "p.record_id, p.digest,") +
           cdrsql::columnList(QStringLiteral("p.")) +
           QStringLiteral("), remembered AS (INSERT INTO CDR_STORED (esn,mcu,record_id,digest) SELECT esn, "
                          "mcu, record_id, digest FROM moved ON CONFLICT DO NOTHING RETURNING esn, mcu, "
                          "record_id), added AS (INSERT INTO CDR (esn,") +
           cdrsql::columnList() + QStringLiteral(") SELECT m.esn,") +
           cdrsql::columnList(QStringLiteral("m.")) + QStringLiteral(" FROM moved m JOIN remembered r ON ") +
           sameKey +
           QStringLiteral(" ORDER BY m.seq RETURNING 1) SELECT m.esn, m.mcu, m.record_id, r.esn IS NOT NULL, "
                          "m.digest,") +
           cdrsql::columnList(QStringLiteral("m.")) +
           QStringLiteral(" FROM moved m LEFT JOIN remembered r ON ") + sameKey +
           QStringLiteral(" ORDER BY m.seq");
}

QString keyText(const QString& esn, const QString& mcu, const QString& recordId) {
    return esn + QLatin1Char('|') + mcu + QLatin1Char('|') + recordId;
}

void passNoticeOn(void*, const char* message) {
    qWarning("PostgreSQL %s", message);
}

// The server's notices (and the client library's own) take the way of the driver's other warnings,
// Qt's messages, rather than straight to standard error: a program that keeps a log (the collector)
// gets each on a line of it. A server stopped at once sends one to every session it ends.
void routeNotices(QSqlDatabase& db) {
    // The driver's handle is the client library's connection, named after its struct (by older Qt
    // after its typedef).
    const QVariant handle = db.driver()->handle();
    const QByteArrayView type(handle.isValid() ? handle.typeName() : "");
    if (type != "pg_conn*" && type != "PGconn*")
        return;
    if (PGconn* connection = *static_cast<PGconn* const*>(handle.constData()))
        PQsetNoticeProcessor(connection, passNoticeOn, nullptr);
}

bool runQuery(QSqlQuery& query, QString* error) {
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

} // namespace

bool writePendingRows(const Statements& statements, const std::vector<const PendingRow*>& rows,
                      bool leaveOutStored, std::vector<RowKey>* written, QString* error) {
    std::vector<const PendingRow*> unique;
    std::map<QString, std::size_t> at;
    for (const PendingRow* row : rows) {
        const auto [found, added] =
            at.try_emplace(keyText(row->esn, row->pending.mcu, row->pending.recordId), unique.size());
        if (added)
            unique.push_back(row);
        else
            unique[found->second] = row;
    }
    QSqlQuery& insert = statements(pendingRowsSql(int(unique.size()), leaveOutStored));
    int place = 0;
    for (const PendingRow* row : unique) {
        const CdrStore::Pending& p = row->pending;
        place = cdrsql::bindAt(insert, {row->esn, p.mcu, p.recordId, p.digest}, &p.record, place);
    }
    if (!runQuery(insert, error))
        return false;
    while (insert.next())
        written->push_back(
            {cdrsql::sentTextAt(insert, 0), cdrsql::sentTextAt(insert, 1), cdrsql::sentTextAt(insert, 2)});
    insert.finish();
    return true;
}

bool moveRows(const Statements& statements, const std::vector<RowKey>& keys, std::vector<MovedRow>* moved,
              QString* error) {
    if (keys.empty())
        return true;
    // The statement is prepared once per number of keys, and each keeps its last answer: the keys
    // are padded to a power of two with copies of the last one (a key given twice moves its row
    // once), so a collector running for months holds a handful of them, not one per batch size.
    const std::size_t places = std::bit_ceil(keys.size());
    QSqlQuery& move = statements(moveRowsSql(int(places)));
    int place = 0;
    for (std::size_t i = 0; i < places; ++i) {
        const RowKey& key = keys[std::min(i, keys.size() - 1)];
        place = cdrsql::bindAt(move, {key.esn, key.mcu, key.recordId}, nullptr, place);
    }
    if (!runQuery(move, error))
        return false;
    // The keys as the gateway sent them, the record as cdr holds it.
    while (move.next())
        moved->push_back({cdrsql::sentTextAt(move, 0), cdrsql::sentTextAt(move, 1),
                          cdrsql::sentTextAt(move, 2), cdrsql::sentTextAt(move, 4), move.value(3).toBool(),
                          cdrsql::recordAt(move, 5)});
    move.finish();
    return true;
}

void configureConnection(QSqlDatabase& db, const QString& address, int connectSeconds) {
    const QUrl url(address);
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=halyard").arg(connectSeconds));
}

bool setUpSession(QSqlDatabase& db, SessionUse use, QString* error) {
    routeNotices(db);
    QSqlQuery setup(db);
    // The server's notices ("already exists, skipping") are no news to anyone.
    setup.exec(QStringLiteral("SET client_min_messages TO warning"));
    // Prepared statements run for as long as the connection lives, while the tables grow from
    // nothing: a plan the server keeps from their first runs would read the whole of cdr_stored for
    // every key once it holds thousands of rows. A writer's statements only ever find rows by their
    // key, so its plans never read a table whole; other statements are planned for the tables as
    // they are each time they run. A server too old for a setting keeps its own rule.
    if (use == SessionUse::KeyedWrites)
        setup.exec(QStringLiteral("SET enable_seqscan TO off"));
    else
        setup.exec(QStringLiteral("SET plan_cache_mode TO force_custom_plan"));
    if (!setup.exec(use == SessionUse::KeyedWrites ? QStringLiteral("SET synchronous_commit TO on")
                                                   : QStringLiteral("SET synchronous_commit TO off"))) {
        *error = setup.lastError().text();
        return false;
    }
    return true;
}

Writer::Writer(QString url, int connectSeconds)
    : m_url(std::move(url)), m_connectSeconds(connectSeconds),
      m_connection(QStringLiteral("cdr-writer-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    m_thread.setObjectName(QStringLiteral("cdr-writer"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

Writer::~Writer() {
    // A job in flight ends first; its answer goes nowhere (whoever owns the writer flushed it
    // before letting it go, unless the process is ending).
    if (busy()) {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_result.has_value(); });
        m_done = nullptr;
    }
    // The connection belongs to the thread: it is closed there.
    QMetaObject::invokeMethod(
        m_worker, [this] { dropConnection(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void Writer::start(Job job, std::function<void(Result)> done) {
    m_done = std::move(done);
    QMetaObject::invokeMethod(m_worker, [this, job = std::move(job)] {
        Result result = execute(job);
        {
            std::lock_guard lock(m_mutex);
            m_result = std::move(result);
        }
        m_finished.notify_all();
        QMetaObject::invokeMethod(this, &Writer::deliver, Qt::QueuedConnection);
    });
}

void Writer::wait() {
    if (!busy())
        return;
    {
        std::unique_lock lock(m_mutex);
        m_finished.wait(lock, [this] { return m_result.has_value(); });
    }
    deliver();
}

void Writer::deliver() {
    std::optional<Result> result;
    {
        std::lock_guard lock(m_mutex);
        result.swap(m_result);
    }
    if (!result || !m_done)
        return; // delivered by wait already
    // done may start the next job.
    const auto done = std::exchange(m_done, nullptr);
    done(std::move(*result));
}

// The driver goes before the statements prepared on it, so they are let go without a word to a
// server that may be gone (each would say "Unable to free statement" to the log).
void Writer::dropConnection() {
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
    m_statements.clear();
}

bool Writer::connect(int generation, QString* error) {
    if (generation != m_generation)
        m_broken = true;
    m_generation = generation;
    if (!m_broken)
        return true;
    dropConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    configureConnection(db, m_url, m_connectSeconds);
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // Every statement of its own on this connection is on disk before it is answered.
    if (!setUpSession(db, SessionUse::KeyedWrites, error))
        return false;
    m_broken = false;
    return true;
}

QSqlQuery& Writer::statement(const QString& sql) {
    std::unique_ptr<QSqlQuery>& query = m_statements[sql];
    if (!query) {
        query = std::make_unique<QSqlQuery>(QSqlDatabase::database(m_connection, false));
        query->prepare(sql);
    }
    return *query;
}

Writer::Result Writer::execute(const Job& job) {
    Result result;
    if (!connect(job.generation, &result.error))
        return result;
    const Statements statements = [this](const QString& sql) -> QSqlQuery& { return statement(sql); };
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    bool ok = true;
    if (!job.moves.empty()) {
        // A move need not wait for the disk: its transaction says so for itself.
        ok = db.transaction();
        QSqlQuery& quick = statement(QStringLiteral("SELECT set_config('synchronous_commit', 'off', true)"));
        ok = ok && runQuery(quick, &result.error) &&
             moveRows(statements, job.moves, &result.moved, &result.error) && db.commit();
        if (!ok) {
            if (result.error.isEmpty())
                result.error = db.lastError().text();
            db.rollback();
            result.moved.clear();
        }
    }
    if (ok && !job.rows.empty()) {
        std::vector<const PendingRow*> rows;
        for (const PendingRow& row : job.rows)
            rows.push_back(&row);
        ok = writePendingRows(statements, rows, true, &result.written, &result.error);
    }
    result.ok = ok;
    m_broken = !ok;
    return result;
}

} // namespace cdrserver
