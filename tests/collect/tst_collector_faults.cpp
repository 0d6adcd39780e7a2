// The collector against a real PostgreSQL server and several simulated gateways, with the faults of
// the field: every case ends with each record the gateways held stored exactly once.
#include "collect/log_line.h"
#include "collect_rig.h"
#include "model/esn_names.h"
#include "test_main.h"

#include <QTest>

namespace {

enum class Fault { CollectorKilled, ServerRestarted, CutAfterDelete, SilentGateway };

bool anyLine(const QStringList& log, const QString& part) {
    return std::any_of(log.begin(), log.end(), [&part](const QString& line) { return line.contains(part); });
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestCollectorFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::PgCluster> m_pg;

    StoreTarget server(const QString& url = QString()) const {
        StoreTarget t;
        t.kind = StoreTarget::Kind::Server;
        t.url = url.isEmpty() ? m_pg->url() : url;
        return t;
    }

    // Runs until the gateways hold only what they never sent and nothing is left pending.
    bool runToTheEnd(CollectRig& rig, CdrStore& checker, int stillHeld) {
        return rig.advanceUntil([&] {
            if (rig.heldTotal() != stillHeld)
                return false;
            for (const auto& sim : rig.sims)
                if (CollectRig::pendingCount(checker, sim->state().esn) != 0)
                    return false;
            return true;
        });
    }

private slots:
    void initTestCase() { HALYARD_START_PG_CLUSTER_OR_SKIP(m_pg); }
    void cleanupTestCase() { m_pg.reset(); }

    void everyRecordIsStoredExactlyOnce_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("collector killed mid-download, then restarted") << Fault::CollectorKilled;
        QTest::newRow("server restarted mid-download") << Fault::ServerRestarted;
        QTest::newRow("gateway cut after deleting a record, before its OK#") << Fault::CutAfterDelete;
        QTest::newRow("a gateway that never answers") << Fault::SilentGateway;
    }
    void everyRecordIsStoredExactlyOnce() {
        QFETCH(Fault, fault);
        CollectRig rig;
        const QString prefix = QStringLiteral("F%1-").arg(int(fault));
        for (int i = 1; i <= 3; ++i)
            rig.addGateway(prefix + QString::number(i), 40 + 10 * i);
        int neverSent = 0;
        if (fault == Fault::SilentGateway) {
            GatewaySim& silent = rig.addGateway(prefix + QStringLiteral("silent"), 25);
            GatewaySim::Faults faults;
            faults.silent = true;
            silent.setFaults(faults);
            neverSent = 25;
        }
        if (fault == Fault::CollectorKilled)
            for (auto& sim : rig.sims)
                sim->cdr().faults().delayOkMs = 300; // an acknowledgement is out most of the time
        if (fault == Fault::CutAfterDelete) {
            rig.sims[0]->cdr().faults().cutAfterDelete = 1;
            rig.sims[1]->cdr().faults().cutAfterDelete = 3;
        }
        CdrStore checker{QString()};
        QVERIFY(checker.setServer(m_pg->url()));

        auto collector = rig.collector(server(), rig.fleet(30));
        collector->start(false);
        GatewaySim& first = *rig.sims[0];
        if (fault == Fault::CollectorKilled || fault == Fault::ServerRestarted) {
            // Mid-download, with a record written as pending and its acknowledgement out.
            QVERIFY(rig.advanceUntil([&] {
                return first.cdr().acknowledged() >= 12 &&
                       CollectRig::pendingCount(checker, first.state().esn) > 0;
            }));
            QVERIFY(first.cdr().held() > 0);
            if (fault == Fault::CollectorKilled) {
                // No stop, no goodbye: the links go away with an acknowledgement unconfirmed.
                collector.reset();
                QVERIFY(rig.advanceUntil([&] { return !first.hasClient(); }, 5000));
                collector = rig.collector(server(), rig.fleet(30));
                collector->start(false);
            } else {
                QVERIFY2(m_pg->restart(), qPrintable(m_pg->error()));
            }
        }
        QVERIFY2(runToTheEnd(rig, checker, neverSent), qPrintable(rig.log.join(u'\n')));
        if (fault == Fault::SilentGateway)
            QVERIFY(rig.advanceUntil([&] { return anyLine(rig.log, QStringLiteral("next try in 20 s")); }));
        collector->stop();
        QVERIFY(rig.advanceUntil([&] { return collector->isFinished(); }, 60000));

        const QString mismatch = rig.everyRecordStoredOnce(
            [&](const QString& esn) { return CollectRig::storedRows(checker, esn); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + QLatin1Char('\n') + rig.log.join(u'\n')));

        switch (fault) {
        case Fault::ServerRestarted:
            QVERIFY2(anyLine(rig.log, QStringLiteral("Error: can't store the call records in postgresql://")),
                     qPrintable(rig.log.join(u'\n')));
            break;
        case Fault::CutAfterDelete:
            QVERIFY2(anyLine(rig.log, QStringLiteral(": the link dropped during the download")),
                     qPrintable(rig.log.join(u'\n')));
            break;
        case Fault::SilentGateway: {
            const QString name = prefix + QStringLiteral("silent: ");
            // Tried again with a growing delay, while the others were downloaded.
            for (const char* delay : {"5 s", "10 s", "20 s"})
                QVERIFY2(anyLine(rig.log, name +
                                              QStringLiteral("the gateway did not tell its ESN within 10 s; "
                                                             "next try in ") +
                                              QLatin1String(delay)),
                         qPrintable(rig.log.join(u'\n')));
            break;
        }
        case Fault::CollectorKilled:
            break;
        }
    }

    // The server stops as in a crash and starts again. Every session the collector held went with it
    // (its locks and reads, and each writer's), so the first attempt of every gateway once the server
    // is back runs on new sessions and succeeds: whether attempts failed while it was away or none
    // came. Neither the driver's errors nor its warnings break a line of the log.
    void theNextAttemptAfterTheServerIsBackSucceeds_data() {
        QTest::addColumn<bool>("attemptsWhileDown");
        QTest::newRow("down across an attempt of every gateway") << true;
        QTest::newRow("restarted between two attempts") << false;
    }
    void theNextAttemptAfterTheServerIsBackSucceeds() {
        QFETCH(bool, attemptsWhileDown);
        QStringList qtMessages;
        const logline::QtMessageRoute route([&qtMessages](const QString& line) { qtMessages << line; });
        CollectRig rig;
        const QString prefix = attemptsWhileDown ? QStringLiteral("BACK-A") : QStringLiteral("BACK-B");
        for (int i = 1; i <= 3; ++i)
            rig.addGateway(prefix + QString::number(i), 20);
        // The checker has a session of its own: it finds nothing out for the collector.
        CdrStore checker{QString()};
        QVERIFY(checker.setServer(
            QStringLiteral("postgresql://halyard@localhost:%1/postgres").arg(m_pg->port())));
        auto collector = rig.collector(server(), rig.fleet(30));
        collector->start(false);
        // Every gateway downloaded and waiting for its next round: each session of the collector has
        // been used.
        QVERIFY2(runToTheEnd(rig, checker, 0), qPrintable(rig.log.join(u'\n')));
        QVERIFY(rig.advanceUntil([&] {
            return std::all_of(collector->links().begin(), collector->links().end(), [](const auto& link) {
                return link->state() == CollectorLink::State::Waiting;
            });
        }));
        for (auto& sim : rig.sims) {
            sim->cdr().addSampleCalls(10);
            const QString esn = sim->state().esn;
            QStringList rows = CollectRig::storedRows(checker, esn) + CollectRig::rowsHeldBy(*sim);
            rows.sort();
            rig.heldAtStart[esn] = rows;
        }
        QVERIFY2(m_pg->stop(testsupport::PgCluster::Stop::Immediate), qPrintable(m_pg->error()));
        const qsizetype stoppedAt = rig.log.size();
        const auto outcomesSince = [&rig](qsizetype from, const QString& gateway) {
            QStringList outcomes;
            for (qsizetype i = from; i < rig.log.size(); ++i) {
                const QString& line = rig.log[i];
                if (line.startsWith(gateway + QStringLiteral(": ")) &&
                    (line.contains(QLatin1String(": downloaded ")) ||
                     line.contains(QLatin1String("; next try in "))))
                    outcomes << line;
            }
            return outcomes;
        };
        const auto everyGatewayHas = [&](qsizetype from) {
            return std::all_of(rig.sims.begin(), rig.sims.end(), [&](const auto& sim) {
                return !outcomesSince(from, sim->state().esn).isEmpty();
            });
        };
        if (attemptsWhileDown)
            QVERIFY2(rig.advanceUntil([&] { return everyGatewayHas(stoppedAt); }),
                     qPrintable(rig.log.join(u'\n')));
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        const qsizetype startedAt = rig.log.size();
        QVERIFY2(rig.advanceUntil([&] { return everyGatewayHas(startedAt); }),
                 qPrintable(rig.log.join(u'\n')));
        for (const auto& sim : rig.sims) {
            const QString first = outcomesSince(startedAt, sim->state().esn).front();
            QVERIFY2(first.contains(QLatin1String(": downloaded ")),
                     qPrintable(first + QStringLiteral("\n\n") + rig.log.join(u'\n')));
        }
        QVERIFY2(runToTheEnd(rig, checker, 0), qPrintable(rig.log.join(u'\n')));
        collector->stop();
        QVERIFY(rig.advanceUntil([&] { return collector->isFinished(); }, 60000));
        const QString mismatch = rig.everyRecordStoredOnce(
            [&](const QString& esn) { return CollectRig::storedRows(checker, esn); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + QLatin1Char('\n') + rig.log.join(u'\n')));
        for (const QString& line : rig.log)
            QVERIFY2(!line.contains(u'\n') && !line.contains(u'\t'), qPrintable(line));
        // The server's word to the sessions it ended is a line of the log; nothing prepared on a lost
        // session is let go with a word to the server that is gone.
        QVERIFY2(
            qtMessages.contains(QStringLiteral(
                "Qt warning: PostgreSQL WARNING: terminating connection due to immediate shutdown command")),
            qPrintable(qtMessages.join(u'\n')));
        for (const QString& line : qtMessages)
            QVERIFY2(!line.contains(QLatin1String("Unable to free statement")), qPrintable(line));
    }

    // A NUL in a record's field or in the gateway's ESN stops nothing, on either store: the record
    // is kept in the stores' one form (NUL written \000, a backslash doubled) and the records
    // behind it follow; the gateway whose ESN holds a NUL is downloaded like any other.
    void aNulInARecordOrInTheEsnStopsNothing_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("files") << false;
        QTest::newRow("server") << true;
    }
    void aNulInARecordOrInTheEsnStopsNothing() {
        QFETCH(bool, server);
        const QString nul(QChar(0));
        const QString tag = server ? QStringLiteral("S") : QStringLiteral("F");
        CollectRig rig;
        GatewaySim& odd = rig.addGateway(QStringLiteral("NULREC") + tag, 10);
        gwsim::SimCall call;
        call.simId = QStringLiteral("8997") + nul + QStringLiteral("01");
        call.dialed = QStringLiteral("0501\\") + nul;
        call.originated = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
        call.disconnected = call.originated.addSecs(30);
        odd.cdr().addCall(call);
        odd.cdr().addSampleCalls(10);
        rig.heldAtStart[odd.state().esn] = CollectRig::rowsHeldBy(odd);
        rig.addGateway(QStringLiteral("NUL") + nul + QStringLiteral("ESN") + tag, 15);

        StoreTarget target;
        if (server)
            target = this->server();
        CdrStore checker{QString()};
        if (server)
            QVERIFY(checker.setServer(m_pg->url()));
        const auto use = [&](const QString& esn) {
            if (!server)
                checker.setPath(rig.paths.inProgramDir(esnnames::cdrDatabaseName(esn)));
            checker.setEsn(esn);
        };
        const auto stored = [&](const QString& esn) {
            use(esn);
            return CollectRig::storedRows(checker, esn);
        };
        // Until the gateways hold nothing and nothing waits for a confirmation that went astray.
        auto collector = rig.collector(target, rig.fleet(30));
        collector->start(false);
        QVERIFY2(rig.advanceUntil([&] {
            return std::all_of(rig.sims.begin(), rig.sims.end(), [&](const auto& sim) {
                use(sim->state().esn);
                return sim->cdr().held() == 0 && CollectRig::pendingCount(checker, sim->state().esn) == 0;
            });
        }),
                 qPrintable(rig.log.join(u'\n')));
        collector->stop();
        QVERIFY(rig.advanceUntil([&] { return collector->isFinished(); }, 60000));
        QVERIFY2(!anyLine(rig.log, QStringLiteral("can't store")), qPrintable(rig.log.join(u'\n')));
        for (const auto& sim : rig.sims) {
            const QString esn = sim->state().esn;
            QStringList expected;
            for (QString row : rig.heldAtStart.at(esn))
                expected << row.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
                                .replace(nul, QStringLiteral("\\000"));
            expected.sort();
            QCOMPARE(sim->cdr().held(), 0);
            QCOMPARE(stored(esn), expected);
            QCOMPARE(CollectRig::pendingCount(checker, esn), 0);
        }
        QVERIFY(stored(odd.state().esn).join(u'\n').contains(QStringLiteral("|8997\\00001|0501\\\\\\000|")));
    }

    // Two collectors (two sessions, as on two machines) on one fleet: one over TCP, one over each
    // gateway's serial line. The advisory lock lets only one download a gateway at a time.
    void twoCollectorsShareAFleetWithoutStoringTwice() {
        CollectRig rig;
        for (int i = 1; i <= 3; ++i)
            rig.addGateway(QStringLiteral("TWO-%1").arg(i), 60);
        for (auto& sim : rig.sims)
            sim->cdr().faults().delayOkMs = 20;
        CdrStore checker{QString()};
        QVERIFY(checker.setServer(m_pg->url()));
        const QString otherSession =
            QStringLiteral("postgresql://halyard@localhost:%1/postgres").arg(m_pg->port());
        auto overTcp = rig.collector(server(), rig.fleet(30), QStringLiteral("A "));
        auto overSerial = rig.collector(server(otherSession), rig.fleet(30, true), QStringLiteral("B "));
        overSerial->start(false);
        overTcp->start(false);
        QVERIFY2(runToTheEnd(rig, checker, 0), qPrintable(rig.log.join(u'\n')));
        overTcp->stop();
        overSerial->stop();
        QVERIFY(rig.advanceUntil([&] { return overTcp->isFinished() && overSerial->isFinished(); }, 60000));
        const QString mismatch = rig.everyRecordStoredOnce(
            [&](const QString& esn) { return CollectRig::storedRows(checker, esn); });
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch + QLatin1Char('\n') + rig.log.join(u'\n')));
        QVERIFY2(anyLine(rig.log, QStringLiteral("another program is downloading this gateway")),
                 qPrintable(rig.log.join(u'\n')));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCollectorFaults)
#include "tst_collector_faults.moc"
