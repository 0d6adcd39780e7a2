#pragma once

// What the flooding benchmarks share: the console's link to a loopback peer the
// benchmark writes into from a thread, and a probe of how late the event loop runs.

#include "app/console.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <vector>

// Opens the console's link to a loopback server and keeps the server's end; the
// benchmark writes into fd (non-blocking) from its own thread.
class LoopbackPeer {
public:
    explicit LoopbackPeer(Console& console) {
        m_server.listen(QHostAddress::LocalHost, 0);
        console.objSpool().InitNET(QStringLiteral("127.0.0.1"), QString::number(m_server.serverPort()));
        console.objSpool().FillBuffer();
        while (!m_server.hasPendingConnections() || !console.objSpool().isConnected())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        m_peer = m_server.nextPendingConnection();
        fd = int(m_peer->socketDescriptor());
    }

    // Writes all bytes, waiting while the console has not read; false when the link failed.
    bool writeAll(const char* bytes, qsizetype size) const {
        qsizetype at = 0;
        while (at < size) {
            const ssize_t n = ::write(fd, bytes + at, size_t(size - at));
            if (n > 0) {
                at += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return false;
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, 100);
        }
        return true;
    }

    int fd = -1;

private:
    QTcpServer m_server;
    QTcpSocket* m_peer = nullptr;
};

// A 5 ms timer that notes how much later than its interval each tick came: the
// longest gap is the longest the event loop was held.
class EventLoopProbe {
public:
    static constexpr int kProbeMs = 5;

    EventLoopProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kProbeMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_lateness.push_back(std::max<qint64>(0, m_sinceTick.elapsed() - kProbeMs));
            m_sinceTick.restart();
        });
    }

    void start() {
        m_sinceTick.start();
        m_timer.start();
    }
    // Forgets the time since the last tick (after a stretch the benchmark itself held the loop).
    void restart() { m_sinceTick.restart(); }

    // Runs the event loop with no traffic for a while: the machine's own jitter, for comparison.
    void measureIdle(int ms) {
        QElapsedTimer idle;
        idle.start();
        start();
        while (idle.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        report("idle");
    }

    // Prints the worst and the 99th percentile lateness since the last report.
    void report(const char* what) {
        std::sort(m_lateness.begin(), m_lateness.end());
        const qint64 worst = m_lateness.empty() ? 0 : m_lateness.back();
        const qint64 p99 = m_lateness.empty() ? 0 : m_lateness[m_lateness.size() * 99 / 100];
        std::printf("%s: event-loop delay worst %lld ms, 99th percentile %lld ms (%zu probes)\n", what,
                    static_cast<long long>(worst), static_cast<long long>(p99), m_lateness.size());
        m_lateness.clear();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    std::vector<qint64> m_lateness;
};
