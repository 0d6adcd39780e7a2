// The server store's writes of the download: pending rows and their moves into cdr, one at a time
// on the session's connection, or for a collector batched across every gateway of the session and
// written by the session's writer thread.
#include "cdr/cdr_server_writer.h"
#include "cdr/cdr_store.h"
#include "cdr/cdr_store_session.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

QString batchKey(const QString& esn, const QString& mcu, const QString& recordId) {
    return esn + QLatin1Char('|') + mcu + QLatin1Char('|') + recordId;
}

} // namespace

cdrserver::Statements CdrStore::sessionStatements(Session& s) {
    return [&s](const QString& sql) -> QSqlQuery& { return s.statement(sql); };
}

bool CdrStore::putServerPending(const Pending& p) {
    Session* s = session();
    QSqlDatabase db = s->database();
    QString error;
    const cdrserver::PendingRow row{m_esn, p};
    std::vector<cdrserver::RowKey> written;
    // The session commits without waiting for the disk; this transaction waits.
    bool ok = db.transaction();
    ok = ok && s->statement(QStringLiteral("SELECT set_config('synchronous_commit', 'on', true)")).exec() &&
         cdrserver::writePendingRows(sessionStatements(*s), {&row}, false, &written, &error) && db.commit();
    if (!ok) {
        if (error.isEmpty())
            error = db.lastError().text();
        db.rollback();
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

void CdrStore::noteMoved(const cdrserver::MovedRow& row) {
    uncachePending(row.mcu, row.recordId);
    if (row.added)
        emit recordStored(row.record);
}

std::optional<CdrRecord> CdrStore::serverMove(const QString& mcu, const QString& recordId, bool* failed) {
    *failed = true;
    if (!writeAllowed())
        return std::nullopt;
    std::vector<cdrserver::MovedRow> moved;
    QString error;
    // One statement is one transaction of its own, committed without waiting for the disk.
    if (!cdrserver::moveRows(sessionStatements(*session()), {{m_esn, mcu, recordId}}, &moved, &error)) {
        fail(QStringLiteral("cannot write ") + path(), error);
        return std::nullopt;
    }
    *failed = false;
    if (moved.empty())
        return std::nullopt;
    noteMoved(moved.front());
    return moved.front().record;
}

void CdrStore::putPendingThen(const Pending& pending, std::function<void(PendingOutcome)> done) {
    if (!usesServer() || !m_batched) {
        if (wasStored(pending.mcu, pending.recordId, pending.digest))
            done(PendingOutcome::StoredBefore);
        else
            done(putPending(pending) ? PendingOutcome::Written : PendingOutcome::Failed);
        return;
    }
    if (!open() || !writeAllowed()) {
        done(PendingOutcome::Failed);
        return;
    }
    Session* s = session();
    s->pendingQueue.push_back({this, m_esn, pending, s->generation,
                               batchKey(m_esn, pending.mcu, pending.recordId), std::move(done)});
    // An idle writer takes the record at once; those that come while it writes make the next batch,
    // started when that one is written.
    startPendingBatch(s);
    if (!s->pendingQueue.empty() && !s->pendingWriter->busy())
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
    // before the batch is written does not move it a second time; a failed batch makes the list be
    // read again.
    uncachePending(mcu, recordId);
    if (s->moveQueue.empty())
        s->movesDue.setRemainingTime(kMoveWaitMs);
    const QString key = batchKey(m_esn, mcu, recordId);
    s->unwrittenMoves.insert(key);
    s->moveQueue.push_back({this, m_esn, mcu, recordId, s->generation, key, std::move(done)});
    startMoveBatch(s); // or sets the timer of the moves' deadline
}

void CdrStore::scheduleFlush(Session* s) {
    if (s->flushScheduled)
        return;
    // Work that nothing in flight will start (a writer's answer starts the next batch) is started
    // on the next turn of the event loop.
    s->flushScheduled = true;
    QTimer::singleShot(0, &s->context, [s] { startNextBatch(s); });
}

void CdrStore::startNextBatch(Session* s) {
    s->flushScheduled = false;
    // Work queued on a session that has since been lost was queued under a lock that went with it;
    // it is answered once the queues are in order again (an answer may queue more work).
    const auto stale = [s](const auto& item) { return s->isStale(item); };
    if (s->holdsStale(s->pendingQueue) || s->holdsStale(s->moveQueue)) {
        std::vector<QueuedPending> stalePending;
        std::vector<QueuedMove> staleMoves;
        for (auto& item : s->pendingQueue)
            if (stale(item))
                stalePending.push_back(std::move(item));
        for (auto& move : s->moveQueue)
            if (stale(move)) {
                s->unwrittenMoves.remove(move.key);
                staleMoves.push_back(std::move(move));
            }
        std::erase_if(s->pendingQueue, stale);
        std::erase_if(s->moveQueue, stale);
        ++s->failedBatches;
        startMoveBatch(s);
        startPendingBatch(s);
        const QString lost = QStringLiteral("the session that held the gateway's lock was lost");
        for (auto& item : stalePending)
            finishPending(item, PendingOutcome::Failed, lost);
        for (auto& move : staleMoves)
            finishMove(move, nullptr, false, lost);
        return;
    }
    startMoveBatch(s);
    startPendingBatch(s);
}

bool CdrStore::pendingWaitsForMove(Session* s) {
    return !s->unwrittenMoves.isEmpty() &&
           std::any_of(s->pendingQueue.begin(), s->pendingQueue.end(),
                       [s](const QueuedPending& item) { return s->unwrittenMoves.contains(item.key); });
}

cdrserver::Writer& CdrStore::writer(Session* s, std::unique_ptr<cdrserver::Writer>& slot) {
    if (!slot)
        slot = std::make_unique<cdrserver::Writer>(s->url, kServerConnectSeconds);
    return *slot;
}

void CdrStore::startPendingBatch(Session* s) {
    if (s->pendingQueue.empty() || writer(s, s->pendingWriter).busy())
        return;
    // Records queued on a lost session are answered by startNextBatch.
    if (s->holdsStale(s->pendingQueue))
        return;
    // A pending record with the key of a move not yet written waits for it: the gateway reused the
    // ID of a record it deleted, and the old record is moved before the new one takes its place.
    if (pendingWaitsForMove(s))
        return;
    const auto taken =
        s->pendingQueue.begin() + std::min<std::ptrdiff_t>(kBatchLimit, s->pendingQueue.size());
    std::vector<QueuedPending> items(std::make_move_iterator(s->pendingQueue.begin()),
                                     std::make_move_iterator(taken));
    s->pendingQueue.erase(s->pendingQueue.begin(), taken);
    cdrserver::Writer::Job job;
    job.generation = s->generation;
    for (const auto& item : items)
        job.rows.push_back({item.esn, item.pending});
    s->pendingWriter->start(std::move(job),
                            [s, items = std::move(items)](cdrserver::Writer::Result result) mutable {
                                noteBatchOutcome(s, result.ok);
                                QSet<QString> written;
                                for (const cdrserver::RowKey& key : result.written)
                                    written.insert(batchKey(key.esn, key.mcu, key.recordId));
                                for (auto& item : items)
                                    finishPending(item,
                                                  !result.ok                   ? PendingOutcome::Failed
                                                  : written.contains(item.key) ? PendingOutcome::Written
                                                                               : PendingOutcome::StoredBefore,
                                                  result.error);
                                startNextBatch(s);
                            });
}

void CdrStore::startMoveBatch(Session* s) {
    if (s->moveQueue.empty() || writer(s, s->moveWriter).busy())
        return;
    // Moves queued on a lost session are answered by startNextBatch.
    if (s->holdsStale(s->moveQueue)) {
        scheduleFlush(s);
        return;
    }
    // Moves gather for a while (nothing waits for them): fewer, larger statements leave the
    // machine to the pending records, whose acknowledgements wait.
    if (!s->draining && int(s->moveQueue.size()) < kMoveBatchLimit && !s->movesDue.hasExpired() &&
        !pendingWaitsForMove(s)) {
        if (!s->moveTimerSet) {
            s->moveTimerSet = true;
            QTimer::singleShot(s->movesDue.remainingTime(), Qt::PreciseTimer, &s->context, [s] {
                s->moveTimerSet = false;
                startNextBatch(s);
            });
        }
        return;
    }
    const auto taken = s->moveQueue.begin() + std::min<std::ptrdiff_t>(kMoveBatchLimit, s->moveQueue.size());
    std::vector<QueuedMove> items(std::make_move_iterator(s->moveQueue.begin()),
                                  std::make_move_iterator(taken));
    s->moveQueue.erase(s->moveQueue.begin(), taken);
    cdrserver::Writer::Job job;
    job.generation = s->generation;
    for (const auto& move : items)
        job.moves.push_back({move.esn, move.mcu, move.recordId});
    s->moveWriter->start(
        std::move(job), [s, items = std::move(items)](cdrserver::Writer::Result result) mutable {
            noteBatchOutcome(s, result.ok);
            for (const auto& move : items)
                s->unwrittenMoves.remove(move.key);
            std::map<QString, const cdrserver::MovedRow*> byKey;
            for (const cdrserver::MovedRow& row : result.moved)
                byKey[batchKey(row.esn, row.mcu, row.recordId)] = &row;
            for (auto& move : items) {
                const auto found = byKey.find(move.key);
                const cdrserver::MovedRow* row = found == byKey.end() ? nullptr : found->second;
                if (row)
                    byKey.erase(found); // a key queued twice is moved once
                finishMove(move, row, result.ok, result.error);
            }
            startNextBatch(s);
        });
}

void CdrStore::noteBatchOutcome(Session* s, bool ok) {
    if (ok)
        return;
    s->suspect = true;
    ++s->failedBatches;
}

void CdrStore::finishPending(QueuedPending& item, PendingOutcome outcome, const QString& error) {
    if (item.store && outcome == PendingOutcome::Failed)
        item.store->forgetQueuedWork(error);
    else if (item.store && outcome == PendingOutcome::Written)
        item.store->cachePending(item.pending);
    item.done(outcome);
}

void CdrStore::finishMove(QueuedMove& move, const cdrserver::MovedRow* row, bool ok, const QString& error) {
    if (move.store && !ok)
        move.store->forgetQueuedWork(error);
    else if (move.store && row)
        move.store->noteMoved(*row);
    move.done(ok && row ? std::optional<CdrRecord>(row->record) : std::nullopt, !ok);
}

bool CdrStore::flushQueued(Session* s) {
    // Every batch queued or in flight is written before this returns; false when one failed.
    const int failuresBefore = s->failedBatches;
    s->draining = true;
    const auto drained = qScopeGuard([s] { s->draining = false; });
    for (;;) {
        // An answer starts the next batch.
        cdrserver::Writer* busy = s->busyWriter();
        if (busy)
            busy->wait();
        else if (s->queued() > 0)
            startNextBatch(s);
        else
            break;
    }
    return s->failedBatches == failuresBefore;
}
