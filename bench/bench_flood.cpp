// A flooding peer against the whole console: a thread writes valid status
// lines into a loopback TCP connection as fast as the console takes them,
// while the console runs its real event loop. A 5 ms timer measures how late
// the event loop answers: received data is analysed in slices, so the window
// stays responsive however fast the lines come.
//
// Usage: bench_flood [lines]   (default 2000000)

#include "console_flood_rig.h"
#include "seams/scripted_prompter.h"
#include "seams/timer_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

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

    LoopbackPeer peer(console);
    qint64 analysed = 0;
    console.objSpool().dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer,
                                                [&](const QString&) { ++analysed; });

    EventLoopProbe probe;
    probe.measureIdle(2000);

    std::atomic<bool> written{false};
    std::thread writer([&] {
        peer.writeAll(stream.constData(), stream.size());
        written = true;
    });

    QElapsedTimer clock;
    clock.start();
    probe.restart();
    while (analysed < lineCount && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 elapsed = clock.elapsed();
    writer.join();

    std::printf("lines analysed: %lld of %d in %lld ms\n", static_cast<long long>(analysed), lineCount,
                static_cast<long long>(elapsed));
    std::printf("throughput: %.0f lines/s\n",
                double(analysed) * 1000.0 / double(std::max<qint64>(1, elapsed)));
    probe.report("flooding");
    return analysed == lineCount ? 0 : 1;
}
