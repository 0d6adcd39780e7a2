// CSpooling over real transports: a TCP server on loopback in this process as
// the gateway, and a pseudo-terminal for the serial line.

#include "link/c_spooling.h"
#include "link_fakes.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QPointer>
#include <QSerialPort>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using testsupport::openDescriptorCount;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// The link with a loopback TCP server as its peer. The journal holds analysed
// lines and link events in the order they happened.
struct TcpRig {
    QStringList journal;
    QStringList lines;
    QList<int> actions;
    QByteArray fromLink; // bytes the server received
    // The simulated time source is declared before spool because members are constructed in
    // declaration order, and spool takes it at construction.
    SimulatedTimeSource time;
    CSpooling spool{time};
    // The server is bound to the loopback address and stands in for the gateway. Each call to
    // connectLink accepts the next connection it has queued.
    QTcpServer server;
    // A QPointer becomes null if the accepted socket object is deleted. It is replaced each time
    // connectLink accepts a connection.
    QPointer<QTcpSocket> peer;

    TcpRig() {
        // These connections are made in the constructor, so every event from the first Init onward
        // is recorded.
        QObject::connect(&spool, &CSpooling::onSplAction, [this](int code) {
            actions << code;
            // Send completions are kept out of the journal so that ordering checks see only line,
            // connect and close events. The actions list still records every code, send
            // completions included.
            if (code != CSpooling::NetSendComplete)
                journal << QStringLiteral("action:%1").arg(code);
        });
        // The ReadAnswer stage sees each analysed line, so lines holds them in the order the link
        // analysed them.
        spool.dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer, [this](const QString& line) {
            lines << line;
            journal << QStringLiteral("line:") + line;
        });
    }

    // Port 0 lets the system choose a free port. The result is false if the server cannot listen.
    bool listen() { return server.listen(QHostAddress::LocalHost, 0); }
    QString port() const { return QString::number(server.serverPort()); }

    // InitNET only records the host and port; no socket exists until FillBuffer.
    void initNet() { spool.InitNET(QStringLiteral("127.0.0.1"), port()); }

    // FillBuffer starts the connection. The wait requires both the server's queued connection and
    // the link's own connected state, because these can become true on different turns of the
    // event loop. Only then is the accepted socket taken.
    bool connectLink() {
        initNet();
        spool.FillBuffer();
        if (!waitUntil([this] { return server.hasPendingConnections() && spool.isConnected(); }))
            return false;
        peer = server.nextPendingConnection();
        // fromLink is never cleared, so it keeps growing across every connection a rig makes.
        QObject::connect(peer, &QTcpSocket::readyRead, [this] { fromLink += peer->readAll(); });
        return true;
    }

    // Writes one chunk from the gateway side and waits until all of it has
    // reached the link, so the next chunk arrives in a notification of its own.
    bool push(const QByteArray& chunk) {
        // A cut at position 0 gives an empty first part. Nothing is written, and the empty part
        // counts as delivered.
        if (chunk.isEmpty())
            return true;
        // The target is the link's running byte count plus the chunk. For example, with 10 bytes
        // already received and a 6-byte chunk, the wait ends at 16.
        const qint64 target = spool.receivedBytes() + chunk.size();
        peer->write(chunk);
        peer->flush();
        return waitUntil([&] { return spool.receivedBytes() >= target; }, 10000);
    }

    // The wait lasts until at least as many bytes as expected have arrived. The comparison is then
    // exact, so any extra or different bytes make the result false.
    bool linkSent(const QByteArray& expected) {
        return waitUntil([&] { return fromLink.size() >= expected.size(); }) && fromLink == expected;
    }
};

// A free loopback port with nobody listening on it.
quint16 closedPort() {
    // Listening on port 0 and closing again yields a port number that had a listener a moment ago
    // but no longer has one.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The loop reads up to 4096 bytes at a time and stops when read returns 0 or -1. Callers make the
// descriptor non-blocking first, so a drained descriptor ends the loop instead of waiting.
QByteArray readAvailable(int fd) {
    QByteArray got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, n);
    }
    return got;
}

bool writeAll(int fd, const QByteArray& data) {
    // A single write call is made, so a partial write counts as a failure.
    return ::write(fd, data.constData(), data.size()) == data.size();
}

// Numbered lines, more than four read chunks of them.
QByteArray readChunkFlood(int connection) {
    QByteArray flood;
    // Lines are added until the flood exceeds 4 * kReadChunk + 1000 bytes. Each line carries the
    // connection number, so connection 1 starts with "A_C1L0\r" and connection 2 with "A_C2L0\r".
    for (int i = 0; flood.size() < 4 * CSpooling::kReadChunk + 1000; ++i)
        flood += "A_C" + QByteArray::number(connection) + "L" + QByteArray::number(i) + "\r";
    return flood;
}

} // namespace

// Each private slot is a test function, and each _data slot supplies the rows for the test
// function of the same name.
class TestLinkTransport : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void tcpStreamCutAtEveryPositionGivesTheSameLines_data();
    void tcpStreamCutAtEveryPositionGivesTheSameLines();
    void handlerMaySendWhileALineIsBeingReceived();
    void connectingRaisesCode1AndSendingRaisesCode4();
    void peerClosingRaisesCode2AfterTheLastLineAndTheLinkCanReconnect();
    void failedConnectionRaisesCode3_data();
    void failedConnectionRaisesCode3();
    void sendCommandSendsOnlyOnALiveLinkButAlwaysEchoes_data();
    void sendCommandSendsOnlyOnALiveLinkButAlwaysEchoes();
    void closingTheLinkDropsItsUnfinishedLine_data();
    void closingTheLinkDropsItsUnfinishedLine();
    void givingUpAConnectionLeavesNoDescriptorBehind_data();
    void givingUpAConnectionLeavesNoDescriptorBehind();
    void aFloodIsAnalysedInSlicesInOrder();
    void disconnectWhileConnectingAbandonsTheConnection();
    void initNetTakesTheLeadingNumberOfThePortText_data();
    void initNetTakesTheLeadingNumberOfThePortText();
    void serialDeviceForMapsPortNumbersToDevices_data();
    void serialDeviceForMapsPortNumbersToDevices();
    void serialDeviceThatCannotBeOpenedRaisesCode7_data();
    void serialDeviceThatCannotBeOpenedRaisesCode7();
    void serialRoundTripOverAPseudoTerminal();
    void serialLineHangUpIsReportedUnlessErrorsAreIgnored_data();
    void serialLineHangUpIsReportedUnlessErrorsAreIgnored();
    void operationsBeforeAnyInitDoNothing();
    void eachReadTurnTakesAtMostOneChunk_data();
    void eachReadTurnTakesAtMostOneChunk();
};

// This runs after every test function. It restores the global ignore-errors flag that the hang-up
// test sets, so later tests start from false.
void TestLinkTransport::cleanup() {
    CSpooling::g_IgnoreErr = false;
}

void TestLinkTransport::tcpStreamCutAtEveryPositionGivesTheSameLines_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QByteArray>("pending");

    // Each row gives the byte stream, the lines it must yield, and the unfinished bytes left
    // pending afterwards.
    QTest::newRow("CR NUL ends a line and the NUL is gone")
        << bytes("A_ESN0123\r\0A_VER2.10\r\0") << QStringList{"A_ESN0123", "A_VER2.10"} << QByteArray();
    // LF does not end a line, so it stays as the first character of the line after the CR.
    QTest::newRow("CR LF: the LF starts the next line")
        << bytes("OK\r\nA_CLK21,06\r") << QStringList{"OK", "\nA_CLK21,06"} << QByteArray();
    QTest::newRow("two CRs: the empty line is analysed")
        << bytes("A_MOD11,1\r\rOK\r") << QStringList{"A_MOD11,1", "", "OK"} << QByteArray();
    // The trailing "A_CD" has no CR, so it must remain in the pending buffer.
    QTest::newRow("OK#, CR and the start of the next answer")
        << bytes("A_CDR1,2\rOK#\rA_CD") << QStringList{"A_CDR1,2", "OK#"} << QByteArray("A_CD");
    QTest::newRow("a line without CR stays pending until the chunk with its CR")
        << bytes("A_STS11,23,26,,26,,26,,26,,0,45,00101,0,75\r")
        << QStringList{"A_STS11,23,26,,26,,26,,26,,0,45,00101,0,75"} << QByteArray();
    QTest::newRow("NUL split from its CR") << bytes("I_ALR110,25,45\r\0I_ALR120,23\r\0")
                                           << QStringList{"I_ALR110,25,45", "I_ALR120,23"} << QByteArray();
    // After "OK\r" the first NUL is discarded. The second NUL starts the next line, giving a NUL
    // followed by X.
    QTest::newRow("only the first NUL after a CR is dropped")
        << bytes("OK\r\0\0X\r") << QStringList{"OK", QString(QChar(0)) + u'X'} << QByteArray();
}

// For every cut position the server sends the two parts separately and waits
// for each to arrive; the analysed lines and the pending rest never change.
void TestLinkTransport::tcpStreamCutAtEveryPositionGivesTheSameLines() {
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, expected);
    QFETCH(QByteArray, pending);

    TcpRig rig;
    QVERIFY(rig.listen());

    // Every cut from 0 to size-1 is tried, each on its own connection. At cut 0 the whole stream
    // arrives in one part.
    for (qsizetype cut = 0; cut < stream.size(); ++cut) {
        QVERIFY(rig.connectLink()); // a fresh connection starts with an empty receive buffer
        // lines is cleared after connecting, so only this cut's lines are compared.
        rig.lines.clear();
        QVERIFY(rig.push(stream.first(cut)));
        QVERIFY(rig.push(stream.sliced(cut)));
        // The failure message names the cut position.
        QVERIFY2(rig.lines == expected, qPrintable(QStringLiteral("cut at %1").arg(cut)));
        QVERIFY2(rig.spool.pendingBytes() == pending, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

// A CDR download acknowledges each record from inside its handler; the lines
// after it in the same chunk are still analysed, in order.
void TestLinkTransport::handlerMaySendWhileALineIsBeingReceived() {
    TcpRig rig;
    // The handler sends C_CDR plus the record's first field. For "A_CDR1,5" the first field is
    // "1", so it sends "C_CDR1".
    rig.spool.dispatcher().registerCode(u"A_CDR", [&](const Message& message) {
        rig.spool.SendCommand(QStringLiteral("C_CDR") + message.field(0));
    });
    QVERIFY(rig.listen());
    QVERIFY(rig.connectLink());

    // All three records arrive in one chunk, so each send happens while the rest of that chunk is
    // still waiting to be analysed.
    QVERIFY(rig.push(bytes("A_CDR1,5\r\0A_CDR2,6\r\0A_CDR3,7\r\0")));
    QCOMPARE(rig.lines, (QStringList{"A_CDR1,5", "A_CDR2,6", "A_CDR3,7"}));
    // The acknowledgements reach the server in record order, each ending with CR.
    QVERIFY(rig.linkSent("C_CDR1\rC_CDR2\rC_CDR3\r"));
}

void TestLinkTransport::connectingRaisesCode1AndSendingRaisesCode4() {
    TcpRig rig;
    QVERIFY(rig.listen());
    QVERIFY(!rig.spool.isConnected());
    QVERIFY(rig.connectLink());
    // After InitNET the mode reads "NET".
    QCOMPARE(rig.spool.ConnectMode(), QStringLiteral("NET"));
    // Before anything is sent, the only event is the connect code.
    QCOMPARE(rig.actions, QList<int>{1});

    rig.spool.SendCommand(QStringLiteral("R_ESN"));
    QVERIFY(rig.linkSent("R_ESN\r"));
    // The send completion is raised after the bytes are written, so it is awaited. The connect
    // event must still come first.
    QVERIFY(waitUntil([&] { return rig.actions.contains(4); }));
    QCOMPARE(rig.actions.first(), 1);
}

void TestLinkTransport::peerClosingRaisesCode2AfterTheLastLineAndTheLinkCanReconnect() {
    TcpRig rig;
    QVERIFY(rig.listen());
    QVERIFY(rig.connectLink());
    rig.journal.clear();

    // The line and the close are issued back to back. The journal shows that the line is analysed
    // before the close is reported.
    rig.peer->write("A_ESN0123\r");
    rig.peer->disconnectFromHost();
    QVERIFY(waitUntil([&] { return rig.actions.contains(2); }));
    QCOMPARE(rig.journal, (QStringList{"line:A_ESN0123", "action:2"}));
    QVERIFY(!rig.spool.isConnected());
    // After a peer close the link no longer holds a socket.
    QVERIFY(!rig.spool.netSocket());

    // The connection control retries with the same Init.
    rig.spool.FillBuffer();
    QVERIFY(waitUntil([&] { return rig.server.hasPendingConnections() && rig.spool.isConnected(); }));
    // The reconnection raises code 1 again, as the last journal entry.
    QCOMPARE(rig.journal.last(), QStringLiteral("action:1"));
}

void TestLinkTransport::failedConnectionRaisesCode3_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("portText");

    // closedPort runs when the rows are built, giving a port with no listener.
    QTest::newRow("connection refused") << QStringLiteral("127.0.0.1") << QString::number(closedPort());
    // Port text with no digits gives port 0 (see the InitNET rows). Like an empty host, it ends in
    // code 3 rather than in silence.
    QTest::newRow("port text without digits") << QStringLiteral("127.0.0.1") << QStringLiteral("abc");
    QTest::newRow("empty host") << QString() << QStringLiteral("4001");
}

void TestLinkTransport::failedConnectionRaisesCode3() {
    QFETCH(QString, host);
    QFETCH(QString, portText);

    TcpRig rig;
    rig.spool.InitNET(host, portText);
    rig.spool.FillBuffer();
    // The code waits for the first event, then lets the event loop settle so that any later events
    // also arrive. Exactly one code 3 must remain, with no connect or close.
    QVERIFY(waitUntil([&] { return !rig.actions.isEmpty(); }));
    settle();
    QCOMPARE(rig.actions, QList<int>{3});
    QVERIFY(!rig.spool.isConnected());
    QVERIFY(!rig.spool.netSocket());
}

void TestLinkTransport::sendCommandSendsOnlyOnALiveLinkButAlwaysEchoes_data() {
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("showSent");
    QTest::addColumn<bool>("fRemote");
    // sent is what the command itself must put on the wire; echo is what the debug tap must
    // record.
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("echo");

    // An echo appears only when both debug and showSent are on, whether or not the link is up or
    // the command is empty. fRemote picks the own or remote form.
    QTest::newRow("own command: sent with CR, echoed as own")
        << true << QStringLiteral("C_CLK21,06,07,4,13,45") << true << true << false
        << QByteArray("C_CLK21,06,07,4,13,45\r") << QStringList{"sent:own:C_CLK21,06,07,4,13,45"};
    QTest::newRow("peer's command: echoed as remote")
        << true << QStringLiteral("R_SID") << true << true << true << QByteArray("R_SID\r")
        << QStringList{"sent:remote:R_SID"};
    QTest::newRow("empty command: nothing sent, still echoed")
        << true << QString() << true << true << false << QByteArray() << QStringList{"sent:own:"};
    QTest::newRow("link down: nothing sent, still echoed")
        << false << QStringLiteral("R_ESN") << true << true << false << QByteArray()
        << QStringList{"sent:own:R_ESN"};
    QTest::newRow("link down and empty command: still echoed")
        << false << QString() << true << true << true << QByteArray() << QStringList{"sent:remote:"};
    QTest::newRow("Show send CMD off: sent, not echoed") << true << QStringLiteral("R_ESN") << true << false
                                                         << false << QByteArray("R_ESN\r") << QStringList{};
    QTest::newRow("Enable Debug off: sent, not echoed") << true << QStringLiteral("R_ESN") << false << true
                                                        << false << QByteArray("R_ESN\r") << QStringList{};
    QTest::newRow("link down, debug off: nothing at all")
        << false << QStringLiteral("R_ESN") << false << true << false << QByteArray() << QStringList{};
}

// What reached the server is checked by sending a marker line afterwards on
// the live link: everything before the marker is what the command sent.
void TestLinkTransport::sendCommandSendsOnlyOnALiveLinkButAlwaysEchoes() {
    QFETCH(bool, linkUp);
    QFETCH(QString, command);
    QFETCH(bool, debug);
    QFETCH(bool, showSent);
    QFETCH(bool, fRemote);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, echo);

    TcpRig rig;
    QStringList echoed;
    // The tap writes its echoes into echoed. Its two flags decide whether SendCommand echoes at
    // all.
    RecordingDebugTap tap(echoed);
    tap.debug = debug;
    tap.showSentCmd = showSent;
    rig.spool.setDebugTap(&tap);
    QVERIFY(rig.listen());

    if (linkUp) {
        QVERIFY(rig.connectLink());
        rig.spool.SendCommand(command, fRemote);
    } else {
        rig.initNet();
        rig.spool.SendCommand(command, fRemote);
        QVERIFY(rig.connectLink());
    }
    QCOMPARE(echoed, echo);

    // The marker is sent without a tap, so it adds nothing to echoed.
    rig.spool.setDebugTap(nullptr);
    rig.spool.SendCommand(QStringLiteral("R_PPR"));
    // For the link-down rows sent is empty, so the server must see only "R_PPR\r". This shows the
    // earlier command was not held back and sent later.
    QVERIFY(rig.linkSent(sent + "R_PPR\r"));
}

void TestLinkTransport::closingTheLinkDropsItsUnfinishedLine_data() {
    QTest::addColumn<bool>("peerCloses");
    QTest::newRow("closed by the console") << false;
    QTest::newRow("closed by the peer") << true;
}

void TestLinkTransport::closingTheLinkDropsItsUnfinishedLine() {
    QFETCH(bool, peerCloses);
    TcpRig rig;
    QVERIFY(rig.listen());
    QVERIFY(rig.connectLink());
    // One complete line followed by "A_SIM1", which has no CR and stays pending.
    QVERIFY(rig.push("A_MOD11,1\rA_SIM1"));
    QCOMPARE(rig.spool.pendingBytes(), QByteArray("A_SIM1"));
    rig.journal.clear();

    if (peerCloses) {
        rig.peer->disconnectFromHost();
        // A peer close is reported as NetClosedByPeer.
        QVERIFY(waitUntil([&] { return rig.actions.contains(CSpooling::NetClosedByPeer); }));
    } else {
        rig.spool.Disconnect();
        QVERIFY(waitUntil([&] { return rig.peer->state() == QAbstractSocket::UnconnectedState; }));
        settle();
        QCOMPARE(rig.journal, QStringList{}); // closing it ourselves is neither code 2 nor code 3
    }
    QVERIFY(!rig.spool.isConnected());
    // In both cases the unfinished "A_SIM1" is discarded.
    QVERIFY(rig.spool.pendingBytes().isEmpty());
    rig.spool.Disconnect(); // a closed link is left alone

    // The next connection's first line stands on its own.
    rig.journal.clear();
    QVERIFY(rig.connectLink());
    // If "A_SIM1" had survived, this would analyse as "A_SIM111,2". The awaited line "11,2" shows
    // that it did not.
    QVERIFY(rig.push("11,2\r"));
    QVERIFY(waitUntil([&] { return !rig.lines.isEmpty() && rig.lines.last() == QLatin1String("11,2"); }));
}

void TestLinkTransport::givingUpAConnectionLeavesNoDescriptorBehind_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("refused") << true;
    QTest::newRow("abandoned while connecting") << false;
}

void TestLinkTransport::givingUpAConnectionLeavesNoDescriptorBehind() {
    QFETCH(bool, refused);
    TcpRig rig;
    QVERIFY(rig.listen());
    // The refused row targets a port with no listener. The abandoned row targets the live server
    // and disconnects while still connecting.
    const QString port = refused ? QString::number(closedPort()) : rig.port();
    // The count is taken before three attempts, so a descriptor left behind by any attempt shows
    // up as a difference.
    const int before = openDescriptorCount();
    for (int attempt = 0; attempt < 3; ++attempt) {
        rig.spool.InitNET(QStringLiteral("127.0.0.1"), port);
        rig.spool.FillBuffer();
        if (refused)
            QVERIFY(waitUntil([&] { return rig.actions.count(CSpooling::NetError) == attempt + 1; }));
        else
            rig.spool.Disconnect();
    }
    QCOMPARE(openDescriptorCount(), before);
}

void TestLinkTransport::aFloodIsAnalysedInSlicesInOrder() {
    TcpRig rig;
    QVERIFY(rig.listen());
    QVERIFY(rig.connectLink());
    // Three full slices plus 17 lines, so the flood needs four slices and the last one is partial.
    const int count = CSpooling::kSliceLines * 3 + 17;
    QByteArray flood;
    for (int i = 0; i < count; ++i)
        flood += "A_X" + QByteArray::number(i) + "\r";
    rig.lines.clear();
    // A probe posted when the first line is analysed runs at the next turn of
    // the event loop: by then only a slice may have been analysed.
    int analysedBeforeNextTurn = -1;
    // When lines holds exactly one entry, a queued call is posted. It records how many lines have
    // been analysed by the time the event loop gets a turn.
    rig.spool.dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer, [&](const QString&) {
        if (rig.lines.size() == 1)
            QMetaObject::invokeMethod(
                &rig.spool, [&] { analysedBeforeNextTurn = int(rig.lines.size()); }, Qt::QueuedConnection);
    });
    // The whole flood is written at once, so the link has far more than a slice ready.
    rig.peer->write(flood);
    rig.peer->flush();
    QVERIFY(waitUntil([&] { return rig.lines.size() == count; }, 10000));
    // A positive count shows the probe ran after analysis began. A count of at most kSliceLines
    // shows the link gave the event loop a turn after one slice at most.
    QVERIFY(analysedBeforeNextTurn > 0);
    QVERIFY(analysedBeforeNextTurn <= CSpooling::kSliceLines);
    for (int i = 0; i < count; ++i)
        QCOMPARE(rig.lines.at(i), QStringLiteral("A_X%1").arg(i));
    // Once every line is analysed, no unanalysed bytes remain in the backlog.
    QCOMPARE(rig.spool.backlogBytes(), qsizetype(0));
}

void TestLinkTransport::disconnectWhileConnectingAbandonsTheConnection() {
    TcpRig rig;
    QVERIFY(rig.listen());
    rig.initNet();
    rig.spool.FillBuffer();
    // FillBuffer creates the socket and returns while it is still connecting.
    QVERIFY(rig.spool.netSocket());
    QCOMPARE(rig.spool.netSocket()->state(), QAbstractSocket::ConnectingState);

    rig.spool.Disconnect();
    // Disconnect releases the socket at once.
    QVERIFY(!rig.spool.netSocket());
    // The event loop settles so that a late connect event would show. None may be NetConnected.
    settle();
    QVERIFY(!rig.spool.isConnected());
    QVERIFY(!rig.actions.contains(CSpooling::NetConnected));
}

void TestLinkTransport::initNetTakesTheLeadingNumberOfThePortText_data() {
    QTest::addColumn<QString>("portText");
    QTest::addColumn<int>("port");

    // The leading number of the text is taken. Surrounding spaces are ignored, anything after the
    // digits is ignored, and text with no leading digits gives 0.
    QTest::newRow("digits") << QStringLiteral("4001") << 4001;
    QTest::newRow("digits then letters") << QStringLiteral("4001abc") << 4001;
    QTest::newRow("letters only") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("spaces around") << QStringLiteral(" 5000 ") << 5000;
    // "23.9" gives 23; the fraction is dropped.
    QTest::newRow("decimal point") << QStringLiteral("23.9") << 23;
}

void TestLinkTransport::initNetTakesTheLeadingNumberOfThePortText() {
    QFETCH(QString, portText);
    QFETCH(int, port);

    SimulatedTimeSource time;
    CSpooling spool(time);
    spool.InitNET(QStringLiteral("10.0.0.7"), portText);
    QCOMPARE(spool.hostPort(), port);
    QCOMPARE(spool.hostAddress(), QStringLiteral("10.0.0.7"));
    QCOMPARE(spool.ConnectMode(), QStringLiteral("NET"));
    QVERIFY(!spool.isConnected());
    QVERIFY(!spool.netSocket()); // nothing is opened here

    // InitNET without arguments sets the port to 4001.
    spool.InitNET();
    QCOMPARE(spool.hostPort(), 4001);
}

void TestLinkTransport::serialDeviceForMapsPortNumbersToDevices_data() {
    QTest::addColumn<QString>("sPort");
    QTest::addColumn<QString>("device");

    // Port n maps to /dev/ttyS(n-1) for 1 through 12. Numbers outside that range give an empty
    // string.
    QTest::newRow("COM1") << QStringLiteral("1") << QStringLiteral("/dev/ttyS0");
    QTest::newRow("COM3") << QStringLiteral("3") << QStringLiteral("/dev/ttyS2");
    QTest::newRow("COM12") << QStringLiteral("12") << QStringLiteral("/dev/ttyS11");
    QTest::newRow("COM13 does not exist") << QStringLiteral("13") << QString();
    QTest::newRow("COM0 does not exist") << QStringLiteral("0") << QString();
    // Text that is already a device path is returned unchanged.
    QTest::newRow("a device path is kept")
        << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
}

void TestLinkTransport::serialDeviceForMapsPortNumbersToDevices() {
    QFETCH(QString, sPort);
    QFETCH(QString, device);
    QCOMPARE(CSpooling::serialDeviceFor(sPort), device);
}

void TestLinkTransport::serialDeviceThatCannotBeOpenedRaisesCode7_data() {
    QTest::addColumn<QString>("sPort");

    QTest::newRow("missing device") << QStringLiteral("/dev/halyard-no-such-tty");
    // "13" maps to no device, as the mapping rows show, so opening fails.
    QTest::newRow("port number without a device") << QStringLiteral("13");
    // /dev/null opens but is not a terminal, and this still counts as a failure to open.
    QTest::newRow("not a terminal") << QStringLiteral("/dev/null");
}

void TestLinkTransport::serialDeviceThatCannotBeOpenedRaisesCode7() {
    QFETCH(QString, sPort);

    SimulatedTimeSource time;
    CSpooling spool(time);
    QList<int> actions;
    connect(&spool, &CSpooling::onSplAction, this, [&](int code) { actions << code; });
    QSerialPort serial;
    spool.InitCOM(serial, QStringLiteral("115200,n,8,1"), sPort, 10240, 5120);
    // InitCOM switches the mode to "COM" without opening anything.
    QCOMPARE(spool.ConnectMode(), QStringLiteral("COM"));

    // The open happens in FillBuffer. Its failure must raise exactly one code 7 and nothing else.
    spool.FillBuffer();
    settle();
    QCOMPARE(actions, QList<int>{7});
    QVERIFY(!spool.isConnected());
}

void TestLinkTransport::serialRoundTripOverAPseudoTerminal() {
    testsupport::PtyPair pty;
    QVERIFY(pty.open());
    // The master side is made non-blocking so that readAvailable returns once it is drained.
    QVERIFY(::fcntl(pty.masterFd, F_SETFL, ::fcntl(pty.masterFd, F_GETFL) | O_NONBLOCK) == 0);

    SimulatedTimeSource time;
    CSpooling spool(time);
    QList<int> actions;
    QStringList lines;
    connect(&spool, &CSpooling::onSplAction, this, [&](int code) { actions << code; });
    spool.dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer,
                                   [&](const QString& line) { lines << line; });
    QSerialPort serial;

    spool.InitCOM(serial, QStringLiteral("115200,n,8,1"), pty.slavePath, 10240, 5120);
    QCOMPARE(spool.sComSet(), QStringLiteral("115200,n,8,1"));
    QCOMPARE(spool.serialDevice(), pty.slavePath);
    // InitCOM records the settings and device without opening.
    QVERIFY(!spool.isConnected()); // Init does not open
    spool.FillBuffer();
    // Unlike TCP, the serial port is connected as soon as FillBuffer returns.
    QVERIFY(spool.isConnected());
    // The text "115200,n,8,1" is applied as 115200 baud, no parity, 8 data bits and one stop bit.
    QCOMPARE(serial.baudRate(), 115200);
    QCOMPARE(serial.parity(), QSerialPort::NoParity);
    QCOMPARE(serial.dataBits(), QSerialPort::Data8);
    QCOMPARE(serial.stopBits(), QSerialPort::OneStop);

    spool.SendCommand(QStringLiteral("R_ESN"));
    QByteArray atMaster;
    // Polling continues until six bytes arrive, the length of "R_ESN\r".
    QVERIFY(waitUntil([&] {
        atMaster += readAvailable(pty.masterFd);
        return atMaster.size() >= 6;
    }));
    QCOMPARE(atMaster, QByteArray("R_ESN\r"));

    // One full line plus "A_MO", which must stay pending until its rest arrives.
    QVERIFY(writeAll(pty.masterFd, bytes("A_ESN00123\r\0A_MO")));
    QVERIFY(waitUntil([&] { return spool.pendingBytes() == "A_MO"; }));
    QCOMPARE(lines, QStringList{"A_ESN00123"});
    // This completes the pending line as "A_MOD11,1"; the NUL after its CR is dropped.
    QVERIFY(writeAll(pty.masterFd, bytes("D11,1\r\0")));
    QVERIFY(waitUntil([&] { return lines.size() == 2; }));
    QCOMPARE(lines, (QStringList{"A_ESN00123", "A_MOD11,1"}));

    // The line has no modem signals; time passing must not invent a DSR change.
    testsupport::advance(time, 3000, 250);
    QCOMPARE(actions, QList<int>{});

    // A closed port drops commands; re-initialising closes an open port.
    spool.Disconnect();
    QVERIFY(!spool.isConnected());
    // R_CLK is sent while the port is closed. The final exact comparison shows it never reaches
    // the master.
    spool.SendCommand(QStringLiteral("R_CLK"));
    spool.FillBuffer();
    QVERIFY(spool.isConnected());
    // Re-running InitCOM on the open port closes it. FillBuffer must then open it again.
    spool.InitCOM(serial, QStringLiteral("115200,n,8,1"), pty.slavePath, 10240, 5120);
    QVERIFY(!spool.isConnected());
    spool.FillBuffer();
    spool.SendCommand(QStringLiteral("R_PPR"));
    atMaster.clear();
    QVERIFY(waitUntil([&] {
        atMaster += readAvailable(pty.masterFd);
        return atMaster.size() >= 6;
    }));
    // After the event loop settles, one more read catches any late bytes before the exact
    // comparison.
    settle();
    atMaster += readAvailable(pty.masterFd);
    QCOMPARE(atMaster, QByteArray("R_PPR\r"));
    // The whole sequence, closes and re-inits included, raises no event.
    QCOMPARE(actions, QList<int>{});
}

void TestLinkTransport::serialLineHangUpIsReportedUnlessErrorsAreIgnored_data() {
    QTest::addColumn<bool>("ignoreErr");
    QTest::addColumn<QList<int>>("expected");

    // When not ignored, the hang-up raises code 6. With IGNERR set, nothing is raised.
    QTest::newRow("reported") << false << QList<int>{6};
    QTest::newRow("IGNERR=1: not reported") << true << QList<int>{};
}

// A pseudo-terminal has no DSR line; the gateway side going away (the master
// closed) is the lost line the link reports instead.
void TestLinkTransport::serialLineHangUpIsReportedUnlessErrorsAreIgnored() {
    QFETCH(bool, ignoreErr);
    QFETCH(QList<int>, expected);

    testsupport::PtyPair pty;
    QVERIFY(pty.open());
    SimulatedTimeSource time;
    CSpooling spool(time);
    QList<int> actions;
    int serialErrors = 0;
    connect(&spool, &CSpooling::onSplAction, this, [&](int code) { actions << code; });
    QSerialPort serial;
    // Every serial error other than NoError is counted.
    connect(&serial, &QSerialPort::errorOccurred, this, [&](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            ++serialErrors;
    });
    spool.InitCOM(serial, QStringLiteral("115200,n,8,1"), pty.slavePath, 10240, 5120);
    spool.FillBuffer();
    QVERIFY(spool.isConnected());
    // The flag is set after the port is open, so only the hang-up is affected. cleanup restores
    // it.
    CSpooling::g_IgnoreErr = ignoreErr;
    // The count is reset so that only errors after the master closes are counted.
    serialErrors = 0;

    pty.close();
    // A hung-up line that is not closed keeps reporting read errors; give it a
    // moment, then look at what the link made of it.
    waitUntil([&] { return !spool.isConnected(); }, 1000);
    // The count is taken before Disconnect, so errors from closing the port are not included.
    const int errorsSeen = serialErrors;
    spool.Disconnect();

    QCOMPARE(actions, expected);
    // Fewer than 10 errors within the wait shows the link does not keep reading a hung-up line
    // over and over.
    QVERIFY2(errorsSeen < 10, qPrintable(QStringLiteral("%1 serial errors").arg(errorsSeen)));
}

// Before the first Init the link has no transport: nothing opens, nothing is
// sent and no event is raised.
void TestLinkTransport::operationsBeforeAnyInitDoNothing() {
    SimulatedTimeSource time;
    CSpooling spool(time);
    QList<int> actions;
    connect(&spool, &CSpooling::onSplAction, this, [&](int code) { actions << code; });

    // Before any Init the mode is empty.
    QCOMPARE(spool.ConnectMode(), QString());
    QVERIFY(!spool.isConnected());
    // Send, disconnect and fill all run with no transport chosen.
    spool.SendCommand(QStringLiteral("R_ESN"));
    spool.Disconnect();
    spool.FillBuffer();
    settle();
    QVERIFY(!spool.isConnected());
    QCOMPARE(actions, QList<int>{});
}

// The test class is declared in this .cpp, so its moc output is included right after.
HALYARD_TEST_GUILESS_MAIN(TestLinkTransport)
#include "tst_link_transport.moc"

void TestLinkTransport::eachReadTurnTakesAtMostOneChunk_data() {
    QTest::addColumn<bool>("serialLine");
    // The same check runs over TCP and over the pseudo-terminal.
    QTest::newRow("TCP") << false;
    QTest::newRow("serial") << true;
}

// A flood is taken from the transport one bounded chunk per turn, on every
// connection (the serial port is set up afresh by each Init), and nothing of
// it is lost.
void TestLinkTransport::eachReadTurnTakesAtMostOneChunk() {
    QFETCH(bool, serialLine);
    // The rig supplies the link and line recording for both rows; the serial row never connects to
    // the server.
    TcpRig rig;
    QVERIFY(rig.listen());
    testsupport::PtyPair pty;
    QVERIFY(pty.open());
    QVERIFY(::fcntl(pty.masterFd, F_SETFL, ::fcntl(pty.masterFd, F_GETFL) | O_NONBLOCK) == 0);
    QSerialPort serial;
    QList<qint64> chunks;
    // chunkRead reports the size of each read from the transport.
    connect(&rig.spool, &CSpooling::chunkRead, this, [&](qint64 size) { chunks << size; });

    // Two connections are made in turn. On the serial row each one runs InitCOM again, so the
    // chunk limit is checked on a freshly set up port.
    for (int connection = 1; connection <= 2; ++connection) {
        const QByteArray flood = readChunkFlood(connection);
        // Each line ends with one CR, so counting CRs gives the number of lines.
        const int lineCount = int(flood.count('\r'));
        rig.lines.clear();
        chunks.clear();
        if (serialLine) {
            rig.spool.InitCOM(serial, QStringLiteral("115200,n,8,1"), pty.slavePath, 10240, 5120);
            // InitCOM sets the port's read buffer to kReadChunk.
            QCOMPARE(serial.readBufferSize(), CSpooling::kReadChunk);
            rig.spool.FillBuffer();
            QVERIFY(rig.spool.isConnected());
            // The pseudo-terminal takes what fits; the rest follows as the link reads.
            qsizetype written = 0;
            QVERIFY(waitUntil(
                [&] {
                    if (written < flood.size()) {
                        // The master accepts what fits. A write returning 0 or -1 is retried on
                        // the next poll as the link drains the terminal.
                        const ssize_t n = ::write(pty.masterFd, flood.constData() + written,
                                                  size_t(flood.size() - written));
                        if (n > 0)
                            written += n;
                    }
                    return rig.lines.size() == lineCount;
                },
                20000));
        } else {
            QVERIFY(rig.connectLink());
            rig.peer->write(flood);
            rig.peer->flush();
            QVERIFY(waitUntil([&] { return rig.lines.size() == lineCount; }, 20000));
        }
        // The first and last lines carry this connection's number, so nothing from the previous
        // connection leaks in.
        QCOMPARE(rig.lines.first(), QStringLiteral("A_C%1L0").arg(connection));
        QCOMPARE(rig.lines.last(), QStringLiteral("A_C%1L%2").arg(connection).arg(lineCount - 1));
        qint64 total = 0;
        // Every read must be at most kReadChunk, and the reads must add up to the flood's size, so
        // no byte is lost or read twice.
        for (qint64 size : chunks) {
            QVERIFY2(size <= CSpooling::kReadChunk, qPrintable(QString::number(size)));
            total += size;
        }
        QCOMPARE(total, qint64(flood.size()));
        // The link is closed before the next connection starts.
        rig.spool.Disconnect();
    }
}
