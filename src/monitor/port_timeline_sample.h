#pragma once

#include <QtGlobal>
#include <limits>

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
