/*
 * Adds scheduling and port-setup helpers to GatewaySim. Delayed indications run on timers from the
 * injected timer source, which the simulator keeps in m_later until they fire. The setters change
 * one port's settings and SIM states, or the neighbour-cell lists of every port.
 */
#include "gateway_sim.h"
#include "seams/timer_source.h"

void GatewaySim::sendIndicationLater(int delayMs, const QString& fields) {
    auto timer = m_timers.createTimer();
    Timer* raw = timer.get();
    raw->setSingleShot(true);
    // After sending, the timer is found in m_later and released before erasing it, so the entry
    // does not destroy the timer while its own timeout is running; deleteLater removes it once
    // control returns to the event loop.
    connect(raw, &Timer::timeout, this, [this, raw, fields] {
        sendIndication(fields);
        const auto it =
            std::find_if(m_later.begin(), m_later.end(), [raw](const auto& t) { return t.get() == raw; });
        if (it != m_later.end()) {
            it->release();
            m_later.erase(it);
        }
        raw->deleteLater();
    });
    m_later.push_back(std::move(timer));
    // Delays below 1 ms are raised to 1 ms, so the indication is always sent from a later
    // event-loop pass.
    raw->start(std::max(1, delayMs));
}

void GatewaySim::setCdmaPort(int port) {
    // A port number that portAt does not resolve is ignored.
    gwsim::GatewayPort* p = portAt(port);
    if (!p)
        return;
    p->settings.moduleKind = QStringLiteral("1");
    p->settings.cdmaNumber = QStringLiteral("0521110000");
    // All four SIM states are set to "26" and the SIM counters are cleared.
    p->status.simStates = {QStringLiteral("26"), QStringLiteral("26"), QStringLiteral("26"),
                           QStringLiteral("26")};
    p->status.simCounters = {};
}

void GatewaySim::setNeighbourCount(int count) {
    for (auto& cells : m_state.monitor.cells) {
        std::vector<gwsim::CellData>& n = cells.neighbours;
        // Grows the list with generated cells first, then resize trims to 0..6. Growing from 4 to
        // 6 adds i = 4 and 5, with cell ids 50204 and 50205; a count of 8 grows to 8 and is then
        // cut back to 6.
        while (int(n.size()) < count) {
            const int i = int(n.size());
            n.push_back({QStringLiteral("425"), QStringLiteral("2103"), QString::number(50200 + i),
                         QString::number(10 + i), QString::number(600 + 7 * i), QString::number(12 + 4 * i)});
        }
        n.resize(std::size_t(std::clamp(count, 0, 6)));
    }
}
