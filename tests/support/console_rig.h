#pragma once

// The whole-console test set-up: a Console in a temporary program folder, on
// simulated time, with a scripted prompter, and the in-process simulator
// listening on loopback. Header-only: suites that include it link gateway_sim.

#include "app/console.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/settings_file.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <functional>

namespace testsupport {

struct ConsoleRig {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    GatewaySim sim{time};
    Console console{AppPaths(dir.path()), time, prompter};

    ConsoleRig() {
        sim.listen();
        console.fillPortKeys();
    }

    // Seeds Setting.xml and Data.xml as an operator who last connected to the simulator's host.
    void seedConnectionSettings(bool lastWasTcp) {
        SettingsFile(dir.path() + "/Setting.xml").set("IPConfig", "LastCon", lastWasTcp ? "1" : "0");
        SettingsFile(dir.path() + "/Data.xml").set("IPSave", "ip0", "127.0.0.1");
    }

    // Opens the console's link straight to the simulator, without the connection sequence.
    bool openLink() {
        console.objSpool().InitNET("127.0.0.1", QString::number(sim.port()));
        console.objSpool().FillBuffer();
        return waitUntil([this] { return console.objSpool().isConnected() && sim.hasClient(); });
    }

    void setFaults(const std::function<void(GatewaySim::Faults&)>& change) {
        GatewaySim::Faults faults = sim.faults();
        change(faults);
        sim.setFaults(faults);
    }

    // How often the simulator received this exact line.
    int received(const QString& line) const { return int(sim.receivedLines().count(line)); }
};

} // namespace testsupport
