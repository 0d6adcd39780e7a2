/*
 * Opens a pseudo-terminal master in raw, non-blocking mode and moves bytes between it and the Qt
 * event loop. open creates the master, holds the slave open, and sets up two notifiers: a read
 * notifier that drains incoming bytes into bytesReceived, and a write notifier that stays off
 * until a write cannot finish. write appends to m_outgoing and flushes at once unless an earlier
 * flush is still waiting. flush turns the write notifier on while bytes remain, so the rest goes
 * out when the terminal drains. close undoes open and drops any queued bytes.
 */
#include "pty_endpoint.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace gwsim {

namespace {

// Lines that wait unread beyond this mean nobody has the serial port open: they are
// thrown away, so a console that opens it later does not read a backlog of old lines.
constexpr int kUnreadLimit = 2048;
// A write that would push the outgoing queue past 64 KiB is dropped whole, not cut short.
constexpr qsizetype kOutgoingLimit = 64 * 1024;

} // namespace

PtyEndpoint::PtyEndpoint(QObject* parent) : QObject(parent) {}

PtyEndpoint::~PtyEndpoint() {
    close();
}

bool PtyEndpoint::open() {
    if (isOpen())
        return true;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // Any failure in these three steps closes whatever was opened, so isOpen stays false and open
    // can be called again.
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        close();
        return false;
    }
    termios raw{};
    // If the attributes cannot be read, the master keeps its default mode; open does not fail for
    // that.
    if (::tcgetattr(m_master, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(m_master, TCSANOW, &raw);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
    // write also uses this descriptor to measure unread bytes; if this open fails it stays -1 and
    // that check is skipped.
    m_slaveHold = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::readAvailable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The notifier stays off until flush leaves bytes behind, because a writable terminal would
    // otherwise wake it on every event-loop pass.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyEndpoint::flush);
    return true;
}

void PtyEndpoint::close() {
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveHold = m_master = -1;
    m_outgoing.clear();
    m_slavePath.clear();
}

void PtyEndpoint::write(const QByteArray& bytes) {
    if (!isOpen())
        return;
    int unread = 0;
    // FIONREAD on the slave counts bytes waiting for its reader; past 2048, its input queue is
    // discarded before the new bytes are added.
    if (m_slaveHold >= 0 && ::ioctl(m_slaveHold, FIONREAD, &unread) == 0 && unread > kUnreadLimit)
        ::tcflush(m_slaveHold, TCIFLUSH);
    if (m_outgoing.size() + bytes.size() > kOutgoingLimit)
        return;
    m_outgoing.append(bytes);
    // An enabled notifier means the terminal was full at the last flush, so the new bytes wait
    // behind the queue until it fires.
    if (!m_writeNotifier->isEnabled())
        flush();
}

void PtyEndpoint::flush() {
    while (!m_outgoing.isEmpty()) {
        const ssize_t n = ::write(m_master, m_outgoing.constData(), size_t(m_outgoing.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the terminal's queue is full: wait until it drains
        m_outgoing.remove(0, qsizetype(n));
    }
    m_writeNotifier->setEnabled(!m_outgoing.isEmpty());
}

void PtyEndpoint::readAvailable() {
    char buffer[4096];
    for (;;) {
        // The loop runs until the non-blocking read returns nothing, end of file or an error other
        // than EINTR, so one activation drains all that is available.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            emit bytesReceived(QByteArray(buffer, qsizetype(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

} // namespace gwsim
