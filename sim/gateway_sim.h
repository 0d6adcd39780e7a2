#pragma once

#include "cdr_gateway.h"
#include "gateway_state.h"
#include "indication_script.h"
#include "line_script.h"
#include "link/line_framer.h"
#include "responder.h"
#include "sim_faults.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class Timer;
class TimerSource;

namespace gwsim {
class PtyEndpoint;
}

// A whole gateway on the gateway's side of the line protocol: identity, clock,
// ports, SIMs and live status. It serves one TCP client at a time and, on
// request, a pseudo-terminal that the console opens as its serial port.
// Every timer comes from the TimerSource, so tests run it in simulated time.
class GatewaySim : public QObject {
    Q_OBJECT
public:
    using Faults = gwsim::Faults;

    explicit GatewaySim(TimerSource& timers, QObject* parent = nullptr);
    ~GatewaySim() override;

    // Transport. port 0 picks a free port.
    bool listen(quint16 port = 0, const QHostAddress& host = QHostAddress::LocalHost);
    quint16 port() const;
    QString openPty(); // slave path, empty on failure
    QString ptyPath() const;
    bool hasClient() const;
    void closeClient(); // closes the TCP client while one is connected

    // Pushes a line to every open channel (the TCP client and the pty) now; with
    // chunkAtRandom it joins the paced pieces behind what is already waiting.
    void sendLine(const QString& line);
    QStringList receivedLines() const { return m_received; }
    void clearReceivedLines() { m_received.clear(); }

    // Replies to an exact received line instead of the gateway's own answer
    // (no lines: no answer), after delayMs of timer-source time.
    void scriptReply(const QString& line, const QStringList& replies, int delayMs = 0);
    void clearScript() { m_lineScript.clear(); }
    // Bytes received on the TCP client (or the pty) as they came.
    QByteArray rawReceived(bool fromPty = false) const { return m_raw.bytes(fromPty ? 1 : 0); }
    void clearRawReceived() { m_raw.clear(); }
    // Writes bytes as they stand to every open channel (no line ending added).
    void pushRaw(const QByteArray& bytes);
    // Writes count copies of line (each with its ending) at once.
    void flood(const QString& line, int count);

    const Faults& faults() const { return m_faults; }
    void setFaults(const Faults& faults);

    // State. Ports are numbered 1 and 2, SIMs 1 to 4.
    gwsim::GatewayState& state() { return m_state; }
    const gwsim::GatewayState& state() const { return m_state; }
    void setEsn(const QString& esn) { m_state.esn = esn; }
    void setVersion(const QString& version) { m_state.version = version; }
    void setClock(const QDateTime& clock);
    QDateTime clock() const { return m_state.clock; }
    void setPortPresent(int port, bool present);
    void setPortEnabled(int port, bool enabled);
    void setPortSettings(int port, const gwsim::PortSettings& settings);
    void setSimSettings(int port, int sim, const gwsim::SimSettings& settings);
    void setPortStatus(int port, const gwsim::PortStatus& status);
    void setSystemLinks(const QString& com, const QString& lan, const QString& isdn);

    // Live indications: one I_ALR line every intervalMs, rotating through the script.
    void startIndications(int intervalMs);
    void stopIndications();
    bool indicationsRunning() const;
    // Sends "I_ALR" + fields now (e.g. "110,25,45") and follows it in the live state.
    void sendIndication(const QString& fields);
    // A CDMA module in port 1 or 2: no SIMs in use, no cells.
    void setCdmaPort(int port);
    // Neighbour cells both ports report, 0 to 6.
    void setNeighbourCount(int count);
    // Indications per tick of the live stream (a burst when above 1).
    void setIndicationBurst(int count) { m_burst = std::max(1, count); }
    // Sends "I_ALR" + fields after delayMs of timer-source time.
    void sendIndicationLater(int delayMs, const QString& fields);

    // The call record stores with their own fault switches.
    gwsim::CdrGateway& cdr() { return m_cdr; }
    const gwsim::CdrGateway& cdr() const { return m_cdr; }

signals:
    void lineReceived(const QString& line);
    void lineSent(const QString& line);
    // Strict mode refused a command; reason says what was wrong with it.
    void lineRefused(const QString& line, const QString& reason);
    void clientConnected();
    void clientDisconnected();

private:
    enum class Channel { Tcp, Pty };
    struct Route {
        Channel channel;
        quint64 connection; // TCP connection the line came on; answers to a closed one are dropped
    };

    void acceptConnection();
    void dropClient();
    void receiveTcp();
    void handleLine(Route route, const QString& line);
    void handleCdrLine(Route route, const QString& line);
    void deliver(Route route, const QStringList& lines, int delayMs);
    int answerDelayFor(const QString& request) const;
    bool routeOpen(Route route) const;
    void transmit(Route route, const QStringList& lines);
    void writeLine(Route route, const QByteArray& line);
    void writeNow(Route route, const QByteArray& bytes);
    void writeNextChunk();
    QString garbageLine();
    void tickIndication();
    gwsim::GatewayPort* portAt(int port);

    TimerSource& m_timers;
    gwsim::GatewayState m_state = gwsim::GatewayState::sample();
    gwsim::Responder m_responder{m_state};
    gwsim::CdrGateway m_cdr{m_timers, [this] { return m_state.clock; }};
    gwsim::IndicationScript m_script;
    gwsim::LineScript m_lineScript;
    gwsim::RawCapture m_raw;
    Faults m_faults;
    QRandomGenerator m_random{1};
    int m_answersSinceGarbage = 0;

    QTcpServer* m_server = nullptr;
    QPointer<QTcpSocket> m_client;
    quint64 m_connection = 0;
    int m_linesThisConnection = 0;
    LineFramer m_tcpFramer;

    gwsim::PtyEndpoint* m_pty = nullptr;
    LineFramer m_ptyFramer;

    QStringList m_received;
    QSet<QString> m_ignoredOnce; // lines already left unanswered once (Faults::noFirstAnswerTo)
    std::unique_ptr<Timer> m_clockTimer;
    std::unique_ptr<Timer> m_indicationTimer;
    std::vector<std::unique_ptr<Timer>> m_delayed;
    // Random-size pieces waiting to go out, one per millisecond of timer-source time.
    struct Chunk {
        Route route;
        QByteArray bytes;
    };
    std::deque<Chunk> m_chunks;
    std::unique_ptr<Timer> m_chunkTimer;
    int m_burst = 1;
    std::vector<std::unique_ptr<Timer>> m_later;
};
