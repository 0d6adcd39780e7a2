#pragma once

#include "cdr/cdr_conversion.h"
#include "cdr/cdr_store.h"
#include "collect/collector.h"
#include "gateway_sim.h"
#include "link/message_grammar.h"
#include "pg_cluster.h"
#include "seams/simulated_time.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

// Several in-process simulated gateways on loopback, collectors over them in simulated time, and
// what each gateway held at the start, to check that every record ends up stored exactly once.
struct CollectRig {
    SimulatedTimeSource time;
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    std::vector<std::unique_ptr<GatewaySim>> sims;
    std::map<QString, QStringList> heldAtStart; // ESN -> rows, sorted
    QStringList log;

    CollectRig() { QDir().mkpath(dir.filePath(QStringLiteral("data"))); }

    static QString rowText(const CdrRecord& record) {
        return QStringList(record.values.begin(), record.values.end()).join(QLatin1Char('|'));
    }
    static QStringList rowsHeldBy(const GatewaySim& sim) {
        QStringList rows;
        for (const QString& line : sim.cdr().heldRecords())
            rows << rowText(*cdrconv::recordFromFields(Message(line).fields(), false));
        rows.sort();
        return rows;
    }

    GatewaySim& addGateway(const QString& esn, int records) {
        auto sim = std::make_unique<GatewaySim>(time);
        sim->setEsn(esn);
        sim->listen();
        sim->cdr().addSampleCalls(records);
        heldAtStart[esn] = rowsHeldBy(*sim);
        sims.push_back(std::move(sim));
        return *sims.back();
    }

    // One gateway per simulator, named after its ESN, over TCP (or the simulator's pty).
    Fleet fleet(int intervalSeconds = 60, bool overPty = false) {
        Fleet f;
        for (auto& sim : sims) {
            FleetGateway g;
            g.name = sim->state().esn;
            if (overPty) {
                g.serial = sim->ptyPath().isEmpty() ? sim->openPty() : sim->ptyPath();
            } else {
                g.host = QStringLiteral("127.0.0.1");
                g.port = sim->port();
            }
            g.intervalSeconds = intervalSeconds;
            f.gateways.push_back(g);
        }
        return f;
    }

    std::unique_ptr<Collector> collector(const StoreTarget& store, const Fleet& f, const QString& tag = {}) {
        return std::make_unique<Collector>(
            f, Collector::Parts{time, paths, store, [this, tag](const QString& line) { log << tag + line; }});
    }

    bool advanceUntil(const std::function<bool()>& condition, qint64 limitMs = 30 * 60 * 1000) {
        return testsupport::advanceUntil(time, condition, limitMs, 50);
    }

    int heldTotal() const {
        int n = 0;
        for (const auto& sim : sims)
            n += sim->cdr().held();
        return n;
    }

    // The rows the store holds for a gateway, sorted.
    static QStringList storedRows(CdrStore& store, const QString& esn) {
        store.setEsn(esn);
        QStringList rows;
        store.forEachRecord([&rows](const CdrRecord& r) { rows << rowText(r); });
        rows.sort();
        return rows;
    }
    static int pendingCount(CdrStore& store, const QString& esn) {
        store.setEsn(esn);
        bool ok = false;
        const int n = int(store.allPending(&ok).size());
        return ok ? n : -1;
    }

    // What each simulator held at the start = what the store holds for it + what it still holds.
    // Returns the first gateway where that is not so, with the difference; empty when all agree.
    QString everyRecordStoredOnce(const std::function<QStringList(const QString& esn)>& stored) const {
        for (const auto& sim : sims) {
            const QString esn = sim->state().esn;
            QStringList both = stored(esn) + rowsHeldBy(*sim);
            both.sort();
            const QStringList& expected = heldAtStart.at(esn);
            if (both != expected)
                return QStringLiteral("%1: held %2 at start, stored + still held = %3 (%4 stored)")
                    .arg(esn)
                    .arg(expected.size())
                    .arg(both.size())
                    .arg(stored(esn).size());
        }
        return QString();
    }
};
