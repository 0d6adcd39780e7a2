/*
 * Drives one gateway through repeated download rounds as a small state machine. round() queues for
 * a connection turn, connectNow() opens a serial or TCP link, onConnected() asks for the ESN, and
 * onIdentity() opens and locks the store, then starts CdrDownload. onDownloadEnded() or fail()
 * closes the round. One single-shot timer bounds the connecting and identifying phases; a second
 * schedules the next round, after the gateway's interval on success or after a doubling retry
 * delay on failure. Critical prompts become the round's store error, others are logged, and the
 * Status totals and state are what Collector saves.
 */
#include "collector_link.h"

#include "link/message_grammar.h"
#include "model/esn_names.h"
#include "seams/timer_source.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

// A box's text on one line: its line breaks become "; ".
QString oneLine(const QString& text) {
    QStringList parts;
    // For example, "Disk full\r\n\r\n  Retry later " becomes "Disk full; Retry later": runs of CR
    // and LF split the text, empty pieces are dropped, and each piece is trimmed.
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts))
        parts << part.trimmed();
    return parts.join(QStringLiteral("; "));
}

QString seconds(int ms) {
    // Rounds up to whole seconds, so a short limit never reads as 0 s: 1500 ms gives "2 s" and
    // 1000 ms gives "1 s".
    return QString::number((ms + 999) / 1000) + QStringLiteral(" s");
}

} // namespace

CollectorLink::CollectorLink(const FleetGateway& gateway, Parts parts, QObject* parent)
    : QObject(parent), m_gateway(gateway), m_parts(std::move(parts)), m_spool(m_parts.timers),
      m_bar(m_parts.timers, QueueProgressClock::Variant::CdrBar), m_store(m_parts.paths.cdrTemplate()),
      m_download({m_spool, m_bar, m_parts.timers, m_prompter, m_store}),
      m_deadline(m_parts.timers.createTimer()), m_next(m_parts.timers.createTimer()) {
    m_deadline->setSingleShot(true);
    m_next->setSingleShot(true);
    // One timer serves both phases; the state tells which limit ran out, and a timeout in any
    // other state is ignored.
    connect(m_deadline.get(), &Timer::timeout, this, [this] {
        if (m_state == State::Connecting)
            fail(QStringLiteral("no connection to ") + m_gateway.address() + QStringLiteral(" within ") +
                 seconds(m_connectTimeoutMs));
        else if (m_state == State::Identifying)
            fail(QStringLiteral("the gateway did not tell its ESN within ") + seconds(m_identityTimeoutMs));
    });
    connect(m_next.get(), &Timer::timeout, this, &CollectorLink::round);
    m_prompter.onPrompt = [this](const Prompt& prompt) { onPrompt(prompt); };
    m_download.setDateFormat(m_parts.dateFormat);
    m_download.registerCodes(m_spool.dispatcher());
    m_spool.dispatcher().registerCode(u"A_ESN", [this](const Message& message) {
        // An ESN reply outside the identifying phase is dropped, so a late or repeated answer
        // cannot reopen the store.
        if (m_state == State::Identifying)
            onIdentity(message.field(0));
    });
    connect(&m_spool, &CSpooling::onSplAction, this, &CollectorLink::onLinkEvent);
    // The end is handled on the next turn of the event loop: a store failure ends the download
    // before its message comes, and the message decides how the round ended.
    connect(&m_download, &CdrDownload::activeChanged, this, [this](bool active) {
        if (!active)
            QTimer::singleShot(0, this, &CollectorLink::onDownloadEnded);
    });
    switch (m_parts.store.kind) {
    case StoreTarget::Kind::Server:
        m_store.setServer(m_parts.store.url);
        // A write without the gateway's lock (the session that held it is gone) stops the download.
        m_store.setLockRequired(true);
        // The gateways' pending records of one turn go to disk together.
        m_store.setBatchedWrites(true);
        break;
    case StoreTarget::Kind::Memory:
        m_store.setPath(QStringLiteral(":memory:"));
        break;
    case StoreTarget::Kind::Files:
        // For the file store the path depends on the ESN, so onIdentity sets it.
        break;
    }
}

CollectorLink::~CollectorLink() {
    // The prompt callback is cleared first, so finishing the download here cannot call back into a
    // link being destroyed; then the connection, lock and turn are released.
    m_prompter.onPrompt = nullptr;
    m_download.Finish();
    endConnection();
}

QString CollectorLink::stateName(State state) {
    switch (state) {
    case State::Idle:
        return QStringLiteral("idle");
    case State::Queued:
        return QStringLiteral("queued");
    case State::Connecting:
        return QStringLiteral("connecting");
    case State::Identifying:
        return QStringLiteral("identifying");
    case State::Downloading:
        return QStringLiteral("downloading");
    case State::Waiting:
        return QStringLiteral("waiting");
    case State::Stopped:
        return QStringLiteral("stopped");
    }
    return QString();
}

int CollectorLink::retryDelayMs(int failures, int firstMs, int longestMs) {
    // Doubles from firstMs once for each failure after the first, stopping at longestMs. With 5000
    // and 300000, failures 1, 2 and 3 wait 5000, 10000 and 20000; from the seventh on the wait is
    // 300000. qint64 keeps the doubling from overflowing before the cap applies.
    qint64 delay = firstMs;
    for (int i = 1; i < failures && delay < longestMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, longestMs));
}

void CollectorLink::setRetryDelays(int firstMs, int longestMs) {
    m_firstRetryMs = firstMs;
    m_longestRetryMs = longestMs;
}

void CollectorLink::setTimeouts(int connectMs, int identityMs) {
    m_connectTimeoutMs = connectMs;
    m_identityTimeoutMs = identityMs;
}

void CollectorLink::setState(State state) {
    // Setting the same state emits nothing, so Collector hears stopped() once per move into
    // Stopped.
    if (state == m_state)
        return;
    m_state = state;
    emit statusChanged();
    if (state == State::Stopped)
        emit stopped();
}

void CollectorLink::start(bool once) {
    m_once = once;
    m_stopping = false;
    round();
}

void CollectorLink::stop() {
    // A repeated stop on a stopped link is ignored.
    if (m_state == State::Stopped)
        return;
    m_stopping = true;
    if (m_state == State::Downloading && m_download.isActive()) {
        log(QStringLiteral("stopping: finishing the record in flight"));
        m_download.finishInFlight();
        return; // onDownloadEnded ends the link
    }
    if (m_state == State::Downloading)
        return; // the end of the download is on its way
    // Otherwise the link is queued, waiting or still connecting: the pending round is cancelled
    // and its turn released at once.
    m_next->stop();
    endConnection();
    setState(State::Stopped);
}

void CollectorLink::round() {
    // A stop asked while waiting for the timer ends here instead of connecting.
    if (m_stopping) {
        setState(State::Stopped);
        return;
    }
    // Without a connection limit the link connects straight away.
    if (!m_parts.connections) {
        connectNow();
        return;
    }
    if (m_turn != 0) // asked again before its turn came: one turn per link
        m_parts.connections->release(std::exchange(m_turn, 0));
    setState(State::Queued);
    // ask calls connectNow when a turn is free; m_turn identifies that turn so endConnection can
    // release it.
    m_turn = m_parts.connections->ask([this] { connectNow(); });
}

void CollectorLink::connectNow() {
    // Per-round flags are reset, so a lost link or store error from an earlier round cannot fail
    // this one.
    m_linkLost = false;
    m_storeError.clear();
    setState(State::Connecting);
    m_deadline->start(m_connectTimeoutMs);
    if (m_gateway.isSerial()) {
        m_spool.InitCOM(m_serial, QStringLiteral("115200,n,8,1"), m_gateway.serial, 4096, 4096);
        m_spool.FillBuffer();
        // A serial port may be open right after FillBuffer, so it is checked here; the state check
        // skips this if a failure event has already ended the round. TCP waits for NetConnected in
        // onLinkEvent.
        if (m_state == State::Connecting && m_spool.isConnected())
            onConnected();
    } else {
        m_spool.InitNET(m_gateway.host, QString::number(m_gateway.port));
        m_spool.FillBuffer();
    }
}

// The round's connection ends, and with it what it held: the link, the gateway's lock, the store's
// files (a fleet's worth of open databases would use up the descriptors; the next round opens the
// file again) and the turn to connect.
void CollectorLink::endConnection() {
    m_deadline->stop();
    m_spool.Disconnect();
    m_store.unlockGateway();
    // Only the file store is closed here; server and memory stores stay open across rounds.
    if (m_parts.store.kind == StoreTarget::Kind::Files)
        m_store.close();
    if (m_turn != 0 && m_parts.connections)
        m_parts.connections->release(std::exchange(m_turn, 0));
}

void CollectorLink::onLinkEvent(int code) {
    switch (code) {
    case CSpooling::NetConnected:
        if (m_state == State::Connecting)
            onConnected();
        break;
    case CSpooling::NetClosedByPeer:
    case CSpooling::NetError:
    case CSpooling::SerialOpenFailed:
        if (m_state == State::Connecting) {
            // The reason comes from the serial port for serial gateways and from the spooler
            // otherwise.
            const QString why = m_gateway.isSerial() ? m_serial.errorString() : m_spool.lastErrorText();
            fail(QStringLiteral("cannot connect to ") + m_gateway.address() + QStringLiteral(": ") + why);
        } else if (m_state == State::Identifying) {
            fail(QStringLiteral("the gateway closed the connection before telling its ESN"));
        } else if (m_state == State::Downloading && m_download.isActive()) {
            // A drop mid-download marks the round as lost and ends the download; onDownloadEnded
            // then fails the round with the counts stored so far.
            m_linkLost = true;
            m_download.Finish();
        }
        break;
    default:
        break;
    }
}

void CollectorLink::onConnected() {
    setState(State::Identifying);
    // The same deadline timer is rearmed, now for the identity limit.
    m_deadline->start(m_identityTimeoutMs);
    m_spool.SendCommand(QStringLiteral("R_ESN"));
}

void CollectorLink::onIdentity(const QString& esn) {
    m_deadline->stop();
    if (esn.isEmpty()) {
        fail(QStringLiteral("the gateway reported an empty ESN"));
        return;
    }
    // A changed ESN is logged but accepted; the store path and lock below follow the new ESN.
    if (m_status.esn != esn) {
        if (!m_status.esn.isEmpty())
            log(QStringLiteral("the gateway's ESN changed from %1 to %2").arg(m_status.esn, esn));
        m_status.esn = esn;
    }
    if (m_parts.store.kind == StoreTarget::Kind::Files)
        m_store.setPath(
            m_parts.paths.inProgramDir(esnnames::cdrDatabaseName(esn, m_parts.paths.programDir())));
    m_store.setEsn(esn);
    if (!m_store.open()) {
        fail(QStringLiteral("cannot open the store: ") + m_store.lastError());
        return;
    }
    switch (m_store.tryLockGateway()) {
    case CdrStore::LockResult::Taken:
        break;
    case CdrStore::LockResult::HeldElsewhere: // a console or another collector
        fail(QStringLiteral("another program is downloading this gateway"));
        return;
    case CdrStore::LockResult::Failed:
        fail(QStringLiteral("cannot lock the gateway in the store: ") + m_store.lastError());
        return;
    }
    setState(State::Downloading);
    log(QStringLiteral("downloading (ESN %1)").arg(esn));
    m_download.Start();
}

void CollectorLink::onPrompt(const Prompt& prompt) {
    if (prompt.icon == Prompt::Icon::Critical) {
        // A critical prompt is not logged here. It becomes the round's failure reason once the
        // download ends, with the store's own error appended when there is one.
        m_storeError = oneLine(prompt.text);
        if (!m_store.lastError().isEmpty())
            m_storeError += QStringLiteral(" (") + m_store.lastError() + QLatin1Char(')');
        return;
    }
    log(QStringLiteral("warning: ") + oneLine(prompt.text));
}

void CollectorLink::onDownloadEnded() {
    // The deferred call does nothing if a stop or fail has already moved the state, or if a
    // download is active again.
    if (m_state != State::Downloading || m_download.isActive())
        return;
    const qint64 records = m_download.downloaded();
    m_status.stored += records;
    bool readable = false;
    const auto pending = m_store.allPending(&readable);
    // An unreadable store records pending as -1, which --status shows as "?".
    m_status.pending = readable ? qint64(pending.size()) : -1;
    // The link and lock are dropped before the checkpoint; fail or endRound then also releases the
    // turn and, for the file store, closes it.
    m_spool.Disconnect();
    m_store.unlockGateway();
    m_store.checkpoint();
    // A store error takes precedence over a lost link, since the download may have ended because
    // of the store.
    if (!m_storeError.isEmpty()) {
        fail(m_storeError + QStringLiteral("; %1 records stored").arg(records));
        return;
    }
    if (m_linkLost) {
        fail(QStringLiteral("the link dropped during the download; %1 records stored, %2 pending")
                 .arg(records)
                 .arg(m_status.pending));
        return;
    }
    // A good round resets the backoff, so the next failure waits firstMs again.
    m_failures = 0;
    m_lastRoundFailed = false;
    m_status.lastDownload = QDateTime::currentDateTimeUtc();
    m_status.lastRecords = records;
    log(QStringLiteral("downloaded %1 records, %2 pending").arg(records).arg(m_status.pending));
    // The next round follows after the gateway's interval: 300 s gives 300000 ms.
    endRound(m_gateway.intervalSeconds * 1000);
}

void CollectorLink::fail(const QString& reason) {
    m_deadline->stop();
    // A download still running is finished and flagged as lost before the connection goes.
    if (m_download.isActive()) {
        m_linkLost = true;
        m_download.Finish();
    }
    endConnection();
    m_lastRoundFailed = true;
    m_status.lastError = reason;
    m_status.lastErrorAt = QDateTime::currentDateTimeUtc();
    // The failure count drives the delay: the third failure in a row waits four times firstMs, at
    // most longestMs.
    ++m_failures;
    const int delay = retryDelayMs(m_failures, m_firstRetryMs, m_longestRetryMs);
    // No retry time is logged when no retry will follow.
    log(reason + (m_once || m_stopping ? QString() : QStringLiteral("; next try in ") + seconds(delay)));
    endRound(delay);
}

void CollectorLink::endRound(int nextInMs) {
    endConnection();
    // In once mode, or when stopping, any ended round stops the link, and stopped() goes to
    // Collector to be counted.
    if (m_once || m_stopping) {
        setState(State::Stopped);
        return;
    }
    setState(State::Waiting);
    m_next->start(nextInMs);
    // Emitted even when setState changed nothing, so this round's new totals are reported.
    emit statusChanged();
}
