// Diagnostics throughput, three measurements in one run:
//
// log    Received lines shown in the debug console: a simulated gateway floods
//        the console's link over loopback; every line passes the framer, the
//        dispatcher, the filter (seven patterns that match nothing, so every
//        line is shown), gets a time stamp and lands in the text box through
//        the batched view, with the 2000-line limit. A 5 ms probe timer
//        records the longest time the event loop was blocked.
// relay  Lines from a forwarding peer to the gateway over loopback: peer ->
//        NetForwarder -> CSpooling -> a sink that counts line ends. The same
//        bytes then go through socat (when installed) from a listening port to
//        the same sink; the ratio is printed.
// fwd    The dispatch of bench_dispatch's status traffic through a whole
//        Console, without and with a connected forwarding peer that reads
//        everything (in another thread).
//
// log-kept  As log, with "Max lines" at the most the log keeps (20 000), so
//           one flush can carry that many lines.
//
// Usage: bench_diagnostics [log|log-kept|relay|fwd ...]   (default: log, relay, fwd)

#include "app/console.h"
#include "diag/debug_log.h"
#include "diag/diagnostics.h"
#include "diag/net_forwarder.h"
#include "diag/ui/debug_log_view.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "seams/timer_source.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

void spin(const std::function<bool()>& done, int limitMs = 120000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// --- log -----------------------------------------------------------------------------------------

void benchLog(int lines, int maxLines) {
    RealTimerSource timers;
    GatewaySim sim(timers);
    sim.listen();
    CSpooling spool(timers);
    spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(sim.port()));
    spool.FillBuffer();
    spin([&] { return spool.isConnected() && sim.hasClient(); });

    DebugLog log(timers);
    log.setDebugEnabled(true);
    log.setAddTime(true);
    log.setMaxLinesText(QString::number(maxLines));
    log.setFilter(QStringLiteral("ALR*,99|STS1#,77|[!A-Z]X|MON??9|C_RBT|xyz*abc|A_CDR"));
    spool.setDebugTap(&log);
    QPlainTextEdit edit;
    edit.resize(900, 500);
    edit.show();
    // The longest flush: from before the view applies a batch to after it (connections run in order).
    QElapsedTimer flushClock;
    qint64 longestFlush = 0;
    QObject::connect(&log, &DebugLog::batchReady, [&](const LogBatch&) { flushClock.start(); });
    DebugLogView view(&edit, log);
    QObject::connect(&log, &DebugLog::batchReady,
                     [&](const LogBatch&) { longestFlush = std::max(longestFlush, flushClock.elapsed()); });
    // Lines logged: every received line passes the filter here, so the link's count is the log's.
    struct Counter : LineRecorder {
        int received = 0;
        void lineReceived(const QString&) override { ++received; }
        void lineSent(const QString&, bool) override {}
    } counter;
    spool.setLineRecorder(&counter);
    const int& shown = counter.received;
    int flushes = 0;
    QObject::connect(&log, &DebugLog::batchReady, [&](const LogBatch&) { ++flushes; });

    QElapsedTimer probeClock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    });

    // Live status lines, ended by CR NUL, sent in slices of 5000 lines so the
    // sim's own writing does not count as the console's stall.
    const QString line = QStringLiteral("I_ALR110,25,45");
    const int slice = 5000;
    QElapsedTimer clock;
    clock.start();
    probeClock.start();
    probe.start();
    int sent = 0;
    while ((shown < lines || log.hasPending()) && clock.elapsed() < 120000) {
        if (sent < lines && sent - shown < 4 * slice) {
            sim.flood(line, std::min(slice, lines - sent));
            sent += std::min(slice, lines - sent);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 ms = clock.elapsed();
    probe.stop();
    std::printf(
        "log (Max lines %d): %d lines shown in %lld ms = %.0f lines/s; %d flushes; longest event-loop block "
        "%lld ms, longest flush %lld ms; box holds %d lines\n",
        maxLines, shown, static_cast<long long>(ms), shown * 1000.0 / double(std::max<qint64>(ms, 1)),
        flushes, static_cast<long long>(worst), static_cast<long long>(longestFlush), view.blockCount());
}

// --- relay ---------------------------------------------------------------------------------------

// A gateway stand-in in its own thread: accepts one client and counts CRs.
class CountingSink {
public:
    CountingSink() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            const int client = ::accept(m_fd, nullptr, nullptr);
            char buffer[1 << 16];
            for (;;) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                long long crs = 0;
                for (ssize_t i = 0; i < n; ++i)
                    crs += buffer[i] == '\r';
                m_lines += crs;
            }
            ::close(client);
        });
    }
    ~CountingSink() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_port; }
    long long lines() const { return m_lines.load(); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<long long> m_lines{0};
    std::thread m_thread;
};

// A peer in its own thread: connects and writes the bytes as fast as it can.
void writePeer(quint16 port, const QByteArray& bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    for (int tries = 0; ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && tries < 200;
         ++tries)
        ::usleep(10000);
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0)
            break;
        at += n;
    }
    ::close(fd);
}

QByteArray peerLines(int lines) {
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "R_STS1" + QByteArray::number(1 + i % 2) + "\r";
    return bytes;
}

double relayThroughConsole(const QByteArray& bytes, int lines) {
    RealTimerSource timers;
    ScriptedPrompter prompter;
    CountingSink sink;
    CSpooling spool(timers);
    spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(sink.port()));
    spool.FillBuffer();
    spin([&] { return spool.isConnected(); });
    NetForwarder forwarder(timers, prompter);
    forwarder.setSender([&](const QString& line) { spool.SendCommand(line, true); });
    forwarder.setGatewayBacklog([&] { return spool.pendingSendBytes(); });
    QObject::connect(&spool, &CSpooling::onSplAction, &forwarder, [&](int code) {
        if (code == CSpooling::NetSendComplete)
            forwarder.resumeReading();
    });
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    forwarder.pressStartStop(QString::number(port));
    QElapsedTimer clock;
    clock.start();
    std::thread peer(writePeer, port, std::cref(bytes));
    spin([&] { return sink.lines() >= lines; });
    const qint64 ns = clock.nsecsElapsed();
    peer.join();
    if (sink.lines() < lines)
        std::printf("relay: only %lld of %d lines arrived\n", sink.lines(), lines);
    return lines * 1e9 / double(ns);
}

double relayThroughSocat(const QByteArray& bytes, int lines) {
    const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
    if (socat.isEmpty())
        return 0;
    CountingSink sink;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess process;
    process.start(socat, {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(port),
                          QStringLiteral("TCP:127.0.0.1:%1").arg(sink.port())});
    process.waitForStarted();
    QThread::msleep(200);
    QElapsedTimer clock;
    clock.start();
    std::thread peer(writePeer, port, std::cref(bytes));
    while (sink.lines() < lines && clock.elapsed() < 60000)
        QThread::usleep(200);
    const qint64 ns = clock.nsecsElapsed();
    peer.join();
    process.kill();
    process.waitForFinished();
    return lines * 1e9 / double(ns);
}

void benchRelay(int lines) {
    const QByteArray bytes = peerLines(lines);
    std::vector<double> console, socat;
    for (int round = 0; round < 3; ++round) {
        console.push_back(relayThroughConsole(bytes, lines));
        socat.push_back(relayThroughSocat(bytes, lines));
    }
    std::sort(console.begin(), console.end());
    std::sort(socat.begin(), socat.end());
    std::printf("relay: %d lines (%.1f MB) peer -> console -> gateway: median %.0f lines/s", lines,
                bytes.size() / 1e6, console[1]);
    if (socat[1] > 0)
        std::printf("; socat: median %.0f lines/s; console/socat = %.2f\n", socat[1], console[1] / socat[1]);
    else
        std::printf("; socat not installed\n");
}

// --- fwd -----------------------------------------------------------------------------------------

QByteArray statusTraffic(int lineCount) {
    QRandomGenerator random(20240613u);
    QByteArray stream;
    for (int i = 0; i < lineCount; ++i) {
        const int port = 1 + random.bounded(2);
        const int kind = random.bounded(100);
        if (kind < 30)
            stream += "A_STS1" + QByteArray::number(port) + ",23,26,,26,,26,,26,,0," +
                      QByteArray::number(30 + random.bounded(40)) + ",00101,0,75";
        else if (kind < 70)
            stream += "I_ALR1" + QByteArray::number(port) + "1,25," + QByteArray::number(random.bounded(100));
        else if (kind < 85)
            stream += "A_MON" + QByteArray::number(random.bounded(2)) +
                      QByteArray::number(random.bounded(2)) + "11";
        else
            stream += "OK";
        stream += QByteArray("\r\0", 2);
    }
    return stream;
}

// Reads and drops everything from a socket in its own thread.
class DrainingPeer {
public:
    explicit DrainingPeer(quint16 port) {
        m_thread = std::thread([this, port] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(port);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                return;
            m_fd = fd;
            char buffer[1 << 16];
            while (::read(fd, buffer, sizeof buffer) > 0) {
            }
            ::close(fd);
        });
    }
    ~DrainingPeer() {
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
    }

private:
    std::atomic<int> m_fd{-1};
    std::thread m_thread;
};

double dispatchPass(const QByteArray& stream, bool withPeer, long long& lines) {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    Console console(AppPaths(dir.path()), time, prompter);
    console.fillPortKeys();
    CSpooling& spool = console.objSpool();
    RealTimerSource realTimers;
    NetForwarder forwarder(realTimers, prompter);
    std::unique_ptr<DrainingPeer> peer;
    if (withPeer) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        forwarder.pressStartStop(QString::number(port));
        peer = std::make_unique<DrainingPeer>(port);
        spin([&] { return forwarder.isConnected(); });
        spool.dispatcher().setForwardingPeer(&forwarder);
    }
    LineFramer framer;
    lines = 0;
    QElapsedTimer clock;
    clock.start();
    const qsizetype chunk = 1460;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        framer.feed(QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)),
                    [&](QByteArrayView line) {
                        spool.AnalyzeCmd(QString::fromLatin1(line), true);
                        ++lines;
                    });
        // Both passes give the event loop the same turns (the peer's socket is written there).
        if ((at / chunk) % 32 == 0)
            QCoreApplication::processEvents();
    }
    const qint64 ns = clock.nsecsElapsed();
    if (withPeer && !forwarder.isConnected())
        std::printf("fwd: the peer was dropped during the pass\n");
    spool.dispatcher().setForwardingPeer(nullptr);
    return double(lines) * 1e9 / double(ns);
}

void benchForwarding(int lines) {
    const QByteArray stream = statusTraffic(lines);
    std::vector<double> plain, forwarded;
    long long count = 0;
    for (int round = 0; round < 7; ++round) {
        plain.push_back(dispatchPass(stream, false, count));
        forwarded.push_back(dispatchPass(stream, true, count));
    }
    std::sort(plain.begin(), plain.end());
    std::sort(forwarded.begin(), forwarded.end());
    std::printf("fwd: %lld status lines: dispatch median %.0f lines/s, with a forwarding peer %.0f lines/s; "
                "forwarding adds %.1f %% to the time\n",
                count, plain[3], forwarded[3], (plain[3] / forwarded[3] - 1.0) * 100.0);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QStringList what = app.arguments().mid(1);
    if (what.isEmpty())
        what = {QStringLiteral("log"), QStringLiteral("relay"), QStringLiteral("fwd")};
    if (what.contains(QLatin1String("log")))
        benchLog(300000, 2000);
    // The most the log keeps: a flush can carry that many lines.
    if (what.contains(QLatin1String("log-kept")))
        benchLog(300000, DebugLog::kKeptLinesCap);
    if (what.contains(QLatin1String("relay")))
        benchRelay(2000000);
    if (what.contains(QLatin1String("fwd")))
        benchForwarding(200000);
    return 0;
}
