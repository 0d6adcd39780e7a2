#pragma once

#include "cdr/cdr_record.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
namespace cdrserver {
struct MovedRow;
class Writer;
} // namespace cdrserver

// The call records of one gateway in an SQLite file (data/CDR<ESN>.mdb): table
// CDR with its sixteen TEXT columns, plus two tables of its own that make the
// download safe. A record is written to CDR_PENDING before the gateway is told
// to delete it, and moved into CDR in one transaction once the gateway confirms;
// CDR_STORED remembers the IDs moved lately, so a record the gateway offers
// again is never stored twice. Every statement is prepared with bound values, every text bound in the
// one form both stores keep (cdrsql::storedText: NUL as \000, a backslash doubled).
// The file is kept in write-ahead-log mode. A pending record is synced to disk
// before its put returns (at a third of the cost of a rollback journal); the
// move into CDR is synced with the next commit, as a move lost to a power cut
// leaves the record pending, which the next download settles. Before the file is copied, and at the end of a
// download, the log is folded back into the file (checkpoint), so the file alone holds every record.
//
// The same store can live on a PostgreSQL server instead (setServer): one table cdr holds every
// gateway's records with the gateway's ESN as a column, cdr_pending and cdr_stored keep the same
// bookkeeping per ESN, and cdr_stored's key (ESN, MCU, ID, fingerprint) is inserted in the same
// transaction as the row, so no retry and no second collector can store a record twice. Every store
// of one process that names the same server shares one connection (one session); an advisory lock
// per ESN on it keeps two programs (collectors, consoles) from downloading one gateway at once. A collector's
// writes (setBatchedWrites) go through two writer threads of the session, each with a connection of its own:
// one for pending records, one for moves (cdr_server_writer.h).
class CdrStore : public QObject {
    Q_OBJECT
public:
    struct Pending {
        QString mcu;      // the MCU address the record came from ("11")
        QString recordId; // the gateway's ID of the record
        QString digest;   // fingerprint of the record as the gateway sent it
        CdrRecord record;
    };

    // Batched writes on a server (a collector): an idle writer takes a pending record at once, and
    // the records that come while it writes are written together next, at most this many.
    static constexpr int kBatchLimit = 64;
    // Confirmed records' moves wait up to this long, or until this many are queued: nothing waits
    // for them, and fewer, larger statements leave the machine to the pending records.
    static constexpr int kMoveWaitMs = 200;
    static constexpr int kMoveBatchLimit = 256;
    // How many moved IDs are remembered; older ones are forgotten.
    static constexpr int kRememberedIds = 2000;
    // How long a statement waits while another program holds a lock on the file
    // before it fails. The window waits with it, so it is short: a locked file is
    // reported at once, and a record that cannot be written is never acknowledged.
    static constexpr int kBusyTimeoutMs = 300;

    explicit CdrStore(QString templatePath, QObject* parent = nullptr);
    ~CdrStore() override;

    // The database file; an empty path takes the fallback when the store is first needed.
    void setPath(const QString& path);
    void setFallbackPath(const QString& path) { m_fallbackPath = path; }
    // The file, or the server's address without its password.
    QString path() const;

    // A PostgreSQL server, "postgresql://user[:password]@host[:port]/database" (no password: the
    // client library's own sources, PGPASSWORD or ~/.pgpass); an empty text goes back to the file.
    // False, with the reason, for a text that names no server.
    bool setServer(const QString& url, QString* error = nullptr);
    bool usesServer() const { return !m_server.isEmpty(); }
    // The server's address as given, password included (for another connection; never shown).
    QString serverUrl() const { return m_server; }
    // How long opening the server may take before it counts as unreachable.
    static constexpr int kServerConnectSeconds = 5;
    // Whether a text names a server rather than a file.
    static bool isServerUrl(const QString& text);
    // The gateway whose rows the server store reads and writes (ignored for a file).
    void setEsn(const QString& esn);
    QString esn() const { return m_esn; }

    // The gateway's download lock, taken by every program before it downloads a gateway's records (a
    // console, a collector): an advisory lock on the server's session, a lock file beside the database
    // file. HeldElsewhere when another program (or another store of this one) holds it. Once taken, the
    // store writes only while it holds it, until unlockGateway: a lock lost with its session, or let go
    // because the store was pointed elsewhere, fails the writes that follow.
    enum class LockResult { Taken, HeldElsewhere, Failed };
    LockResult tryLockGateway();
    void unlockGateway();
    bool holdsGatewayLock() const;
    // While set, a write without the gateway's lock fails (the lock went with a lost session).
    void setLockRequired(bool required) { m_lockRequired = required; }

    // A database file holding the store's rows, for the "Access" export: the store's own file with its
    // log folded in, or for a server a file made from this gateway's rows; empty when it cannot.
    QString databaseFileForCopy();
    QString templatePath() const { return m_templatePath; }

    // Creates a missing file from the template (or empty when the template is
    // missing); true when it created the file. Never touches the template.
    bool ensureDatabase();
    // Opens the file (creating it) and makes sure its tables exist.
    bool open();
    void close();
    QString lastError() const { return m_lastError; }
    // Folds the write-ahead log into the file; true when the file alone now holds
    // every committed row (also when the store is not open). On a server it writes the batched
    // work still waiting (of every store of the session) at once.
    bool checkpoint();

    bool putPending(const Pending& pending);
    // What became of a pending record: written (on disk), or not written because the store holds it
    // already (it was stored before: the gateway offers a record again whose confirmation went
    // astray), or the store could not write it.
    enum class PendingOutcome { Written, StoredBefore, Failed };
    // Writes a pending record unless it was stored before, and calls done once it is on disk (or
    // could not be written). With batched writes on a server the session's writer thread writes it,
    // together with the records of any store of the session (all the gateways of a collector)
    // queued meanwhile, in one statement with one flush to disk, and the server tells which were
    // stored before; otherwise done runs before this returns.
    void putPendingThen(const Pending& pending, std::function<void(PendingOutcome)> done);
    void setBatchedWrites(bool batched) { m_batched = batched; }
    // Moves a confirmed record as takePending does and tells its outcome: the record (nothing when no
    // such record was pending) or failed. With batched writes on a server the move joins the next
    // batch's transaction; otherwise done runs before this returns. A move lost with a crash before
    // the flush leaves the record pending, and the next download settles it by its ID.
    using MoveDone = std::function<void(std::optional<CdrRecord> record, bool failed)>;
    void takePendingThen(const QString& mcu, const QString& recordId, MoveDone done);
    // ok (when given) tells whether the table could be read.
    std::vector<Pending> pendingFor(const QString& mcu, bool* ok = nullptr);
    std::vector<Pending> allPending(bool* ok = nullptr);
    bool isPending(const QString& mcu, const QString& recordId);
    // Moves the pending record into CDR and remembers its ID, in one transaction that moves it only
    // when its own delete takes the pending row (so of two writers only one moves it): the record as
    // CDR holds it, nothing (with *failed false) when no such record is pending, nothing with *failed
    // true when the store could not do it. Emits recordStored.
    std::optional<CdrRecord> takePending(const QString& mcu, const QString& recordId, bool* failed);
    // takePending without telling a failure from nothing pending.
    std::optional<CdrRecord> commitPending(const QString& mcu, const QString& recordId);
    // The record with this ID and fingerprint was moved into CDR lately.
    bool wasStored(const QString& mcu, const QString& recordId, const QString& digest);

    // Appends a record to CDR directly (no gateway involved). Emits recordStored with the record as
    // CDR holds it.
    bool append(const CdrRecord& record);
    qint64 count();
    // Highest row number of CDR, 0 when empty.
    qint64 lastRowId();
    // Every row of CDR up to the row number (all when upToRowId < 0), in storage order.
    bool forEachRow(const std::function<void(const QSqlQuery&)>& visit, qint64 upToRowId = -1);
    bool forEachRecord(const std::function<void(const CdrRecord&)>& visit, qint64 upToRowId = -1);
    // The same rows with their cells as the database holds them (UTF-8), read without
    // converting each value: the fast path for the list and the exports.
    bool forEachCells(const std::function<void(const CdrCells&)>& visit, qint64 upToRowId = -1);
    bool deleteRowsUpTo(qint64 rowId);
    // Empties table CDR. Pending records stay: the gateway may have deleted them already.
    bool clear();

    // Test seam: called before every write; a write fails when it returns false.
    void setWriteGate(std::function<bool()> gate) { m_gate = std::move(gate); }

    // SQL that creates table CDR (also used to make the template).
    static QString createTableSql();
    // Creates an empty template file holding table CDR; false when it cannot.
    static bool makeTemplate(const QString& path, QString* error = nullptr);

signals:
    void recordStored(const CdrRecord& record);
    void cleared();
    // The store now reads another gateway's records, or reads them elsewhere (another file or server).
    void sourceChanged();

private:
    struct Session;
    struct QueuedPending;
    struct QueuedMove;
    static std::map<QString, std::unique_ptr<Session>>& sessions();
    QSqlDatabase database() const;
    bool openServer();
    bool connectServer(Session* session);
    Session* session() const;
    void forgetStatements();
    QString esnFilter(const QString& rest = QString()) const;
    std::optional<CdrRecord> serverMove(const QString& mcu, const QString& recordId, bool* failed);
    std::optional<CdrRecord> fileMove(const QString& mcu, const QString& recordId, bool* failed);
    LockResult lockServerGateway();
    LockResult askServerLock();
    LockResult lockFileGateway();
    // Before any ESN the store's file is the fallback file.
    void takeFallbackPathWhenEmpty();
    // Lets go of the lock without ending the need for it (the store is pointed elsewhere).
    void letGoOfLock();
    bool serverLockTaken() const { return m_lockGeneration > 0; }
    bool putServerPending(const Pending& pending);
    // A moved row's traces in this store's memory, and its signal.
    void noteMoved(const cdrserver::MovedRow& row);
    // Queued work of this store failed: its memory of the pending rows is void.
    void forgetQueuedWork(const QString& error);
    static std::function<QSqlQuery&(const QString&)> sessionStatements(Session& session);
    // Batched writes: the session's writer takes one batch at a time; its answer starts the next.
    static void startNextBatch(Session* session);
    static void startPendingBatch(Session* session);
    static void startMoveBatch(Session* session);
    static cdrserver::Writer& writer(Session* session, std::unique_ptr<cdrserver::Writer>& slot);
    static void noteBatchOutcome(Session* session, bool ok);
    static bool pendingWaitsForMove(Session* session);
    static void finishPending(QueuedPending& item, PendingOutcome outcome, const QString& error);
    static void finishMove(QueuedMove& move, const cdrserver::MovedRow* row, bool ok, const QString& error);
    static void scheduleFlush(Session* session);
    // While a collector holds the gateway's lock nobody else writes its pending rows: they are
    // read once and then followed here, which saves a query per record.
    bool pendingCacheUsable() const;
    void cachePending(const Pending& pending);
    void uncachePending(const QString& mcu, const QString& recordId);
    // Writes every batch queued or in flight before it returns; false when one failed.
    static bool flushQueued(Session* session);
    bool writeAllowed();
    bool fail(const QString& what, const QString& detail);
    bool run(QSqlQuery& query, const QString& what);
    // A statement of the download's per-record work, prepared once per open file.
    QSqlQuery& statement(const QString& sql);
    std::vector<Pending> readPending(const QString& mcu, bool all, bool* ok);

    QString m_templatePath;
    QString m_path;
    QString m_fallbackPath;
    QString m_connection;
    QString m_openPath;
    QString m_lastError;
    qint64 m_count = -1; // rows of CDR when known, -1 when it must be counted
    std::function<bool()> m_gate;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    QString m_server;          // connection URL of the server, empty for a file
    QString m_esn;             // the gateway's rows on the server
    int m_generation = -1;     // the server session the statements were prepared on
    int m_lockGeneration = -1; // the session that holds the server lock; -1 when none is held
    QString m_lockedEsn;
    bool m_lockRequired = false;
    bool m_lockTaken = false; // the lock was taken and not yet let go of by unlockGateway
    bool m_batched = false;
    bool m_pendingCached = false;
    int m_pendingCacheGeneration = -1;
    std::map<QString, std::vector<Pending>> m_pendingCache; // by MCU, oldest first
    std::unique_ptr<class QLockFile> m_lockFile;
    std::unique_ptr<class QTemporaryDir> m_copyDir;
};
