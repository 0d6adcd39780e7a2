// A flooding peer against the whole console: a thread writes valid status
// lines into a loopback TCP connection as fast as the console takes them,
// while the console runs its real event loop. A 5 ms timer measures how late
// the event loop answers: received data is analysed in slices, so the window
// stays responsive however fast the lines come.
//
// Usage: bench_flood [lines]   (default 2000000)

#include "app/console.h"
#include "seams/scripted_prompter.h"
#include "seams/timer_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray statusLines(int count) {
    static const char* const lines[] = {
        "I_ALR111,25,17\r",    "I_ALR112,23\r", "A_STS11,23,26,,26,,26,,26,,0,45,00101,0,75\r",
        "I_ALR121,21,00101\r", "A_MON1011\r",   "I_ALR122,26\r",
    };
    QByteArray stream;
    for (int i = 0; i < count; ++i)
        stream += lines[i % 6];
    return stream;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::max(1, atoi(argv[1])) : 2000000;
    const QByteArray stream = statusLines(lineCount);

    QTemporaryDir dir;
    RealTimerSource timers;
    ScriptedPrompter prompter;
    Console console(AppPaths(dir.path()), timers, prompter);
    console.fillPortKeys();

    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    console.objSpool().InitNET(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()));
    console.objSpool().FillBuffer();
    while (!server.hasPendingConnections() || !console.objSpool().isConnected())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTcpSocket* peer = server.nextPendingConnection();
    const int fd = int(peer->socketDescriptor());

    qint64 analysed = 0;
    console.objSpool().dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer,
                                                [&](const QString&) { ++analysed; });

    // The event loop's lateness: a 5 ms timer notes the longest gap beyond its interval.
    constexpr int kProbeMs = 5;
    QElapsedTimer sinceProbe;
    std::vector<qint64> lateness;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(kProbeMs);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lateness.push_back(std::max<qint64>(0, sinceProbe.elapsed() - kProbeMs));
        sinceProbe.restart();
    });
    const auto report = [&lateness](const char* what) {
        std::sort(lateness.begin(), lateness.end());
        const qint64 worst = lateness.empty() ? 0 : lateness.back();
        const qint64 p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
        std::printf("%s: event-loop delay worst %lld ms, 99th percentile %lld ms (%zu probes)\n", what,
                    static_cast<long long>(worst), static_cast<long long>(p99), lateness.size());
        lateness.clear();
    };

    // The machine's own jitter, for comparison: the same probe with no traffic.
    QElapsedTimer idle;
    idle.start();
    sinceProbe.start();
    probe.start();
    while (idle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    report("idle");

    std::atomic<bool> written{false};
    std::thread writer([&] {
        qsizetype at = 0;
        while (at < stream.size()) {
            const ssize_t n = ::write(fd, stream.constData() + at, size_t(stream.size() - at));
            if (n > 0) {
                at += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                break;
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, 100); // the socket is non-blocking: wait until the console has read
        }
        written = true;
    });

    QElapsedTimer clock;
    clock.start();
    sinceProbe.restart();
    while (analysed < lineCount && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 elapsed = clock.elapsed();
    writer.join();

    std::printf("lines analysed: %lld of %d in %lld ms\n", static_cast<long long>(analysed), lineCount,
                static_cast<long long>(elapsed));
    std::printf("throughput: %.0f lines/s\n",
                double(analysed) * 1000.0 / double(std::max<qint64>(1, elapsed)));
    report("flooding");
    return analysed == lineCount ? 0 : 1;
}
