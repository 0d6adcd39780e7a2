// halyard-collect: downloads the call records of a fleet of gateways, without a window.
#include "collect/collector.h"
#include "collect/connection_limit.h"
#include "collect/fleet_file.h"
#include "collect/log_line.h"
#include "collect/store_target.h"
#include "seams/app_paths.h"
#include "seams/timer_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_signalled = 0;

void onSignal(int number) {
    g_signalled = 1;
    const char byte = char(number);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// One write per line, so a line from a writer thread (a driver's warning) never splits another.
void printLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout); // one line per event, at once (journald reads a pipe)
}

int refuse(const QString& reason) {
    std::fprintf(stderr, "halyard-collect: %s\n", reason.toUtf8().constData());
    return 2;
}

// A stop that takes longer than this (a gateway that never confirms) ends the program anyway.
constexpr int kStopLimitMs = 15000;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halyard-collect"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALYARD_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Downloads the call records of every gateway of a fleet file into the CDR store, the way the\n"
        "console's Call Report page does: each record is stored before the gateway is told to delete it.\n"
        "Runs until stopped (SIGTERM or SIGINT finish the record in flight), or once with --once."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption fleetOption(QStringLiteral("fleet"), QStringLiteral("The fleet file (JSON)."),
                                         QStringLiteral("file"));
    const QCommandLineOption storeOption(
        QStringLiteral("store"),
        QStringLiteral(
            "Where records go: sqlite (default: the per-gateway files CDR<ESN>.mdb of the data "
            "folder, as the console), postgresql://user[:password]@host[:port]/database (one table "
            "for the fleet), or memory (nothing kept; for measurements). Overrides the fleet "
            "file's \"store\"."),
        QStringLiteral("where"));
    const QCommandLineOption dataOption(
        QStringLiteral("data-dir"),
        QStringLiteral("Folder of data/ (CDR files, status file); default: the "
                       "console's folder."),
        QStringLiteral("dir"));
    const QCommandLineOption connectionsOption(
        QStringLiteral("connections"),
        QStringLiteral("At most this many gateways connected at once; the others wait their turn. "
                       "Overrides the fleet file's \"connections\"; default: an eighth of the "
                       "open-file limit (ulimit -n), at most %1.")
            .arg(ConnectionLimit::kMostByDefault),
        QStringLiteral("n"));
    const QCommandLineOption onceOption(QStringLiteral("once"),
                                        QStringLiteral("Download each gateway once and exit (for cron); exit "
                                                       "code 1 when a gateway could not be downloaded."));
    const QCommandLineOption statusOption(
        QStringLiteral("status"),
        QStringLiteral("Print, per gateway, the last download, records stored, pending and the last error, "
                       "as the collector of this data folder last wrote them, and exit."));
    parser.addOptions({fleetOption, storeOption, dataOption, connectionsOption, onceOption, statusOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        printLine(parser.helpText());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        printLine(QStringLiteral("halyard-collect ") + QStringLiteral(HALYARD_VERSION));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("unexpected argument ") + parser.positionalArguments().front());

    AppPaths paths = AppPaths::forInstalledProgram();
    if (parser.isSet(dataOption)) {
        bool made = false;
        paths = AppPaths::forDataDir(parser.value(dataOption), &made);
        if (!made)
            return refuse(parser.value(dataOption) + QStringLiteral(": cannot make or write that folder"));
    }

    if (parser.isSet(statusOption)) {
        QString text;
        const bool ok = Collector::formatStatus(Collector::statusFileIn(paths), &text);
        if (!ok) {
            std::fprintf(stderr, "halyard-collect: %s\n", text.toUtf8().constData());
            return 1;
        }
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }

    if (!parser.isSet(fleetOption))
        return refuse(QStringLiteral("no fleet file: name it with --fleet <file> (see --help)"));
    QString error;
    const auto fleet = Fleet::load(parser.value(fleetOption), &error);
    if (!fleet)
        return refuse(error);
    const QString storeText = parser.isSet(storeOption) ? parser.value(storeOption) : fleet->store;
    const auto store = StoreTarget::parse(storeText, &error);
    if (!store)
        return refuse(QStringLiteral("--store: ") + error);
    int connections = fleet->connections > 0 ? fleet->connections : ConnectionLimit::defaultForThisProcess();
    if (parser.isSet(connectionsOption)) {
        bool number = false;
        const qint64 given = parser.value(connectionsOption).toLongLong(&number);
        const auto named = number ? Fleet::connectionsFrom(QJsonValue(given)) : std::nullopt;
        if (!named)
            return refuse(
                QStringLiteral("--connections: a whole number from 1 to %1").arg(Fleet::kMostConnections));
        connections = *named;
    }
    if (!paths.ensureDataDir())
        return refuse(paths.dataDir() + QStringLiteral(": cannot make the data folder"));

    // Signals arrive through a socket pair, so the stop runs in the event loop like any event.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return refuse(QStringLiteral("cannot watch for signals"));
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // What Qt itself says (a database driver's warnings) joins the log, one line per message.
    const logline::QtMessageRoute qtMessages(printLine);
    RealTimerSource timers;
    Collector collector(*fleet,
                        {timers, paths, *store, printLine, connections, [] { return g_signalled != 0; }});
    if (collector.setUpAbandoned()) {
        printLine(QStringLiteral("signal: stopped while setting up, before any gateway was contacted"));
        return 0;
    }
    const bool once = parser.isSet(onceOption);
    QSocketNotifier signalWatch(g_signalPipe[0], QSocketNotifier::Read);
    bool stopping = false;
    QObject::connect(&signalWatch, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(g_signalPipe[0], &byte, 1);
        if (stopping) {
            printLine(QStringLiteral("second signal: exiting now"));
            QCoreApplication::exit(1);
            return;
        }
        stopping = true;
        printLine(QStringLiteral("signal %1: stopping").arg(int(byte)));
        collector.stop();
        QTimer::singleShot(kStopLimitMs, &app, [] {
            printLine(QStringLiteral("the stop took too long: exiting"));
            QCoreApplication::exit(1);
        });
    });
    QObject::connect(&collector, &Collector::finished, &app, [&] {
        printLine(QStringLiteral("finished"));
        QCoreApplication::exit(once && !stopping && !collector.allSucceeded() ? 1 : 0);
    });
    QTimer::singleShot(0, &app, [&] { collector.start(once); });
    return app.exec();
}
