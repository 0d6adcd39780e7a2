// The simulated gateway as the console meets it: a plain TCP client (and once a
// serial port on the pty) sends lines and reads what comes back.

#include "gateway_sim.h"
#include "link/line_framer.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <memory>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// A bare client: keeps the raw bytes and the lines cut from them.
struct FramingClient {
    QTcpSocket socket;
    LineFramer framer;
    // Every byte read so far, NUL bytes included, so a test can compare the exact form on the
    // wire.
    QByteArray raw;
    // Lines decoded as Latin-1 in arrival order; exchange() empties it after each probe.
    QStringList lines;
    bool sawPartialLine = false; // some read ended inside a line

    FramingClient() {
        // Each readyRead drains the socket, appends the chunk to raw and feeds it to the framer,
        // which calls back once per complete line; bytes after the last terminator stay pending
        // until the next chunk completes them.
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const QByteArray chunk = socket.readAll();
            raw += chunk;
            framer.feed(chunk, [this](QByteArrayView line) { lines << QString::fromLatin1(line); });
            // Once set it stays set: the framer still holding bytes after a chunk means that chunk
            // ended inside a line, which the chunked-output test checks for.
            sawPartialLine = sawPartialLine || !framer.pending().isEmpty();
        });
    }
    // Blocks up to three seconds for the TCP handshake; true only means the socket connected,
    // since a client the simulator refuses is accepted first and closed afterwards.
    bool connectTo(quint16 port) {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(3000);
    }
    // Each request ends with a bare CR and no NUL, encoded as Latin-1.
    void send(const QString& line) { socket.write(line.toLatin1() + '\r'); }
};

} // namespace

// Each test gets a fresh time source, simulator and connected client from init(), and the _data
// slots feed rows to the table-driven tests.
class TestGatewaySim : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersEachRequest_data();
    void answersEachRequest();
    void linesEndWithCrNulOrCrAlone_data();
    void linesEndWithCrNulOrCrAlone();
    void clockRunsWithTheTimerSource();
    void commandsAreAcknowledgedAndChangeTheState_data();
    void commandsAreAcknowledgedAndChangeTheState();
    void refusalsAndAcknowledgementForms_data();
    void refusalsAndAcknowledgementForms();

    void silentGatewayAnswersNothingButHearsEverything();
    void verOnlyAnswersIdentityWithVersion();
    void noClockAndNoAnswerCodesStayUnanswered();
    void answersWaitTheDelayInSimulatedTime();
    void chunkedOutputWithGarbageKeepsEveryAnswerInOrder();

    void secondClientIsClosedWhileOneIsConnected();
    void refuseConnectionsClosesEveryClient();
    void closeClientEndsTheConnectionAndAllowsANewOne();
    void dropAfterLinesClosesOnTheNthLineUnanswered();

    void indicationStreamCoversEveryStatusCode();
    void singleIndicationReachesTheClientAndTheStatus();
    void ptyRoundTripThroughASerialPort();

private:
    // Sends the lines, then R_ESN as a probe; returns what came back before the probe's answer.
    QStringList exchange(const QStringList& lines);

    // The simulated clock the simulator runs on; moving it forward drives both the simulator's
    // delays and its gateway clock, as the clock test shows.
    std::unique_ptr<SimulatedTimeSource> m_time;
    std::unique_ptr<GatewaySim> m_sim;
    std::unique_ptr<FramingClient> m_client;
};

// Builds a gateway with a fixed ESN and a clock of 21 June 2007 14:35:10, so answers such as
// A_ESNHG0099887766 and A_CLK21,06,07,5,14,35 are known in advance. It then connects the client
// and waits until the simulator has taken it, so every test starts with one served connection.
void TestGatewaySim::init() {
    m_time = std::make_unique<SimulatedTimeSource>();
    m_sim = std::make_unique<GatewaySim>(*m_time);
    m_sim->setEsn(QStringLiteral("HG0099887766"));
    m_sim->setClock(QDateTime(QDate(2007, 6, 21), QTime(14, 35, 10)));
    QVERIFY(m_sim->listen());
    m_client = std::make_unique<FramingClient>();
    QVERIFY(m_client->connectTo(m_sim->port()));
    QVERIFY(waitUntil([&] { return m_sim->hasClient(); }));
}

// Destroys in reverse order of creation: the client first, then the simulator, and the time source
// last because the simulator was built on it.
void TestGatewaySim::cleanup() {
    m_client.reset();
    m_sim.reset();
    m_time.reset();
}

// The probe makes the end of the answers detectable even when a line gets none: lines sent before
// it are handled first, so everything ahead of its A_ESN belongs to them. Example: lines {"R_ESN"}
// gives probes 2, the wait ends once two A_ESN lines arrived, lastIndexOf finds the second and mid
// keeps only the first.
QStringList TestGatewaySim::exchange(const QStringList& lines) {
    for (const QString& line : lines)
        m_client->send(line);
    m_client->send(QStringLiteral("R_ESN"));
    // The probe's answer is the last A_ESN expected (a tested R_ESN answers before it).
    const QString probe = QStringLiteral("A_ESNHG0099887766");
    const qsizetype probes = lines.count(QStringLiteral("R_ESN")) + 1;
    // Simulated time is pushed forward until enough probe answers came, for at most 5000; on
    // failure a marker line is returned so the caller's QCOMPARE shows it.
    if (!advanceUntil(
            *m_time, [&] { return m_client->lines.count(probe) >= probes; }, 5000))
        return {QStringLiteral("<no answer to the probe>")};
    QStringList before = m_client->lines.mid(0, m_client->lines.lastIndexOf(probe));
    // Clearing also drops the probe's answer and anything after it, so the next exchange starts
    // from an empty list.
    m_client->lines.clear();
    return before;
}

// --- answers -----------------------------------------------------------------

void TestGatewaySim::answersEachRequest_data() {
    // 0 keeps every port present; 1 or 2 removes that port before the request is sent.
    QTest::addColumn<int>("absentPort");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("answer");

    QTest::newRow("identity") << 0 << "R_ESN" << QStringList{"A_ESNHG0099887766"};
    // Traced from init's clock: 21 June 2007 14:35:10 gives day 21, month 06, year 07, weekday 5
    // for Thursday, hour 14 and minute 35, with the seconds dropped.
    QTest::newRow("clock: day, month, year, weekday, hour, minute")
        << 0 << "R_CLK" << QStringList{"A_CLK21,06,07,5,14,35"};
    // One digit per port, port 1 first: removing port 2 gives 10 and removing port 1 gives 01.
    QTest::newRow("both ports present") << 0 << "R_PPR" << QStringList{"A_PPR11"};
    QTest::newRow("port 2 without module") << 2 << "R_PPR" << QStringList{"A_PPR10"};
    QTest::newRow("port 1 without module") << 1 << "R_PPR" << QStringList{"A_PPR01"};
    QTest::newRow("system version and COM, LAN, ISDN states")
        << 0 << "R_SYS" << QStringList{"A_SYSV3.12,1,2,2"};
    QTest::newRow("Siemens port") << 0 << "R_MOD11" << QStringList{"A_MOD11,2,,0,120,3,2,3,16,40,1,125,2"};
    QTest::newRow("WaveCom port") << 0 << "R_MOD12" << QStringList{"A_MOD12,0,,0,0,254,35,4,20,100,0,50,0"};
    // A request for a port removed from the gateway gets ERROR rather than silence.
    QTest::newRow("module of an absent port is refused") << 2 << "R_MOD12" << QStringList{"ERROR"};
    QTest::newRow("SIM with a time table")
        << 0 << "R_SIM111"
        << QStringList{"A_SIM111,,1234,0,0,59999,0,0,0,0,0,00085923,62,00000000,0,00000000,0,00000000,0,0"};
    QTest::newRow("SIM with BCCH random")
        << 0 << "R_SIM123"
        << QStringList{"A_SIM123,,,0,1,59999,0,0,10,60,20810,00000000,0,00000000,0,00000000,0,00000000,0,0"};
    QTest::newRow("SIM digit outside 1 to 4") << 0 << "R_SIM115" << QStringList{"ERROR"};
    QTest::newRow("ports and B-channels enabled") << 0 << "R_MON" << QStringList{"A_MON1111"};
    QTest::newRow("status: home network, SIM 1 in a connected call")
        << 0 << "R_STS11" << QStringList{"A_STS11,23,40,00012:34,27,00003:10,35,,26,,0,45,00101,8,75"};
    QTest::newRow("status: roaming, SIM 2 connecting")
        << 0 << "R_STS12" << QStringList{"A_STS12,50,26,,40,00100:00,29,,39,,1,20,20810,4,512"};
    QTest::newRow("status of an absent port is refused") << 1 << "R_STS11" << QStringList{"ERROR"};
    QTest::newRow("ISDN settings") << 0 << "R_ISD" << QStringList{"A_ISD1.2,8,1,26,1000,11,0,123,1,0,1"};
    // An empty list means nothing arrived before the probe's answer.
    QTest::newRow("unknown request gets no answer") << 0 << "R_XYZ" << QStringList{};
    QTest::newRow("an answer code sent back gets no answer") << 0 << "A_ESN" << QStringList{};
    QTest::newRow("empty line gets no answer") << 0 << "" << QStringList{};
}

void TestGatewaySim::answersEachRequest() {
    QFETCH(int, absentPort);
    QFETCH(QString, request);
    QFETCH(QStringList, answer);
    // Ports are removed before the request goes out, so the answer reflects the changed layout.
    if (absentPort)
        m_sim->setPortPresent(absentPort, false);
    QCOMPARE(exchange({request}), answer);
}

void TestGatewaySim::linesEndWithCrNulOrCrAlone_data() {
    QTest::addColumn<bool>("nulAfterCr");
    QTest::addColumn<QByteArray>("bytes");
    // The explicit length of 9 keeps the trailing NUL, which a string literal alone would cut off.
    QTest::newRow("CR NUL by default") << true << QByteArray("A_PPR11\r\0", 9);
    QTest::newRow("CR alone when switched") << false << QByteArray("A_PPR11\r");
}

void TestGatewaySim::linesEndWithCrNulOrCrAlone() {
    QFETCH(bool, nulAfterCr);
    QFETCH(QByteArray, bytes);
    GatewaySim::Faults faults;
    QVERIFY(faults.nulAfterCr); // the default exercises the console's NUL handling
    faults.nulAfterCr = nulAfterCr;
    m_sim->setFaults(faults);
    m_client->send(QStringLiteral("R_PPR"));
    // Waits on byte count rather than lines, so the NUL after the CR has arrived before the exact
    // comparison.
    QVERIFY(waitUntil([&] { return m_client->raw.size() >= bytes.size(); }));
    QCOMPARE(m_client->raw, bytes);
}

void TestGatewaySim::clockRunsWithTheTimerSource() {
    m_sim->setClock(QDateTime(QDate(2007, 6, 21), QTime(23, 59, 30)));
    QCOMPARE(exchange({"R_CLK"}), QStringList{"A_CLK21,06,07,5,23,59"});
    // 23:59:30 plus 29 s is 23:59:59; answers show minutes only, so it still reads 23,59.
    m_time->advance(29'000);
    QCOMPARE(exchange({"R_CLK"}), QStringList{"A_CLK21,06,07,5,23,59"});
    m_time->advance(1'000); // midnight: Thursday becomes Friday
    QCOMPARE(exchange({"R_CLK"}), QStringList{"A_CLK22,06,07,6,00,00"});
}

void TestGatewaySim::commandsAreAcknowledgedAndChangeTheState_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("acknowledgement");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("answer");

    QTest::newRow("clock set") << "C_CLK01,01,10,6,08,05" << QStringList{"OK"} << "R_CLK"
                               << "A_CLK01,01,10,6,08,05";
    // 1 January 2010 is a Friday, so the answer says 6 although the command sent 1.
    QTest::newRow("weekday follows the date, not the command")
        << "C_CLK01,01,10,1,08,05" << QStringList{"OK"} << "R_CLK"
        << "A_CLK01,01,10,6,08,05";
    QTest::newRow("impossible date refused, clock kept")
        << "C_CLK32,13,07,5,14,35" << QStringList{"ERROR"} << "R_CLK"
        << "A_CLK21,06,07,5,14,35";
    // Only the filled fields change against init's R_MOD11 answer: the fifth goes from 120 to 60,
    // the eighth from 3 to 5 and the last from 2 to 3.
    QTest::newRow("port settings: empty fields keep their values")
        << "C_MOD11,,,,60,,,5,,,,,3" << QStringList{"OK"} << "R_MOD11"
        << "A_MOD11,2,,0,60,3,2,5,16,40,1,125,3";
    QTest::newRow("port settings: every field")
        << "C_MOD12,,,,7,250,9,2,5,1,1,25,0" << QStringList{"OK"} << "R_MOD12"
        << "A_MOD12,0,,0,7,250,9,2,5,1,1,25,0";
    // Port 3 is refused and port 1 keeps the settings it had from init.
    QTest::newRow("port settings for a port outside the gateway refused")
        << "C_MOD13,,,,60,,,5,,,,,3" << QStringList{"ERROR"} << "R_MOD11"
        << "A_MOD11,2,,0,120,3,2,3,16,40,1,125,2";
    QTest::newRow("SIM settings, a blank predial clears it")
        << "C_SIM112, ,9876,,2,300,,517,0,0,0,30084517,127,,,00000000,0,00000000,0,0," << QStringList{"OK"}
        << "R_SIM112"
        << "A_SIM112,,9876,0,2,300,0,517,0,0,0,30084517,127,00000000,0,00000000,0,00000000,0,0";
    // Empty time-table fields keep 00085923 and 62, while the filled predial *31# and mode 1 are
    // taken.
    QTest::newRow("SIM settings without time table keep it")
        << "C_SIM111,*31#,,,1,59999,,0,0,0,0,,,,,,,,,0," << QStringList{"OK"} << "R_SIM111"
        << "A_SIM111,*31#,1234,0,1,59999,0,0,0,0,0,00085923,62,00000000,0,00000000,0,00000000,0,0";
    // Enable commands answer OK and then an I_ALR000 indication carrying the code, the address and
    // the new value.
    QTest::newRow("port disabled, confirmed by indication 136")
        << "C_STP12,0" << QStringList{"OK", "I_ALR000,136,12,0,OK"} << "R_MON"
        << "A_MON1011";
    QTest::newRow("B-channel disabled, confirmed by indication 116")
        << "C_STB02,0" << QStringList{"OK", "I_ALR000,116,2,0,OK"} << "R_MON"
        << "A_MON1110";
    QTest::newRow("ISDN settings") << "C_ISD4,2,130,49,3,2,5551234,12,2,9" << QStringList{"OK"} << "R_ISD"
                                   << "A_ISD1.2,4,2,130,49,3,2,5551234,12,2,9";
    // An unknown command is still acknowledged and changes nothing, as the unchanged R_PPR answer
    // shows.
    QTest::newRow("any other command is accepted") << "C_ZZZ11" << QStringList{"OK"} << "R_PPR"
                                                   << "A_PPR11";
}

// The acknowledgement is compared on its own, then a separate request shows whether the state
// changed.
void TestGatewaySim::commandsAreAcknowledgedAndChangeTheState() {
    QFETCH(QString, command);
    QFETCH(QStringList, acknowledgement);
    QFETCH(QString, request);
    QFETCH(QString, answer);
    QCOMPARE(exchange({command}), acknowledgement);
    QCOMPARE(exchange({request}), QStringList{answer});
}

void TestGatewaySim::refusalsAndAcknowledgementForms_data() {
    QTest::addColumn<bool>("alarmAcks");
    QTest::addColumn<bool>("errorAll");
    QTest::addColumn<QString>("errorOnLine");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("answer");

    const QString mod = QStringLiteral("C_MOD11,,,,60,,,5,,,,,3");
    // With alarm acknowledgements the reply is I_ALR plus the command's address, 11 for port 1 or
    // 121 for a SIM, or 000 when the command names none, followed by OK or ERROR.
    QTest::newRow("alarm form names the port") << true << false << "" << mod << QStringList{"I_ALR11,OK"};
    QTest::newRow("alarm form names the SIM")
        << true << false << ""
        << "C_SIM121,,,,0,59999,,0,0,0,0,,,,,,,,,0," << QStringList{"I_ALR121,OK"};
    QTest::newRow("alarm form without an address") << true << false << ""
                                                   << "C_CLK01,01,10,6,08,05" << QStringList{"I_ALR000,OK"};
    QTest::newRow("every command refused") << false << true << "" << mod << QStringList{"ERROR"};
    QTest::newRow("every command refused, alarm form")
        << true << true << "" << mod << QStringList{"I_ALR11,ERROR"};
    // errorAll refuses commands only; requests keep their normal answers.
    QTest::newRow("requests still answered while commands are refused") << false << true << ""
                                                                        << "R_PPR" << QStringList{"A_PPR11"};
    QTest::newRow("the given line refused") << false << false << mod << mod << QStringList{"ERROR"};
    // errorOnLine matches the whole line: changing the fifth field from 60 to 0 is enough to get
    // OK.
    QTest::newRow("another line accepted")
        << false << false << mod << "C_MOD11,,,,0,,,5,,,,,3" << QStringList{"OK"};
    QTest::newRow("a request refused by its text") << false << false << "R_MOD12"
                                                   << "R_MOD12" << QStringList{"ERROR"};
}

void TestGatewaySim::refusalsAndAcknowledgementForms() {
    QFETCH(bool, alarmAcks);
    QFETCH(bool, errorAll);
    QFETCH(QString, errorOnLine);
    QFETCH(QString, line);
    QFETCH(QStringList, answer);
    GatewaySim::Faults faults;
    faults.alarmAcks = alarmAcks;
    faults.errorAll = errorAll;
    faults.errorOnLine = errorOnLine;
    m_sim->setFaults(faults);
    QCOMPARE(exchange({line}), answer);
    // For a refused port command, checks that port 1 still has the settings from init.
    if (answer.constFirst().contains(QLatin1String("ERROR")) && line.startsWith(QLatin1String("C_MOD")))
        QCOMPARE(exchange({"R_MOD11"}), QStringList{"A_MOD11,2,,0,120,3,2,3,16,40,1,125,2"}); // unchanged
}

// --- faults of what and when ---------------------------------------------------

void TestGatewaySim::silentGatewayAnswersNothingButHearsEverything() {
    GatewaySim::Faults faults;
    faults.silent = true;
    m_sim->setFaults(faults);
    for (const char* line : {"R_ESN", "R_CLK", "C_CLK01,01,10,6,08,05"})
        m_client->send(QString::fromLatin1(line));
    // Waiting on receivedLines proves all three lines arrived; the further 2000 of simulated time
    // gives any delayed answer its chance before raw is checked empty.
    QVERIFY(waitUntil([&] { return m_sim->receivedLines().size() == 3; }));
    advance(*m_time, 2000);
    QCOMPARE(m_sim->receivedLines(), (QStringList{"R_ESN", "R_CLK", "C_CLK01,01,10,6,08,05"}));
    QCOMPARE(m_client->raw, QByteArray());
}

void TestGatewaySim::verOnlyAnswersIdentityWithVersion() {
    GatewaySim::Faults faults;
    faults.answerWithVerOnly = true;
    m_sim->setFaults(faults);
    m_sim->setVersion(QStringLiteral("V9.01"));
    m_client->send(QStringLiteral("R_ESN"));
    QVERIFY(waitUntil([&] { return !m_client->lines.isEmpty(); }));
    // settle() lets any later output arrive, so the list must hold only the version line that
    // replaced the A_ESN answer.
    settle();
    QCOMPARE(m_client->lines, QStringList{"A_VERV9.01"});
}

void TestGatewaySim::noClockAndNoAnswerCodesStayUnanswered() {
    GatewaySim::Faults faults;
    faults.neverAnswerClock = true;
    // R_MOD silences R_MOD11 and C_SIM silences the C_SIM111 command, while other lines are still
    // answered.
    faults.noAnswerTo = {QStringLiteral("R_MOD"), QStringLiteral("C_SIM")};
    m_sim->setFaults(faults);
    QCOMPARE(exchange({"R_CLK", "R_MOD11", "C_SIM111,*31#,,,1,59999,,0,0,0,0,,,,,,,,,0,", "R_PPR"}),
             QStringList{"A_PPR11"});
    // With the list cleared R_SIM111 is answered, and its predial is still empty rather than *31#.
    faults.noAnswerTo.clear();
    m_sim->setFaults(faults);
    QCOMPARE(
        exchange({"R_SIM111"}), // the unanswered command changed nothing
        QStringList{"A_SIM111,,1234,0,0,59999,0,0,0,0,0,00085923,62,00000000,0,00000000,0,00000000,0,0"});
}

void TestGatewaySim::answersWaitTheDelayInSimulatedTime() {
    GatewaySim::Faults faults;
    faults.answerDelayMs = 500;
    m_sim->setFaults(faults);
    m_client->send(QStringLiteral("R_PPR"));
    // Each send is confirmed received before going on, so both requests are waiting on the delay
    // when time is advanced.
    QVERIFY(waitUntil([&] { return m_sim->receivedLines().size() == 1; }));
    m_client->send(QStringLiteral("R_MON"));
    QVERIFY(waitUntil([&] { return m_sim->receivedLines().size() == 2; }));
    // At 499 ms of simulated time neither answer has been sent.
    advance(*m_time, 499, 1);
    QCOMPARE(m_client->lines, QStringList{});
    // The 500th millisecond releases both answers, in the order their requests came.
    advance(*m_time, 1, 1);
    QVERIFY(waitUntil([&] { return m_client->lines.size() == 2; }));
    QCOMPARE(m_client->lines, (QStringList{"A_PPR11", "A_MON1111"}));
}

void TestGatewaySim::chunkedOutputWithGarbageKeepsEveryAnswerInOrder() {
    GatewaySim::Faults faults;
    faults.chunkAtRandom = true;
    faults.chunkSeed = 7;
    // With garbageEvery 2 a garbage line follows every second answer, so four answers give six
    // lines with garbage at indexes 2 and 5.
    faults.garbageEvery = 2;
    m_sim->setFaults(faults);
    const QStringList answers = exchange({"R_PPR", "R_MON", "R_SYS", "R_CLK"});
    QVERIFY(m_client->sawPartialLine);
    QCOMPARE(answers.size(), 6);
    QCOMPARE(answers[0], QString("A_PPR11"));
    QCOMPARE(answers[1], QString("A_MON1111"));
    QCOMPARE(answers[3], QString("A_SYSV3.12,1,2,2"));
    QCOMPARE(answers[4], QString("A_CLK21,06,07,5,14,35"));
    // Garbage lines are checked only for being non-empty lower case without '#', since the test
    // does not fix their text.
    for (const QString& garbage : {answers[2], answers[5]}) {
        QVERIFY2(!garbage.isEmpty() && garbage == garbage.toLower() && !garbage.contains(u'#'),
                 qPrintable(garbage));
    }
}

// --- connections ---------------------------------------------------------------

void TestGatewaySim::secondClientIsClosedWhileOneIsConnected() {
    QSignalSpy connected(m_sim.get(), &GatewaySim::clientConnected);
    FramingClient second;
    // The TCP handshake succeeds, then the simulator closes this socket while the first client
    // stays connected.
    QVERIFY(second.connectTo(m_sim->port()));
    QVERIFY(waitUntil([&] { return second.socket.state() == QAbstractSocket::UnconnectedState; }));
    // No clientConnected signal is emitted for the turned-away socket.
    QCOMPARE(connected.size(), 0);
    QCOMPARE(exchange({"R_PPR"}), QStringList{"A_PPR11"}); // the first client is still served
}

void TestGatewaySim::refuseConnectionsClosesEveryClient() {
    // The client from init is closed first, so the refusal is not mistaken for the one-client
    // rule.
    m_sim->closeClient();
    QVERIFY(waitUntil([&] { return m_client->socket.state() == QAbstractSocket::UnconnectedState; }));
    GatewaySim::Faults faults;
    faults.refuseConnections = true;
    m_sim->setFaults(faults);
    QSignalSpy connected(m_sim.get(), &GatewaySim::clientConnected);
    FramingClient refused;
    QVERIFY(refused.connectTo(m_sim->port()));
    QVERIFY(waitUntil([&] { return refused.socket.state() == QAbstractSocket::UnconnectedState; }));
    QCOMPARE(connected.size(), 0);
    QVERIFY(!m_sim->hasClient());
}

void TestGatewaySim::closeClientEndsTheConnectionAndAllowsANewOne() {
    QSignalSpy disconnected(m_sim.get(), &GatewaySim::clientDisconnected);
    m_client->send(QStringLiteral("R_ESN"));
    QVERIFY(waitUntil([&] { return !m_client->lines.isEmpty(); }));
    m_sim->closeClient();
    // Counted right after closeClient without waiting, so clientDisconnected is emitted during the
    // call.
    QCOMPARE(disconnected.size(), 1);
    QVERIFY(!m_sim->hasClient());
    QVERIFY(waitUntil([&] { return m_client->socket.state() == QAbstractSocket::UnconnectedState; }));

    // Replacing the unique_ptr destroys the closed client before the new one connects.
    m_client = std::make_unique<FramingClient>();
    QVERIFY(m_client->connectTo(m_sim->port()));
    QVERIFY(waitUntil([&] { return m_sim->hasClient(); }));
    QCOMPARE(exchange({"R_PPR"}), QStringList{"A_PPR11"});
}

void TestGatewaySim::dropAfterLinesClosesOnTheNthLineUnanswered() {
    GatewaySim::Faults faults;
    // The first line is answered; the second is received and then the connection closes with no
    // answer.
    faults.dropAfterLines = 2;
    m_sim->setFaults(faults);
    QSignalSpy disconnected(m_sim.get(), &GatewaySim::clientDisconnected);
    m_client->send(QStringLiteral("R_PPR"));
    QVERIFY(waitUntil([&] { return !m_client->lines.isEmpty(); }));
    m_client->send(QStringLiteral("R_MON"));
    QVERIFY(waitUntil([&] { return m_client->socket.state() == QAbstractSocket::UnconnectedState; }));
    QCOMPARE(m_client->lines, QStringList{"A_PPR11"});
    QCOMPARE(m_sim->receivedLines(), (QStringList{"R_PPR", "R_MON"}));
    QCOMPARE(disconnected.size(), 1);
}

// --- indications and the pty ---------------------------------------------------------

void TestGatewaySim::indicationStreamCoversEveryStatusCode() {
    // The timeout of 100 * (roundLength + 5) allows one full round at this period plus five spare
    // periods.
    m_sim->startIndications(100);
    QVERIFY(m_sim->indicationsRunning());
    // The length of one round from the current state bounds how many lines must arrive.
    const qsizetype roundLength = gwsim::IndicationScript::round(m_sim->state()).size();
    QVERIFY(advanceUntil(
        *m_time, [&] { return m_client->lines.size() >= roundLength; }, 100 * (roundLength + 5)));
    m_sim->stopIndications();

    QSet<QString> portCodes, systemCodes;
    for (const QString& line : std::as_const(m_client->lines)) {
        QVERIFY2(line.startsWith(QLatin1String("I_ALR")), qPrintable(line));
        // mid(5) drops I_ALR; field 0 is the address, 000 meaning the system, and field 1 is the
        // code.
        const QStringList f = line.mid(5).split(u',');
        (f[0] == u"000" ? systemCodes : portCodes).insert(f.value(1));
    }
    // Every code the monitor reacts to on a port, and every system code.
    const QStringList wantedPort =
        QStringLiteral("0 1 2 3 4 5 6 7 8 9 10 12 13 15 16 18 20 21 22 23 24 25 26 27 "
                       "28 29 30 31 32 33 34 35 36 37 38 39 40 50 100 104")
            .split(u' ');
    const QStringList wantedSystem =
        QStringLiteral("010 011 020 021 022 023 024 030 031 032 033 034 100 101 102 "
                       "110 111 112 113 114 115 116 120 136 140")
            .split(u' ');
    for (const QString& code : wantedPort)
        QVERIFY2(portCodes.contains(code), qPrintable("port code " + code));
    for (const QString& code : wantedSystem)
        QVERIFY2(systemCodes.contains(code), qPrintable("system code " + code));

    // After stopIndications, another 1000 of simulated time must add no line.
    const qsizetype received = m_client->lines.size();
    advance(*m_time, 1000);
    QCOMPARE(m_client->lines.size(), received); // stopped
}

void TestGatewaySim::singleIndicationReachesTheClientAndTheStatus() {
    // sendIndication adds the I_ALR prefix and the line ending; each indication also changes the
    // status that R_STS11 reports.
    m_sim->sendIndication(QStringLiteral("110,25,80"));
    m_sim->sendIndication(QStringLiteral("112,40"));
    QVERIFY(waitUntil([&] { return m_client->lines.size() == 2; }));
    QCOMPARE(m_client->lines, (QStringList{"I_ALR110,25,80", "I_ALR112,40"}));
    m_client->lines.clear();
    // Signal 80, SIM 2 now in use, SIM 1 left ready.
    QCOMPARE(exchange({"R_STS11"}),
             QStringList{"A_STS11,23,27,00012:34,40,00003:10,35,,26,,0,80,00101,8,75"});
}

void TestGatewaySim::ptyRoundTripThroughASerialPort() {
    const QString path = m_sim->openPty();
    QVERIFY(!path.isEmpty());
    QCOMPARE(m_sim->ptyPath(), path);
    QSerialPort serial;
    serial.setPortName(path);
    QVERIFY2(serial.open(QIODevice::ReadWrite), qPrintable(serial.errorString()));
    // Gathers bytes until at least the expected count; waitUntil's result is ignored, so a timeout
    // returns the partial bytes and the comparison fails on them.
    auto readUntil = [&](const QByteArray& expected) {
        QByteArray received;
        waitUntil([&] {
            received += serial.readAll();
            return received.size() >= expected.size();
        });
        return received;
    };
    // Two requests in one write, each ended by CR, must be split into two lines by the simulator.
    serial.write("R_ESN\rR_PPR\r");
    // 17 characters plus CR NUL for the ESN answer and 7 plus CR NUL for A_PPR11 make 28 bytes.
    const QByteArray answers("A_ESNHG0099887766\r\0A_PPR11\r\0", 28);
    QCOMPARE(readUntil(answers), answers);
    QCOMPARE(m_sim->receivedLines(), (QStringList{"R_ESN", "R_PPR"}));

    // sendLine pushes an unsolicited line through the pty with the same CR NUL ending: 12
    // characters plus 2 bytes.
    m_sim->sendLine(QStringLiteral("I_ALR000,010"));
    const QByteArray pushed("I_ALR000,010\r\0", 14);
    QCOMPARE(readUntil(pushed), pushed);
}

HALYARD_TEST_GUILESS_MAIN(TestGatewaySim)
#include "tst_gateway_sim.moc"
