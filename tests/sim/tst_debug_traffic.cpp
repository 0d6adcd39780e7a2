/*
 * Tests the gateway simulator's debug traffic: the parsing of --flood, --push-raw and
 * --push-raw-every into a gwsim::DebugTraffic, and the DebugTrafficDriver that sends that traffic
 * through a GatewaySim to a connected client. SimulatedTimeSource drives the driver's clock, so
 * time.advance decides how much is sent. Delivery over the loopback socket still runs through the
 * event loop and is awaited with waitUntil. CountingClient gathers every byte it receives and
 * counts lines by their CR bytes.
 */
#include "debug_traffic.h"
#include "gateway_sim.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QCommandLineParser>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

using testsupport::waitUntil;

namespace {

// A loopback client of the simulator that keeps every byte it is sent.
struct CountingClient {
    // A loopback socket to the simulator.
    QTcpSocket socket;
    // Every byte received so far, appended on each readyRead.
    QByteArray bytes;

    // The handler is connected before connecting so no early bytes are missed. The wait requires
    // both ends to be ready, so a test does not advance time before the simulator has its client.
    bool connectTo(GatewaySim& sim) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { bytes += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, sim.port());
        return waitUntil(
            [&] { return socket.state() == QAbstractSocket::ConnectedState && sim.hasClient(); });
    }
    // Each line ends in CR, so counting CR bytes counts complete lines. The NUL that follows each
    // CR adds nothing.
    int lines() const { return int(bytes.count('\r')); }
};

} // namespace

class TestDebugTraffic : public QObject {
    Q_OBJECT
private slots:
    // args follow the program name. rate, count, raw and every are the expected DebugTraffic
    // fields, and error is the expected message, empty when the switches are accepted.
    void readsTheSwitches_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("every");
        QTest::addColumn<QString>("error"); // empty: accepted

        // %1 is filled with the --flood argument exactly as it was given.
        const QString floodError = QStringLiteral("gateway-sim: --flood takes <lines-per-second>[:<count>], "
                                                  "a rate of 1 to 1000000 and a count of at "
                                                  "least 1, not \"%1\"");
        QTest::newRow("none") << QStringList{} << 0 << qint64(0) << QByteArray() << 0 << QString();
        // A rate with no count leaves floodCount at 0, which these tests read as an endless flood.
        QTest::newRow("flood endless")
            << QStringList{"--flood", "5000"} << 5000 << qint64(0) << QByteArray() << 0 << QString();
        // 1000000 is the highest rate accepted, and a count may follow after a colon.
        QTest::newRow("flood with count") << QStringList{"--flood", "1000000:250000"} << 1000000
                                          << qint64(250000) << QByteArray() << 0 << QString();
        // Rejected --flood forms: rate 0, a rate above 1000000, count 0, a leading minus or plus,
        // words, an empty count, and three parts.
        QTest::newRow("flood rate 0")
            << QStringList{"--flood", "0"} << 0 << qint64(0) << QByteArray() << 0 << floodError.arg("0");
        QTest::newRow("flood rate too high") << QStringList{"--flood", "1000001"} << 0 << qint64(0)
                                             << QByteArray() << 0 << floodError.arg("1000001");
        QTest::newRow("flood count 0") << QStringList{"--flood", "10:0"} << 0 << qint64(0) << QByteArray()
                                       << 0 << floodError.arg("10:0");
        QTest::newRow("flood negative")
            << QStringList{"--flood", "-5"} << 0 << qint64(0) << QByteArray() << 0 << floodError.arg("-5");
        QTest::newRow("flood signed")
            << QStringList{"--flood", "+5"} << 0 << qint64(0) << QByteArray() << 0 << floodError.arg("+5");
        QTest::newRow("flood words") << QStringList{"--flood", "fast"} << 0 << qint64(0) << QByteArray() << 0
                                     << floodError.arg("fast");
        QTest::newRow("flood empty count")
            << QStringList{"--flood", "10:"} << 0 << qint64(0) << QByteArray() << 0 << floodError.arg("10:");
        QTest::newRow("flood three parts") << QStringList{"--flood", "10:5:1"} << 0 << qint64(0)
                                           << QByteArray() << 0 << floodError.arg("10:5:1");
        // The escapes \r, \0, \x1b, \\, \n and \t decode to single bytes, giving A_M plus six
        // bytes, 9 in all. The length is explicit because of the embedded NUL.
        QTest::newRow("raw escapes") << QStringList{"--push-raw", "A_M\\r\\0\\x1b\\\\\\n\\t"} << 0
                                     << qint64(0) << QByteArray("A_M\r\0\x1b\\\n\t", 9) << 0 << QString();
        QTest::newRow("raw every") << QStringList{"--push-raw", "I_ALR110,40\\r", "--push-raw-every", "250"}
                                   << 0 << qint64(0) << QByteArray("I_ALR110,40\r") << 250 << QString();
        // Rejected --push-raw forms: an unknown escape, \x with one hex digit, a backslash at the
        // end, an empty argument, and a character that does not fit in one byte.
        QTest::newRow("raw unknown escape")
            << QStringList{"--push-raw", "A\\q"} << 0 << qint64(0) << QByteArray() << 0
            << QStringLiteral("gateway-sim: --push-raw: unknown escape \\q in \"A\\q\"");
        QTest::newRow("raw short hex")
            << QStringList{"--push-raw", "\\x4"} << 0 << qint64(0) << QByteArray() << 0
            << QStringLiteral("gateway-sim: --push-raw: \\x needs two hex digits in \"\\x4\"");
        QTest::newRow("raw lone backslash")
            << QStringList{"--push-raw", "AB\\"} << 0 << qint64(0) << QByteArray() << 0
            << QStringLiteral("gateway-sim: --push-raw: a lone \\ at the end in \"AB\\\"");
        QTest::newRow("raw empty") << QStringList{"--push-raw", ""} << 0 << qint64(0) << QByteArray() << 0
                                   << QStringLiteral("gateway-sim: --push-raw: no bytes in \"\"");
        QTest::newRow("raw not a byte")
            << QStringList{"--push-raw", QStringLiteral("A\u20ac")} << 0 << qint64(0) << QByteArray() << 0
            << QStringLiteral("gateway-sim: --push-raw: \"\u20ac\" is not a byte in \"A\u20ac\"");
        // An interval is refused without raw bytes to send, and must be a whole number of at least
        // 1.
        QTest::newRow("every without raw")
            << QStringList{"--push-raw-every", "100"} << 0 << qint64(0) << QByteArray() << 0
            << QStringLiteral("gateway-sim: --push-raw-every needs --push-raw");
        QTest::newRow("every zero") << QStringList{"--push-raw", "x", "--push-raw-every", "0"} << 0
                                    << qint64(0) << QByteArray() << 0
                                    << QStringLiteral("gateway-sim: --push-raw-every takes a number of "
                                                      "milliseconds of at least 1, not \"0\"");
        QTest::newRow("every words") << QStringList{"--push-raw", "x", "--push-raw-every", "often"} << 0
                                     << qint64(0) << QByteArray() << 0
                                     << QStringLiteral("gateway-sim: --push-raw-every takes a number of "
                                                       "milliseconds of at least 1, not \"often\"");
    }
    void readsTheSwitches() {
        QFETCH(QStringList, args);
        QFETCH(int, rate);
        QFETCH(qint64, count);
        QFETCH(QByteArray, raw);
        QFETCH(int, every);
        QFETCH(QString, error);
        // parse only checks that the switches are known. The value checks happen in
        // readDebugTrafficOptions.
        QCommandLineParser parser;
        gwsim::addDebugTrafficOptions(parser);
        QVERIFY(parser.parse(QStringList{"gateway-sim"} + args));
        gwsim::DebugTraffic traffic;
        // -1 is a rate no successful read yields, so seeing it afterwards proves a failed read
        // left traffic unchanged.
        traffic.floodPerSecond = -1; // untouched on failure
        QString told;
        const bool ok = gwsim::readDebugTrafficOptions(parser, &traffic, &told);
        QCOMPARE(told, error);
        // The read succeeds exactly when no message was produced.
        QCOMPARE(ok, error.isEmpty());
        if (!ok) {
            QCOMPARE(traffic.floodPerSecond, -1);
            return;
        }
        QCOMPARE(traffic.floodPerSecond, rate);
        QCOMPARE(traffic.floodCount, count);
        QCOMPARE(traffic.rawBytes, raw);
        QCOMPARE(traffic.rawEveryMs, every);
    }

    // The flood keeps its pace, waits for a client, ends after its count.
    void floodReachesALoopbackClientAtItsRate() {
        SimulatedTimeSource time;
        GatewaySim sim(time);
        QVERIFY(sim.listen());
        gwsim::DebugTraffic traffic;
        traffic.floodPerSecond = 2000;
        traffic.floodCount = 3000;
        gwsim::DebugTrafficDriver driver(sim, time, traffic);
        QSignalSpy finished(&driver, &gwsim::DebugTrafficDriver::floodFinished);
        // While no client is connected, time passing must not build up lines to send later.
        time.advance(5000); // nobody listens: nothing is used up
        QCOMPARE(driver.floodSent(), 0);

        CountingClient client;
        QVERIFY(client.connectTo(sim));
        // At 2000 lines per second, 100 ms gives 200 lines. Another 400 ms brings the total to
        // 1000. The next 5000 ms would allow 10000 more, but the count stops the flood at 3000.
        time.advance(100);
        QCOMPARE(driver.floodSent(), 200);
        QVERIFY(waitUntil([&] { return client.lines() == 200; }));
        time.advance(400);
        QCOMPARE(driver.floodSent(), 1000);
        time.advance(5000);
        QCOMPARE(driver.floodSent(), 3000);
        // floodFinished fires once, carrying the number of lines sent.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toLongLong(), qint64(3000));
        QVERIFY(!driver.flooding());
        QVERIFY(waitUntil([&] { return client.lines() == 3000; }));
        // Lets further events run, so that any stray lines arriving after the finish would be
        // counted.
        testsupport::settle(4);
        QCOMPARE(client.lines(), 3000);

        // Realistic lines: the gateway's own indications, each ending CR NUL.
        const QList<QByteArray> lines = client.bytes.split('\r');
        QVERIFY(lines[0].startsWith("I_ALR"));
        for (qsizetype i = 1; i + 1 < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(QByteArray("\0I_ALR", 6)), lines[i].constData());
        QVERIFY(client.bytes.endsWith(QByteArray("\r\0", 2)));
    }

    void rawBytesGoAtConnectAndThenOnTheirInterval() {
        SimulatedTimeSource time;
        GatewaySim sim(time);
        QVERIFY(sim.listen());
        gwsim::DebugTraffic traffic;
        // The length is explicit because the bytes end in a NUL.
        traffic.rawBytes = QByteArray("A_M\x01\0", 5);
        traffic.rawEveryMs = 100;
        gwsim::DebugTrafficDriver driver(sim, time, traffic);
        CountingClient client;
        QVERIFY(client.connectTo(sim));
        // The raw bytes go out once as soon as the client connects, before any time passes.
        QVERIFY(waitUntil([&] { return client.bytes.size() == 5; }));
        QCOMPARE(client.bytes, traffic.rawBytes);
        // With a 100 ms interval, 250 ms brings sends at 100 and 200 ms, so 15 bytes arrive in
        // all: three copies of the 5.
        time.advance(250);
        QVERIFY(waitUntil([&] { return client.bytes.size() == 15; }));
        QCOMPARE(client.bytes, traffic.rawBytes.repeated(3));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestDebugTraffic)
#include "tst_debug_traffic.moc"
