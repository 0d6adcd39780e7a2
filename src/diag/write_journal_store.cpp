/*
 * Keeps the write journal in one SQLite file through a Qt SQL connection that only this store
 * uses. open creates or checks the table and switches the file to write-ahead logging. lineSending
 * inserts a row before a line goes out and adds its id to m_waiting; lineFailed and lineSettled
 * then update only ids still in that set. entries, count and gateways read rows back, filtering
 * with the same rule as JournalFilter::admits. Every write reopens the file when needed and passes
 * writeAllowed first, and m_problemTold with m_problemPending limit the problem signal to once per
 * failing stretch.
 */
#include "write_journal_store.h"

#include "link/gateway_line.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <sys/stat.h>
#include <utility>

namespace {

// Bumped when the table changes; a file of a later layout is not written.
constexpr int kLayout = 1;

// entries reads these columns by position 0..7, so a change here must change those indexes too.
const char* const kColumns = "id,time_ms,esn,address,caption,line,failure,outcome";

// The failure an outcome filter also finds: a line noted as refused (or unanswered) shows it beside
// whatever the operator made of it.
std::optional<int> failureNamedBy(int outcome) {
    // Only Refused and NoAnswer name a failure. For example, a filter on Refused also finds a row
    // with outcome Aborted and failure Refused.
    switch (WriteJournal::Outcome(outcome)) {
    case WriteJournal::Outcome::Refused:
        return int(WriteJournal::Failure::Refused);
    case WriteJournal::Outcome::NoAnswer:
        return int(WriteJournal::Failure::NoAnswer);
    default:
        return std::nullopt;
    }
}

// The WHERE clause of a filter and its values, in order; the same rule as JournalFilter::admits.
QString whereOf(const JournalFilter& filter, QVariantList& values) {
    // Each value is appended in the same order as its "?" in parts, so the caller can bind them in
    // sequence before any later placeholder such as LIMIT.
    QStringList parts;
    if (filter.esn) {
        parts << QStringLiteral("esn = ?");
        values << *filter.esn;
    }
    if (filter.outcome) {
        // Outcome 0 stands for no outcome, which is a NULL column and not the number 0.
        if (*filter.outcome == 0) {
            parts << QStringLiteral("outcome IS NULL");
        } else if (const std::optional<int> failure = failureNamedBy(*filter.outcome)) {
            // For example, outcome Refused gives "(outcome = ? OR failure = ?)" with the values
            // [Refused, Failure::Refused].
            parts << QStringLiteral("(outcome = ? OR failure = ?)");
            values << *filter.outcome << *failure;
        } else {
            parts << QStringLiteral("outcome = ?");
            values << *filter.outcome;
        }
    }
    // An empty filter yields no clause, so the query covers the whole table.
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

} // namespace

// In memory a NULL outcome reads as 0, so a filter of 0 matches through the equality below and
// never looks at the failure.
bool JournalFilter::admits(const JournalEntry& entry) const {
    if (esn && entry.esn != *esn)
        return false;
    if (!outcome || entry.outcome == *outcome)
        return true;
    const std::optional<int> failure = *outcome == 0 ? std::nullopt : failureNamedBy(*outcome);
    return failure && entry.failure == *failure;
}

// The UUID makes the Qt connection name unique, so two stores never share or replace each other's
// connection.
WriteJournalStore::WriteJournalStore(QString path, QObject* parent)
    : QObject(parent), m_path(std::move(path)),
      m_connection(QStringLiteral("write-journal-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

WriteJournalStore::~WriteJournalStore() {
    close();
}

QSqlDatabase WriteJournalStore::database() const {
    // The false argument returns the connection without opening it.
    return QSqlDatabase::database(m_connection, false);
}

bool WriteJournalStore::fail(const QString& what, const QString& detail) {
    // It always returns false, so callers can write "return fail(...)" or "ok = fail(...)".
    m_lastError = detail.isEmpty() ? what : what + QStringLiteral(": ") + detail;
    return false;
}

std::optional<WriteJournalStore::FileIdentity> WriteJournalStore::identityOf(const QString& path) {
    // Device and inode identify the file itself, whatever its name. stat failing, for example on a
    // missing file, gives nullopt, which never equals an opened identity.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{quint64(status.st_dev), quint64(status.st_ino)};
}

bool WriteJournalStore::writeAllowed() {
    // The test gate is asked before the identity check.
    if (m_gate && !m_gate())
        return fail(QStringLiteral("cannot write ") + m_path, QStringLiteral("disk I/O error"));
    // Rows written to a file deleted or replaced since it was opened would never reach the file at
    // the path: the journal stops, as for a file that cannot be opened.
    if (identityOf(m_path) != m_opened)
        return fail(QStringLiteral("cannot write ") + m_path,
                    QStringLiteral("the file was deleted or replaced while the console was running"));
    return true;
}

void WriteJournalStore::close() {
    // m_open is cleared even when no connection exists, so the next open starts anew.
    m_open = false;
    // close runs from the destructor and from open, also when nothing was ever opened.
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = database();
        if (db.isOpen()) {
            // The log is folded into the file, so the file alone holds the journal once the console ends.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool WriteJournalStore::open() {
    // An open connection is reused; anything else is closed and built again from the start.
    if (m_open && database().isOpen())
        return true;
    close();
    if (m_path.isEmpty())
        return fail(QStringLiteral("no journal file"), QString());
    const QFileInfo file(m_path);
    // A path that exists but is, for example, a directory is refused before SQLite touches it.
    if (file.exists() && !file.isFile())
        return fail(QStringLiteral("cannot open ") + m_path, QStringLiteral("not a file"));
    // The result is not checked: a folder that cannot be made shows up as a failure of db.open.
    QDir().mkpath(file.absolutePath());
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            fail(QStringLiteral("cannot open ") + m_path, db.lastError().text());
        } else {
            QSqlQuery query(db);
            // A new file reports user_version 0, which is not above kLayout and so passes.
            ok = query.exec(QStringLiteral("PRAGMA user_version")) && query.next();
            const int layout = ok ? query.value(0).toInt() : 0;
            if (!ok) {
                fail(QStringLiteral("cannot read ") + m_path, query.lastError().text());
            } else if (layout > kLayout) {
                ok = fail(QStringLiteral("cannot write ") + m_path,
                          QStringLiteral("the file was written by a later version of the console"));
            }
            // Logging is set before the table is made, and user_version comes last, so a file gets
            // its layout number only after the table and both indexes exist.
            const QStringList statements{
                QStringLiteral("PRAGMA journal_mode=WAL"),
                QStringLiteral("PRAGMA synchronous=FULL"),
                QStringLiteral(
                    "CREATE TABLE IF NOT EXISTS JOURNAL (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "time_ms INTEGER NOT NULL, esn TEXT NOT NULL, address TEXT NOT NULL, "
                    "caption TEXT NOT NULL, line TEXT NOT NULL, failure INTEGER, outcome INTEGER)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS JOURNAL_BY_ESN ON JOURNAL (esn, id)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS JOURNAL_BY_OUTCOME ON JOURNAL (outcome, id)"),
                QStringLiteral("PRAGMA user_version=%1").arg(kLayout),
            };
            for (const QString& sql : statements) {
                if (!ok)
                    break;
                // journal_mode answers with the mode it took: a file that cannot keep a log is no journal.
                if (!query.exec(sql))
                    ok = fail(QStringLiteral("cannot write ") + m_path, query.lastError().text());
                else if (sql.contains(QLatin1String("journal_mode")) &&
                         (!query.next() ||
                          query.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0))
                    ok = fail(QStringLiteral("cannot write ") + m_path,
                              QStringLiteral("the folder does not allow the database's log file"));
            }
        }
    }
    // Any failure removes the connection again, so the next call retries open from scratch.
    if (!ok) {
        close();
        return false;
    }
    // The identity is taken only after a successful open; writeAllowed compares every later write
    // against it.
    m_opened = identityOf(m_path);
    m_open = true;
    return true;
}

WriteJournal::EntryId WriteJournalStore::lineSending(const QString& line, const QString& caption) {
    // A line that cannot be noted is told by the write queue, which stops.
    if (!open() || !writeAllowed()) {
        m_problemTold = true;
        return 0;
    }
    JournalEntry entry;
    // Without a gateway source the ESN and address are empty.
    const Gateway gateway = m_gateway ? m_gateway() : Gateway{};
    entry.timeMs = m_clock();
    entry.esn = gateway.esn;
    entry.address = gateway.address;
    entry.caption = caption;
    // The line is masked before it is stored or emitted, so entryAdded never carries the SIM PIN.
    entry.line = gatewayline::masked(line);
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("INSERT INTO JOURNAL (time_ms,esn,address,caption,line) VALUES (?,?,?,?,?)"));
    // An empty text is stored as "", never as NULL.
    const auto text = [](const QString& value) { return value.isNull() ? QStringLiteral("") : value; };
    query.addBindValue(entry.timeMs);
    for (const QString* value : {&entry.esn, &entry.address, &entry.caption, &entry.line})
        query.addBindValue(text(*value));
    if (!query.exec()) {
        fail(QStringLiteral("cannot write ") + m_path, query.lastError().text());
        m_problemTold = true;
        return 0;
    }
    // Callers treat 0 as failure, so a row without a positive id counts as not noted.
    entry.id = query.lastInsertId().toLongLong();
    if (entry.id <= 0) {
        fail(QStringLiteral("cannot write ") + m_path, QStringLiteral("no row number"));
        m_problemTold = true;
        return 0;
    }
    // A successful note resets m_problemTold, so a later failed update is reported again.
    m_problemTold = false;
    m_waiting.insert(entry.id);
    emit entryAdded(entry);
    return entry.id;
}

void WriteJournalStore::updateFailed() {
    // Nothing new happens while a message is already queued or has already been told.
    if (m_problemTold || m_problemPending)
        return;
    // Told after the step that found it, unless the next line's failure is told first (the write
    // queue stops and says so): one box for one failing journal.
    m_problemPending = true;
    // The call is queued, and the text captures m_lastError now. If lineSending fails before the
    // call runs, it sets m_problemTold, and std::exchange then drops this message.
    QMetaObject::invokeMethod(
        this,
        [this,
         text = QStringLiteral("The write journal cannot be written: ") + m_lastError +
                QStringLiteral("\r\nThe outcome of the last line written stays \"no outcome\" there.")] {
            m_problemPending = false;
            if (std::exchange(m_problemTold, true))
                return;
            emit problem(text);
        },
        Qt::QueuedConnection);
}

void WriteJournalStore::lineFailed(EntryId id, Failure failure) {
    // A failure keeps the id in m_waiting, because the outcome is still to come.
    if (id <= 0 || !m_waiting.contains(id))
        return;
    if (!open() || !writeAllowed()) {
        updateFailed();
        return;
    }
    QSqlQuery query(database());
    // "outcome IS NULL" leaves a settled row untouched.
    query.prepare(QStringLiteral("UPDATE JOURNAL SET failure = ? WHERE id = ? AND outcome IS NULL"));
    query.addBindValue(int(failure));
    query.addBindValue(id);
    if (!query.exec()) {
        fail(QStringLiteral("cannot write ") + m_path, query.lastError().text());
        updateFailed();
        return;
    }
    // Outcome 0 in the signal means the row still has none.
    emit entryChanged(id, int(failure), 0);
}

void WriteJournalStore::lineSettled(EntryId id, Outcome outcome) {
    // Only an entry still waiting takes an outcome, and only once.
    if (id <= 0 || !m_waiting.remove(id))
        return;
    if (!open() || !writeAllowed()) {
        updateFailed();
        return;
    }
    QSqlQuery query(database());
    query.prepare(QStringLiteral("UPDATE JOURNAL SET outcome = ? WHERE id = ? AND outcome IS NULL"));
    query.addBindValue(int(outcome));
    query.addBindValue(id);
    if (!query.exec()) {
        fail(QStringLiteral("cannot write ") + m_path, query.lastError().text());
        updateFailed();
        return;
    }
    // The failure is read back so entryChanged carries the whole row state; if that read fails, 0
    // is sent.
    int failure = 0;
    QSqlQuery read(database());
    read.prepare(QStringLiteral("SELECT failure FROM JOURNAL WHERE id = ?"));
    read.addBindValue(id);
    if (read.exec() && read.next())
        failure = read.value(0).toInt();
    emit entryChanged(id, failure, int(outcome));
}

QString WriteJournalStore::unavailableText() const {
    return m_lastError;
}

std::vector<JournalEntry> WriteJournalStore::entries(const JournalFilter& filter, int limit, bool* ok) {
    std::vector<JournalEntry> result;
    // ok stays false unless the read succeeds.
    if (ok)
        *ok = false;
    // Reading only needs open; it does not pass writeAllowed.
    if (!open())
        return result;
    QVariantList values;
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT ") + QLatin1String(kColumns) + QStringLiteral(" FROM JOURNAL") +
                  whereOf(filter, values) + QStringLiteral(" ORDER BY id DESC LIMIT ?"));
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A negative limit becomes 0, which returns no rows.
    query.addBindValue(std::max(0, limit));
    if (!query.exec()) {
        fail(QStringLiteral("cannot read ") + m_path, query.lastError().text());
        return result;
    }
    while (query.next()) {
        JournalEntry entry;
        entry.id = query.value(0).toLongLong();
        entry.timeMs = query.value(1).toLongLong();
        entry.esn = query.value(2).toString();
        entry.address = query.value(3).toString();
        entry.caption = query.value(4).toString();
        entry.line = query.value(5).toString();
        // A NULL failure or outcome converts to 0, which matches the JournalEntry convention.
        entry.failure = query.value(6).toInt();
        entry.outcome = query.value(7).toInt();
        result.push_back(std::move(entry));
    }
    // An error left after the loop means the rows stopped early.
    if (ok)
        *ok = !query.lastError().isValid();
    return result;
}

qint64 WriteJournalStore::count(const JournalFilter& filter) {
    if (!open())
        return 0;
    QVariantList values;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM JOURNAL") + whereOf(filter, values));
    for (const QVariant& value : values)
        query.addBindValue(value);
    // A failed query also gives 0, which looks the same as an empty result.
    if (!query.exec() || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

QStringList WriteJournalStore::gateways() {
    QStringList result;
    if (!open())
        return result;
    QSqlQuery query(database());
    // Rows noted before the gateway told its ESN hold "", so the list can contain an empty string.
    if (!query.exec(QStringLiteral("SELECT DISTINCT esn FROM JOURNAL ORDER BY esn")))
        return result;
    while (query.next())
        result << query.value(0).toString();
    return result;
}

// 0 and any value outside the enum fall through to "no outcome".
QString WriteJournalStore::outcomeText(int outcome) {
    switch (Outcome(outcome)) {
    case Outcome::Confirmed:
        return QStringLiteral("confirmed");
    case Outcome::Refused:
        return QStringLiteral("refused");
    case Outcome::NoAnswer:
        return QStringLiteral("no answer");
    case Outcome::Ignored:
        return QStringLiteral("skipped by Ignore");
    case Outcome::Aborted:
        return QStringLiteral("abandoned by Abort");
    case Outcome::Disconnected:
        return QStringLiteral("abandoned by a disconnect");
    case Outcome::Replaced:
        return QStringLiteral("abandoned by a new write");
    }
    return QStringLiteral("no outcome");
}

QString WriteJournalStore::failureText(int failure) {
    switch (Failure(failure)) {
    case Failure::Refused:
        return QStringLiteral("refused");
    case Failure::NoAnswer:
        return QStringLiteral("no answer");
    }
    // 0 and unknown values give a null string.
    return QString();
}
