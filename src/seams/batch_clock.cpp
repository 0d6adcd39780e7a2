/*
 * Nestable per-thread batches that freeze the clock; only the outermost batch records the time.
 */
#include "batch_clock.h"

#include <QDateTime>

namespace batchclock {

namespace {

thread_local int t_depth = 0;
thread_local qint64 t_startedMs = 0;

} // namespace

qint64 nowMs() {
    return t_depth > 0 ? t_startedMs : QDateTime::currentMSecsSinceEpoch();
}

Batch::Batch() {
    // Inner batches reuse the outer batch's start time.
    if (t_depth++ == 0)
        t_startedMs = QDateTime::currentMSecsSinceEpoch();
}

Batch::~Batch() {
    --t_depth;
}

} // namespace batchclock
