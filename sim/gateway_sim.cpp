/*
 * Simulates the gateway on a TCP server and a pseudo-terminal, turning received bytes into lines,
 * answering them and writing answers back under configurable faults. Received chunks pass through
 * one framer per channel into handleLine, which applies the connection and silence faults,
 * scripted replies, the CDR gateway and finally the responder, in that order. Answers go out
 * through deliver, at once or on a one-shot timer, and writeLine either writes them whole or
 * queues random-sized pieces that writeNextChunk sends one per kChunkPaceMs. A Route names the
 * channel and, for TCP, the connection number, so delayed answers and queued pieces meant for a
 * client that has gone are dropped instead of reaching a newer one. A repeating timer adds one
 * second to the state clock every kClockTickMs.
 */
#include "gateway_sim.h"

#include "pty_endpoint.h"
#include "seams/timer_source.h"

#include <QTcpServer>
#include <QTcpSocket>

using namespace gwsim;

namespace {

constexpr int kClockTickMs = 1000;
// Random pieces are 1 to kLongestChunk bytes long.
constexpr int kLongestChunk = 8;
constexpr int kChunkPaceMs = 1;

// Lower case and punctuation only, so a garbage line never reads as a code or a terminator.
constexpr char kGarbageCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789~!@$%^&*()[]{}<>?/|";

} // namespace

// The clock starts ticking at once; the chunk timer only gets its pace here and starts when pieces
// are queued.
GatewaySim::GatewaySim(TimerSource& timers, QObject* parent)
    : QObject(parent), m_timers(timers), m_clockTimer(timers.createTimer()),
      m_indicationTimer(timers.createTimer()), m_chunkTimer(timers.createTimer()) {
    connect(m_clockTimer.get(), &Timer::timeout, this, [this] { m_state.clock = m_state.clock.addSecs(1); });
    m_clockTimer->start(kClockTickMs);
    connect(m_indicationTimer.get(), &Timer::timeout, this, &GatewaySim::tickIndication);
    m_chunkTimer->setInterval(kChunkPaceMs);
    connect(m_chunkTimer.get(), &Timer::timeout, this, &GatewaySim::writeNextChunk);
}

GatewaySim::~GatewaySim() {
    // Sockets and the pty go before the members their signals would reach.
    if (m_client)
        m_client->disconnect(this);
    delete m_server;
    delete m_pty;
}

// --- transport ---------------------------------------------------------------

bool GatewaySim::listen(quint16 port, const QHostAddress& host) {
    // The server is created once; each call closes any earlier listening first, so listen can be
    // called again to move to another port or host.
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &GatewaySim::acceptConnection);
    }
    m_server->close();
    return m_server->listen(host, port);
}

quint16 GatewaySim::port() const {
    // 0 when listen was never called.
    return m_server ? m_server->serverPort() : 0;
}

bool GatewaySim::hasClient() const {
    return m_client != nullptr;
}

void GatewaySim::acceptConnection() {
    // All pending connections are taken; only one client is served at a time, so any extra
    // connection, or every connection while refuseConnections is set, is closed at once.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_faults.refuseConnections || m_client) {
            socket->close();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        // A new connection number, line count and framer make sure nothing from the previous
        // client is counted, answered or joined to this one's lines.
        ++m_connection;
        m_linesThisConnection = 0;
        m_tcpFramer.clear();
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, &GatewaySim::receiveTcp);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The identity check keeps a late disconnect of an earlier socket from dropping the
            // current client.
            if (m_client == socket)
                dropClient();
        });
        emit clientConnected();
    }
}

void GatewaySim::closeClient() {
    if (m_client)
        dropClient();
}

// Needs a current client; closeClient checks for one. The socket's signals are cut first, so its
// own disconnected signal cannot call back in here.
void GatewaySim::dropClient() {
    QTcpSocket* socket = m_client;
    m_client = nullptr;
    socket->disconnect(this);
    socket->close(); // what is already written still goes out first
    socket->deleteLater();
    emit clientDisconnected();
}

void GatewaySim::receiveTcp() {
    if (!m_client)
        return;
    const QByteArray chunk = m_client->readAll();
    // The raw log keeps TCP bytes under 0 and pty bytes under 1.
    m_raw.append(0, chunk);
    // A line can drop the client (dropAfterLines), so the connection number is captured and the
    // rest of the same chunk is ignored after that.
    const quint64 connection = m_connection;
    m_tcpFramer.feed(chunk, [&](QByteArrayView line) {
        if (m_client && m_connection == connection) // lines after a drop are not heard
            handleLine({Channel::Tcp, connection}, QString::fromLatin1(line));
    });
}

QString GatewaySim::openPty() {
    // The endpoint is created once and its bytes are framed with connection 0, the only pty route.
    if (!m_pty) {
        m_pty = new PtyEndpoint(this);
        connect(m_pty, &PtyEndpoint::bytesReceived, this, [this](const QByteArray& chunk) {
            m_raw.append(1, chunk);
            m_ptyFramer.feed(chunk, [this](QByteArrayView line) {
                handleLine({Channel::Pty, 0}, QString::fromLatin1(line));
            });
        });
    }
    if (!m_pty->isOpen()) {
        // The framer is cleared on each reopen so a partial line from before is not joined to new
        // input; a failed open returns an empty path.
        m_ptyFramer.clear();
        if (!m_pty->open())
            return {};
    }
    return m_pty->slavePath();
}

QString GatewaySim::ptyPath() const {
    return m_pty ? m_pty->slavePath() : QString();
}

// --- lines in ----------------------------------------------------------------

void GatewaySim::handleLine(Route route, const QString& line) {
    // Every line is recorded and signalled before any fault, so even a silent gateway shows what
    // it heard.
    m_received << line;
    emit lineReceived(line);
    if (route.channel == Channel::Tcp) {
        ++m_linesThisConnection;
        // Only TCP lines count; the line that reaches the limit is recorded but gets no answer.
        if (m_faults.dropAfterLines > 0 && m_linesThisConnection >= m_faults.dropAfterLines) {
            dropClient();
            return;
        }
    }
    if (m_faults.silent)
        return;
    // A sender that ends its lines with CR LF puts the LF in front of the next line.
    const QString request = line.startsWith(QLatin1Char('\n')) ? line.mid(1) : line;
    // An exact scripted match beats every fault and handler below; a script with no lines makes
    // that request go unanswered.
    if (const gwsim::ScriptedReply* scripted = m_lineScript.find(request)) {
        if (!scripted->lines.isEmpty())
            deliver(route, scripted->lines, scripted->delayMs);
        return;
    }
    // The code is the first five characters, such as "R_CLK".
    const QString code = request.left(5);
    if (m_faults.noAnswerTo.contains(code) || (m_faults.neverAnswerClock && code == u"R_CLK"))
        return;
    // The first time a request with this exact text is ignored; m_ignoredOnce remembers it, so a
    // repeat of the same line goes on to be answered.
    if (m_faults.noFirstAnswerTo.contains(code) && !m_ignoredOnce.contains(request)) {
        m_ignoredOnce.insert(request);
        return;
    }
    if (m_cdr.handles(request)) {
        handleCdrLine(route, request);
        return;
    }
    const QStringList answers = m_responder.answer(request, m_faults);
    // A strict problem is reported whether or not the responder also produced answers.
    if (const QString problem = m_responder.lastStrictProblem(); !problem.isEmpty())
        emit lineRefused(request, problem);
    if (!answers.isEmpty())
        deliver(route, answers, answerDelayFor(request));
    // Indications the monitor queued while answering are scheduled after the answer was handed to
    // deliver.
    for (const gwsim::LaterIndication& later : m_state.monitor.takeLater())
        sendIndicationLater(later.delayMs, later.fields);
}

int GatewaySim::answerDelayFor(const QString& request) const {
    // The first non-empty key that prefixes the request sets the delay; with none, the general
    // answerDelayMs applies.
    for (auto it = m_faults.delayStartingWith.cbegin(); it != m_faults.delayStartingWith.cend(); ++it)
        if (!it.key().isEmpty() && request.startsWith(it.key()))
            return it.value();
    return m_faults.answerDelayMs;
}

// --- lines out ---------------------------------------------------------------

void GatewaySim::deliver(Route route, const QStringList& lines, int delayMs) {
    if (delayMs <= 0) {
        if (routeOpen(route))
            transmit(route, lines);
        return;
    }
    // The timer is owned by m_delayed until it fires; the handler then takes it out and hands it
    // to deleteLater, so it is not destroyed while its own signal is being handled.
    auto timer = m_timers.createTimer();
    Timer* raw = timer.get();
    raw->setSingleShot(true);
    connect(raw, &Timer::timeout, this, [this, raw, route, lines] {
        auto it = std::find_if(m_delayed.begin(), m_delayed.end(), [raw](auto& t) { return t.get() == raw; });
        if (it != m_delayed.end()) {
            it->release();
            m_delayed.erase(it);
        }
        raw->deleteLater();
        // The route is checked again when the timer fires, since the client may have gone in the
        // meantime.
        if (routeOpen(route))
            transmit(route, lines);
    });
    raw->start(delayMs);
    m_delayed.push_back(std::move(timer));
}

void GatewaySim::scriptReply(const QString& line, const QStringList& replies, int delayMs) {
    m_lineScript.set(line, {replies, delayMs});
}

void GatewaySim::pushRaw(const QByteArray& bytes) {
    // Raw bytes get no line ending and no chunking, and go to every open channel.
    if (m_client)
        writeNow({Channel::Tcp, m_connection}, bytes);
    if (m_pty && m_pty->isOpen())
        writeNow({Channel::Pty, 0}, bytes);
}

void GatewaySim::flood(const QString& line, int count) {
    // The count copies go out in one write; a count of 0 writes nothing.
    QByteArray one = line.toLatin1() + '\r';
    if (m_faults.nulAfterCr)
        one += '\0';
    pushRaw(one.repeated(count));
}

bool GatewaySim::routeOpen(Route route) const {
    if (route.channel == Channel::Pty)
        return m_pty && m_pty->isOpen();
    // A TCP route is open only for the same connection number and a socket still connected.
    return m_client && m_connection == route.connection &&
           m_client->state() == QAbstractSocket::ConnectedState;
}

void GatewaySim::transmit(Route route, const QStringList& lines) {
    for (const QString& line : lines) {
        writeLine(route, line.toLatin1());
        emit lineSent(line);
        // The counter runs across calls, so after every garbageEvery answer lines one garbage line
        // follows, sent and signalled like an answer.
        if (m_faults.garbageEvery > 0 && ++m_answersSinceGarbage >= m_faults.garbageEvery) {
            m_answersSinceGarbage = 0;
            const QString garbage = garbageLine();
            writeLine(route, garbage.toLatin1());
            emit lineSent(garbage);
        }
    }
}

// Goes to every open channel, and lineSent is emitted even when none is open.
void GatewaySim::sendLine(const QString& line) {
    const QByteArray bytes = line.toLatin1();
    if (m_client)
        writeLine({Channel::Tcp, m_connection}, bytes);
    if (m_pty && m_pty->isOpen())
        writeLine({Channel::Pty, 0}, bytes);
    emit lineSent(line);
}

// Writes one line with its ending, whole or cut into random pieces that go out
// one by one, so the reader sees lines broken at arbitrary points.
void GatewaySim::writeLine(Route route, const QByteArray& line) {
    QByteArray bytes = line + '\r';
    if (m_faults.nulAfterCr)
        bytes += '\0';
    // Once pieces are queued, later lines queue too, even without chunkAtRandom, so they stay
    // behind pending pieces; without that fault each such line is queued whole as one piece.
    if (!m_faults.chunkAtRandom && m_chunks.empty()) {
        writeNow(route, bytes);
        return;
    }
    for (qsizetype at = 0; at < bytes.size();) {
        // mid clips at the end, so the last piece may be shorter than the size drawn.
        const qsizetype size =
            m_faults.chunkAtRandom ? 1 + qsizetype(m_random.bounded(kLongestChunk)) : bytes.size();
        m_chunks.push_back({route, bytes.mid(at, size)});
        at += size;
    }
    if (!m_chunkTimer->isActive())
        m_chunkTimer->start();
}

// One piece per tick; pieces for a route that has closed are discarded, and the timer stops once
// the queue is empty.
void GatewaySim::writeNextChunk() {
    if (m_chunks.empty()) {
        m_chunkTimer->stop();
        return;
    }
    const Chunk chunk = m_chunks.front();
    m_chunks.pop_front();
    if (routeOpen(chunk.route))
        writeNow(chunk.route, chunk.bytes);
}

void GatewaySim::writeNow(Route route, const QByteArray& bytes) {
    // Callers check the route first, so a pty route here has an open endpoint.
    if (route.channel == Channel::Pty) {
        m_pty->write(bytes);
    } else if (m_client) {
        m_client->write(bytes);
        // flush pushes the bytes out now instead of waiting for the event loop.
        m_client->flush();
    }
}

QString GatewaySim::garbageLine() {
    // Length is 6 to 20 characters; the index range leaves out the array's terminating NUL.
    const int length = 6 + int(m_random.bounded(15));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(kGarbageCharacters[m_random.bounded(int(sizeof kGarbageCharacters) - 1)]);
    return text;
}

// --- faults and state --------------------------------------------------------

void GatewaySim::setFaults(const Faults& faults) {
    m_faults = faults;
    // Reseeding makes chunk sizes and garbage lines repeat for the same seed after each setFaults,
    // and the garbage count starts over.
    m_random.seed(faults.chunkSeed);
    m_answersSinceGarbage = 0;
}

void GatewaySim::setClock(const QDateTime& clock) {
    const QTime t = clock.time();
    // Milliseconds are dropped, and the date and time fields are kept as given but labelled UTC,
    // with no conversion between zones.
    m_state.clock = QDateTime(clock.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

GatewayPort* GatewaySim::portAt(int port) {
    // Ports are numbered from 1; out of range gives nullptr, so each setter below ignores a bad
    // port.
    return port >= 1 && port <= GatewayState::kPorts ? &m_state.ports[std::size_t(port - 1)] : nullptr;
}

void GatewaySim::setPortPresent(int port, bool present) {
    if (GatewayPort* p = portAt(port))
        p->present = present;
}

void GatewaySim::setPortEnabled(int port, bool enabled) {
    if (GatewayPort* p = portAt(port))
        p->enabled = enabled;
}

void GatewaySim::setPortSettings(int port, const PortSettings& settings) {
    if (GatewayPort* p = portAt(port))
        p->settings = settings;
}

void GatewaySim::setSimSettings(int port, int sim, const SimSettings& settings) {
    // SIMs are numbered from 1 to kSims; a bad port or SIM number changes nothing.
    if (GatewayPort* p = portAt(port); p && sim >= 1 && sim <= GatewayState::kSims)
        p->sims[std::size_t(sim - 1)] = settings;
}

void GatewaySim::setPortStatus(int port, const PortStatus& status) {
    if (GatewayPort* p = portAt(port))
        p->status = status;
}

void GatewaySim::setSystemLinks(const QString& com, const QString& lan, const QString& isdn) {
    m_state.comLink = com;
    m_state.lanLink = lan;
    m_state.isdnLine = isdn;
}

// --- indications -------------------------------------------------------------

void GatewaySim::startIndications(int intervalMs) {
    // The script starts again from its beginning on each start; an interval under 1 ms is raised
    // to 1.
    m_script.restart();
    m_indicationTimer->start(std::max(1, intervalMs));
}

void GatewaySim::stopIndications() {
    m_indicationTimer->stop();
}

bool GatewaySim::indicationsRunning() const {
    return m_indicationTimer->isActive();
}

void GatewaySim::sendIndication(const QString& fields) {
    // The state takes the indication before the line goes out, so any answer that follows already
    // reflects it.
    m_state.applyIndication(fields);
    sendLine(QStringLiteral("I_ALR") + fields);
}

void GatewaySim::tickIndication() {
    // Each tick sends m_burst indications, each drawn from the script against the current state.
    for (int i = 0; i < m_burst; ++i)
        sendIndication(m_script.next(m_state));
}
