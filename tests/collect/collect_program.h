#pragma once

// The halyard-collect program run as an operator runs it, and the fleets it is given.
#include "test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace collectprogram {

inline QString path() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/halyard-collect");
}

// Runs the program to its end (killed after limitMs); its output, exit code in *code (-1 when it did
// not end by itself). setUp prepares the process before it starts (environment, limits).
inline QString run(const QStringList& arguments, int* code, int limitMs = 60000,
                   const std::function<void(QProcess&)>& setUp = {}, const QString& program = path()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (setUp)
        setUp(process);
    process.start(program, arguments);
    // In-process simulators answer while the program runs.
    testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, limitMs);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        *code = -1;
    } else {
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return QString::fromUtf8(process.readAll());
}

inline QByteArray fleetJson(const std::vector<std::pair<QString, quint16>>& gateways) {
    QStringList entries;
    for (const auto& [name, port] : gateways)
        entries << QStringLiteral(R"({"name": "%1", "host": "127.0.0.1", "port": %2, "interval": 10})")
                       .arg(name)
                       .arg(port);
    return (QStringLiteral(R"({"gateways": [)") + entries.join(QStringLiteral(", ")) + QStringLiteral("]}"))
        .toUtf8();
}

// count gateways named g1, g2 ... all at one port.
inline QByteArray fleetAtOnePort(int count, quint16 port) {
    std::vector<std::pair<QString, quint16>> gateways;
    for (int i = 1; i <= count; ++i)
        gateways.emplace_back(QStringLiteral("g%1").arg(i), port);
    return fleetJson(gateways);
}

inline bool writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A loopback port that refuses every connection at once and that no other program can take while
// the object lives: a socket bound to it that never listens.
class RefusingPort {
public:
    RefusingPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    // 0 when no port could be had.
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace collectprogram
