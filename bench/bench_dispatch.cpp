// Receive-path throughput: bytes as they come off the link, cut into lines by
// LineFramer and analysed by ReplyDispatcher::AnalyzeCmd, with handlers that
// take their fields apart the way the monitor's owners do. The traffic is the
// live status a busy gateway sends: port status answers, indications, monitor
// answers and write acknowledgements.
//
// Usage: bench_dispatch [lines]   (default 200000)

#include "link/line_framer.h"
#include "link/message_grammar.h"
#include "link/reply_dispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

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

struct Counters {
    long long statusAnswers = 0;
    long long alarms = 0;
    long long writeResults = 0;
    long long monitor = 0;
    long long checksum = 0;
};

void registerOwners(ReplyDispatcher& dispatcher, Counters& counters) {
    dispatcher.addObserver(ReplyDispatcher::Stage::ReadAnswer, [&counters](const QString& line) {
        counters.checksum += line.contains(QLatin1String("STS11")) ? 1 : 0;
    });
    dispatcher.addObserver(ReplyDispatcher::Stage::LoaderConfirm,
                           [&counters](const QString& line) { counters.checksum += line.size() & 1; });
    dispatcher.addRealTimeListener(QStringLiteral("ALR"), [&counters](const Fields& f) {
        counters.checksum += leadingNumber(f[3]) + leadingNumber(f[4]) + f[5].size();
    });
    dispatcher.registerCode(u"A_STS", [&counters](const Message& m) {
        const Indexes address = getIndexs(m.field(0));
        counters.checksum += portIndex(address[0], address[1]);
        for (int i = 1; i < 15; ++i)
            counters.checksum += leadingNumber(m.field(i));
        ++counters.statusAnswers;
    });
    dispatcher.registerCode(u"I_ALR", [&counters, &dispatcher](const Message& m) {
        const Indexes address = getIndexs(m.field(0));
        if (m.field(1) == QLatin1String("OK") || m.field(1) == QLatin1String("ERROR")) {
            ++counters.writeResults;
            return;
        }
        Fields record;
        record[0] = QString::number(address[0]);
        record[1] = QString::number(address[1]);
        record[2] = QString::number(address[2]);
        for (int i = 1; i <= 4; ++i)
            record[std::size_t(i + 2)] = m.field(i);
        dispatcher.RealTimeUpdate(QStringLiteral("ALR"), record);
        ++counters.alarms;
    });
    dispatcher.registerCode(u"A_MON", [&counters](const Message& m) {
        const QStringView states = m.fieldText();
        for (qsizetype i = 0; i < states.size(); ++i)
            counters.checksum += states[i] == u'1' ? 1 : 0;
        ++counters.monitor;
    });
    dispatcher.registerCode(u"OK", [&counters](const Message&) { ++counters.writeResults; });
}

// Lines per second for one pass over the stream in chunks of chunkSize bytes.
double onePass(const QByteArray& stream, qsizetype chunkSize, long long& lines, Counters& counters) {
    ReplyDispatcher dispatcher;
    registerOwners(dispatcher, counters);
    LineFramer framer;
    lines = 0;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < stream.size(); at += chunkSize) {
        framer.feed(QByteArrayView(stream).sliced(at, std::min(chunkSize, stream.size() - at)),
                    [&](QByteArrayView line) {
                        dispatcher.AnalyzeCmd(QString::fromLatin1(line), true);
                        ++lines;
                    });
    }
    const qint64 ns = clock.nsecsElapsed();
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
        Counters counters;
        long long lines = 0;
        for (int round = 0; round < kRounds; ++round)
            rates.push_back(onePass(stream, chunkSize, lines, counters));
        std::sort(rates.begin(), rates.end());
        if (lines != lineCount) {
            std::fprintf(stderr, "framed %lld lines, expected %d\n", lines, lineCount);
            return 1;
        }
        std::printf(
            "  %4lld-byte chunks: median %.0f lines/s, best %.0f lines/s "
            "(per round: %lld A_STS, %lld I_ALR alarms, %lld A_MON, %lld write results; checksum %lld)\n",
            static_cast<long long>(chunkSize), rates[rates.size() / 2], rates.back(),
            counters.statusAnswers / kRounds, counters.alarms / kRounds, counters.monitor / kRounds,
            counters.writeResults / kRounds, counters.checksum);
    }
    return 0;
}
