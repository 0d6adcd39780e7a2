/*
 * Runs the fleet's downloads and reports on them. The constructor builds one CollectorLink per
 * gateway, routes each link's events into the log and counts its stops, then carries the running
 * totals over from the last status file. start() launches the links in batches spread over
 * event-loop turns. Each link event arms a single-shot timer, so the status JSON is rewritten at
 * most once per kStatusEveryMs, while the last link to stop writes it at once and emits
 * finished(). formatStatus() is the reading side: it turns that JSON into the header line and
 * aligned table that --status prints, and checks whether the writing process still lives.
 */
#include "collector.h"

#include "collect/log_line.h"
#include "seams/timer_source.h"
#include "settings/date_display.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <signal.h>
#include <unistd.h>

namespace {

// A moment that is not set (no download yet, no error yet) is written as an empty string, and
// loadEarlierTotals reads that back as an invalid moment.
QString isoOrEmpty(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(Qt::ISODate) : QString();
}

// "+01:00": how far the local time is from UTC.
QString offsetText(int seconds) {
    // Works on the absolute value so the sign is printed only once: -5400 s is 90 minutes, giving
    // "-01:30"; 19800 s gives "+05:30".
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A moment of the status file (UTC) as the reader's local time with its offset, the date in the
// fleet's date order: "2026-12-14 22:05:03 +01:00". Empty stays empty; a text that is no moment is
// shown as it is.
QString shownMoment(const QString& iso, datedisplay::DateOrder order) {
    // A text that does not parse as an ISO moment comes back unchanged rather than being dropped.
    const QDateTime moment = QDateTime::fromString(iso, Qt::ISODate);
    if (!moment.isValid())
        return iso;
    const QDateTime local = moment.toLocalTime();
    return datedisplay::moment(local, order) + QLatin1Char(' ') + offsetText(local.offsetFromUtc());
}

// One gateway's row of --status: name, ESN, state, last download, stored, pending, last error.
QStringList statusRow(const QJsonObject& o, bool alive, datedisplay::DateOrder order) {
    // toInteger(-1) turns a missing field into -1, the same value a link stores when its store
    // could not be read; both print as "?".
    const qint64 pending = o.value(u"pending").toInteger(-1);
    QString lastDownload = shownMoment(o.value(u"lastDownload").toString(), order);
    // With no last download the column reads "never"; otherwise the record count of that download
    // follows in brackets, as in "... (120)".
    if (lastDownload.isEmpty())
        lastDownload = QStringLiteral("never");
    else
        lastDownload += QStringLiteral(" (%1)").arg(o.value(u"lastRecords").toInteger());
    QString lastError = o.value(u"lastError").toString();
    // The error is prefixed with when it happened; a gateway with no error shows "-".
    if (!lastError.isEmpty())
        lastError = shownMoment(o.value(u"lastErrorAt").toString(), order) + QLatin1Char(' ') + lastError;
    return {o.value(u"name").toString(),
            o.value(u"esn").toString(),
            alive ? o.value(u"state").toString() : QStringLiteral("-"),
            lastDownload,
            QString::number(o.value(u"stored").toInteger()),
            pending < 0 ? QStringLiteral("?") : QString::number(pending),
            lastError.isEmpty() ? QStringLiteral("-") : lastError};
}

// The rows as a table: every field on one line, every column but the last as wide as its widest field.
QStringList tableLines(std::vector<QStringList> rows) {
    // Fields are flattened before measuring, so the widths match what is actually printed.
    for (QStringList& row : rows)
        for (QString& field : row)
            field = logline::oneLine(field);
    // The column count comes from the first row, the header; statusRow returns the same seven
    // fields for each gateway.
    const qsizetype columns = rows.front().size();
    std::vector<qsizetype> widths(std::size_t(columns), 0);
    for (const QStringList& row : rows)
        for (qsizetype c = 0; c < columns; ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], row[c].size());
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        // The last column is appended without padding, so lines have no trailing spaces. For
        // example, the first column is 7 wide ("GATEWAY"), so "gw1" becomes "gw1" plus four
        // spaces, then two more as a separator.
        for (qsizetype c = 0; c + 1 < columns; ++c)
            line += row[c].leftJustified(widths[std::size_t(c)]) + QStringLiteral("  ");
        lines << line + row.back();
    }
    return lines;
}

} // namespace

Collector::Collector(const Fleet& fleet, Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_connections(m_parts.connections),
      m_statusDue(m_parts.timers.createTimer()), m_dateFormat(fleet.dateFormat) {
    m_statusDue->setSingleShot(true);
    connect(m_statusDue.get(), &Timer::timeout, this, &Collector::writeStatus);
    // The date format is passed to each link as text and kept as a number for the status file.
    const QString dateFormat = QString::number(m_dateFormat);
    m_links.reserve(fleet.gateways.size());
    for (const FleetGateway& gateway : fleet.gateways) {
        // stopAsked is checked only when the link count is 0, 256, 512 and so on. A huge fleet
        // pays for the check rarely, yet an early stop returns with the links built so far, skips
        // loadEarlierTotals, and is reported by setUpAbandoned().
        if (m_links.size() % kLinksPerTurn == 0 && m_parts.stopAsked && m_parts.stopAsked()) {
            m_setUpAbandoned = true;
            return;
        }
        auto link = std::make_unique<CollectorLink>(
            gateway,
            CollectorLink::Parts{m_parts.timers, m_parts.paths, m_parts.store, dateFormat, &m_connections},
            this);
        CollectorLink* raw = link.get();
        connect(raw, &CollectorLink::event, this, [this, raw](const QString& text) {
            // Each event is logged with the gateway's name in front and schedules a status write
            // instead of writing at once.
            log(raw->gateway().name + QStringLiteral(": ") + text);
            noteChange();
        });
        connect(raw, &CollectorLink::stopped, this, &Collector::onLinkStopped);
        m_links.push_back(std::move(link));
    }
    loadEarlierTotals();
}

Collector::~Collector() {
    // A link that goes away mid-download reports nothing to a collector that is going away.
    for (auto& link : m_links)
        link->disconnect(this);
    m_links.clear();
}

QString Collector::statusFileIn(const AppPaths& paths) {
    return paths.inDataDir(QStringLiteral("collector-status.json"));
}

QString Collector::statusFile() const {
    return statusFileIn(m_parts.paths);
}

void Collector::start(bool once) {
    // Reset per run, so a collector can be started again and count its stops from zero.
    m_running = true;
    m_finishedEmitted = false;
    m_stoppedLinks = 0;
    log(QStringLiteral("collecting from %1 gateway(s) into %2, at most %3 connected at once%4")
            .arg(m_links.size())
            .arg(m_parts.store.describe())
            .arg(m_connections.most())
            .arg(once ? QStringLiteral(", once") : QString()));
    m_once = once;
    m_nextToStart = 0;
    startNextLinks();
    // Written at once, so --status sees the run before any link reports.
    writeStatus();
}

// A fleet of thousands starts over many turns of the event loop, so a signal is acted on at once.
void Collector::startNextLinks() {
    // With 600 links, the first call starts links 0 to 255, the next turn 256 to 511, the last 512
    // to 599, and no further timer is set.
    const std::size_t end = std::min(m_links.size(), m_nextToStart + kLinksPerTurn);
    for (; m_nextToStart < end; ++m_nextToStart)
        m_links[m_nextToStart]->start(m_once);
    if (m_nextToStart < m_links.size())
        QTimer::singleShot(0, this, &Collector::startNextLinks);
}

// Every line of the log goes out here, on one line whatever the driver or the gateway said.
void Collector::log(const QString& text) {
    if (m_parts.log)
        m_parts.log(logline::oneLine(text));
}

void Collector::stop() {
    log(QStringLiteral("stopping"));
    m_nextToStart = m_links.size(); // the links not started yet stop as they are
    for (auto& link : m_links)
        link->stop();
}

bool Collector::isFinished() const {
    // CollectorLink emits stopped only on a change into Stopped, so each link adds one per stop.
    return m_stoppedLinks == m_links.size();
}

// A change waits for the next write, at most kStatusEveryMs away.
void Collector::noteChange() {
    // A running timer means a write is already pending; later changes ride on it, so a burst of
    // events gives one write.
    if (!m_statusDue->isActive())
        m_statusDue->start(kStatusEveryMs);
}

void Collector::onLinkStopped() {
    ++m_stoppedLinks;
    if (!isFinished()) {
        noteChange();
        return;
    }
    // The last word of a run is written at once: --status reads it after the program has ended.
    m_statusDue->stop();
    writeStatus();
    // Guards against a second finished() within one run if more stopped signals arrive.
    if (!m_finishedEmitted) {
        m_finishedEmitted = true;
        emit finished();
    }
}

bool Collector::allSucceeded() const {
    // True when no link's last round ended in fail(); with no links it is also true.
    return std::none_of(m_links.begin(), m_links.end(),
                        [](const auto& link) { return link->lastRoundFailed(); });
}

// The running totals go on from the last status file of this data folder.
void Collector::loadEarlierTotals() {
    QFile file(statusFile());
    // With no file, as on a first run in this data folder, every link keeps its default status.
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Malformed JSON yields a null document and so an empty array; nothing is carried over.
    const QJsonArray gateways = QJsonDocument::fromJson(file.readAll()).object().value(u"gateways").toArray();
    QHash<QString, QJsonObject> byName;
    byName.reserve(gateways.size());
    for (const QJsonValue& value : gateways) {
        const QJsonObject o = value.toObject();
        // Matching is by name, so a renamed gateway starts from zero totals; with duplicate names
        // the later entry wins.
        byName.insert(o.value(u"name").toString(), o);
    }
    for (auto& link : m_links) {
        const auto found = byName.constFind(link->gateway().name);
        if (found == byName.constEnd())
            continue;
        const QJsonObject& o = *found;
        CollectorLink::Status status;
        status.esn = o.value(u"esn").toString();
        status.lastDownload = QDateTime::fromString(o.value(u"lastDownload").toString(), Qt::ISODate);
        status.lastRecords = o.value(u"lastRecords").toInteger();
        status.stored = o.value(u"stored").toInteger();
        // A missing pending count is read back as -1, the unknown value.
        status.pending = o.value(u"pending").toInteger(-1);
        status.lastError = o.value(u"lastError").toString();
        status.lastErrorAt = QDateTime::fromString(o.value(u"lastErrorAt").toString(), Qt::ISODate);
        link->setStatus(status);
    }
}

void Collector::writeStatus() {
    // Nothing is written before start(), so constructing a collector leaves the previous run's
    // file intact.
    if (!m_running)
        return;
    QJsonArray gateways;
    for (const auto& link : m_links) {
        const CollectorLink::Status& s = link->status();
        gateways.append(QJsonObject{
            {QStringLiteral("name"), link->gateway().name},
            {QStringLiteral("address"), link->gateway().address()},
            {QStringLiteral("esn"), s.esn},
            {QStringLiteral("state"), CollectorLink::stateName(link->state())},
            {QStringLiteral("lastDownload"), isoOrEmpty(s.lastDownload)},
            {QStringLiteral("lastRecords"), s.lastRecords},
            {QStringLiteral("stored"), s.stored},
            {QStringLiteral("pending"), s.pending},
            {QStringLiteral("lastError"), s.lastError},
            {QStringLiteral("lastErrorAt"), isoOrEmpty(s.lastErrorAt)},
        });
    }
    // pid and running together let --status tell a live collector from one that ended while
    // running was still true.
    const QJsonObject root{
        {QStringLiteral("pid"), qint64(::getpid())},
        {QStringLiteral("store"), m_parts.store.describe()},
        {QStringLiteral("dateFormat"), m_dateFormat},
        {QStringLiteral("updated"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("running"), !isFinished()},
        {QStringLiteral("gateways"), gateways},
    };
    m_parts.paths.ensureDataDir();
    // QSaveFile writes to a temporary file and replaces the status file on commit, so a reader
    // never sees half a file; a failed open just skips this write.
    QSaveFile file(statusFile());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson());
        file.commit();
    }
}

bool Collector::formatStatus(const QString& statusFile, QString* text) {
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *text = statusFile + QStringLiteral(": ") + file.errorString() +
                QStringLiteral(" (has the collector run with this data folder?)");
        return false;
    }
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll(), &error).object();
    // An empty or truncated file fails to parse and is reported as not a status file.
    if (error.error != QJsonParseError::NoError) {
        *text = statusFile + QStringLiteral(": not a status file");
        return false;
    }
    const qint64 pid = root.value(u"pid").toInteger();
    // Signal 0 only probes: kill succeeds when a process with that pid exists, so a collector that
    // died without clearing running shows as not running.
    const bool alive = root.value(u"running").toBool() && pid > 0 && ::kill(pid_t(pid), 0) == 0;
    // The stored number goes back to text for orderOf, the same text form the constructor hands to
    // the links.
    const auto order = datedisplay::orderOf(QString::number(root.value(u"dateFormat").toInteger()));
    QStringList lines;
    lines << logline::oneLine(
        QStringLiteral("collector %1 (pid %2), store %3, status of %4")
            .arg(alive ? QStringLiteral("running") : QStringLiteral("not running"))
            .arg(pid)
            .arg(root.value(u"store").toString(), shownMoment(root.value(u"updated").toString(), order)));
    std::vector<QStringList> rows{{QStringLiteral("GATEWAY"), QStringLiteral("ESN"), QStringLiteral("STATE"),
                                   QStringLiteral("LAST DOWNLOAD"), QStringLiteral("STORED"),
                                   QStringLiteral("PENDING"), QStringLiteral("LAST ERROR")}};
    for (const QJsonValue& value : root.value(u"gateways").toArray())
        rows.push_back(statusRow(value.toObject(), alive, order));
    lines << tableLines(rows);
    *text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return true;
}
