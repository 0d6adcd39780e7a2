#pragma once

#include "cdr/cdr_conversion.h"
#include "cdr/cdr_download.h"
#include "cdr/cdr_store.h"
#include "gateway_sim.h"
#include "link/c_spooling.h"
#include "progress/queue_progress_clock.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_support.h"

#include <QDir>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>

// A record of the sixteen columns from a list (missing columns empty).
inline CdrRecord recordOf(const QStringList& values) {
    CdrRecord r;
    for (int i = 0; i < CdrRecord::kColumns; ++i)
        r[i] = values.value(i);
    return r;
}

// A call of port and SIM that started at `originate` ("yy-mm-dd hh:mm:ss" year first) and lasted
// `duration` ("m.ss", or "0" unanswered), as the statistics count it.
inline CdrRecord statsCall(const QString& port, const QString& sim, const QString& originate,
                           const QString& duration) {
    const bool answered = duration != "0";
    return recordOf({port, sim, "OUT", "Voice", "8997", "0501", "", originate + " Mo",
                     answered ? originate + " Mo" : "", answered ? originate + " Mo" : "", duration, "16",
                     "0", "-73db", "62", "42501"});
}

// The same call written day first ("dd-mm-yy").
inline CdrRecord dayFirstCall(const QString& port, const QString& sim, const QString& originate,
                              const QString& duration) {
    const QString turned =
        originate.mid(6, 2) + "-" + originate.mid(3, 2) + "-" + originate.left(2) + originate.mid(8);
    return statsCall(port, sim, turned, duration);
}

// A download over real loopback TCP against the in-process simulator, in
// simulated time, into a store in a temporary folder.
struct CdrRig {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    GatewaySim sim{time};
    CSpooling spool{time};
    QueueProgressClock bar{time, QueueProgressClock::Variant::CdrBar};
    CdrStore store{dir.filePath("data/CDR.mdb")};
    CdrDownload download{{spool, bar, time, prompter, store}};
    QStringList texts;

    CdrRig() {
        QDir().mkpath(dir.filePath("data"));
        CdrStore::makeTemplate(dir.filePath("data/CDR.mdb"));
        store.setPath(dir.filePath("data/CDRHG1.mdb"));
        sim.listen();
        download.registerCodes(spool.dispatcher());
        // The connection control finishes the download when the link drops.
        QObject::connect(&spool, &CSpooling::onSplAction, [this](int code) {
            if (code == CSpooling::NetClosedByPeer || code == CSpooling::NetError)
                download.Finish();
        });
        QObject::connect(&bar, &QueueProgressClock::changed, [this] {
            if (texts.isEmpty() || texts.back() != bar.text())
                texts << bar.text();
        });
    }

    bool connect() {
        spool.InitNET("127.0.0.1", QString::number(sim.port()));
        spool.FillBuffer();
        return testsupport::advanceUntil(
            time, [this] { return spool.isConnected() && sim.hasClient(); }, 5000);
    }
    bool disconnect() {
        spool.Disconnect();
        download.Finish();
        return testsupport::advanceUntil(
            time, [this] { return !sim.hasClient(); }, 5000);
    }
    // Runs one download to its end.
    bool runDownload() {
        download.Start();
        return testsupport::advanceUntil(
            time, [this] { return !download.isActive(); }, 10 * 60 * 1000);
    }

    static QString rowText(const CdrRecord& record) {
        return QStringList(record.values.begin(), record.values.end()).join(QLatin1Char('|'));
    }
    // The rows of table CDR, sorted.
    QStringList storedRows() {
        QStringList rows;
        store.forEachRecord([&rows](const CdrRecord& r) { rows << rowText(r); });
        rows.sort();
        return rows;
    }
    // The rows the gateway's held records become, sorted.
    QStringList heldRows() const {
        QStringList rows;
        for (const QString& line : sim.cdr().heldRecords()) {
            const Message message(line);
            rows << rowText(*cdrconv::recordFromFields(message.fields(), false));
        }
        rows.sort();
        return rows;
    }
    int sent(const QString& prefix) const {
        const QStringList lines = sim.receivedLines();
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.startsWith(prefix); }));
    }
    QStringList promptTexts() const {
        QStringList list;
        for (const Prompt& p : prompter.prompts())
            list << p.title + ": " + p.text;
        return list;
    }
};
