#pragma once

#include "link/line_framer.h"
#include "link/link_taps.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class Prompter;
class QTcpServer;
class QTcpSocket;
class Timer;
class TimerSource;

// Net forwarding: the console listens on a TCP port, accepts one peer at a
// time, sends every line the peer writes to the gateway and copies every
// analysed line to the peer. It listens on the loopback interface unless
// another address is set, so only programs on this machine can reach the
// gateway through it. While a peer is connected the port is closed, so a
// second client is refused; when the peer leaves the console listens again.
//
// A peer cannot exhaust the console: its lines are cut by the link's framer
// (with its line cap), reading from it pauses while much waits to be written
// to the gateway, it is dropped when it does not read what is copied to it,
// and text it left unfinished never reaches the next peer. A peer that writes
// its lines and leaves at once loses none of them: the complete lines still
// waiting in its socket go on to the gateway (paced the same way) before the
// console listens again.
class NetForwarder : public QObject, public ForwardingPeer {
    Q_OBJECT
public:
    enum class State { Idle, Listening, Connected };
    static constexpr int kLampMs = 300;
    // Bytes waiting for the gateway above which the peer is not read.
    static constexpr qint64 kGatewayBacklogLimit = 1 << 20;
    // Bytes waiting for the peer above which the peer is dropped.
    static constexpr qint64 kPeerBacklogLimit = 4 << 20;
    // What the socket may hold unread while reading is paused.
    static constexpr qint64 kPeerReadBuffer = 256 * 1024;
    static constexpr int kResumePollMs = 5;

    using Sender = std::function<void(const QString& line)>;
    using Backlog = std::function<qint64()>;

    NetForwarder(TimerSource& timers, Prompter& prompter, QObject* parent = nullptr);
    ~NetForwarder() override;

    // Where a peer line goes (SendCommand with fRemote true) and how many
    // bytes are still waiting to be written to the gateway.
    void setSender(Sender sender) { m_send = std::move(sender); }
    void setGatewayBacklog(Backlog backlog) { m_backlog = std::move(backlog); }
    void setListenAddress(const QHostAddress& address) { m_address = address; }
    QHostAddress listenAddress() const { return m_address; }

    // cmdDBGListenStart: "Start" in start state, "Stop" in stop state.
    void pressStartStop(const QString& portText);
    void stop();

    State state() const { return m_state; }
    QString buttonCaption() const {
        return m_state == State::Idle ? QStringLiteral("Start") : QStringLiteral("Stop");
    }
    // shpDBG_LED: shown while listening or connected; blinks while a peer is connected.
    bool lampVisible() const { return m_state != State::Idle; }
    // True when the lamp shows its own colour, false for the background colour.
    bool lampLit() const { return m_lampLit; }
    // "127.0.0.1:5000" while listening or connected, empty otherwise.
    QString whereListening() const;
    quint16 port() const { return m_port; }
    qint64 peerBacklog() const;
    bool readingPaused() const { return m_paused; }
    // The peer has left; lines it sent before are still going on to the gateway.
    bool peerLeaving() const { return m_leaving; }

    // ForwardingPeer
    bool isConnected() const override;
    void forward(const QString& line) override;

    // Reads again from the peer once the gateway has taken its data.
    void resumeReading();

signals:
    void stateChanged();
    void lampChanged();

private:
    bool listenNow();
    void closeServer();
    void acceptPeer();
    void peerLeft();
    void dropPeer();
    void readPeer();
    void toggleLamp();
    void setState(State state);

    TimerSource& m_timers;
    Prompter& m_prompter;
    Sender m_send;
    Backlog m_backlog;
    QHostAddress m_address = QHostAddress::LocalHost;
    quint16 m_port = 0;
    State m_state = State::Idle;
    bool m_lampLit = true;
    bool m_paused = false;
    bool m_leaving = false;
    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_peer;
    LineFramer m_framer;
    std::unique_ptr<Timer> m_lampTimer;
    std::unique_ptr<Timer> m_resumeTimer;
};
