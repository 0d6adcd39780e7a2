// Receive-path throughput: bytes as they come off the link, cut into lines by
// LineFramer and analysed by the console's own dispatcher with every owner
// registered (status model, gateway model, transaction observers). The traffic is the
// live status a busy gateway sends: port status answers, indications, monitor
// answers and write acknowledgements.
//
// Usage: bench_dispatch [lines]   (default 200000)

#include "app/console.h"
#include "link/line_framer.h"
#include "seams/batch_clock.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QByteArray statusTraffic(int lineCount) {
    QRandomGenerator random(20240613u);
    QByteArray stream;
    stream.reserve(qsizetype(lineCount) * 32);
    for (int i = 0; i < lineCount; ++i) {
        const int port = 1 + random.bounded(2);
        const int sim = random.bounded(5);
        const int kind = random.bounded(100);
        if (kind < 30) {
            if (random.bounded(2))
                stream += "A_STS1" + QByteArray::number(port) + ",23,26,,26,,26,,26,,0," +
                          QByteArray::number(30 + random.bounded(40)) + ",00101,0,75";
            else
                stream += "A_STS1" + QByteArray::number(port) + ",50,40,000" + QByteArray::number(10 + sim) +
                          ":34,,,,,,," + QByteArray::number(sim) + ",45,00101,8,75";
        } else if (kind < 70) {
            static const char* const codes[] = {"25", "23", "22", "24", "26", "40", "21"};
            const char* code = codes[random.bounded(7)];
            stream += "I_ALR1" + QByteArray::number(port) + QByteArray::number(sim) + ',' + code;
            if (code[1] == '5')
                stream += ',' + QByteArray::number(random.bounded(100));
            else if (code[1] == '1')
                stream += ",T-Mobile";
        } else if (kind < 85) {
            stream += "A_MON" + QByteArray::number(random.bounded(2)) +
                      QByteArray::number(random.bounded(2)) + "11";
        } else {
            stream += "OK";
        }
        stream += QByteArray("\r\0", 2);
    }
    return stream;
}

// Lines per second for one pass over the stream in chunks of chunkSize bytes,
// analysed by the console's own dispatcher with every owner registered (the
// status model, the gateway model, the queues' observers).
double onePass(const QByteArray& stream, qsizetype chunkSize, long long& lines, long long& registered) {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    Console console(AppPaths(dir.path()), time, prompter);
    console.fillPortKeys();
    CSpooling& spool = console.objSpool();
    LineFramer framer;
    lines = 0;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
        // As the link does for the lines it analyses in one turn: one clock reading for them.
        const batchclock::Batch sameClock;
        framer.feed(QByteArrayView(stream).sliced(at, std::min(chunkSize, stream.size() - at)),
                    [&](QByteArrayView line) {
                        spool.AnalyzeCmd(QString::fromLatin1(line), true);
                        ++lines;
                    });
    }
    const qint64 ns = clock.nsecsElapsed();
    registered = console.status().port(1).signalText.size() + console.status().port(2).message.size();
    return double(lines) * 1e9 / double(std::max<qint64>(ns, 1));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200000;
    constexpr int kRounds = 7;

    const QByteArray stream = statusTraffic(lineCount);
    std::printf("bench_dispatch: %d status lines, %.1f MB, %d rounds per chunk size\n", lineCount,
                double(stream.size()) / 1e6, kRounds);

    for (const qsizetype chunkSize : {qsizetype(1460), qsizetype(16)}) {
        std::vector<double> rates;
        long long lines = 0;
        long long checksum = 0;
        for (int round = 0; round < kRounds; ++round)
            rates.push_back(onePass(stream, chunkSize, lines, checksum));
        std::sort(rates.begin(), rates.end());
        if (lines != lineCount) {
            std::fprintf(stderr, "framed %lld lines, expected %d\n", lines, lineCount);
            return 1;
        }
        std::printf("  %4lld-byte chunks: median %.0f lines/s, best %.0f lines/s (checksum %lld)\n",
                    static_cast<long long>(chunkSize), rates[rates.size() / 2], rates.back(), checksum);
    }
    return 0;
}
