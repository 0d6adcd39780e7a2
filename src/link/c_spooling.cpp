#include "c_spooling.h"

#include "link_taps.h"
#include "message_grammar.h"
#include "seams/batch_clock.h"
#include "seams/timer_source.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSerialPort>
#include <QTcpSocket>
#include <utility>

bool CSpooling::g_IgnoreErr = false;

namespace {

constexpr int kSerialPortCount = 12;

// Settings text such as "115200,n,8,1": baud, parity, data bits, stop bits.
struct SerialSettings {
    qint32 baud = 115200;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    static SerialSettings parse(const QString& text) {
        SerialSettings s;
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() > 0 && leadingNumber(parts[0]) > 0)
            s.baud = qint32(leadingNumber(parts[0]));
        if (parts.size() > 1) {
            const QString p = parts[1].trimmed().toLower();
            if (p == QLatin1String("e"))
                s.parity = QSerialPort::EvenParity;
            else if (p == QLatin1String("o"))
                s.parity = QSerialPort::OddParity;
            else if (p == QLatin1String("m"))
                s.parity = QSerialPort::MarkParity;
            else if (p == QLatin1String("s"))
                s.parity = QSerialPort::SpaceParity;
        }
        if (parts.size() > 2) {
            const auto bits = leadingNumber(parts[2]);
            if (bits >= 5 && bits <= 8)
                s.dataBits = QSerialPort::DataBits(bits);
        }
        if (parts.size() > 3 && parts[3].trimmed() == QLatin1String("2"))
            s.stopBits = QSerialPort::TwoStop;
        return s;
    }
};

} // namespace

CSpooling::CSpooling(TimerSource& timers, QObject* parent)
    : QObject(parent), m_dispatcher(this), m_dsrTimer(timers.createTimer()) {
    m_dsrTimer->setInterval(kDsrPollMs);
    connect(m_dsrTimer.get(), &Timer::timeout, this, &CSpooling::pollDsr);
}

CSpooling::~CSpooling() = default;

void CSpooling::setDebugTap(DebugTap* tap) {
    m_debug = tap;
    m_dispatcher.setDebugTap(tap);
}

QString CSpooling::serialDeviceFor(const QString& sPort) {
    bool isNumber = false;
    const int number = sPort.trimmed().toInt(&isNumber);
    if (!isNumber)
        return sPort.trimmed();
    if (number < 1 || number > kSerialPortCount)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
}

void CSpooling::InitCOM(QSerialPort& objCOM, const QString& strComSet, const QString& sPort, int inBuf,
                        int outBuf) {
    Q_UNUSED(outBuf); // the serial driver sizes its own output queue
    if (m_serial != &objCOM) {
        if (m_serial)
            m_serial->disconnect(this);
        m_serial = &objCOM;
        observeSerial(m_serial);
    }
    m_sComSet = strComSet;
    m_serialDevice = serialDeviceFor(sPort);
    m_inBuf = inBuf;
    if (m_serial->isOpen())
        m_serial->close();
    m_dsrTimer->stop();
    disposeSocket();
    dropUnfinishedLine();
    applySerialSettings();
    m_connectMode = QStringLiteral("COM");
}

void CSpooling::applySerialSettings() {
    const SerialSettings s = SerialSettings::parse(m_sComSet);
    m_serial->setPortName(m_serialDevice);
    m_serial->setBaudRate(s.baud);
    m_serial->setParity(s.parity);
    m_serial->setDataBits(s.dataBits);
    m_serial->setStopBits(s.stopBits);
    m_serial->setFlowControl(QSerialPort::NoFlowControl);
    // Bounded, so the port itself never holds more than one read turn.
    m_serial->setReadBufferSize(kReadChunk);
}

void CSpooling::InitNET(const QString& sIP, const QString& sPort) {
    disposeSocket();
    dropUnfinishedLine();
    m_host = sIP;
    const long long port = leadingNumber(sPort);
    m_port = (port < 0 || port > 0x7fffffff) ? 0 : int(port);
    m_connectMode = QStringLiteral("NET");
}

void CSpooling::openSocket() {
    disposeSocket();
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kBacklogLimit);
    observeSocket(m_socket);
}

// Forgets the current socket and closes it for good: deleting the object
// releases its descriptor even when Qt already reports it unconnected.
void CSpooling::disposeSocket() {
    if (!m_socket)
        return;
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    dropUnfinishedLine();
}

void CSpooling::dropUnfinishedLine() {
    m_framer.clear();
    const qsizetype lastCr = m_backlog.lastIndexOf('\r');
    if (lastCr < m_backlogPos) {
        m_backlog.clear();
        m_backlogPos = 0;
        return;
    }
    qsizetype keep = lastCr + 1;
    if (keep < m_backlog.size() && m_backlog.at(keep) == '\0')
        ++keep;
    m_backlog.truncate(keep);
}

void CSpooling::observeSocket(QTcpSocket* socket) {
    connect(socket, &QTcpSocket::connected, this, [this] { emit onSplAction(NetConnected); });
    connect(socket, &QTcpSocket::readyRead, this, &CSpooling::pullSocket);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { emit onSplAction(NetSendComplete); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_connectMode != QLatin1String("NET") || !m_socket)
            return;
        // Data that arrived together with the close is still analysed first
        // (taken now, in chunks: the event comes after its lines).
        while (m_socket && m_socket->bytesAvailable() > 0)
            readFrom(*m_socket);
        m_lastError = m_socket ? m_socket->errorString() : QString();
        disposeSocket();
        emit onSplAction(error == QAbstractSocket::RemoteHostClosedError ? NetClosedByPeer : NetError);
    });
}

void CSpooling::pullSocket() {
    if (m_connectMode != QLatin1String("NET") || !m_socket || backlogBytes() >= kBacklogLimit)
        return;
    readFrom(*m_socket);
    if (m_socket && m_socket->bytesAvailable() > 0)
        scheduleRead();
}

void CSpooling::pullSerial() {
    if (m_connectMode != QLatin1String("COM") || !m_serial || !m_serial->isOpen())
        return;
    readFrom(*m_serial);
    if (m_serial && m_serial->isOpen() && m_serial->bytesAvailable() > 0)
        scheduleRead();
}

// One read turn: at most kReadChunk bytes.
void CSpooling::readFrom(QIODevice& device) {
    const QByteArray chunk = device.read(kReadChunk);
    if (chunk.isEmpty())
        return;
    emit chunkRead(chunk.size());
    receive(chunk);
}

// The rest waits for the next turn of the event loop (no new notification
// comes for bytes the transport already holds).
void CSpooling::scheduleRead() {
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_readScheduled = false;
            pullSocket();
            pullSerial();
        },
        Qt::QueuedConnection);
}

void CSpooling::observeSerial(QSerialPort* port) {
    connect(port, &QSerialPort::readyRead, this, &CSpooling::pullSerial);
    connect(port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // A device that vanishes (unplugged adapter, closed pseudo-terminal)
        // is a lost line, reported like a change of DSR.
        const bool lineLost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
        if (lineLost && m_serial && m_serial->isOpen()) {
            m_serial->close();
            dropUnfinishedLine();
            m_dsrTimer->stop();
            reportDsrChange();
        }
    });
}

void CSpooling::FillBuffer() {
    if (m_connectMode == QLatin1String("NET")) {
        if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
            return;
        disposeSocket();
        if (m_host.trimmed().isEmpty() || m_port <= 0 || m_port > 65535) {
            m_lastError = QStringLiteral("no host or port");
            emit onSplAction(NetError);
            return;
        }
        openSocket();
        m_socket->connectToHost(m_host.trimmed(), quint16(m_port));
        return;
    }
    if (m_connectMode != QLatin1String("COM"))
        return; // nothing to open before the first Init
    if (!m_serial) {
        emit onSplAction(SerialOpenFailed);
        return;
    }
    if (m_serial->isOpen())
        return;
    dropUnfinishedLine();
    if (!m_serial->open(QIODevice::ReadWrite)) {
        emit onSplAction(SerialOpenFailed);
        return;
    }
    m_serial->setRequestToSend(true);
    m_serial->clearError();
    m_lastDsr = -1;
    pollDsr();
    m_dsrTimer->start();
}

bool CSpooling::isConnected() const {
    if (m_connectMode == QLatin1String("NET"))
        return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    if (m_connectMode == QLatin1String("COM"))
        return m_serial && m_serial->isOpen();
    return false;
}

qint64 CSpooling::pendingSendBytes() const {
    if (m_connectMode == QLatin1String("NET"))
        return m_socket ? m_socket->bytesToWrite() : 0;
    if (m_connectMode == QLatin1String("COM"))
        return m_serial && m_serial->isOpen() ? m_serial->bytesToWrite() : 0;
    return 0;
}

bool CSpooling::SendCommand(const QString& strCmd, bool fRemote) {
    return SendCommand(strCmd, fRemote ? SendPath::Relay : SendPath::Own);
}

bool CSpooling::SendCommand(const QString& strCmd, SendPath path) {
    bool sent = false;
    // A line the link drops (the link is down) is not noted; one the journal cannot note is not sent.
    if (!strCmd.isEmpty() && !m_sendingSuppressed && (!isConnected() || journalAllows(strCmd, path))) {
        if (m_recorder)
            m_recorder->lineSent(strCmd, path == SendPath::Relay);
        sent = writeToTransport(strCmd.toLatin1() + '\r');
    }
    if (m_debug && m_debug->showSent() && m_debug->debugEnabled())
        m_debug->echoSent(strCmd, path == SendPath::Relay);
    return sent;
}

bool CSpooling::journalAllows(const QString& line, SendPath path) {
    // The write queue notes its own lines before it sends them.
    if (!m_sendGuard || path == SendPath::Queue || !gatewayline::isJournaled(line, path))
        return true;
    return m_sendGuard(gatewayline::journalText(line), path);
}

bool CSpooling::SendBytes(const QByteArray& bytes) {
    if (bytes.isEmpty() || m_connectMode != QLatin1String("COM") || !isConnected())
        return false;
    // Raw bytes cannot be judged as lines: they are always noted, as bytes.
    if (m_sendGuard && !m_sendGuard(gatewayline::journalText(QByteArrayView(bytes)), SendPath::Bytes))
        return false;
    return writeToTransport(bytes);
}

bool CSpooling::writeToTransport(const QByteArray& bytes) {
    if (!isConnected())
        return false;
    QIODevice* device = m_connectMode == QLatin1String("NET") ? static_cast<QIODevice*>(m_socket)
                                                              : static_cast<QIODevice*>(m_serial.data());
    return device->write(bytes) == bytes.size();
}

void CSpooling::Disconnect() {
    if (m_connectMode == QLatin1String("NET")) {
        disposeSocket();
    } else if (m_connectMode == QLatin1String("COM")) {
        m_dsrTimer->stop();
        if (m_serial && m_serial->isOpen())
            m_serial->close();
    }
    // An unfinished line of this connection must not be glued to the next one's first line.
    dropUnfinishedLine();
}

void CSpooling::receive(QByteArrayView chunk) {
    m_receivedBytes += chunk.size();
    if (backlogBytes() > 0) {
        m_backlog.append(chunk);
        return;
    }
    const qsizetype used = analyseSlice(chunk);
    if (used < chunk.size()) {
        m_backlog = chunk.sliced(used).toByteArray();
        m_backlogPos = 0;
        scheduleBacklog();
    }
}

// Analyses complete lines from the front of bytes until the slice's budget is
// spent; returns how many bytes were consumed (always whole lines, with the
// NUL that may follow a CR; an unfinished tail goes to the framer).
qsizetype CSpooling::analyseSlice(QByteArrayView bytes) {
    // The lines of one slice share one wall-clock reading.
    const batchclock::Batch sameClock;
    QElapsedTimer spent;
    spent.start();
    int lines = 0;
    qsizetype at = 0;
    const auto analyse = [this, &lines](QByteArrayView line) {
        ++lines;
        const QString text = QString::fromLatin1(line);
        if (m_recorder)
            m_recorder->lineReceived(text);
        m_dispatcher.AnalyzeCmd(text, true);
    };
    while (at < bytes.size()) {
        if (lines >= kSliceLines || (lines > 0 && lines % 64 == 0 && spent.elapsed() >= kSliceMs))
            return at;
        const qsizetype cr = bytes.indexOf('\r', at);
        qsizetype end = cr < 0 ? bytes.size() : cr + 1;
        if (end < bytes.size() && bytes.at(end) == '\0')
            ++end;
        m_framer.feed(bytes.sliced(at, end - at), analyse);
        at = end;
    }
    return at;
}

void CSpooling::scheduleBacklog() {
    if (m_backlogScheduled)
        return;
    m_backlogScheduled = true;
    QMetaObject::invokeMethod(this, &CSpooling::analyseBacklog, Qt::QueuedConnection);
}

void CSpooling::analyseBacklog() {
    m_backlogScheduled = false;
    m_backlogPos += analyseSlice(QByteArrayView(m_backlog).sliced(m_backlogPos));
    if (m_backlogPos >= m_backlog.size()) {
        m_backlog.clear();
        m_backlogPos = 0;
        pullSocket(); // what waited in the socket while the backlog was full
        return;
    }
    scheduleBacklog();
}

void CSpooling::pollDsr() {
    if (!m_serial || !m_serial->isOpen())
        return;
    const auto signalsNow = m_serial->pinoutSignals();
    if (m_serial->error() != QSerialPort::NoError) {
        // Lines without modem signals (a pseudo-terminal) cannot report DSR.
        m_serial->clearError();
        m_dsrTimer->stop();
        return;
    }
    const int dsr = signalsNow.testFlag(QSerialPort::DataSetReadySignal) ? 1 : 0;
    if (m_lastDsr >= 0 && dsr != m_lastDsr)
        reportDsrChange();
    m_lastDsr = dsr;
}

void CSpooling::reportDsrChange() {
    if (!g_IgnoreErr)
        emit onSplAction(SerialDsrChanged);
}
