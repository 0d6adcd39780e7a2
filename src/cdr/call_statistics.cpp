#include "call_statistics.h"

#include "cdr/cdr_server_writer.h"
#include "cdr/cdr_store.h"
#include "cdr/cdr_store_sql.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <map>
#include <set>

namespace callstats {

namespace {

// The keys of a call as SQL expressions on its texts. The index is made on exactly these expressions
// (SQLite matches them by their form), and it carries every column the query reads, so the query
// never visits the table.
const QString kDayKey = QStringLiteral("substr(OriginateTime,1,8)");
const QString kHourKey = QStringLiteral("substr(OriginateTime,10,2)");
const QString kIndexSql = QStringLiteral("CREATE INDEX IF NOT EXISTS CDR_BY_HOUR ON CDR(") + kDayKey +
                          QLatin1Char(',') + kHourKey + QStringLiteral(",port,sim,Duration,OriginateTime)");
// A call that was answered, and its seconds ("m.ss" minutes and seconds).
const QString kAnswered = QStringLiteral("(Duration NOT IN ('','0'))");
const QString kSeconds =
    QStringLiteral("CASE WHEN Duration IN ('','0') THEN 0 WHEN instr(Duration,'.')>0 THEN "
                   "CAST(substr(Duration,1,instr(Duration,'.')-1) AS INTEGER)*60+"
                   "CAST(substr(Duration,instr(Duration,'.')+1) AS INTEGER) "
                   "ELSE CAST(Duration AS INTEGER)*60 END");

// The same counting on a server, whose SQL has no instr() and no GLOB and whose casts fail on text
// that is no number: a duration that is no "m.ss" or "m" counts as answered, without seconds.
const QString kServerAnswered = QStringLiteral("CASE WHEN Duration NOT IN ('','0') THEN 1 ELSE 0 END");
const QString kServerSeconds =
    QStringLiteral("CASE WHEN Duration ~ '^[0-9]{1,9}[.][0-9]{1,9}$' THEN "
                   "CAST(split_part(Duration,'.',1) AS BIGINT)*60+CAST(split_part(Duration,'.',2) AS BIGINT) "
                   "WHEN Duration ~ '^[0-9]{1,9}$' THEN CAST(Duration AS BIGINT)*60 ELSE 0 END");

enum class Dialect { File, Server };

// The grouped query: one row per day, hour, port and SIM of the period (two bound days), and on a
// server of one gateway (its ESN bound first).
QString bucketSql(Dialect dialect, bool dayFirst) {
    const bool server = dialect == Dialect::Server;
    // Year-first texts compare as they are; day-first ones through their digits turned round
    // (still read from a file's index without a sort, as the grouping follows the index).
    const QString where = dayFirst ? QStringLiteral("(substr(OriginateTime,7,2)||substr(OriginateTime,4,2)||"
                                                    "substr(OriginateTime,1,2)) BETWEEN ? AND ? AND ") +
                                         kDayKey +
                                         (server ? QStringLiteral(" ~ '^[0-9]{2}-[0-9]{2}-[0-9]{2}$'")
                                                 : QStringLiteral(" GLOB '[0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"))
                                   : kDayKey + QStringLiteral(" BETWEEN ? AND ?");
    return QStringLiteral("SELECT ") + kDayKey + u',' + kHourKey + QStringLiteral(",port,sim,count(*),sum(") +
           (server ? kServerAnswered : kAnswered) + QStringLiteral("),sum(") +
           (server ? kServerSeconds : kSeconds) + QStringLiteral(") FROM CDR WHERE ") +
           (server ? QStringLiteral("esn = ? AND ") : QString()) + where +
           QStringLiteral(" GROUP BY 1,2,3,4");
}

// "yy-mm-dd" (or "dd-mm-yy") of a day.
QString dayText(const QDate& day, bool dayFirst) {
    const QString yy = QStringLiteral("%1").arg(day.year() % 100, 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(day.month(), 2, 10, QLatin1Char('0'));
    const QString dd = QStringLiteral("%1").arg(day.day(), 2, 10, QLatin1Char('0'));
    return dayFirst ? dd + u'-' + mm + u'-' + yy : yy + u'-' + mm + u'-' + dd;
}

// "yymmdd" of a day, the order in which day-first texts are compared.
QString sortableDay(const QDate& day) {
    return dayText(day, false).remove(u'-');
}

int twoDigits(QStringView text) {
    if (text.size() != 2 || !text[0].isDigit() || !text[1].isDigit())
        return -1;
    return text[0].digitValue() * 10 + text[1].digitValue();
}

QDate dayOf(QStringView text, bool dayFirst) {
    if (text.size() != 8 || text[2] != u'-' || text[5] != u'-')
        return {};
    const int a = twoDigits(text.mid(0, 2)), m = twoDigits(text.mid(3, 2)), c = twoDigits(text.mid(6, 2));
    if (a < 0 || m < 0 || c < 0)
        return {};
    return dayFirst ? QDate(2000 + c, m, a) : QDate(2000 + a, m, c);
}

QString percentText(double value) {
    return QString::number(value, 'f', 1);
}

} // namespace

Counts& Counts::operator+=(const Counts& other) {
    calls += other.calls;
    answered += other.answered;
    seconds += other.seconds;
    return *this;
}

namespace {

// Binds the period to the prepared grouped query (after the ESN, when it has one), runs it and reads
// its rows into the result's buckets.
void runBucketQuery(QSqlQuery& q, const Query& request, Buckets* result) {
    q.addBindValue(request.dayFirst ? sortableDay(request.from) : dayText(request.from, false));
    q.addBindValue(request.dayFirst ? sortableDay(request.to) : dayText(request.to, false));
    if (!q.exec()) {
        result->error = q.lastError().text();
        return;
    }
    while (q.next()) {
        const QDate day = dayOf(q.value(0).toString(), request.dayFirst);
        const int hour = twoDigits(q.value(1).toString());
        if (!day.isValid() || hour < 0 || hour > 23 || day < request.from || day > request.to)
            continue;
        result->buckets.push_back(
            {day,
             hour,
             q.value(2).toString(),
             q.value(3).toString(),
             {q.value(4).toLongLong(), q.value(5).toLongLong(), q.value(6).toLongLong()}});
    }
    result->ok = !q.lastError().isValid();
    if (!result->ok)
        result->error = q.lastError().text();
}

// A connection of its own for one count (so that a count may run on any thread), let go with it; the
// queries on it are made after it, so they end before it does.
class OwnConnection {
public:
    explicit OwnConnection(const QString& driver)
        : m_name(QStringLiteral("call-statistics-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
          m_db(QSqlDatabase::addDatabase(driver, m_name)) {}
    ~OwnConnection() {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// One gateway's buckets in a server's table.
Buckets queryServer(const Source& source, const Query& request) {
    Buckets result;
    OwnConnection connection(QStringLiteral("QPSQL"));
    QSqlDatabase& db = connection.db();
    cdrserver::configureConnection(db, source.server, CdrStore::kServerConnectSeconds);
    if (!db.open()) {
        result.error = db.lastError().text();
        return result;
    }
    if (!cdrserver::setUpSession(db, cdrserver::SessionUse::General, &result.error))
        return result;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A server where no call was ever stored has no calls.
    if (!q.exec(QStringLiteral("SELECT to_regclass('cdr') IS NOT NULL")) || !q.next()) {
        result.error = q.lastError().text();
    } else if (!q.value(0).toBool()) {
        result.ok = true;
    } else {
        // The groups are few (days x hours x ports x SIMs) where the server expects many: counted in
        // memory they come about twice as fast as sorted (a month of a million calls, 0.8 s against 2.3 s).
        q.exec(QStringLiteral("SET enable_sort TO off"));
        q.prepare(bucketSql(Dialect::Server, request.dayFirst));
        q.addBindValue(cdrsql::storedText(source.esn)); // the ESN as the store keeps it
        runBucketQuery(q, request, &result);
    }
    return result;
}

// The buckets of part of the period in a file. With makeIndex the index is made first when the file has
// none; without count nothing else is done.
Buckets queryPart(const QString& databasePath, const Query& request, bool makeIndex, bool count = true) {
    Buckets result;
    OwnConnection connection(QStringLiteral("QSQLITE"));
    QSqlDatabase& db = connection.db();
    db.setDatabaseName(databasePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        result.error = db.lastError().text();
        return result;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file with no calls table has no calls.
    if (!q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name='CDR'"))) {
        result.error = q.lastError().text();
    } else if (!q.next()) {
        result.ok = true;
    } else if (makeIndex && !q.exec(kIndexSql)) {
        result.error = q.lastError().text();
    } else if (!count) {
        result.ok = true;
    } else {
        q.prepare(bucketSql(Dialect::File, request.dayFirst));
        runBucketQuery(q, request, &result);
    }
    return result;
}

// A file's buckets of a valid period.
Buckets queryFile(const QString& databasePath, const Query& request) {
    // A gateway without a database has no calls; asking never makes the file.
    if (!QFileInfo::exists(databasePath)) {
        Buckets none;
        none.ok = true;
        return none;
    }
    const qint64 days = request.from.daysTo(request.to) + 1;
    if (days < 2)
        return queryPart(databasePath, request, true);
    // The index first (a no-op once it is there), then both halves of the period at once, each on its own
    // connection and core: the buckets of different days never meet, so the halves just follow each other.
    const QDate middle = request.from.addDays(days / 2);
    Buckets early = queryPart(databasePath, request, true, false);
    if (!early.ok)
        return early;
    Buckets late;
    QThread* other = QThread::create([&] {
        late = queryPart(databasePath, {middle, request.to, request.dayFirst}, false);
    });
    other->start();
    early = queryPart(databasePath, {request.from, middle.addDays(-1), request.dayFirst}, false);
    other->wait();
    delete other;
    if (!early.ok)
        return early;
    if (!late.ok)
        return late;
    early.buckets.insert(early.buckets.end(), late.buckets.begin(), late.buckets.end());
    return early;
}

} // namespace

Buckets query(const Source& source, const Query& request) {
    if (!request.from.isValid() || !request.to.isValid() || request.to < request.from) {
        Buckets result;
        result.error = QStringLiteral("the period is not valid");
        return result;
    }
    return source.server.isEmpty() ? queryFile(source.file, request) : queryServer(source, request);
}

Buckets query(const QString& databasePath, const Query& request) {
    return query(Source{databasePath, QString(), QString()}, request);
}

Source sourceOf(const CdrStore& store) {
    if (store.usesServer())
        return {QString(), store.serverUrl(), store.esn()};
    return {store.path(), QString(), QString()};
}

Figures fold(const std::vector<Bucket>& buckets, const QDate& from, const QDate& to, const Subject& subject) {
    Figures f;
    f.from = from;
    f.to = to;
    f.subject = subject;
    if (!from.isValid() || !to.isValid() || to < from)
        return f;
    const qint64 days = from.daysTo(to) + 1;
    f.perDay.resize(std::size_t(days));
    f.perHour.resize(std::size_t(days * 24));
    for (qint64 d = 0; d < days; ++d) {
        const QDate day = from.addDays(d);
        f.perDay[std::size_t(d)].day = day;
        for (int h = 0; h < 24; ++h)
            f.perHour[std::size_t(d * 24 + h)].hour = QDateTime(day, QTime(h, 0), Qt::UTC);
    }
    std::map<QString, Counts> ports;
    std::map<std::pair<QString, QString>, Counts> sims;
    for (const Bucket& b : buckets) {
        if (b.day < from || b.day > to || b.hour < 0 || b.hour > 23)
            continue;
        ports[b.port] += b.counts;
        sims[{b.port, b.sim}] += b.counts;
        if (!subject.port.isEmpty() && b.port != subject.port)
            continue;
        if (!subject.sim.isEmpty() && b.sim != subject.sim)
            continue;
        const qint64 d = from.daysTo(b.day);
        f.perDay[std::size_t(d)].counts += b.counts;
        f.perHour[std::size_t(d * 24 + b.hour)].counts += b.counts;
        f.total += b.counts;
    }
    // Ports and SIMs in number order ("2" before "10"), then as text.
    const auto byNumber = [](const QString& a, const QString& b) {
        bool okA = false, okB = false;
        const long long na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
        if (okA && okB && na != nb)
            return na < nb;
        if (okA != okB)
            return okA;
        return a < b;
    };
    for (const auto& [port, counts] : ports)
        f.perPort.push_back({port, QString(), counts});
    for (const auto& [key, counts] : sims)
        f.perSim.push_back({key.first, key.second, counts});
    std::sort(f.perPort.begin(), f.perPort.end(),
              [&](const GroupFigure& a, const GroupFigure& b) { return byNumber(a.port, b.port); });
    std::sort(f.perSim.begin(), f.perSim.end(), [&](const GroupFigure& a, const GroupFigure& b) {
        if (a.port != b.port)
            return byNumber(a.port, b.port);
        return byNumber(a.sim, b.sim);
    });
    return f;
}

std::vector<QStringList> table(const Figures& f, datedisplay::DateOrder order) {
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("Figure"), QStringLiteral("Period"), QStringLiteral("Port"),
                    QStringLiteral("SIM"), QStringLiteral("Calls"), QStringLiteral("Answered"),
                    QStringLiteral("ASR %"), QStringLiteral("ACD (s)")});
    const QString all = QStringLiteral("all");
    const QString subjectPort = f.subject.port.isEmpty() ? all : f.subject.port;
    const QString subjectSim = f.subject.sim.isEmpty() ? all : f.subject.sim;
    const auto counts = [](const Counts& c) {
        return QStringList{QString::number(c.calls), QString::number(c.answered), percentText(c.asr()),
                           QString::number(c.acd())};
    };
    for (const HourFigure& h : f.perHour)
        rows.push_back(
            QStringList{QStringLiteral("hour"),
                        datedisplay::day(h.hour.date(), order) + h.hour.toString(QStringLiteral(" HH:00")),
                        subjectPort, subjectSim} +
            counts(h.counts));
    for (const DayFigure& d : f.perDay)
        rows.push_back(
            QStringList{QStringLiteral("day"), datedisplay::day(d.day, order), subjectPort, subjectSim} +
            counts(d.counts));
    const QString period =
        datedisplay::day(f.from, order) + QStringLiteral(" to ") + datedisplay::day(f.to, order);
    for (const GroupFigure& g : f.perPort)
        rows.push_back(QStringList{QStringLiteral("port"), period, g.port, all} + counts(g.counts));
    for (const GroupFigure& g : f.perSim)
        rows.push_back(QStringList{QStringLiteral("sim"), period, g.port, g.sim} + counts(g.counts));
    return rows;
}

QStringList portsOf(const std::vector<Bucket>& buckets) {
    std::set<QString> ports;
    for (const Bucket& b : buckets)
        ports.insert(b.port);
    return QStringList(ports.begin(), ports.end());
}

QStringList simsOf(const std::vector<Bucket>& buckets, const QString& port) {
    std::set<QString> sims;
    for (const Bucket& b : buckets)
        if (b.port == port)
            sims.insert(b.sim);
    return QStringList(sims.begin(), sims.end());
}

} // namespace callstats

CallStatisticsRunner::CallStatisticsRunner(QObject* parent) : QObject(parent) {}

CallStatisticsRunner::~CallStatisticsRunner() {
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void CallStatisticsRunner::wait() {
    if (m_thread)
        m_thread->wait();
}

bool CallStatisticsRunner::start(const callstats::Source& source, const callstats::Query& request) {
    if (m_thread)
        return false;
    auto result = std::make_shared<callstats::Buckets>();
    m_thread = QThread::create([source, request, result] { *result = callstats::query(source, request); });
    connect(m_thread, &QThread::finished, this, [this, result] {
        m_thread->deleteLater();
        m_thread = nullptr;
        emit finished(*result);
    });
    m_thread->start();
    return true;
}
