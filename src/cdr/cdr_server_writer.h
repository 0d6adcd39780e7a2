#pragma once

#include "cdr/cdr_store.h"

#include <QObject>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QSqlDatabase;

// The rows the server store writes for a download, and the statements that write them.
namespace cdrserver {

struct RowKey {
    QString esn, mcu, recordId;
};

struct PendingRow {
    QString esn;
    CdrStore::Pending pending;
};

// A pending row moved into cdr by its key: the key as the gateway sent it, the record as cdr holds it.
struct MovedRow {
    QString esn, mcu, recordId, digest;
    bool added = false; // false: the key was taken already, the record was stored before
    CdrRecord record;
};

// Gives the prepared statement for a text, on the connection of whoever asks.
using Statements = std::function<QSqlQuery&(const QString& sql)>;

// Writes the rows into cdr_pending in one statement; a record offered again is updated in its
// place, of rows with one key the last wins, and with leaveOutStored a record cdr_stored knows (same
// key and fingerprint: it was stored before) is left out. Appends the keys written; false with the
// reason.
bool writePendingRows(const Statements& statements, const std::vector<const PendingRow*>& rows,
                      bool leaveOutStored, std::vector<RowKey>* written, QString* error);
// Moves the pending rows of the keys into cdr in one statement: each pending row goes, the key of
// cdr_stored is taken, and the row is added only where the key was new, so no retry and no second
// collector stores a record twice. Appends each moved row to moved.
bool moveRows(const Statements& statements, const std::vector<RowKey>& keys, std::vector<MovedRow>* moved,
              QString* error);
// Points a connection at the server a postgresql:// address names.
void configureConnection(QSqlDatabase& db, const QString& url, int connectSeconds);
// How a session just opened is set up (setUpSession).
enum class SessionUse {
    // Any statement; commits need not wait for the disk (a transaction that must asks for it).
    General,
    // A writer's: only key lookups, every commit on disk before it is answered.
    KeyedWrites,
};
// Sets up a session just opened for its use; notices stay quiet. False with the reason.
bool setUpSession(QSqlDatabase& db, SessionUse use, QString* error);

// Writes the batched rows of one server session on a thread of its own, over a connection of its
// own: the event loop goes on serving the gateways while a batch reaches the disk. One job runs at
// a time, in the order they are started. Pending rows are committed durably (the acknowledgement
// waits for them), leaving out those stored before; moves are not (a lost move leaves the record
// pending, settled by its ID).
class Writer : public QObject {
    Q_OBJECT
public:
    struct Job {
        std::vector<PendingRow> rows;
        std::vector<RowKey> moves;
        // The generation of the session whose work this is. A session that was lost took the server
        // with it, so a job of a newer generation runs on a new connection, never on one carried over.
        int generation = 0;
    };
    struct Result {
        bool ok = false;
        QString error;
        std::vector<MovedRow> moved;
        std::vector<RowKey> written; // pending rows written (the others were stored before)
    };

    Writer(QString url, int connectSeconds);
    ~Writer() override;

    bool busy() const { return bool(m_done); }
    // Runs the job on the thread; done runs on this object's thread (through its event loop, or in
    // wait) once the job is written or has failed. Only when not busy.
    void start(Job job, std::function<void(Result)> done);
    // Waits for the job in flight, if any; its done runs before this returns.
    void wait();

private:
    Result execute(const Job& job);               // on the thread
    bool connect(int generation, QString* error); // on the thread
    void dropConnection();                        // on the thread
    QSqlQuery& statement(const QString& sql);
    void deliver();

    QString m_url;
    int m_connectSeconds;
    QString m_connection;
    QThread m_thread;
    QObject* m_worker = nullptr; // lives on the thread
    // Thread side: the connection and its statements; broken after a failure or when the session's
    // generation changed, made again for the next job.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    bool m_broken = true;
    int m_generation = -1;
    // Between the two threads.
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::optional<Result> m_result;
    // Caller side.
    std::function<void(Result)> m_done;
};

} // namespace cdrserver
