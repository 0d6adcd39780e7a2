#include "log_line.h"

#include <mutex>

namespace logline {
namespace {

std::mutex g_writing;
std::function<void(const QString&)> g_write;

QString kindOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("debug");
    case QtInfoMsg:
        return QStringLiteral("info");
    case QtWarningMsg:
        return QStringLiteral("warning");
    case QtCriticalMsg:
        return QStringLiteral("critical");
    case QtFatalMsg:
        return QStringLiteral("fatal");
    }
    return QString();
}

void writeQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QString line = QStringLiteral("Qt ") + kindOf(type) + QStringLiteral(": ") + oneLine(message);
    const std::lock_guard lock(g_writing);
    if (g_write)
        g_write(line);
}

} // namespace

QString oneLine(const QString& text) {
    return text.simplified();
}

QtMessageRoute::QtMessageRoute(std::function<void(const QString& line)> write) {
    {
        const std::lock_guard lock(g_writing);
        g_write = std::move(write);
    }
    m_previous = qInstallMessageHandler(writeQtMessage);
}

QtMessageRoute::~QtMessageRoute() {
    qInstallMessageHandler(m_previous);
    const std::lock_guard lock(g_writing);
    g_write = nullptr;
}

} // namespace logline
