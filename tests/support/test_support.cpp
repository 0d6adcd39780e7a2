/*
 * Wait helpers for tests: settle pumps the event loop with short real sleeps, waitUntil polls a
 * condition on real time, and advance and advanceUntil step simulated time in slices with settle
 * between them. PtyPair opens a raw pseudo-terminal.
 */
#include "test_support.h"

#include "seams/simulated_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

void settle(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents does not run deferred deletions, so objects queued with deleteLater are
        // destroyed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::usleep(200);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

int openDescriptorCount() {
    settle(2); // objects whose deletion was posted close their descriptors first
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

bool waitUntil(const std::function<bool()>& condition, int realMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > realMs)
            return false;
        // Each round processes events for at most 5 ms, then sleeps 0.5 ms before checking the
        // condition again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

void advance(SimulatedTimeSource& time, qint64 ms, qint64 sliceMs) {
    settle(2);
    for (qint64 done = 0; done < ms; done += sliceMs) {
        // The last slice is cut short: ms=25 with slices of 10 advances by 10, 10, then 5.
        time.advance(std::min(sliceMs, ms - done));
        settle(2);
    }
}

bool advanceUntil(SimulatedTimeSource& time, const std::function<bool()>& condition, qint64 limitMs,
                  qint64 sliceMs) {
    settle(2);
    // The condition is checked before every slice and once more after the loop, so the limit can
    // be overshot by up to a slice: limitMs=25 advances three slices, 30 ms in all.
    for (qint64 done = 0; done < limitMs; done += sliceMs) {
        if (condition())
            return true;
        time.advance(sliceMs);
        settle(2);
    }
    return condition();
}

bool PtyPair::open() {
    masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure close resets masterFd to -1.
    if (masterFd < 0 || ::grantpt(masterFd) != 0 || ::unlockpt(masterFd) != 0) {
        close();
        return false;
    }
    termios raw{};
    // Raw mode passes bytes through unchanged, with no echo or line editing. If tcgetattr fails,
    // the terminal keeps its default settings.
    if (::tcgetattr(masterFd, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(masterFd, TCSANOW, &raw);
    }
    slavePath = QString::fromLocal8Bit(::ptsname(masterFd));
    return true;
}

void PtyPair::close() {
    if (masterFd >= 0)
        ::close(masterFd);
    masterFd = -1;
}

} // namespace testsupport
