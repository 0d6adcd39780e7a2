#pragma once

#include <QtGlobal>
#include <limits>
#include <vector>

struct PortStatus;

// What the port timeline records of a port at one moment: its signal level,
// whether it is registered, whether it carries a call, and the SIM in use.
enum class Registration : qint8 { Unknown = 0, Unregistered = 1, Searching = 2, Registered = 3, Roaming = 4 };
enum class CallState : qint8 { Idle = 0, Dialling = 1, Alerting = 2, Connected = 3 };

struct TimelineSample {
    static constexpr int kNoSignal = std::numeric_limits<qint16>::min();

    qint64 t = 0; // milliseconds since the epoch
    int signalDb = kNoSignal;
    Registration registration = Registration::Unknown;
    CallState call = CallState::Idle;
    int sim = 0; // SIM in use, 0 none

    bool hasSignal() const { return signalDb != kNoSignal; }
    // The same state (the moment aside).
    bool sameState(const TimelineSample& o) const {
        return signalDb == o.signalDb && registration == o.registration && call == o.call && sim == o.sim;
    }
    bool operator==(const TimelineSample&) const = default;
};

// The state a port's cell shows, as a sample at moment t.
TimelineSample sampleOf(const PortStatus& status, qint64 t);

// A span of time, from..to (ms since the epoch).
struct Period {
    qint64 from = 0;
    qint64 to = 0;
    bool operator==(const Period&) const = default;
};

// What a port's chart draws over from..to: each sample's state holds until the next sample but never into a
// period the console was not connected (a gap); those periods are the gaps between the connected periods
// and after the last one that ended. Before the first connected period nothing is known of the connection
// (a file written before connections were recorded), so no gap is drawn there.
struct TimelineView {
    struct Span {
        Period period;
        TimelineSample state;
    };
    std::vector<Span> spans;  // in time order
    std::vector<Period> gaps; // in time order
};

// `connected`: the connected periods that overlap from..to and the last one that ended before it, in any
// order, overlapping or not (a connection still running reaches to `to`).
TimelineView timelineView(const std::vector<TimelineSample>& samples, std::vector<Period> connected,
                          qint64 from, qint64 to);
