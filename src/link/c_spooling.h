#pragma once

#include "gateway_line.h"
#include "line_framer.h"
#include "reply_dispatcher.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QIODevice;
class QSerialPort;
class QTcpSocket;
class Timer;
class TimerSource;
class DebugTap;
class LineRecorder;

// The console's one link to the gateway, over a serial port or a TCP client
// socket (never both at once). It sends command lines, cuts the received
// stream into lines and hands each to the dispatcher. It knows nothing of
// message contents. The serial port belongs to the caller; the TCP socket is
// the link's own, a fresh one for every attempt, so that giving up an attempt
// really closes its connection (a socket Qt has already marked unconnected
// may still hold a descriptor whose connect goes on in the system).
//
// Received lines are analysed in slices: at most kSliceLines lines or
// kSliceMs of work per turn of the event loop, the rest on the next turn, so
// a flooding peer never freezes the window. No line is dropped or reordered.
class CSpooling : public QObject {
    Q_OBJECT
public:
    // The gateway's factory address on its local network.
    static constexpr const char* kFactoryHost = "192.168.1.100";
    static constexpr const char* kDefaultPort = "4001";
    static constexpr int kDsrPollMs = 250;
    static constexpr int kSliceLines = 2000;
    static constexpr int kSliceMs = 8;
    // While this much waits to be analysed, the socket is not read: the peer is
    // held back by TCP flow control instead of filling the console's memory.
    static constexpr qsizetype kBacklogLimit = 1 << 20;
    // The link takes at most this much from its transport per turn of the
    // event loop, over either transport and for every connection; what is
    // left is taken on the next turn.
    static constexpr qint64 kReadChunk = 64 * 1024;

    // Link events (onSplAction codes).
    enum SplCode {
        NetConnected = 1,
        NetClosedByPeer = 2,
        NetError = 3,
        NetSendComplete = 4,
        SerialDsrChanged = 6,
        SerialOpenFailed = 7,
    };

    explicit CSpooling(TimerSource& timers, QObject* parent = nullptr);
    ~CSpooling() override;

    // sPort is a port number "1".."12" (the platform's first twelve serial
    // devices) or a device name such as /dev/ttyUSB0.
    void InitCOM(QSerialPort& objCOM, const QString& strComSet, const QString& sPort, int inBuf, int outBuf);
    void InitNET(const QString& sIP = QString::fromLatin1(kFactoryHost),
                 const QString& sPort = QString::fromLatin1(kDefaultPort));
    // Opens the link of the current mode (the name is historical).
    void FillBuffer();
    bool isConnected() const;
    // Sends one command line (without its carriage return); true when it went to the transport.
    // fRemote: a forwarding peer's line.
    bool SendCommand(const QString& strCmd, bool fRemote = false);
    bool SendCommand(const QString& strCmd, SendPath path);
    // The debug page's Binary: raw bytes to the serial line only, unchanged; true when written.
    bool SendBytes(const QByteArray& bytes);
    void Disconnect();
    void AnalyzeCmd(const QString& strLine, bool fShowInDBG) { m_dispatcher.AnalyzeCmd(strLine, fShowInDBG); }

    ReplyDispatcher& dispatcher() { return m_dispatcher; }
    void setDebugTap(DebugTap* tap);
    void setLineRecorder(LineRecorder* recorder) { m_recorder = recorder; }
    // Asked just before a line or raw bytes that the write journal notes (gatewayline::isJournaled)
    // are written to the gateway, with the text the journal holds; a false answer keeps them from
    // going out (the journal could not note them). Lines of the write queue, which notes its own
    // lines first, and lines the link drops are not asked about.
    using SendGuard = std::function<bool(const QString& noted, SendPath path)>;
    void setSendGuard(SendGuard guard) { m_sendGuard = std::move(guard); }
    // While suppressed, SendCommand writes nothing to the gateway (a replay
    // runs); the debug echo goes on.
    void setSendingSuppressed(bool suppressed) { m_sendingSuppressed = suppressed; }
    bool sendingSuppressed() const { return m_sendingSuppressed; }

    // g_IgnoreErr: while set, a change of the serial DSR line is not reported.
    static bool g_IgnoreErr;

    QString ConnectMode() const { return m_connectMode; }
    QString hostAddress() const { return m_host; }
    int hostPort() const { return m_port; }
    QString serialDevice() const { return m_serialDevice; }
    QString sComSet() const { return m_sComSet; }
    const QByteArray& pendingBytes() const { return m_framer.pending(); }
    // Why the last TCP connection failed or ended, as the socket told it.
    QString lastErrorText() const { return m_lastError; }
    // The TCP socket of the current attempt, if any (for observation only).
    QTcpSocket* netSocket() const { return m_socket; }
    // Bytes received since the link object was made, analysed or not.
    qint64 receivedBytes() const { return m_receivedBytes; }
    // Bytes sent but not yet taken by the transport.
    qint64 pendingSendBytes() const;
    // Received bytes still waiting for their turn to be analysed.
    qsizetype backlogBytes() const { return m_backlog.size() - m_backlogPos; }

    // Device path of "COM n" on this platform (n = 1..12), or the text itself when it is not a number.
    static QString serialDeviceFor(const QString& sPort);

signals:
    void onSplAction(int splCode);
    // One read turn took this many bytes from the transport (for observation).
    void chunkRead(qint64 bytes);

private:
    void receive(QByteArrayView chunk);
    void analyseBacklog();
    qsizetype analyseSlice(QByteArrayView bytes);
    void scheduleBacklog();
    void pullSocket();
    void pullSerial();
    void scheduleRead();
    void readFrom(QIODevice& device);
    void openSocket();
    void disposeSocket();
    void dropUnfinishedLine();
    void observeSocket(QTcpSocket* socket);
    void observeSerial(QSerialPort* port);
    void applySerialSettings();
    void pollDsr();
    void reportDsrChange();
    bool journalAllows(const QString& line, SendPath path);
    bool writeToTransport(const QByteArray& bytes);

    ReplyDispatcher m_dispatcher;
    DebugTap* m_debug = nullptr;
    LineRecorder* m_recorder = nullptr;
    SendGuard m_sendGuard;
    bool m_sendingSuppressed = false;
    LineFramer m_framer;
    QString m_connectMode;
    QString m_host = QString::fromLatin1(kFactoryHost);
    int m_port = 4001;
    QString m_sComSet;
    QString m_serialDevice;
    int m_inBuf = 0;
    QTcpSocket* m_socket = nullptr;
    QString m_lastError;
    QByteArray m_backlog;
    qsizetype m_backlogPos = 0;
    bool m_backlogScheduled = false;
    bool m_readScheduled = false;
    qint64 m_receivedBytes = 0;
    QPointer<QSerialPort> m_serial;
    std::unique_ptr<Timer> m_dsrTimer;
    int m_lastDsr = -1;
};
