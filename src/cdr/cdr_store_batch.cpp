// The server store's writes of the download: pending rows and their moves into cdr, one at a time
// or, for a collector, batched across every gateway of the session into one transaction.
#include "cdr/cdr_store.h"
#include "cdr/cdr_store_session.h"
#include "cdr/cdr_store_sql.h"

#include <QPointer>
#include <QSqlError>
#include <QTimer>
#include <map>
#include <utility>

namespace {

// n rows of cdr_pending; a row offered again (same gateway, MCU and ID) is updated in its place.
QString pendingRowsSql(int rows) {
    QStringList updates{QStringLiteral("digest = EXCLUDED.digest")};
    for (const QString& name : CdrRecord::columnNames())
        updates << name + QStringLiteral(" = EXCLUDED.") + name;
    QStringList values;
    const QString row =
        QStringLiteral("(?,?,?,?,") + cdrsql::placeholders(CdrRecord::kColumns) + QLatin1Char(')');
    for (int i = 0; i < rows; ++i)
        values << row;
    return QStringLiteral("INSERT INTO CDR_PENDING (esn,mcu,record_id,digest,") + cdrsql::columnList() +
           QStringLiteral(") VALUES ") + values.join(u',') +
           QStringLiteral(" ON CONFLICT (esn, mcu, record_id) DO UPDATE SET ") + updates.join(u',');
}

// Moves the pending rows of n keys (ESN, MCU, ID) into cdr in one statement: the pending row goes,
// the key of cdr_stored is taken, and the row is added only where the key was new, so no retry and
// no second collector stores a record twice. Answers each moved row, with whether it was added.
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

QString rowKey(const QString& esn, const QString& mcu, const QString& recordId) {
    return esn + QLatin1Char('|') + mcu + QLatin1Char('|') + recordId;
}

bool runStatement(QSqlQuery& query, QString* error) {
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

} // namespace

bool CdrStore::writePendingRows(Session& s, const std::vector<std::pair<QString, const Pending*>>& rows,
                                QString* error) {
    // One row per key: the latest offer of a record wins, as it would row by row.
    std::vector<std::pair<QString, const Pending*>> unique;
    std::map<QString, std::size_t> at;
    for (const auto& [esn, pending] : rows) {
        const auto [found, added] =
            at.try_emplace(rowKey(esn, pending->mcu, pending->recordId), unique.size());
        if (added)
            unique.emplace_back(esn, pending);
        else
            unique[found->second].second = pending;
    }
    QSqlQuery& insert = s.statement(pendingRowsSql(int(unique.size())));
    int place = 0;
    for (const auto& [esn, p] : unique)
        place = cdrsql::bindAt(insert, {esn, p->mcu, p->recordId, p->digest}, &p->record, place);
    return runStatement(insert, error);
}

bool CdrStore::moveRows(Session& s, const std::vector<RowKey>& keys, std::vector<MovedRow>* moved,
                        QString* error) {
    QSqlQuery& move = s.statement(moveRowsSql(int(keys.size())));
    int place = 0;
    for (const RowKey& key : keys)
        place = cdrsql::bindAt(move, {key.esn, key.mcu, key.recordId}, nullptr, place);
    if (!runStatement(move, error))
        return false;
    while (move.next())
        moved->push_back({move.value(0).toString(), move.value(1).toString(), move.value(2).toString(),
                          move.value(4).toString(), move.value(3).toBool(), cdrsql::recordAt(move, 5)});
    move.finish();
    return true;
}

bool CdrStore::inTransaction(Session& s, bool durable, const std::function<bool(QString*)>& work,
                             QString* error) {
    QSqlDatabase db = s.database();
    if (!db.transaction()) {
        *error = db.lastError().text();
        s.suspect = true;
        return false;
    }
    // The session commits without waiting for the disk; a transaction holding pending rows waits.
    bool ok = !durable ||
              runStatement(s.statement(QStringLiteral("SELECT set_config('synchronous_commit', 'on', true)")),
                           error);
    ok = ok && work(error);
    if (ok && !db.commit()) {
        *error = db.lastError().text();
        ok = false;
    }
    if (!ok) {
        db.rollback();
        s.suspect = true;
    }
    return ok;
}

bool CdrStore::putServerPending(const Pending& p) {
    Session* s = session();
    QString error;
    const bool ok = inTransaction(
        *s, true,
        [&](QString* e) {
            return writePendingRows(*s, {{m_esn, &p}}, e);
        },
        &error);
    if (!ok) {
        m_pendingCached = false;
        return fail(QStringLiteral("cannot write ") + path(), error);
    }
    cachePending(p);
    return true;
}

void CdrStore::forgetQueuedWork(const QString& error) {
    // The pending rows are read again from the server: what it holds is what counts.
    m_pendingCached = false;
    fail(QStringLiteral("cannot write ") + path(), error);
}

void CdrStore::noteMoved(const MovedRow& row) {
    uncachePending(row.mcu, row.recordId);
    if (m_storedCached)
        rememberStored(row.mcu + QLatin1Char('|') + row.recordId + QLatin1Char('|') + row.digest);
    if (row.added)
        emit recordStored(row.record);
}

std::optional<CdrRecord> CdrStore::serverMove(const QString& mcu, const QString& recordId, bool* failed) {
    *failed = true;
    if (!writeAllowed())
        return std::nullopt;
    std::vector<MovedRow> moved;
    QString error;
    // One statement is one transaction of its own, committed without waiting for the disk.
    if (!moveRows(*session(), {{m_esn, mcu, recordId}}, &moved, &error)) {
        fail(QStringLiteral("cannot write ") + path(), error);
        return std::nullopt;
    }
    *failed = false;
    if (moved.empty())
        return std::nullopt;
    noteMoved(moved.front());
    return moved.front().record;
}

void CdrStore::putPendingThen(const Pending& pending, std::function<void(bool)> done) {
    if (!usesServer() || !m_batched) {
        done(putPending(pending));
        return;
    }
    if (!open() || !writeAllowed()) {
        done(false);
        return;
    }
    Session* s = session();
    s->pendingQueue.push_back({this, m_esn, pending, s->generation, std::move(done)});
    scheduleFlush(s);
}

void CdrStore::takePendingThen(const QString& mcu, const QString& recordId, MoveDone done) {
    if (!usesServer() || !m_batched) {
        bool failed = false;
        const auto record = takePending(mcu, recordId, &failed);
        done(record, failed);
        return;
    }
    if (!open() || !writeAllowed()) {
        done(std::nullopt, true);
        return;
    }
    Session* s = session();
    // The record leaves the list of pending records now, so a record of the same MCU that comes
    // before the flush does not move it a second time; a failed flush makes the list be read again.
    uncachePending(mcu, recordId);
    s->moveQueue.push_back({this, m_esn, mcu, recordId, s->generation, std::move(done)});
    scheduleFlush(s);
}

void CdrStore::scheduleFlush(Session* s) {
    if (int(s->queued()) >= kBatchLimit) {
        flushQueued(s);
        return;
    }
    if (s->flushScheduled)
        return;
    // A moment's wait gathers the records the other gateways send meanwhile: one transaction and
    // one flush to disk for all of them instead of one each.
    s->flushScheduled = true;
    QTimer::singleShot(kBatchWaitMs, Qt::PreciseTimer, &s->context, [s] {
        if (s->flushScheduled)
            flushQueued(s);
    });
}

bool CdrStore::flushQueued(Session* s) {
    s->flushScheduled = false;
    std::vector<Session::QueuedPending> pending = std::exchange(s->pendingQueue, {});
    std::vector<Session::QueuedMove> moves = std::exchange(s->moveQueue, {});
    if (pending.empty() && moves.empty())
        return true;
    // Work queued on a session that has since been lost was queued under a lock that went with it.
    const auto current = [s](const auto& item) { return item.generation == s->generation; };
    bool ok = std::all_of(pending.begin(), pending.end(), current) &&
              std::all_of(moves.begin(), moves.end(), current) && s->answers();
    std::vector<MovedRow> moved;
    QString error = QStringLiteral("the session that held the gateway's lock was lost");
    if (ok) {
        // Moves first: a record moved in this batch may come again with the same ID (the gateway
        // reuses IDs) as a pending row of the same batch, never the other way round.
        ok = inTransaction(
            *s, !pending.empty(),
            [&](QString* e) {
                std::vector<RowKey> keys;
                for (const auto& move : moves)
                    keys.push_back({move.esn, move.mcu, move.recordId});
                std::vector<std::pair<QString, const Pending*>> rows;
                for (const auto& item : pending)
                    rows.emplace_back(item.esn, &item.pending);
                return (keys.empty() || moveRows(*s, keys, &moved, e)) &&
                       (rows.empty() || writePendingRows(*s, rows, e));
            },
            &error);
    }
    if (!ok)
        s->suspect = true;
    std::map<QString, const MovedRow*> byKey;
    for (const MovedRow& row : moved)
        byKey[rowKey(row.esn, row.mcu, row.recordId)] = &row;
    for (Session::QueuedMove& move : moves) {
        const auto found = byKey.find(rowKey(move.esn, move.mcu, move.recordId));
        const MovedRow* row = found == byKey.end() ? nullptr : found->second;
        if (row)
            byKey.erase(found); // a key queued twice is moved once
        if (move.store && !ok)
            move.store->forgetQueuedWork(error);
        else if (move.store && row)
            move.store->noteMoved(*row);
        move.done(ok && row ? std::optional<CdrRecord>(row->record) : std::nullopt, !ok);
    }
    for (Session::QueuedPending& item : pending) {
        if (item.store && !ok)
            item.store->forgetQueuedWork(error);
        else if (item.store)
            item.store->cachePending(item.pending);
        item.done(ok);
    }
    return ok;
}
