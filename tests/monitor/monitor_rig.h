/*
 * Builds the whole Console in a temporary directory with simulated time, a scripted prompter and a
 * tone recorder, beside a gateway simulator. The constructor fills the port keys and, unless told
 * not to connect, starts the simulator listening and points the console's spool at it over
 * loopback. The helpers wait for the link, change faults, count received lines and advance time.
 */
#pragma once

// The whole console's logic connected over loopback to the in-process
// simulator, in simulated time, with the monitor's tones recorded.

#include "app/console.h"
#include "gateway_sim.h"
#include "monitor/gateway_monitor.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "seams/tone_player.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

namespace monitorrig {

struct Fixture {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    RecordingTonePlayer tones;
    GatewaySim sim{time};
    // Declared last, so the directory, time source and prompter it uses are already built.
    Console console{AppPaths(dir.path()), time, prompter};

    explicit Fixture(bool connect = true) {
        console.fillPortKeys();
        console.monitor().setTonePlayer(tones);
        if (!connect)
            return;
        sim.listen();
        console.objSpool().InitNET("127.0.0.1", QString::number(sim.port()));
        console.objSpool().FillBuffer();
    }
    GatewayMonitor& monitor() { return console.monitor(); }
    bool connected() {
        return testsupport::waitUntil([this] { return console.objSpool().isConnected() && sim.hasClient(); });
    }
    void setFaults(const std::function<void(GatewaySim::Faults&)>& change) {
        GatewaySim::Faults faults = sim.faults();
        change(faults);
        sim.setFaults(faults);
    }
    int received(const QString& line) const { return int(sim.receivedLines().count(line)); }
    // Lets the simulator's answers arrive (a little simulated time passes).
    void settle(qint64 ms = 50) { testsupport::advance(time, ms, ms > 500 ? 10 : 2); }
    bool until(const std::function<bool()>& condition, qint64 limitMs) {
        // Limits above 3000 ms advance in steps of 5 ms instead of 2.
        return testsupport::advanceUntil(time, condition, limitMs, limitMs > 3000 ? 5 : 2);
    }
};

} // namespace monitorrig
