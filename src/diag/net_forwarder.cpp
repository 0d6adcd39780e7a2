#include "net_forwarder.h"

#include "seams/prompter.h"
#include "seams/timer_source.h"

#include <QTcpServer>
#include <QTcpSocket>

NetForwarder::NetForwarder(TimerSource& timers, Prompter& prompter, QObject* parent)
    : QObject(parent), m_timers(timers), m_prompter(prompter), m_lampTimer(timers.createTimer()),
      m_resumeTimer(timers.createTimer()) {
    m_lampTimer->setInterval(kLampMs);
    connect(m_lampTimer.get(), &Timer::timeout, this, &NetForwarder::toggleLamp);
    m_resumeTimer->setInterval(kResumePollMs);
    connect(m_resumeTimer.get(), &Timer::timeout, this, &NetForwarder::resumeReading);
}

NetForwarder::~NetForwarder() {
    stop();
}

void NetForwarder::pressStartStop(const QString& portText) {
    if (m_state != State::Idle) {
        stop();
        return;
    }
    bool ok = false;
    const uint value = portText.trimmed().toUInt(&ok);
    if (!ok || value == 0) {
        m_prompter.ask(Prompt::info(QStringLiteral("info"), QStringLiteral("Invalid Port number !")));
        return;
    }
    if (value > 65535) {
        // What the platform says of a port out of range.
        m_prompter.ask(Prompt::error(
            QStringLiteral("ERR: ") + QString::number(int(QAbstractSocket::UnsupportedSocketOperationError)),
            QStringLiteral("The port number is out of range.")));
        return;
    }
    m_port = quint16(value);
    if (listenNow())
        return;
    const QString error = m_server->errorString();
    const int code = int(m_server->serverError());
    closeServer();
    m_prompter.ask(Prompt::error(QStringLiteral("ERR: ") + QString::number(code), error));
}

void NetForwarder::closeServer() {
    if (!m_server)
        return;
    m_server->close();
    m_server->disconnect(this);
    m_server->deleteLater();
    m_server = nullptr;
}

bool NetForwarder::listenNow() {
    closeServer();
    m_server = new QTcpServer(this);
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &NetForwarder::acceptPeer);
    if (!m_server->listen(m_address, m_port))
        return false;
    m_lampLit = true;
    setState(State::Listening);
    emit lampChanged();
    return true;
}

void NetForwarder::stop() {
    m_lampTimer->stop();
    m_resumeTimer->stop();
    m_lampLit = true;
    if (m_peer) {
        QTcpSocket* peer = m_peer;
        m_peer = nullptr;
        peer->disconnect(this);
        peer->abort();
        peer->deleteLater();
    }
    closeServer();
    m_framer.clear();
    m_paused = false;
    m_leaving = false;
    if (m_state != State::Idle) {
        setState(State::Idle);
        emit lampChanged();
    }
}

void NetForwarder::acceptPeer() {
    if (!m_server)
        return;
    QTcpSocket* peer = m_server->nextPendingConnection();
    if (peer)
        peer->setParent(this);
    // The listening ends while a peer is connected: a second client is refused.
    // The server is inside its own signal: it goes once that has returned.
    closeServer();
    if (!peer)
        return;
    peer->setReadBufferSize(kPeerReadBuffer);
    m_peer = peer;
    m_framer.clear();
    m_paused = false;
    m_leaving = false;
    connect(peer, &QTcpSocket::readyRead, this, &NetForwarder::readPeer);
    connect(peer, &QTcpSocket::disconnected, this, &NetForwarder::peerLeft, Qt::QueuedConnection);
    connect(peer, &QTcpSocket::errorOccurred, this, &NetForwarder::peerLeft, Qt::QueuedConnection);
    m_lampLit = true;
    m_lampTimer->start();
    setState(State::Connected);
    emit lampChanged();
    readPeer();
}

void NetForwarder::peerLeft() {
    if (m_state != State::Connected || m_leaving)
        return;
    if (m_peer && m_peer->bytesAvailable() > 0) {
        // The peer has gone, but lines it sent before leaving still wait in
        // its socket: they go on to the gateway first, paced as ever.
        m_leaving = true;
        if (!m_paused)
            readPeer();
        return;
    }
    dropPeer();
}

void NetForwarder::dropPeer() {
    m_lampTimer->stop();
    m_resumeTimer->stop();
    m_lampLit = true;
    m_leaving = false;
    if (m_peer) {
        QTcpSocket* peer = m_peer;
        m_peer = nullptr;
        peer->disconnect(this);
        peer->abort();
        peer->deleteLater();
    }
    // Text the peer left unfinished is not put in front of the next peer's lines.
    m_framer.clear();
    m_paused = false;
    if (!listenNow()) {
        closeServer();
        setState(State::Idle);
    }
    emit lampChanged();
}

void NetForwarder::readPeer() {
    if (!m_peer)
        return;
    char buffer[64 * 1024];
    while (m_peer && m_peer->bytesAvailable() > 0) {
        if (m_backlog && m_backlog() > kGatewayBacklogLimit) {
            // The gateway is slower than the peer: leave the rest in the
            // socket (its read buffer is bounded, so the peer is slowed down).
            m_paused = true;
            m_resumeTimer->start();
            return;
        }
        const qint64 n = m_peer->read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        m_framer.feed(QByteArrayView(buffer, n), [this](QByteArrayView line) {
            if (m_send)
                m_send(QString::fromLatin1(line));
        });
    }
    m_paused = false;
    m_resumeTimer->stop();
    // A peer that has left is let go once everything it sent has gone on.
    if (m_peer && m_leaving)
        dropPeer();
}

void NetForwarder::resumeReading() {
    if (!m_paused)
        return;
    if (m_backlog && m_backlog() > kGatewayBacklogLimit)
        return;
    m_paused = false;
    m_resumeTimer->stop();
    readPeer();
}

bool NetForwarder::isConnected() const {
    return m_peer && m_peer->state() == QAbstractSocket::ConnectedState;
}

void NetForwarder::forward(const QString& line) {
    if (!isConnected())
        return;
    QByteArray bytes;
    bytes.reserve(line.size() + 1);
    bytes += line.toLatin1();
    bytes += '\r';
    m_peer->write(bytes);
    if (m_peer->bytesToWrite() > kPeerBacklogLimit) {
        // The peer does not read what it is sent: let it go rather than hold it all.
        QMetaObject::invokeMethod(this, &NetForwarder::peerLeft, Qt::QueuedConnection);
        m_peer->disconnect(this);
        m_peer->abort();
    }
}

qint64 NetForwarder::peerBacklog() const {
    return m_peer ? m_peer->bytesToWrite() : 0;
}

QString NetForwarder::whereListening() const {
    if (m_state == State::Idle)
        return {};
    return m_address.toString() + QLatin1Char(':') + QString::number(m_port);
}

void NetForwarder::toggleLamp() {
    m_lampLit = !m_lampLit;
    emit lampChanged();
}

void NetForwarder::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}
