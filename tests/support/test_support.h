#pragma once

#include <QString>
#include <functional>

class SimulatedTimeSource;

namespace testsupport {

// Lets queued events and socket notifications run until nothing is left to do
// (a few rounds of the event loop with a short real wait for loopback data).
void settle(int rounds = 8);

// Processes events until the condition holds or realMs of real time pass.
bool waitUntil(const std::function<bool()>& condition, int realMs = 3000);

// Advances simulated time by ms in slices, letting socket data and queued
// events through between slices, so a test can wait for the peer and the
// clocks together.
void advance(SimulatedTimeSource& time, qint64 ms, qint64 sliceMs = 10);

// Advances simulated time slice by slice until the condition holds or limitMs pass.
bool advanceUntil(SimulatedTimeSource& time, const std::function<bool()>& condition, qint64 limitMs,
                  qint64 sliceMs = 10);

// The number of file descriptors this process holds open.
int openDescriptorCount();

// A pseudo-terminal pair: the master side as a file descriptor, the slave's path.
struct PtyPair {
    int masterFd = -1;
    QString slavePath;
    bool open();
    void close();
    ~PtyPair() { close(); }
};

} // namespace testsupport
