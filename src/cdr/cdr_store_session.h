#pragma once

#include "cdr/cdr_store.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// One connection to a server, shared by every store of the process that names it. A lost session
// is replaced by a new connection of a new generation: statements and locks of the old one are void.
struct CdrStore::Session {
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

    // Work of batched writes, waiting for the next flush, which writes it in one transaction.
    struct QueuedPending {
        QPointer<CdrStore> store;
        QString esn;
        Pending pending;
        int generation;
        std::function<void(bool ok)> done;
    };
    struct QueuedMove {
        QPointer<CdrStore> store;
        QString esn, mcu, recordId;
        int generation;
        MoveDone done;
    };
    std::vector<QueuedPending> pendingQueue;
    std::vector<QueuedMove> moveQueue;
    bool flushScheduled = false;
    QObject context; // the flush's timer context
    std::size_t queued() const { return pendingQueue.size() + moveQueue.size(); }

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
};

struct CdrStore::RowKey {
    QString esn, mcu, recordId;
};

// A pending row moved into cdr by its key.
struct CdrStore::MovedRow {
    QString esn, mcu, recordId, digest;
    bool added = false; // false: the key was taken already, the row was stored before
    CdrRecord record;
};
