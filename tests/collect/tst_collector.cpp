// The collector's own rules (fleet file, store address, retry delays) and the program as an
// operator runs it: --help, --once, --status and a stop by SIGTERM in the middle of a download.
#include "collect/log_line.h"
#include "collect_program.h"
#include "collect_rig.h"
#include "seams/timer_source.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <ctime>
#include <signal.h>

namespace {

using collectprogram::fleetJson;
using collectprogram::run;

} // namespace

// The collector is tested in three ways. Its parsing rules are checked in-process (Fleet::parse,
// StoreTarget::parse, retryDelayMs, formatStatus). A Collector is run in simulated time through
// CollectRig. The built halyard-collect program is run as a child process by run(), against
// simulators that answer on the real clock.
class TestCollector : public QObject {
    Q_OBJECT

private slots:
    // Each row gives fleet JSON and either the start of the expected error or, when the error is
    // empty, the first gateway as name|address|interval. The first row shows the defaults: without
    // port or interval a TCP gateway gets port 4001 and 300 seconds.
    void fleetFiles_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("first"); // name|address|interval of the first gateway
        QTest::newRow("tcp with defaults")
            << QByteArray(R"({"gateways": [{"name": "n", "host": "10.0.0.5"}]})") << QString()
            << "n|10.0.0.5:4001|300";
        QTest::newRow("serial, store and date order") << QByteArray(R"({"store": "sqlite", "dateFormat": 1,
                              "gateways": [{"name": "lab", "serial": "/dev/ttyUSB0", "interval": 60}]})")
                                                      << QString() << "lab|/dev/ttyUSB0|60";
        QTest::newRow("not json") << QByteArray("{gateways") << "not JSON" << QString();
        QTest::newRow("no gateways") << QByteArray(R"({"gateways": []})")
                                     << "\"gateways\" must be a list of at least one gateway" << QString();
        QTest::newRow("unknown key") << QByteArray(R"({"gateway": []})") << "unknown key \"gateway\""
                                     << QString();
        QTest::newRow("no name") << QByteArray(R"({"gateways": [{"host": "a"}]})")
                                 << "gateway 1 has no \"name\"" << QString();
        // A gateway naming both a host and a serial device is refused, just as one naming neither
        // would be, since exactly one is wanted.
        QTest::newRow("host and serial")
            << QByteArray(R"({"gateways": [{"name": "x", "host": "a", "serial": "/dev/ttyS0"}]})")
            << "gateway \"x\" needs either \"host\" or \"serial\"" << QString();
        QTest::newRow("port out of range")
            << QByteArray(R"({"gateways": [{"name": "x", "host": "a", "port": 70000}]})")
            << "gateway \"x\": \"port\" must be a number from 1 to 65535 beside \"host\"" << QString();
        // An interval of 2 seconds is below the allowed range of 10 to 604800 whole seconds.
        QTest::newRow("interval too short")
            << QByteArray(R"({"gateways": [{"name": "x", "host": "a", "interval": 2}]})")
            << "gateway \"x\": \"interval\" must be whole seconds from 10 to 604800" << QString();
        QTest::newRow("same name twice")
            << QByteArray(R"({"gateways": [{"name": "x", "host": "a"}, {"name": "x", "host": "b"}]})")
            << "two gateways are named \"x\"" << QString();
        // Zero connections is refused. The accepting row with 20 shows that the key leaves the
        // first gateway's defaults unchanged.
        QTest::newRow("no connections at once")
            << QByteArray(R"({"connections": 0, "gateways": [{"name": "x", "host": "a"}]})")
            << "\"connections\" must be a whole number from 1 to 65535" << QString();
        QTest::newRow("connections at once")
            << QByteArray(R"({"connections": 20, "gateways": [{"name": "x", "host": "a"}]})") << QString()
            << "x|a:4001|300";
        // Unknown keys are refused at the top level by name, and inside a gateway by its 1-based
        // position, as a missing name is, since there is no name to cite.
        QTest::newRow("misspelt gateway key") << QByteArray(R"({"gateways": [{"name": "x", "hots": "a"}]})")
                                              << "gateway 1: unknown key \"hots\"" << QString();
    }
    // For an expected error only the prefix is compared, so the parser may append detail. On
    // success only the first gateway is checked, through address(), which gives host:port for TCP
    // and the device path for serial.
    void fleetFiles() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QFETCH(QString, first);
        QString reason;
        const auto fleet = Fleet::parse(json, &reason);
        if (!error.isEmpty()) {
            QVERIFY(!fleet);
            QVERIFY2(reason.startsWith(error), qPrintable(reason));
            return;
        }
        QVERIFY2(fleet, qPrintable(reason));
        const FleetGateway& g = fleet->gateways.front();
        QCOMPARE(QStringList({g.name, g.address(), QString::number(g.intervalSeconds)}).join(u'|'), first);
    }

    // The sample the package ships (and the README shows) is a fleet the collector accepts.
    void theSampleFleetFileIsAccepted() {
        // QFINDTESTDATA gives an empty string when the file is not found, which the next check
        // turns into a clear failure rather than a load error.
        const QString sample = QFINDTESTDATA("../../packaging/fleet.json.example");
        QVERIFY(!sample.isEmpty());
        QString error;
        const auto fleet = Fleet::load(sample, &error);
        QVERIFY2(fleet, qPrintable(error));
        // The shipped sample must hold three gateways, the third a serial one, and its store text
        // must itself parse.
        QCOMPARE(int(fleet->gateways.size()), 3);
        QVERIFY(fleet->gateways[2].isSerial());
        QVERIFY(StoreTarget::parse(fleet->store, &error));
    }

    void storeAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::newRow("default") << "" << int(StoreTarget::Kind::Files);
        QTest::newRow("sqlite") << "sqlite" << int(StoreTarget::Kind::Files);
        QTest::newRow("memory") << "memory" << int(StoreTarget::Kind::Memory);
        QTest::newRow("server") << "postgresql://cdr@db:5432/calls" << int(StoreTarget::Kind::Server);
        QTest::newRow("short scheme") << "postgres://cdr@db/calls" << int(StoreTarget::Kind::Server);
        QTest::newRow("server without database") << "postgresql://cdr@db" << -1;
        QTest::newRow("a file name") << "/var/lib/cdr.db" << -1;
    }
    void storeAddresses() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QString error;
        const auto target = StoreTarget::parse(text, &error);
        QCOMPARE(target ? int(target->kind) : -1, kind);
        // An error text is set exactly when the address is refused, and left empty when it is
        // accepted.
        QCOMPARE(error.isEmpty(), kind >= 0);
    }

    // The rows fit a delay of 5000 ms doubled for each failure after the first: 1 gives 5000, 2
    // gives 10000, 4 gives 5000 × 2³ = 40000. The seventh would be 5000 × 2⁶ = 320000, above the
    // 300000 limit, so it is held at 300000, and the hundredth stays there.
    void retriesBackOffUpToALimit_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("first") << 1 << 5000;
        QTest::newRow("second") << 2 << 10000;
        QTest::newRow("fourth") << 4 << 40000;
        QTest::newRow("seventh reaches the limit") << 7 << 300000;
        QTest::newRow("hundredth stays at it") << 100 << 300000;
    }
    void retriesBackOffUpToALimit() {
        QFETCH(int, failures);
        QFETCH(int, delayMs);
        QCOMPARE(CollectorLink::retryDelayMs(failures), delayMs);
    }

    // A good round waits for the gateway's interval; a failed one for the back-off delay. A store
    // in memory has no lock to take and downloads as the files do.
    void aLinkDownloadsAgainAfterItsInterval_data() {
        QTest::addColumn<QString>("store");
        QTest::newRow("files") << "sqlite";
        QTest::newRow("memory") << "memory";
    }
    // First round: the gateway holds 5 records, and the wait ends when they are all taken and the
    // link has disconnected. Three more are then added, and 50 s of the 60 s interval are advanced
    // in 100 ms steps, so the three must still be held.
    void aLinkDownloadsAgainAfterItsInterval() {
        QFETCH(QString, store);
        CollectRig rig;
        GatewaySim& sim = rig.addGateway(QStringLiteral("AGAIN"), 5);
        QString error;
        const auto target = StoreTarget::parse(store, &error);
        QVERIFY2(target, qPrintable(error));
        auto collector = rig.collector(*target, rig.fleet(60));
        collector->start(false);
        QVERIFY(rig.advanceUntil([&] { return sim.cdr().held() == 0 && !sim.hasClient(); }, 60000));
        sim.cdr().addSampleCalls(3);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        testsupport::advance(rig.time, 50000, 100);
        QCOMPARE(sim.cdr().held(), 3); // not yet
        // The next round takes the three. stored counts both rounds (5 + 3 = 8), while lastRecords
        // counts only the last one. lastDownload is compared with real UTC time read before the
        // rounds' simulated advance.
        QVERIFY(rig.advanceUntil([&] { return sim.cdr().held() == 0 && !sim.hasClient(); }, 20000));
        const CollectorLink& link = *collector->links().front();
        QCOMPARE(link.status().stored, 8);
        QCOMPARE(link.status().lastRecords, 3);
        QVERIFY(link.status().lastDownload >= before);
        QCOMPARE(link.state(), CollectorLink::State::Waiting);
        // stop is expected to leave the collector finished at once, with no simulated time
        // advanced.
        collector->stop();
        QVERIFY(collector->isFinished());
    }

    void helpNamesEveryOption() {
        int code = 0;
        const QString help = run({QStringLiteral("--help")}, &code);
        QCOMPARE(code, 0);
        for (const char* option :
             {"--fleet", "--store", "--data-dir", "--connections", "--once", "--status", "postgresql://"})
            QVERIFY2(help.contains(QLatin1String(option)), option);
    }

    // "FLEET" in a row is replaced by the path of a valid one-gateway fleet file, so each row
    // fails only on what it names. The missing-file row expects the path followed by ": ".
    void aCommandLineItCannotUseIsRefused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no fleet") << QStringList{} << "no fleet file";
        QTest::newRow("missing fleet file")
            << QStringList{"--fleet", "/nonexistent/fleet.json"} << "/nonexistent/fleet.json: ";
        QTest::newRow("bad store") << QStringList{"--fleet", "FLEET", "--store", "oracle://x/y"}
                                   << "--store: ";
        QTest::newRow("no connections at once")
            << QStringList{"--fleet", "FLEET", "--connections", "0"} << "--connections: ";
        QTest::newRow("connections not a number")
            << QStringList{"--fleet", "FLEET", "--connections", "many"} << "--connections: ";
    }
    void aCommandLineItCannotUseIsRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile fleet(dir.filePath(QStringLiteral("fleet.json")));
        QVERIFY(fleet.open(QIODevice::WriteOnly));
        fleet.write(fleetJson({{QStringLiteral("a"), 4001}}));
        fleet.close();
        arguments.replaceInStrings(QStringLiteral("FLEET"), fleet.fileName());
        int code = 0;
        // --data-dir is appended to every row so the program's data folder is the temporary one.
        // Each refusal must exit with code 2 and a message prefixed "halyard-collect: ".
        const QString output = run(arguments << QStringLiteral("--data-dir") << dir.path(), &code);
        QCOMPARE(code, 2);
        QVERIFY2(output.contains(QStringLiteral("halyard-collect: ") + reason), qPrintable(output));
    }

    // --once downloads each gateway once and says in its exit code that one could not be reached;
    // --status then shows each gateway's last download, records stored, pending and last error.
    void onceThenStatus() {
        // Real time is used because the program is a separate process; the simulators answer on
        // the real clock while run() waits for it.
        RealTimerSource realTime;
        GatewaySim north(realTime), south(realTime);
        north.setEsn(QStringLiteral("ONCE-N"));
        south.setEsn(QStringLiteral("ONCE-S"));
        QVERIFY(north.listen() && south.listen());
        north.cdr().addSampleCalls(4);
        south.cdr().addSampleCalls(2);
        quint16 deadPort = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            deadPort = probe.serverPort();
        }
        QTemporaryDir dir;
        QFile fleet(dir.filePath(QStringLiteral("fleet.json")));
        QVERIFY(fleet.open(QIODevice::WriteOnly));
        fleet.write(fleetJson({{QStringLiteral("north"), north.port()},
                               {QStringLiteral("south"), south.port()},
                               {QStringLiteral("dead"), deadPort}}));
        fleet.close();
        int code = 0;
        const QString output = run({QStringLiteral("--fleet"), fleet.fileName(), QStringLiteral("--data-dir"),
                                    dir.path(), QStringLiteral("--once")},
                                   &code);
        // Exit code 1 reports that one gateway, dead, could not be reached while north and south
        // downloaded 4 and 2 records. The output ends with "finished".
        QCOMPARE(code, 1);
        QVERIFY2(output.contains(QStringLiteral("north: downloaded 4 records, 0 pending\n")),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("south: downloaded 2 records, 0 pending\n")),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("dead: cannot connect to 127.0.0.1:%1: ").arg(deadPort)),
                 qPrintable(output));
        QVERIFY(output.endsWith(QStringLiteral("finished\n")));
        QCOMPARE(north.cdr().held(), 0);
        // The program names each gateway's file CDR plus its ESN plus .mdb in data/.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("data/CDRONCE-N.mdb"))));

        // --status with only the data folder reads what --once left behind. Five lines are
        // expected: the not-running summary, the column header, then north, south and dead in
        // fleet order.
        const QString status =
            run({QStringLiteral("--status"), QStringLiteral("--data-dir"), dir.path()}, &code);
        QCOMPARE(code, 0);
        const QStringList lines = status.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 5, qPrintable(status));
        QVERIFY(lines[0].startsWith(QStringLiteral("collector not running")));
        QVERIFY(lines[1].startsWith(QStringLiteral("GATEWAY")));
        // A moment as --status writes it: a year-first date, the time, and a UTC offset such as
        // +05:30.
        const QString moment = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d)");
        // north's row: ESN ONCE-N, state "-", last download with 4 records in brackets, 4 stored,
        // 0 pending and "-" for no error.
        QVERIFY2(QRegularExpression(QStringLiteral(R"(^north +ONCE-N +- +%1 \(4\) +4 +0 +-$)").arg(moment))
                     .match(lines[2])
                     .hasMatch(),
                 qPrintable(lines[2]));
        // dead's row: no ESN, "never" downloaded, 0 stored, "?" pending, then the error's moment
        // and the connect error.
        QVERIFY2(
            QRegularExpression(QStringLiteral(R"(^dead +- +never +0 +\? +%1 cannot connect to )").arg(moment))
                .match(lines[4])
                .hasMatch(),
            qPrintable(lines[4]));
    }

    // --status writes each moment of the status file (kept in UTC) in the reader's local time with the
    // offset of that moment, the date in the fleet's date order; a field holding line breaks (a
    // driver's error) stays on its gateway's one line.
    void statusShowsLocalTimeWithItsOffset_data() {
        // The zones are POSIX TZ strings, whose offset sign is the reverse of the shown one.
        // "<+0530>-5:30" is 5:30 east: updated 20:05:03Z becomes 01:35:03 on the 15th. "<-03>3" is
        // three hours west: 17:05:03 on the 14th. The CET rule is in summer time only from March
        // to October, so the July download shows 12:00:00 +02:00 while December moments show
        // +01:00.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("dateFormat");
        QTest::addColumn<QStringList>("shown"); // updated, last download, last error
        QTest::newRow("half an hour east, year first")
            << QByteArray("<+0530>-5:30") << 0
            << QStringList{"2026-12-15 01:35:03 +05:30", "2026-07-01 15:30:00 +05:30",
                           "2026-12-15 01:29:58 +05:30"};
        QTest::newRow("west, day first")
            << QByteArray("<-03>3") << 1
            << QStringList{"14-12-2026 17:05:03 -03:00", "01-07-2026 07:00:00 -03:00",
                           "14-12-2026 16:59:58 -03:00"};
        QTest::newRow("summer time of the moment, not of today")
            << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << 0
            << QStringList{"2026-12-14 21:05:03 +01:00", "2026-07-01 12:00:00 +02:00",
                           "2026-12-14 20:59:58 +01:00"};
    }
    void statusShowsLocalTimeWithItsOffset() {
        QFETCH(QByteArray, zone);
        QFETCH(int, dateFormat);
        QFETCH(QStringList, shown);
        // The process's TZ is saved, and the scope guard restores it on every return, including a
        // failed QVERIFY. tzset makes the C library reread the variable after each change.
        const QByteArray zoneBefore = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        const auto restoreZone = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", zoneBefore);
            else
                qunsetenv("TZ");
            tzset();
        });
        qputenv("TZ", zone);
        tzset();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("collector-status.json"));
        // lastError holds line breaks and tabs. The expected line shows each run of them turned
        // into one space and the trailing break dropped, so the field stays on its gateway's line.
        const QJsonObject gateway{
            {"name", "north"},
            {"esn", "E1"},
            {"state", "waiting"},
            {"lastDownload", "2026-07-01T10:00:00Z"},
            {"lastRecords", 7},
            {"stored", 7},
            {"pending", 0},
            {"lastError", "cannot lock the gateway in the store: server closed the connection unexpectedly\n"
                          "\tThis probably means the server terminated abnormally\n\tbefore or while "
                          "processing the request.\n"},
            {"lastErrorAt", "2026-12-14T19:59:58Z"},
        };
        // pid 0 with running false yields the "collector not running (pid 0)" summary. dateFormat
        // picks year-first (0) or day-first (1) dates for every moment shown.
        const QJsonObject root{{"pid", 0},
                               {"store", "postgresql://halyard@db/cdr"},
                               {"updated", "2026-12-14T20:05:03Z"},
                               {"running", false},
                               {"dateFormat", dateFormat},
                               {"gateways", QJsonArray{gateway}}};
        QVERIFY(collectprogram::writeFile(file, QJsonDocument(root).toJson()));
        QString text;
        // formatStatus fills text either with the status or with the reason it failed, which is
        // then printed. Three lines are expected: summary, column header and north's row.
        QVERIFY2(Collector::formatStatus(file, &text), qPrintable(text));
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 3, qPrintable(text));
        QCOMPARE(lines[0], QStringLiteral("collector not running (pid 0), store postgresql://halyard@db/cdr, "
                                          "status of ") +
                               shown[0]);
        // The last download is shown with its record count in brackets, with two spaces on each
        // side separating the columns.
        QVERIFY2(lines[2].contains(QStringLiteral("  ") + shown[1] + QStringLiteral(" (7)  ")),
                 qPrintable(lines[2]));
        QVERIFY2(lines[2].endsWith(
                     QStringLiteral("  ") + shown[2] +
                     QStringLiteral(" cannot lock the gateway in the store: server closed the "
                                    "connection unexpectedly This probably means the server "
                                    "terminated abnormally before or while processing the request.")),
                 qPrintable(lines[2]));
    }

    // A driver's error spanning lines (the server refuses the connection) is one line of the log and
    // one field of --status.
    void aDriverErrorIsOneLineOfTheLogAndOfTheStatus() {
        // The gateway is reachable. The store address points at a RefusingPort, whose socket is
        // bound but never listens, so opening the store is refused and no other program can hold
        // that port meanwhile.
        RealTimerSource realTime;
        GatewaySim sim(realTime);
        sim.setEsn(QStringLiteral("ONELINE"));
        QVERIFY(sim.listen());
        collectprogram::RefusingPort server;
        QVERIFY(server.port() != 0);
        QTemporaryDir dir;
        const QString fleet = dir.filePath(QStringLiteral("fleet.json"));
        QVERIFY(collectprogram::writeFile(fleet, fleetJson({{QStringLiteral("north"), sim.port()}})));
        const QString store = QStringLiteral("postgresql://halyard@127.0.0.1:%1/cdr").arg(server.port());
        int code = 0;
        const QString output = run({QStringLiteral("--fleet"), fleet, QStringLiteral("--data-dir"),
                                    dir.path(), QStringLiteral("--store"), store, QStringLiteral("--once")},
                                   &code);
        // A store failure also gives exit code 1.
        QCOMPARE(code, 1);
        const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
        // Every output line must start like one of the program's own lines. A driver's
        // continuation line written on its own would fail this loop.
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(QLatin1String("collecting from ")) ||
                         line.startsWith(QLatin1String("north: ")) || line == u"finished",
                     qPrintable(output));
        // The driver's second line ("Is the server running ...") is on the line of the failure.
        const QString refused = QStringLiteral("north: cannot open the store: cannot open "
                                               "postgresql://halyard@127.0.0.1:%1/cdr: ")
                                    .arg(server.port());
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString& line) {
                                 // "refused Is the" shows the driver's first line and its next
                                 // line joined by a single space on the failure's line.
                                 return line.startsWith(refused) &&
                                        line.contains(QLatin1String("refused Is the"));
                             }),
                 qPrintable(output));

        // The store failure reaches the status file too: a summary, a header and north's row,
        // whose error keeps the joined text.
        const QString status =
            run({QStringLiteral("--status"), QStringLiteral("--data-dir"), dir.path()}, &code);
        QCOMPARE(code, 0);
        const QStringList rows = status.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(rows.size() == 3, qPrintable(status));
        QVERIFY2(rows[2].contains(QLatin1String("refused Is the")), qPrintable(rows[2]));
    }

    // A warning of Qt's own, as the PostgreSQL driver writes it (its text ends with a line break), is
    // one line of the log.
    void qtsOwnMessagesAreOneLineEach() {
        QStringList lines;
        {
            const logline::QtMessageRoute route([&lines](const QString& line) { lines << line; });
            // The %s text ends in a line break placed before the final dot. The expected line
            // shows it turned into a space, and the "Qt warning: " prefix added by the route.
            qWarning("Unable to free statement: %s.", "no connection to the server\n");
        }
        QCOMPARE(lines, QStringList{"Qt warning: Unable to free statement: no connection to the server ."});
    }

    // Installed (a share/halyard folder beside its bin folder), the collector keeps data/ in the
    // per-user folder of the installed console, $XDG_DATA_HOME/halyard, and --status reads it there.
    void theInstalledCollectorKeepsItsDataInTheConsolesFolder() {
        // The built program is copied into a fake usr/bin, with usr/share/halyard beside it
        // holding the CDR.mdb template, so it runs as if installed.
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        const QString share = root.filePath(QStringLiteral("usr/share/halyard"));
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(share));
        const QString installed = bin + QStringLiteral("/halyard-collect");
        QVERIFY(QFile::copy(collectprogram::path(), installed));
        QVERIFY(CdrStore::makeTemplate(share + QStringLiteral("/CDR.mdb")));
        collectprogram::RefusingPort refusing;
        QVERIFY(refusing.port() != 0);
        const QString fleet = root.filePath(QStringLiteral("fleet.json"));
        QVERIFY(collectprogram::writeFile(fleet, fleetJson({{QStringLiteral("a"), refusing.port()}})));
        const QString home = root.filePath(QStringLiteral("home"));
        // HOME and XDG_DATA_HOME point into the temporary root for the child process only, set
        // through run()'s setUp before it starts.
        const auto asUser = [&home](QProcess& process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home);
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
            process.setProcessEnvironment(environment);
        };
        int code = 0;
        // No --data-dir is given. The one gateway is refused, so the code is 1, but the status
        // file must still appear under $XDG_DATA_HOME/halyard/data, and no halyard-collect folder
        // may be made there.
        const QString output = run({QStringLiteral("--fleet"), fleet, QStringLiteral("--once")}, &code, 60000,
                                   asUser, installed);
        QVERIFY2(code == 1, qPrintable(output));
        QVERIFY(QFile::exists(home + QStringLiteral("/.local/share/halyard/data/collector-status.json")));
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.local/share/halyard-collect")));
        // --status, also without --data-dir, must find that file in the same folder and show the
        // connect error.
        const QString status = run({QStringLiteral("--status")}, &code, 60000, asUser, installed);
        QVERIFY2(code == 0, qPrintable(status));
        QVERIFY2(status.contains(QStringLiteral(" cannot connect to 127.0.0.1:%1: ").arg(refusing.port())),
                 qPrintable(status));
    }

    // SIGTERM in the middle of a download: the acknowledgement that is out gets its confirmation, the
    // program exits cleanly, nothing is left pending and every record is stored once.
    void aStopFinishesTheRecordInFlight() {
        // 200 records with every OK# delayed 150 ms keep an acknowledgement outstanding most of
        // the time. The held rows are recorded before the program starts, for the final
        // comparison.
        RealTimerSource realTime;
        GatewaySim sim(realTime);
        sim.setEsn(QStringLiteral("TERM"));
        QVERIFY(sim.listen());
        sim.cdr().addSampleCalls(200);
        sim.cdr().faults().delayOkMs = 150; // an acknowledgement is out most of the time
        const QStringList heldAtStart = CollectRig::rowsHeldBy(sim);
        QTemporaryDir dir;
        QFile fleet(dir.filePath(QStringLiteral("fleet.json")));
        QVERIFY(fleet.open(QIODevice::WriteOnly));
        fleet.write(fleetJson({{QStringLiteral("term"), sim.port()}}));
        fleet.close();
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(collectprogram::path(), {QStringLiteral("--fleet"), fleet.fileName(),
                                               QStringLiteral("--data-dir"), dir.path()});
        bool ackOut = false;
        // ackOut is set whenever the simulator receives a C_CDR line, the collector's
        // acknowledgement.
        QObject::connect(&sim, &GatewaySim::lineReceived, &sim, [&ackOut](const QString& line) {
            if (line.startsWith(QLatin1String("C_CDR")))
                ackOut = true;
        });
        // First, at least five records must be acknowledged. The flag is then cleared, and the
        // next acknowledgement is awaited so that SIGTERM lands inside the 150 ms before its OK#.
        QVERIFY(testsupport::waitUntil([&] { return sim.cdr().acknowledged() >= 5 && ackOut; }, 60000));
        // Right after an acknowledgement went out, before its OK# (150 ms later).
        ackOut = false;
        QVERIFY(testsupport::waitUntil([&] { return ackOut; }, 10000));
        ::kill(pid_t(process.processId()), SIGTERM);
        // The program gets up to 20 seconds to finish the record in flight. It must end normally
        // with code 0, log the stopping line, and end with its pending count and "finished".
        QVERIFY(testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000));
        const QString output = QString::fromUtf8(process.readAll());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(process.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("term: stopping: finishing the record in flight\n")),
                 qPrintable(output));
        QVERIFY2(output.endsWith(QStringLiteral(" pending\nfinished\n")), qPrintable(output));
        // Records still held show the stop came mid-way rather than after a full download.
        QVERIFY(sim.cdr().held() > 0); // it stopped mid-way

        // The store is opened through its template and pointed at CDRTERM.mdb, the TERM gateway's
        // file. Nothing may be left pending.
        CdrStore store(dir.filePath(QStringLiteral("data/CDR.mdb")));
        store.setPath(dir.filePath(QStringLiteral("data/CDRTERM.mdb")));
        bool ok = false;
        QCOMPARE(int(store.allPending(&ok).size()), 0);
        QVERIFY(ok);
        QStringList both = CollectRig::rowsHeldBy(sim);
        store.forEachRecord([&both](const CdrRecord& r) { both << CollectRig::rowText(r); });
        both.sort();
        // Stored rows plus rows still held, sorted, must equal the rows held at the start, so no
        // record was lost or stored twice.
        QCOMPARE(both, heldAtStart);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCollector)
#include "tst_collector.moc"
