// The whole console against a hostile gateway: random and mutated lines, cut into random chunks, arrive over
// real loopback TCP while the debug log records every line and a call record download runs. Nothing may
// bring the console down; afterwards it still understands a good line, its log stays within its cap, and a
// cut link ends the download. HALYARD_FUZZ_LINES sets the number of lines (a long run by hand: see
// BENCHMARKS.md); CTest runs a short one.

#include "console_rig.h"
#include "fuzz_lines.h"
#include "test_main.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <algorithm>

using testsupport::advance;
using testsupport::LineMaker;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

constexpr quint32 kConsoleFuzzSeed = 0x5eed0017u;
constexpr qint64 kDefaultLines = 20000;

qint64 linesToSend() {
    bool ok = false;
    const qint64 fromEnvironment = qEnvironmentVariable("HALYARD_FUZZ_LINES").toLongLong(&ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : kDefaultLines;
}

// One line as a gateway would end it (CR, sometimes CR NUL), mutated now and then: a byte flipped, a
// piece dropped or repeated.
QByteArray mutated(QByteArray line, QRandomGenerator& random) {
    if (!line.isEmpty()) {
        switch (random.bounded(8)) {
        case 0:
            line[random.bounded(int(line.size()))] = char(random.bounded(256));
            break;
        case 1:
            line.remove(random.bounded(int(line.size())), 1 + random.bounded(4));
            break;
        case 2:
            line += line.left(random.bounded(int(line.size()) + 1));
            break;
        default:
            break;
        }
    }
    return line + (random.bounded(2) ? QByteArray("\r", 1) : QByteArray("\r\0", 2));
}

} // namespace

class TestConsoleFuzz : public QObject {
    Q_OBJECT

private slots:
    void consoleSurvivesAHostileGatewayWithLogAndDownloadRunning() {
        testsupport::ConsoleRig rig;
        QTcpServer hostile;
        QVERIFY(hostile.listen(QHostAddress::LocalHost));
        rig.console.objSpool().InitNET("127.0.0.1", QString::number(hostile.serverPort()));
        rig.console.objSpool().FillBuffer();
        QVERIFY(
            waitUntil([&] { return hostile.hasPendingConnections() || hostile.waitForNewConnection(10); }));
        QTcpSocket* peer = hostile.nextPendingConnection();
        QVERIFY(peer);
        QVERIFY(waitUntil([&] { return rig.console.objSpool().isConnected(); }));

        DebugLog& log = rig.console.diagnostics().log();
        log.setDebugEnabled(true);
        log.setShowSent(true);
        log.setAddTime(true);
        CdrDownload& download = rig.console.cdrDownload();
        download.Start();
        QVERIFY(download.isActive());

        LineMaker maker(kConsoleFuzzSeed);
        QRandomGenerator random(kConsoleFuzzSeed + 1);
        const qint64 total = linesToSend();
        QByteArray pending;
        qint64 restarts = 0;
        for (qint64 i = 0; i < total; ++i) {
            pending += mutated(maker.make(int(i % 1000000)), random);
            if (pending.size() < 4096 && i + 1 < total)
                continue;
            // Random cuts, anywhere, a terminator split from its line included.
            while (!pending.isEmpty()) {
                const int piece = 1 + random.bounded(int(std::min<qsizetype>(pending.size(), 1500)));
                peer->write(pending.left(piece));
                pending.remove(0, piece);
            }
            peer->flush();
            advance(rig.time, 40, 20);
            if (!download.isActive()) {
                download.Start();
                ++restarts;
            }
            QVERIFY2(log.lineCount() <= DebugLog::kKeptLinesCap, "the debug log keeps to its cap");
        }
        settle();
        advance(rig.time, 500);

        // A good line after the storm is still understood and logged.
        const QString marker = QStringLiteral("A_VERFUZZ-END-%1").arg(total);
        peer->write(marker.toLatin1() + '\r');
        peer->flush();
        QVERIFY(waitUntil([&] {
            advance(rig.time, 200);
            return std::any_of(log.entries().rbegin(), log.entries().rend(),
                               [&](const LogEntry& entry) { return entry.text.contains(marker); });
        }));
        QVERIFY(rig.console.objSpool().isConnected());
        qInfo("%lld lines, download restarted %lld times", total, restarts);

        // The gateway goes away in the middle: the download ends, the link is closed.
        download.Start();
        peer->abort();
        QVERIFY(waitUntil([&] {
            advance(rig.time, 200);
            return !rig.console.objSpool().isConnected();
        }));
        advance(rig.time, 15000, 100);
        QVERIFY(!download.isActive());
    }
};

HALYARD_TEST_MAIN(TestConsoleFuzz)
#include "tst_console_fuzz.moc"
