#pragma once

#include <QtGlobal>

// The wall clock in milliseconds since the epoch, read once per batch of work. While a Batch is
// open on a thread, every reading on that thread gives the time the batch began: the received
// lines analysed in one turn of the event loop share one clock reading instead of one each (a
// reading can be a system call on a virtual machine). Outside a batch it reads the clock.
namespace batchclock {

qint64 nowMs();

class Batch {
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

} // namespace batchclock
