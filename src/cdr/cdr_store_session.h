#pragma once

#include "cdr/cdr_server_writer.h"
#include "cdr/cdr_store.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// One connection to a server, shared by every store of the process that names it. A lost session
// is replaced by a new connection of a new generation: statements and locks of the old one are void,
// and the writers open new connections for their next job (the server that ended one ended all).
struct CdrStore::Session {
    QString url;
    QString baseName;
    int generation = 0;
    int users = 0;
    bool suspect = false;       // a statement failed: check the connection before the next use
    bool tablesReady = false;   // the tables were made (or found) on this generation
    std::set<QString> locked;   // ESNs locked by stores of this process
    std::vector<QString> names; // every connection name used, removed with the session
    QString connection() const { return baseName + QLatin1Char('-') + QString::number(generation); }
    QSqlDatabase database() const { return QSqlDatabase::database(connection(), false); }
    // Whether the connection can be used: open, and answering when a failed statement made it suspect.
    bool answers() {
        if (generation == 0 || !QSqlDatabase::contains(connection()) || !database().isOpen())
            return false;
        if (suspect) {
            QSqlQuery probe(database());
            suspect = !probe.exec(QStringLiteral("SELECT 1"));
        }
        return !suspect;
    }

    // Work of batched writes, waiting for the writer.
    std::vector<QueuedPending> pendingQueue;
    std::vector<QueuedMove> moveQueue;
    bool flushScheduled = false;
    int failedBatches = 0;
    QObject context; // the batch timer's context
    std::size_t queued() const { return pendingQueue.size() + moveQueue.size(); }
    // Work queued on a generation lost since then was queued under a lock that went with it.
    template <typename Item> bool isStale(const Item& item) const { return item.generation != generation; }
    template <typename Item> bool holdsStale(const std::vector<Item>& queue) const {
        return std::any_of(queue.begin(), queue.end(), [this](const Item& item) { return isStale(item); });
    }

    // Statements of the batched writes, prepared once per generation (the text grows with the
    // number of rows, so there is one per size).
    std::map<QString, std::unique_ptr<QSqlQuery>> prepared;
    QSqlQuery& statement(const QString& sql) {
        std::unique_ptr<QSqlQuery>& query = prepared[sql];
        if (!query) {
            query = std::make_unique<QSqlQuery>(database());
            query->prepare(sql);
        }
        return *query;
    }

    QSet<QString> unwrittenMoves; // keys of the moves queued or in flight
    QDeadlineTimer movesDue;      // when the oldest queued move is to be written
    bool moveTimerSet = false;
    bool draining = false; // everything queued is written now
    // The session flushes its batches before it goes (CdrStore::setServer), so its writers are idle
    // when they are destroyed.
    // Pending records and moves have a writer each, so that no acknowledgement waits for a move.
    std::unique_ptr<cdrserver::Writer> pendingWriter;
    std::unique_ptr<cdrserver::Writer> moveWriter;
    cdrserver::Writer* busyWriter() const {
        if (moveWriter && moveWriter->busy())
            return moveWriter.get();
        if (pendingWriter && pendingWriter->busy())
            return pendingWriter.get();
        return nullptr;
    }
};

// A pending record waiting to be written, and a confirmed one waiting to be moved.
struct CdrStore::QueuedPending {
    QPointer<CdrStore> store;
    QString esn;
    Pending pending;
    int generation;
    QString key; // "esn|mcu|id"
    std::function<void(PendingOutcome)> done;
};

struct CdrStore::QueuedMove {
    QPointer<CdrStore> store;
    QString esn, mcu, recordId;
    int generation;
    QString key; // "esn|mcu|id"
    MoveDone done;
};
