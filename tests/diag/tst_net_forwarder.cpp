/*
 * Tests a forwarder that listens on a local TCP port, passes one peer's carriage-return-ended
 * lines to a simulated gateway through the console's spooling link, and writes the lines the
 * console analyses back to that peer. Each test builds a Relay, which connects the forwarder's
 * sender to the spool's SendCommand and its backlog probe to the spool's pending send bytes or a
 * faked figure, then registers the forwarder as the dispatcher's forwarding peer. Timers such as
 * the lamp blink and the resume poll run on the simulated time source. Socket traffic is waited on
 * with waitUntil and settle. The tests cover line framing, one peer at a time, start and stop, bad
 * ports, and back-pressure in both directions.
 */
#include "diag/net_forwarder.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using testsupport::settle;
using testsupport::waitUntil;

namespace {

// The console's link to a simulated gateway with a forwarder in front of it.
struct Relay {
    // One time source is shared by the gateway, the spool and the forwarder, so a single advance()
    // fires all their timers. It is declared first because members are built in declaration order
    // and the others take it.
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    GatewaySim sim{time};
    CSpooling spool{time};
    NetForwarder forwarder{time, prompter};
    // The default of -1 means the real pending byte count is reported. Tests set this above
    // kGatewayBacklogLimit to make the forwarder believe the gateway lags, and set it back to -1
    // to let it catch up.
    qint64 fakeBacklog = -1; // >= 0 replaces the gateway socket's figure

    // The simulator must listen before InitNET so that sim.port() names a bound port. The sender
    // and the backlog probe are both set here, before any test presses Start.
    Relay() {
        sim.listen();
        spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(sim.port()));
        spool.FillBuffer();
        forwarder.setSender([this](const QString& line) { spool.SendCommand(line, true); });
        // The probe is a lambda that reads fakeBacklog on each call, so a test can change the
        // figure in the middle of a transfer.
        forwarder.setGatewayBacklog(
            [this] { return fakeBacklog >= 0 ? fakeBacklog : spool.pendingSendBytes(); });
        // Once registered, lines the dispatcher analyses are handed to the forwarder and so reach
        // a connected peer.
        spool.dispatcher().setForwardingPeer(&forwarder);
    }
    bool up() {
        return waitUntil([this] { return spool.isConnected() && sim.hasClient(); });
    }
    // The port is given with a leading zero (for example "054321"), which shows that the forwarder
    // parses a zero-padded number.
    void start() { forwarder.pressStartStop(QStringLiteral("0") + QString::number(freePort())); }
    // Binding a probe server to port 0 lets the system pick a free port. The probe closes when it
    // goes out of scope, so that port can be used by start().
    static quint16 freePort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }
    bool connectPeer(QTcpSocket& peer) {
        peer.connectToHost(QHostAddress::LocalHost, forwarder.port());
        // Success is judged by the forwarder's own state rather than the client socket's, so the
        // test knows the forwarder has taken this peer.
        return waitUntil([&] { return forwarder.state() == NetForwarder::State::Connected; });
    }
    bool gatewayGot(const QStringList& lines) {
        // The whole list is compared, so any extra, missing or reordered line fails the wait.
        return waitUntil([&] { return sim.receivedLines() == lines; });
    }
};

} // namespace

class TestNetForwarder : public QObject {
    Q_OBJECT
private slots:
    // Only CR ends a line. "R_MON\rR_STS" followed by "11\r" gives "R_STS11", so a partial line is
    // kept across reads. A NUL after CR is dropped. An LF after CR is kept and starts the next
    // line, giving "\nR_CLK".
    void peerLinesReachTheGatewayWhateverTheChunking_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("split line") << QList<QByteArray>{"R_MON\rR_STS", "11\r"}
                                    << QStringList{"R_MON", "R_STS11"};
        QTest::newRow("telnet CR NUL")
            << QList<QByteArray>{QByteArray("R_MON\r\0R_CLK\r\0", 14)} << QStringList{"R_MON", "R_CLK"};
        QTest::newRow("CR LF keeps the LF")
            << QList<QByteArray>{"R_MON\r\nR_CLK\r\n"} << QStringList{"R_MON", "\nR_CLK"};
        QTest::newRow("byte by byte")
            << QList<QByteArray>{"R", "_", "C", "L", "K", "\r"} << QStringList{"R_CLK"};
    }
    void peerLinesReachTheGatewayWhateverTheChunking() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        Relay relay;
        QVERIFY(relay.up());
        relay.start();
        QTcpSocket peer;
        QVERIFY(relay.connectPeer(peer));
        for (const auto& chunk : chunks) {
            peer.write(chunk);
            peer.flush();
            // Settling between writes makes each chunk likely to arrive as its own read, which
            // exercises reassembly.
            settle(2);
        }
        QVERIFY(relay.gatewayGot(lines));
    }

    void analysedLinesGoToThePeerWithCr() {
        Relay relay;
        QVERIFY(relay.up());
        // This line is analysed while no peer is connected. The final compare proves it was not
        // queued for a later peer.
        relay.spool.dispatcher().AnalyzeCmd(QStringLiteral("before"), true); // no peer: not kept
        relay.start();
        QTcpSocket peer;
        QVERIFY(relay.connectPeer(peer));
        relay.sim.sendLine(QStringLiteral("I_ALR110,40"));
        // 12 bytes is "I_ALR110,40" (11 characters) plus its CR.
        QVERIFY(waitUntil([&] { return peer.bytesAvailable() >= 12; }));
        relay.spool.AnalyzeCmd(QStringLiteral("C_MOD11,1"), false); // the write queue's replay
        // 22 bytes is those 12 plus "C_MOD11,1" (9 characters) plus a second CR.
        QVERIFY(waitUntil([&] { return peer.bytesAvailable() >= 22; }));
        QCOMPARE(peer.readAll(), QByteArray("I_ALR110,40\rC_MOD11,1\r"));
    }

    void onePeerAtATimeAndTheNextAfterItLeaves() {
        Relay relay;
        QVERIFY(relay.up());
        relay.start();
        // The listen address is reported as the local host with the forwarder's chosen port.
        QCOMPARE(relay.forwarder.whereListening(),
                 QStringLiteral("127.0.0.1:%1").arg(relay.forwarder.port()));
        QTcpSocket first;
        QVERIFY(relay.connectPeer(first));
        QTcpSocket second;
        second.connectToHost(QHostAddress::LocalHost, relay.forwarder.port());
        // The refusal, rather than an accept followed by a close, shows that nothing listens on
        // the port while a peer is attached.
        QVERIFY(waitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);
        // Unfinished text of the first peer is not put in front of the next one's.
        first.write("R_PAR");
        first.flush();
        settle(2);
        first.disconnectFromHost();
        // When the first peer leaves, the forwarder returns to Listening on its own. The caption
        // stays "Stop" because forwarding is still switched on.
        QVERIFY(waitUntil([&] { return relay.forwarder.state() == NetForwarder::State::Listening; }));
        QCOMPARE(relay.forwarder.buttonCaption(), QStringLiteral("Stop"));
        QTcpSocket third;
        QVERIFY(relay.connectPeer(third));
        third.write("TIAL\r");
        // If the first peer's "R_PAR" had been kept, the gateway would receive "R_PARTIAL" instead
        // of "TIAL".
        QVERIFY(relay.gatewayGot({QStringLiteral("TIAL")}));
    }

    void stopDropsThePeerAndTheLampBlinksMeanwhile() {
        Relay relay;
        // Before Start, the caption offers Start and the lamp is hidden.
        QCOMPARE(relay.forwarder.buttonCaption(), QStringLiteral("Start"));
        QVERIFY(!relay.forwarder.lampVisible());
        relay.start();
        QVERIFY(relay.forwarder.lampVisible());
        relay.time.advance(900);
        // While listening with no peer, the lamp stays lit as time passes.
        QVERIFY(relay.forwarder.lampLit()); // steady while listening
        QTcpSocket peer;
        QVERIFY(relay.connectPeer(peer));
        QList<bool> lamp;
        // Once a peer is connected, the lamp toggles every kLampMs, starting from lit, so three
        // steps read off, on, off.
        for (int i = 0; i < 3; ++i) {
            relay.time.advance(NetForwarder::kLampMs);
            lamp << relay.forwarder.lampLit();
        }
        QCOMPARE(lamp, (QList<bool>{false, true, false}));
        // The port text is ignored when stopping, so an empty string is enough.
        relay.forwarder.pressStartStop(QString());
        QCOMPARE(relay.forwarder.state(), NetForwarder::State::Idle);
        QVERIFY(!relay.forwarder.lampVisible());
        // After Stop the lamp is hidden but left lit. The later advance shows that no blink timer
        // keeps toggling it.
        QVERIFY(relay.forwarder.lampLit());
        QVERIFY(waitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
        relay.time.advance(1000);
        QVERIFY(relay.forwarder.lampLit());
    }

    void badPortsAreRefusedWithAMessage_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // "busy" is replaced in the test by a port that is already taken. That row expects the
        // prompt title as given and any non-empty text.
        QTest::newRow("empty") << ""
                               << "info"
                               << "Invalid Port number !";
        QTest::newRow("zero") << "0"
                              << "info"
                              << "Invalid Port number !";
        QTest::newRow("text") << "ab"
                              << "info"
                              << "Invalid Port number !";
        QTest::newRow("in use") << "busy"
                                << "ERR: 8"
                                << "";
    }
    void badPortsAreRefusedWithAMessage() {
        QFETCH(QString, port);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Relay relay;
        // The busy server lives until the end of the test, so its port stays taken while
        // pressStartStop runs.
        QTcpServer busy;
        if (port == QLatin1String("busy")) {
            QVERIFY(busy.listen(QHostAddress::LocalHost));
            port = QString::number(busy.serverPort());
        }
        relay.forwarder.pressStartStop(port);
        QCOMPARE(relay.forwarder.state(), NetForwarder::State::Idle);
        QCOMPARE(relay.forwarder.buttonCaption(), QStringLiteral("Start"));
        // Each bad port gives exactly one prompt and leaves the forwarder Idle.
        QCOMPARE(int(relay.prompter.prompts().size()), 1);
        QCOMPARE(relay.prompter.last().title, title);
        if (!text.isEmpty())
            QCOMPARE(relay.prompter.last().text, text);
        else
            QVERIFY(!relay.prompter.last().text.isEmpty());
    }

    void aFloodingPeerIsPausedWhileTheGatewayLagsAndLosesNothing() {
        Relay relay;
        QVERIFY(relay.up());
        relay.start();
        QTcpSocket peer;
        QVERIFY(relay.connectPeer(peer));
        // The faked backlog is one above the limit from the start, so the forwarder must pause
        // reading from the peer.
        relay.fakeBacklog = NetForwarder::kGatewayBacklogLimit + 1;
        // The flood is 538,890 bytes: 10 lines of 7 bytes, 90 of 8, 900 of 9, 9,000 of 10 and
        // 40,000 of 11.
        const int lines = 50000;
        QByteArray flood;
        for (int i = 0; i < lines; ++i)
            flood += "R_STS" + QByteArray::number(i) + "\r";
        peer.write(flood);
        QVERIFY(waitUntil([&] { return relay.forwarder.readingPaused(); }));
        settle(20);
        // While paused, only part of the flood has reached the gateway.
        QVERIFY(relay.sim.receivedLines().size() < lines);
        relay.fakeBacklog = -1;
        // With the real backlog back, one resume poll period lets the forwarder notice and read
        // again.
        relay.time.advance(NetForwarder::kResumePollMs);
        QVERIFY(waitUntil([&] { return relay.sim.receivedLines().size() == lines; }, 20000));
        // Comparing the last line with R_STS49999 shows the tail of the flood was not lost.
        QCOMPARE(relay.sim.receivedLines().last(), QStringLiteral("R_STS%1").arg(lines - 1));
    }

    // A peer that writes a batch and leaves at once (a script, "nc -q0")
    // while the gateway lags: every complete line still reaches the gateway,
    // in order and paced as before; only its unfinished tail is dropped.
    void aPeerThatLeavesAtOnceLosesNoCompleteLine_data() {
        QTest::addColumn<int>("lines");
        // At 5,000 lines the batch fits in the forwarder's peer read buffer. At 60,000 it does
        // not, and the rest stays in the system's socket buffers.
        QTest::newRow("all within the socket's read buffer") << 5000;
        QTest::newRow("more than the read buffer holds") << 60000;
    }
    void aPeerThatLeavesAtOnceLosesNoCompleteLine() {
        QFETCH(int, lines);
        Relay relay;
        QVERIFY(relay.up());
        relay.start();
        QTcpSocket peer;
        QVERIFY(relay.connectPeer(peer));
        relay.fakeBacklog = NetForwarder::kGatewayBacklogLimit + 1;
        QByteArray batch;
        for (int i = 0; i < lines; ++i)
            batch += "R_STS" + QByteArray::number(i) + "\r";
        // The trailing "R_UNFINISHED" has no CR. It must be dropped, not sent, and not carried
        // over to the next peer.
        batch += "R_UNFINISHED";
        peer.write(batch);
        peer.disconnectFromHost();
        // A batch that fits the read buffer is fully read, so the forwarder sees the disconnect. A
        // larger one is still partly unread, so only the peer's own socket closing can be
        // observed.
        if (batch.size() < NetForwarder::kPeerReadBuffer) {
            // The console has seen the peer go, with its lines still unread.
            QVERIFY(waitUntil([&] { return !relay.forwarder.isConnected(); }));
        } else {
            // The rest waits in the system until the console reads again.
            QVERIFY(waitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
        }
        settle(4);
        QVERIFY(relay.sim.receivedLines().isEmpty()); // held back while the gateway lags
        // The peer is gone, but the forwarder stays Connected while it still holds complete lines
        // that the lagging gateway has not taken.
        QCOMPARE(relay.forwarder.state(), NetForwarder::State::Connected);
        relay.fakeBacklog = -1;
        relay.time.advance(NetForwarder::kResumePollMs);
        QVERIFY(waitUntil([&] { return relay.sim.receivedLines().size() == lines; }, 20000));
        // After draining, the forwarder drops the departed peer and listens again.
        QVERIFY(waitUntil([&] { return relay.forwarder.state() == NetForwarder::State::Listening; }));
        settle(4);
        const QStringList got = relay.sim.receivedLines();
        QCOMPARE(got.size(), lines);
        for (int i = 0; i < lines; ++i)
            QCOMPARE(got[i], QStringLiteral("R_STS%1").arg(i));
        // The next peer starts clean.
        QTcpSocket next;
        // The next peer's line arrives alone, so nothing of the earlier unfinished tail is put in
        // front of it.
        QVERIFY(relay.connectPeer(next));
        next.write("R_CLK\r");
        QVERIFY(waitUntil([&] { return relay.sim.receivedLines().size() == lines + 1; }));
        QCOMPARE(relay.sim.receivedLines().last(), QStringLiteral("R_CLK"));
    }

    void aPeerThatNeverReadsIsDroppedAndMemoryStaysBounded() {
        Relay relay;
        relay.start();
        QTcpSocket peer;
        // A one-byte read buffer makes the client stop reading, so the system buffers fill and the
        // forwarder's writes to the peer back up.
        peer.setReadBufferSize(1);
        QVERIFY(relay.connectPeer(peer));
        // Each line is 98 characters: "A_STS11," plus 90 x's.
        const QString line = QStringLiteral("A_STS11,") + QString(90, QLatin1Char('x'));
        qint64 highest = 0;
        // The loop runs at most 2,000 rounds of 1,000 lines. It ends as soon as the forwarder
        // leaves Connected, which is expected once the peer backlog passes its limit.
        for (int round = 0; round < 2000 && relay.forwarder.state() == NetForwarder::State::Connected;
             ++round) {
            for (int i = 0; i < 1000 && relay.forwarder.isConnected(); ++i) {
                relay.spool.AnalyzeCmd(line, true);
                highest = std::max(highest, relay.forwarder.peerBacklog());
            }
            settle(1);
        }
        QVERIFY(waitUntil([&] { return relay.forwarder.state() == NetForwarder::State::Listening; }));
        // The peer backlog may exceed kPeerBacklogLimit by at most one line and its CR, that is 99
        // bytes.
        QVERIFY(highest <= NetForwarder::kPeerBacklogLimit + line.size() + 1);
        // Once the peer reads again it finds itself cut off.
        peer.setReadBufferSize(0);
        QVERIFY(waitUntil(
            [&] {
                peer.readAll();
                return peer.state() == QAbstractSocket::UnconnectedState;
            },
            10000));
        // It listens again for the next peer.
        QTcpSocket next;
        QVERIFY(relay.connectPeer(next));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestNetForwarder)
#include "tst_net_forwarder.moc"
