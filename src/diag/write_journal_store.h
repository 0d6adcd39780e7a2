#pragma once

#include "model/write_journal.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QSqlDatabase;

// One noted line as the journal holds it.
struct JournalEntry {
    qint64 id = 0;
    qint64 timeMs = 0; // milliseconds since 1970-01-01 UTC, when the line was noted (just before it went out)
    QString esn;       // the gateway's ESN as known then (empty before the gateway told it)
    QString address;   // "host:port" or the serial device
    QString caption;   // the write's caption: "Port 1 Sim 2", "ISDN" ...
    QString line;      // the line as sent, the SIM PIN masked
    int failure = 0;   // 0, or a WriteJournal::Failure once the operator was asked about it
    int outcome = 0;   // 0 (no outcome yet, or never), or a WriteJournal::Outcome
};

// Which entries to read: one gateway or all, one outcome or all (0 = those without outcome). An
// outcome picks every entry whose shown outcome names it: "refused" also finds a line the gateway
// refused that the operator then skipped or abandoned ("abandoned by Abort (refused)").
struct JournalFilter {
    std::optional<QString> esn;
    std::optional<int> outcome;

    bool admits(const JournalEntry& entry) const;
};

// The write journal in one SQLite file, data/WriteJournal.db: one row per line
// written to any gateway, with the gateway's ESN and address in its columns.
// One file for every gateway, because the journal is read across gateways (a
// filter picks one) and a write made before the gateway told its ESN belongs
// in the same history. A row is committed (synced to disk, write-ahead log)
// before its line is sent, and its outcome is written once, when known; a row
// whose outcome never came keeps none and reads "no outcome". The SIM PIN
// never reaches the file. Every statement is prepared with bound values.
// The journal notices when the file it opened is no longer the file at its path
// (deleted or replaced while the console runs): it then writes nothing more, as
// for a file that cannot be opened, so nothing more is sent to the gateway.
class WriteJournalStore : public QObject, public WriteJournal {
    Q_OBJECT
public:
    struct Gateway {
        QString esn;
        QString address;
    };
    static constexpr const char* kFileName = "WriteJournal.db";
    // How long a statement waits for another program's lock on the file.
    static constexpr int kBusyTimeoutMs = 300;

    explicit WriteJournalStore(QString path, QObject* parent = nullptr);
    ~WriteJournalStore() override;

    QString path() const { return m_path; }
    QString lastError() const { return m_lastError; }
    // Which gateway the next lines go to.
    void setGatewaySource(std::function<Gateway()> source) { m_gateway = std::move(source); }
    // The clock of the entries (default: the computer's clock).
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Test seam: called before every write; a write fails when it returns false.
    void setWriteGate(std::function<bool()> gate) { m_gate = std::move(gate); }

    // WriteJournal
    EntryId lineSending(const QString& line, const QString& caption) override;
    void lineFailed(EntryId id, Failure failure) override;
    void lineSettled(EntryId id, Outcome outcome) override;
    QString unavailableText() const override;

    // The newest entries first, at most limit; ok (when given) tells whether the file could be read.
    std::vector<JournalEntry> entries(const JournalFilter& filter, int limit, bool* ok = nullptr);
    qint64 count(const JournalFilter& filter);
    // The ESNs the journal holds entries for, sorted.
    QStringList gateways();
    // The entry was noted by this program and still waits for its outcome.
    bool isWaiting(qint64 id) const { return m_waiting.contains(id); }

    bool open();
    void close();

    // "confirmed", "skipped by Ignore", "no outcome" ...: what the journal view shows.
    static QString outcomeText(int outcome);
    static QString failureText(int failure);

signals:
    void entryAdded(const JournalEntry& entry);
    void entryChanged(qint64 id, int failure, int outcome);
    // An outcome could not be written: told once until the journal is written again.
    void problem(const QString& text);

private:
    // A file on disk, whatever its name.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> identityOf(const QString& path);

    QSqlDatabase database() const;
    bool fail(const QString& what, const QString& detail);
    bool writeAllowed();
    void updateFailed();

    QString m_path;
    QString m_connection;
    QString m_lastError;
    bool m_open = false;
    // The file the connection opened.
    std::optional<FileIdentity> m_opened;
    bool m_problemTold = false;
    bool m_problemPending = false;
    QSet<qint64> m_waiting;
    std::function<Gateway()> m_gateway;
    std::function<qint64()> m_clock;
    std::function<bool()> m_gate;
};
