#include "collector.h"

#include "seams/timer_source.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <signal.h>
#include <unistd.h>

namespace {

QString isoOrEmpty(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(Qt::ISODate) : QString();
}

} // namespace

Collector::Collector(const Fleet& fleet, Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_connections(m_parts.connections),
      m_statusDue(m_parts.timers.createTimer()) {
    m_statusDue->setSingleShot(true);
    connect(m_statusDue.get(), &Timer::timeout, this, &Collector::writeStatus);
    const QString dateFormat = QString::number(fleet.dateFormat);
    m_links.reserve(fleet.gateways.size());
    for (const FleetGateway& gateway : fleet.gateways) {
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
            if (m_parts.log)
                m_parts.log(raw->gateway().name + QStringLiteral(": ") + text);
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
    m_running = true;
    m_finishedEmitted = false;
    m_stoppedLinks = 0;
    if (m_parts.log)
        m_parts.log(QStringLiteral("collecting from %1 gateway(s) into %2, at most %3 connected at once%4")
                        .arg(m_links.size())
                        .arg(m_parts.store.describe())
                        .arg(m_connections.most())
                        .arg(once ? QStringLiteral(", once") : QString()));
    m_once = once;
    m_nextToStart = 0;
    startNextLinks();
    writeStatus();
}

// A fleet of thousands starts over many turns of the event loop, so a signal is acted on at once.
void Collector::startNextLinks() {
    const std::size_t end = std::min(m_links.size(), m_nextToStart + kLinksPerTurn);
    for (; m_nextToStart < end; ++m_nextToStart)
        m_links[m_nextToStart]->start(m_once);
    if (m_nextToStart < m_links.size())
        QTimer::singleShot(0, this, &Collector::startNextLinks);
}

void Collector::stop() {
    if (m_parts.log)
        m_parts.log(QStringLiteral("stopping"));
    m_nextToStart = m_links.size(); // the links not started yet stop as they are
    for (auto& link : m_links)
        link->stop();
}

bool Collector::isFinished() const {
    return m_stoppedLinks == m_links.size();
}

// A change waits for the next write, at most kStatusEveryMs away.
void Collector::noteChange() {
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
    if (!m_finishedEmitted) {
        m_finishedEmitted = true;
        emit finished();
    }
}

bool Collector::allSucceeded() const {
    return std::none_of(m_links.begin(), m_links.end(),
                        [](const auto& link) { return link->lastRoundFailed(); });
}

// The running totals go on from the last status file of this data folder.
void Collector::loadEarlierTotals() {
    QFile file(statusFile());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray gateways = QJsonDocument::fromJson(file.readAll()).object().value(u"gateways").toArray();
    QHash<QString, QJsonObject> byName;
    byName.reserve(gateways.size());
    for (const QJsonValue& value : gateways) {
        const QJsonObject o = value.toObject();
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
        status.pending = o.value(u"pending").toInteger(-1);
        status.lastError = o.value(u"lastError").toString();
        status.lastErrorAt = QDateTime::fromString(o.value(u"lastErrorAt").toString(), Qt::ISODate);
        link->setStatus(status);
    }
}

void Collector::writeStatus() {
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
    const QJsonObject root{
        {QStringLiteral("pid"), qint64(::getpid())},
        {QStringLiteral("store"), m_parts.store.describe()},
        {QStringLiteral("updated"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("running"), !isFinished()},
        {QStringLiteral("gateways"), gateways},
    };
    m_parts.paths.ensureDataDir();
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
    if (error.error != QJsonParseError::NoError) {
        *text = statusFile + QStringLiteral(": not a status file");
        return false;
    }
    const qint64 pid = root.value(u"pid").toInteger();
    const bool alive = root.value(u"running").toBool() && pid > 0 && ::kill(pid_t(pid), 0) == 0;
    QStringList lines;
    lines << QStringLiteral("collector %1 (pid %2), store %3, status of %4")
                 .arg(alive ? QStringLiteral("running") : QStringLiteral("not running"))
                 .arg(pid)
                 .arg(root.value(u"store").toString(), root.value(u"updated").toString());
    const QJsonArray gateways = root.value(u"gateways").toArray();
    // Columns: name, ESN, state, last download, stored, pending, last error.
    std::vector<QStringList> rows{{QStringLiteral("GATEWAY"), QStringLiteral("ESN"), QStringLiteral("STATE"),
                                   QStringLiteral("LAST DOWNLOAD"), QStringLiteral("STORED"),
                                   QStringLiteral("PENDING"), QStringLiteral("LAST ERROR")}};
    for (const QJsonValue& value : gateways) {
        const QJsonObject o = value.toObject();
        const qint64 pending = o.value(u"pending").toInteger(-1);
        QString lastDownload = o.value(u"lastDownload").toString();
        if (lastDownload.isEmpty())
            lastDownload = QStringLiteral("never");
        else
            lastDownload += QStringLiteral(" (%1)").arg(o.value(u"lastRecords").toInteger());
        QString lastError = o.value(u"lastError").toString();
        if (!lastError.isEmpty())
            lastError = o.value(u"lastErrorAt").toString() + QLatin1Char(' ') + lastError;
        rows.push_back({o.value(u"name").toString(), o.value(u"esn").toString(),
                        alive ? o.value(u"state").toString() : QStringLiteral("-"), lastDownload,
                        QString::number(o.value(u"stored").toInteger()),
                        pending < 0 ? QStringLiteral("?") : QString::number(pending),
                        lastError.isEmpty() ? QStringLiteral("-") : lastError});
    }
    std::vector<qsizetype> widths(7, 0);
    for (const QStringList& row : rows)
        for (int c = 0; c < 6; ++c)
            widths[std::size_t(c)] = std::max(widths[std::size_t(c)], row[c].size());
    for (const QStringList& row : rows) {
        QString line;
        for (int c = 0; c < 6; ++c)
            line += row[c].leftJustified(widths[std::size_t(c)]) + QStringLiteral("  ");
        lines << line + row[6];
    }
    *text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return true;
}
