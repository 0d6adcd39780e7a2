// The collector with a large fleet: gateways that refuse at once, more gateways than the process
// may open descriptors, a stop while most of the fleet waits its turn, and the status file of a
// busy fleet.
#include "collect_program.h"
#include "collect_rig.h"
#include "seams/timer_source.h"
#include "test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <signal.h>
#include <sys/resource.h>

namespace {

using collectprogram::RefusingPort;

QString fleetFileIn(const QTemporaryDir& dir, const QByteArray& json) {
    const QString name = dir.filePath(QStringLiteral("fleet.json"));
    return collectprogram::writeFile(name, json) ? name : QString();
}

Fleet fleetAt(int count, quint16 port) {
    QString error;
    auto fleet = Fleet::parse(collectprogram::fleetAtOnePort(count, port), &error);
    return fleet ? *fleet : Fleet{};
}

int linesContaining(const QStringList& lines, const QString& part) {
    return int(std::count_if(lines.begin(), lines.end(),
                             [&part](const QString& line) { return line.contains(part); }));
}

QJsonObject readStatus(const QString& file) {
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(in.readAll()).object() : QJsonObject();
}

int gatewaysWithAnError(const QJsonObject& status) {
    int n = 0;
    for (const QJsonValue& gateway : status.value(u"gateways").toArray())
        n += gateway.toObject().value(u"lastError").toString().isEmpty() ? 0 : 1;
    return n;
}

} // namespace

class TestCollectorFleet : public QObject {
    Q_OBJECT

private slots:
    // A port that refuses is reported as refused, for every gateway of a large fleet: each learns
    // it at once, long before its connection's time limit.
    void everyRefusedGatewaySaysRefused() {
        RefusingPort refusing;
        QVERIFY(refusing.port() != 0);
        QTemporaryDir dir;
        const QString fleet = fleetFileIn(dir, collectprogram::fleetAtOnePort(1000, refusing.port()));
        int code = 0;
        const QString output = collectprogram::run(
            {QStringLiteral("--fleet"), fleet, QStringLiteral("--data-dir"), dir.path(),
             QStringLiteral("--store"), QStringLiteral("memory"), QStringLiteral("--once")},
            &code, 240000);
        QVERIFY2(code == 1, qPrintable(output.right(2000)));
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        const QString refused =
            QStringLiteral(": cannot connect to 127.0.0.1:%1: Connection refused").arg(refusing.port());
        QCOMPARE(linesContaining(lines, refused), 1000);
        QVERIFY2(lines.contains(QStringLiteral("g1000") + refused), qPrintable(output.right(2000)));
        QCOMPARE(linesContaining(lines, QStringLiteral("no connection")), 0);
        QCOMPARE(lines.last(), QStringLiteral("finished"));
        QCOMPARE(gatewaysWithAnError(readStatus(Collector::statusFileIn(AppPaths(dir.path())))), 1000);
    }

    // SIGTERM is acted on while a large fleet keeps the collector busy: the gateways waiting for
    // their turn stop without connecting, and the program ends cleanly.
    void aStopIsHonouredWhateverTheFleetSize() {
        RefusingPort refusing;
        QVERIFY(refusing.port() != 0);
        QTemporaryDir dir;
        const QString fleet = fleetFileIn(dir, collectprogram::fleetAtOnePort(5000, refusing.port()));
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(collectprogram::path(),
                      {QStringLiteral("--fleet"), fleet, QStringLiteral("--data-dir"), dir.path()});
        QString output;
        QVERIFY(testsupport::waitUntil(
            [&] {
                output += QString::fromUtf8(process.readAll());
                return output.contains(QStringLiteral("Connection refused"));
            },
            60000));
        ::kill(pid_t(process.processId()), SIGTERM);
        const bool ended =
            testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        output += QString::fromUtf8(process.readAll());
        QVERIFY2(ended, "still running a minute after SIGTERM");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(output.right(2000)));
        QVERIFY(output.contains(QStringLiteral("signal 15: stopping\n")));
        QVERIFY2(output.endsWith(QStringLiteral("\nfinished\n")), qPrintable(output.right(2000)));
        const QJsonObject status = readStatus(Collector::statusFileIn(AppPaths(dir.path())));
        QCOMPARE(status.value(u"running").toBool(true), false);
        QCOMPARE(status.value(u"gateways").toArray().size(), 5000);
    }

    // More gateways than the process may open descriptors for: they are downloaded in turns, each
    // into its own file, and none fails for want of a descriptor.
    void aFleetLargerThanTheDescriptorLimitIsDownloadedInTurns() {
        constexpr int kGateways = 150;
        RealTimerSource realTime;
        std::vector<std::unique_ptr<GatewaySim>> sims;
        std::vector<std::pair<QString, quint16>> gateways;
        for (int i = 1; i <= kGateways; ++i) {
            auto sim = std::make_unique<GatewaySim>(realTime);
            sim->setEsn(QStringLiteral("FD%1").arg(i));
            QVERIFY(sim->listen());
            sim->cdr().addSampleCalls(1);
            gateways.emplace_back(sim->state().esn, sim->port());
            sims.push_back(std::move(sim));
        }
        QTemporaryDir dir;
        const QString fleet = fleetFileIn(dir, collectprogram::fleetJson(gateways));
        const auto fewDescriptors = [](QProcess& process) {
            process.setChildProcessModifier([] {
                const rlimit limit{128, 128};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        };
        int code = 0;
        const QString output =
            collectprogram::run({QStringLiteral("--fleet"), fleet, QStringLiteral("--data-dir"), dir.path(),
                                 QStringLiteral("--once")},
                                &code, 240000, fewDescriptors);
        QVERIFY2(code == 0, qPrintable(output.right(3000)));
        QVERIFY(!output.contains(QStringLiteral("Out of resources")));
        QVERIFY2(output.contains(QStringLiteral("at most 12 connected at once")),
                 qPrintable(output.left(500)));
        for (const auto& sim : sims) {
            const QString esn = sim->state().esn;
            QVERIFY2(output.contains(esn + QStringLiteral(": downloaded 1 records, 0 pending\n")),
                     qPrintable(esn));
            QCOMPARE(sim->cdr().held(), 0);
            QVERIFY(QFile::exists(dir.filePath(QStringLiteral("data/CDR%1.mdb").arg(esn))));
        }
    }

    // With a limit of two, never more than two gateways are connected, and the others wait their turn.
    void neverMoreGatewaysConnectedThanTheLimit() {
        CollectRig rig;
        for (int i = 1; i <= 6; ++i)
            rig.addGateway(QStringLiteral("TURN%1").arg(i), 5).cdr().faults().delayOkMs = 100;
        StoreTarget memory;
        memory.kind = StoreTarget::Kind::Memory;
        Collector collector(rig.fleet(), {rig.time, rig.paths, memory, [](const QString&) {}, 2});
        collector.start(true);
        int mostConnected = 0;
        int mostQueued = 0;
        QVERIFY(rig.advanceUntil([&] {
            int connected = 0;
            int queued = 0;
            for (const auto& link : collector.links()) {
                const auto state = link->state();
                queued += state == CollectorLink::State::Queued ? 1 : 0;
                connected += state == CollectorLink::State::Connecting ||
                                     state == CollectorLink::State::Identifying ||
                                     state == CollectorLink::State::Downloading
                                 ? 1
                                 : 0;
            }
            mostConnected = std::max(mostConnected, connected);
            mostQueued = std::max(mostQueued, queued);
            return collector.isFinished();
        }));
        QCOMPARE(mostConnected, 2);
        QVERIFY2(mostQueued >= 4, "the others never waited their turn");
        QVERIFY(collector.allSucceeded());
        QCOMPARE(rig.heldTotal(), 0);
    }

    // A large fleet is set up and started a slice at a time, so a stop is heard between slices: asked
    // during the set-up it ends the set-up; asked after the first slice started, the links not yet
    // started stop as they are and never connect.
    void aStopIsHeardWhileALargeFleetIsSetUpOrStarted() {
        CollectRig rig;
        RefusingPort refusing;
        QVERIFY(refusing.port() != 0);
        const Fleet fleet = fleetAt(1000, refusing.port());
        StoreTarget memory;
        memory.kind = StoreTarget::Kind::Memory;
        int asked = 0;
        Collector abandoned(fleet, {rig.time, rig.paths, memory, [](const QString&) {}, 100,
                                    [&asked] { return ++asked > 2; }});
        QVERIFY(abandoned.setUpAbandoned());
        QCOMPARE(abandoned.links().size(), 2 * Collector::kLinksPerTurn);

        Collector collector(fleet, {rig.time, rig.paths, memory, [](const QString&) {}, 100});
        QVERIFY(!collector.setUpAbandoned());
        QCOMPARE(collector.links().size(), std::size_t(1000));
        bool finished = false;
        connect(&collector, &Collector::finished, this, [&] { finished = true; });
        collector.start(true);
        const auto started = [&] {
            return std::count_if(collector.links().begin(), collector.links().end(), [](const auto& link) {
                return link->state() != CollectorLink::State::Idle;
            });
        };
        QCOMPARE(started(), qsizetype(Collector::kLinksPerTurn));
        collector.stop();
        QVERIFY(collector.isFinished());
        testsupport::settle();
        QVERIFY(finished);
        for (const auto& link : collector.links())
            QCOMPARE(link->state(), CollectorLink::State::Stopped);
    }

    // However many events come, the status file is written at most once a second; the end of a run
    // is written at once.
    void theStatusFileIsWrittenAtMostOnceASecond() {
        CollectRig rig;
        RefusingPort refusing;
        QVERIFY(refusing.port() != 0);
        auto collector = rig.collector(StoreTarget{}, fleetAt(20, refusing.port()));
        collector->start(false);
        const QString file = collector->statusFile();
        QCOMPARE(readStatus(file).value(u"gateways").toArray().size(), 20);
        // Twenty refusals in the same simulated moment.
        QVERIFY(testsupport::waitUntil(
            [&] { return linesContaining(rig.log, QStringLiteral("Connection refused")) == 20; }, 10000));
        QCOMPARE(gatewaysWithAnError(readStatus(file)), 0);
        testsupport::advance(rig.time, 999);
        QCOMPARE(gatewaysWithAnError(readStatus(file)), 0);
        testsupport::advance(rig.time, 1);
        QCOMPARE(gatewaysWithAnError(readStatus(file)), 20);
        QCOMPARE(readStatus(file).value(u"running").toBool(), true);
        collector->stop();
        QVERIFY(collector->isFinished());
        QCOMPARE(readStatus(file).value(u"running").toBool(true), false);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCollectorFleet)
#include "tst_collector_fleet.moc"
