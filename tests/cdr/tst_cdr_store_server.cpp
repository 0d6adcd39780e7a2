// The call record store on a real PostgreSQL server: one table for every gateway, the keys that
// make a second copy of a record impossible, and the advisory lock per gateway.
#include "cdr/call_statistics.h"
#include "cdr/calls_list_model.h"
#include "cdr/cdr_store.h"
#include "cdr_rig.h"
#include "console_rig.h"
#include "pg_cluster.h"
#include "test_main.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

CdrRecord serverRecord(const QString& dialed) {
    CdrRecord r;
    r[CdrRecord::port] = QStringLiteral("1");
    r[CdrRecord::sim] = QStringLiteral("0");
    r[CdrRecord::Direction] = QStringLiteral("OUT");
    r[CdrRecord::Dialed_CLI] = dialed;
    return r;
}

// Buckets as comparable lines, "day hour port/sim calls/answered/seconds", sorted.
QStringList bucketLines(const callstats::Buckets& result) {
    QStringList lines;
    for (const callstats::Bucket& b : result.buckets)
        lines << QStringLiteral("%1 %2 %3/%4 %5/%6/%7")
                     .arg(b.day.toString(Qt::ISODate))
                     .arg(b.hour)
                     .arg(b.port, b.sim)
                     .arg(b.counts.calls)
                     .arg(b.counts.answered)
                     .arg(b.counts.seconds);
    lines.sort();
    return lines;
}

CdrStore::Pending batchRecord(const char* id) {
    return {QStringLiteral("11"), QString::fromLatin1(id), QStringLiteral("d"),
            serverRecord(QStringLiteral("8001"))};
}

int sqliteRows(const QString& file) {
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("server-copy"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT count(*) FROM CDR")) && query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("server-copy"));
    return rows;
}

} // namespace

class TestCdrStoreServer : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::PgCluster> m_pg;
    // A second session to the same server, as another machine's collector has.
    QString otherSession() const {
        return QStringLiteral("postgresql://halyard@localhost:%1/postgres").arg(m_pg->port());
    }

private slots:
    void initTestCase() { HALYARD_START_PG_CLUSTER_OR_SKIP(m_pg); }
    void cleanupTestCase() { m_pg.reset(); }

    void addressesThatNameNoServerAreRefused_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no database") << "postgresql://cdr@db.example:5432"
                                     << "no database name in";
        QTest::newRow("database path with a folder") << "postgresql://cdr@db.example/a/b"
                                                     << "no database name in";
        QTest::newRow("no host") << "postgresql:///cdr"
                                 << "no host in";
        QTest::newRow("another scheme") << "mysql://cdr@db.example/cdr"
                                        << "not a postgresql:// address";
    }
    void addressesThatNameNoServerAreRefused() {
        QFETCH(QString, url);
        QFETCH(QString, reason);
        CdrStore store{QString()};
        QString error;
        QVERIFY(!store.setServer(url, &error));
        QVERIFY2(error.startsWith(reason), qPrintable(error));
        QVERIFY(!store.usesServer());
    }

    void thePasswordNeverShowsInThePath() {
        CdrStore store{QString()};
        QVERIFY(store.setServer(QStringLiteral("postgresql://cdr:secret@db.example:5433/calls")));
        QCOMPARE(store.path(), QStringLiteral("postgresql://cdr@db.example:5433/calls"));
    }

    void eachGatewaySeesOnlyItsOwnRows() {
        CdrStore north{QString()}, south{QString()};
        QVERIFY(north.setServer(m_pg->url()));
        QVERIFY(south.setServer(m_pg->url()));
        north.setEsn(QStringLiteral("OWN-N"));
        south.setEsn(QStringLiteral("OWN-S"));
        QVERIFY2(north.append(serverRecord(QStringLiteral("1001"))), qPrintable(north.lastError()));
        QVERIFY(north.append(serverRecord(QStringLiteral("1002"))));
        QVERIFY(south.append(serverRecord(QStringLiteral("2001"))));
        QCOMPARE(north.count(), 2);
        QCOMPARE(south.count(), 1);
        QVERIFY(north.clear());
        QCOMPARE(north.count(), 0);
        QCOMPARE(south.count(), 1);
        // One table, the ESN a column, the sixteen columns beside it.
        QCOMPARE(m_pg->query(QStringLiteral("SELECT esn, dialed_cli FROM cdr WHERE esn LIKE 'OWN-%'")),
                 QStringList{QStringLiteral("OWN-S|2001")});
    }

    // A record offered again after a cut (or by a second collector) is written as pending again
    // and moved again: the key of cdr_stored keeps the second copy out of cdr.
    void aRecordMovedTwiceIsStoredOnce() {
        CdrStore first{QString()}, second{QString()};
        QVERIFY(first.setServer(m_pg->url()));
        QVERIFY(second.setServer(otherSession()));
        first.setEsn(QStringLiteral("TWICE"));
        second.setEsn(QStringLiteral("TWICE"));
        const CdrStore::Pending pending{QStringLiteral("11"), QStringLiteral("501"), QStringLiteral("d1"),
                                        serverRecord(QStringLiteral("3001"))};
        QVERIFY(first.putPending(pending));
        QVERIFY(first.commitPending(QStringLiteral("11"), QStringLiteral("501")).has_value());
        QVERIFY(second.putPending(pending));
        QVERIFY(second.isPending(QStringLiteral("11"), QStringLiteral("501")));
        QVERIFY(second.wasStored(QStringLiteral("11"), QStringLiteral("501"), QStringLiteral("d1")));
        QVERIFY(second.commitPending(QStringLiteral("11"), QStringLiteral("501")).has_value());
        QCOMPARE(first.count(), 1);
        QVERIFY(!second.isPending(QStringLiteral("11"), QStringLiteral("501")));
        // The same ID with other contents (the gateway numbered a new call alike) is a new record.
        QVERIFY(second.putPending({QStringLiteral("11"), QStringLiteral("501"), QStringLiteral("d2"),
                                   serverRecord(QStringLiteral("3002"))}));
        QVERIFY(second.commitPending(QStringLiteral("11"), QStringLiteral("501")).has_value());
        QCOMPARE(first.count(), 2);
    }

    // A record the gateway offers again after it was stored (its confirmation went astray) is not
    // written again: a collector's batch asks the server, which knows every stored key; the same
    // ID with another fingerprint is another record and is written.
    void aRecordStoredBeforeIsNotWrittenAgain_data() {
        QTest::addColumn<bool>("batched");
        QTest::newRow("a collector's batch") << true;
        QTest::newRow("one record at a time") << false;
    }
    void aRecordStoredBeforeIsNotWrittenAgain() {
        QFETCH(bool, batched);
        const QString esn = batched ? QStringLiteral("AGAIN-B") : QStringLiteral("AGAIN-1");
        CdrStore store{QString()};
        QVERIFY(store.setServer(m_pg->url()));
        store.setBatchedWrites(batched);
        store.setEsn(esn);
        QVERIFY(store.putPending(batchRecord("7")));
        QVERIFY(store.commitPending(QStringLiteral("11"), QStringLiteral("7")).has_value());
        std::vector<CdrStore::PendingOutcome> outcomes;
        const auto note = [&outcomes](CdrStore::PendingOutcome outcome) { outcomes.push_back(outcome); };
        store.putPendingThen(batchRecord("7"), note);
        store.putPendingThen({QStringLiteral("11"), QStringLiteral("7"), QStringLiteral("other"),
                              serverRecord(QStringLiteral("8002"))},
                             note);
        QVERIFY(store.checkpoint());
        QCOMPARE(outcomes, (std::vector<CdrStore::PendingOutcome>{CdrStore::PendingOutcome::StoredBefore,
                                                                  CdrStore::PendingOutcome::Written}));
        QCOMPARE(m_pg->query(QStringLiteral("SELECT digest FROM cdr_pending WHERE esn = '%1'").arg(esn)),
                 QStringList{QStringLiteral("other")});
        QCOMPARE(store.count(), 1);
    }

    void theGatewayLockHoldsAcrossSessionsAndWithinOne() {
        CdrStore here{QString()}, sameSession{QString()}, elsewhere{QString()};
        QVERIFY(here.setServer(m_pg->url()));
        QVERIFY(sameSession.setServer(m_pg->url()));
        QVERIFY(elsewhere.setServer(otherSession()));
        for (CdrStore* store : {&here, &sameSession, &elsewhere})
            store->setEsn(QStringLiteral("LOCKED"));
        QCOMPARE(here.tryLockGateway(), CdrStore::LockResult::Taken);
        QVERIFY(here.holdsGatewayLock());
        QCOMPARE(elsewhere.tryLockGateway(), CdrStore::LockResult::HeldElsewhere);
        QVERIFY2(elsewhere.lastError().startsWith(QLatin1String("the gateway is locked")),
                 qPrintable(elsewhere.lastError()));
        QCOMPARE(sameSession.tryLockGateway(), CdrStore::LockResult::HeldElsewhere);
        // Another gateway is not held up.
        elsewhere.setEsn(QStringLiteral("FREE"));
        QCOMPARE(elsewhere.tryLockGateway(), CdrStore::LockResult::Taken);
        elsewhere.unlockGateway();
        elsewhere.setEsn(QStringLiteral("LOCKED"));
        here.unlockGateway();
        QCOMPARE(elsewhere.tryLockGateway(), CdrStore::LockResult::Taken);
        QCOMPARE(here.tryLockGateway(), CdrStore::LockResult::HeldElsewhere);
    }

    // A server's text cannot hold NUL: both stores keep every value (the record's, the ESN, the
    // record ID) in one form, NUL written \000 and a backslash doubled. A record with a NUL is
    // stored like any other, and the records written with it in one batch are stored too; the
    // bookkeeping reads back what the gateway sent, so the next offer of the record is recognised.
    void valuesAreKeptInOneFormOnBothStores_data() {
        QTest::addColumn<int>("where");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("stored");
        const QString nul(QChar(0));
        const char* names[] = {"file", "server", "server, batched"};
        for (int where = 0; where < 3; ++where) {
            QTest::addRow("%s: NUL inside", names[where]) << where << "89" + nul + "97"
                                                          << "89\\00097";
            QTest::addRow("%s: NUL alone", names[where]) << where << nul << "\\000";
            QTest::addRow("%s: backslash", names[where]) << where << "a\\b"
                                                         << "a\\\\b";
            QTest::addRow("%s: text that reads like the escape", names[where]) << where << "\\000"
                                                                               << "\\\\000";
            QTest::addRow("%s: plain", names[where]) << where << "8997"
                                                     << "8997";
        }
    }
    void valuesAreKeptInOneFormOnBothStores() {
        QFETCH(int, where);
        QFETCH(QString, sent);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        CdrStore store{dir.filePath(QStringLiteral("CDR.mdb"))};
        const QString esn = QStringLiteral("FORM%1-").arg(where) + sent;
        if (where == 0) {
            store.setPath(dir.filePath(QStringLiteral("CDRFORM.mdb")));
        } else {
            QVERIFY(store.setServer(m_pg->url()));
            store.setBatchedWrites(where == 2);
            store.setEsn(esn);
        }
        CdrRecord record = serverRecord(QStringLiteral("0501"));
        record[CdrRecord::SimID] = sent;
        record[CdrRecord::OperatorID] = sent;
        const std::vector<CdrStore::Pending> offered{
            {QStringLiteral("11"), QStringLiteral("6"), QStringLiteral("d6"),
             serverRecord(QStringLiteral("1"))},
            {QStringLiteral("11"), QStringLiteral("7") + sent, QStringLiteral("d7"), record},
            {QStringLiteral("11"), QStringLiteral("8"), QStringLiteral("d8"),
             serverRecord(QStringLiteral("2"))}};
        std::vector<CdrStore::PendingOutcome> outcomes;
        for (const CdrStore::Pending& pending : offered)
            store.putPendingThen(pending, [&outcomes](CdrStore::PendingOutcome o) { outcomes.push_back(o); });
        QVERIFY2(store.checkpoint(), qPrintable(store.lastError()));
        QCOMPARE(outcomes, std::vector<CdrStore::PendingOutcome>(3, CdrStore::PendingOutcome::Written));

        bool readable = false;
        const auto waiting = store.pendingFor(QStringLiteral("11"), &readable);
        QVERIFY2(readable, qPrintable(store.lastError()));
        QCOMPARE(waiting.size(), std::size_t(3));
        QCOMPARE(waiting[1].recordId, offered[1].recordId);
        QCOMPARE(waiting[1].record, record);

        QStringList moved;
        for (const CdrStore::Pending& pending : offered)
            store.takePendingThen(pending.mcu, pending.recordId,
                                  [&moved](std::optional<CdrRecord> r, bool failed) {
                                      moved << (failed ? QStringLiteral("failed")
                                                : r    ? (*r)[CdrRecord::SimID]
                                                       : QStringLiteral("nothing"));
                                  });
        QVERIFY2(store.checkpoint(), qPrintable(store.lastError()));
        QCOMPARE(moved, (QStringList{QString(), stored, QString()}));
        QStringList cells;
        QVERIFY(store.forEachRecord([&cells](const CdrRecord& r) {
            cells << r[CdrRecord::SimID] + QLatin1Char('|') + r[CdrRecord::OperatorID];
        }));
        QCOMPARE(cells,
                 (QStringList{QStringLiteral("|"), stored + QLatin1Char('|') + stored, QStringLiteral("|")}));
        QVERIFY(!store.isPending(QStringLiteral("11"), offered[1].recordId));
        QVERIFY(store.wasStored(QStringLiteral("11"), offered[1].recordId, QStringLiteral("d7")));
        if (where > 0) {
            const QString escapedEsn = QStringLiteral("FORM%1-").arg(where) + stored;
            QCOMPARE(
                m_pg->query(QStringLiteral("SELECT simid FROM cdr WHERE esn = '%1' AND dialed_cli = '0501'")
                                .arg(escapedEsn)),
                QStringList{stored});
            QVERIFY2(store.tryLockGateway() == CdrStore::LockResult::Taken, qPrintable(store.lastError()));
        }
    }

    // Two writers on one store: a record is moved by the writer whose statement takes its pending
    // row; another that had just found the row pending moves nothing and fails nothing.
    void aRecordIsMovedOnlyByTheWriterThatTakesItsPendingRow_data() {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }
    void aRecordIsMovedOnlyByTheWriterThatTakesItsPendingRow() {
        QFETCH(bool, server);
        QTemporaryDir dir;
        CdrStore mover{dir.filePath(QStringLiteral("CDR.mdb"))},
            late{dir.filePath(QStringLiteral("CDR.mdb"))};
        if (server) {
            QVERIFY(mover.setServer(m_pg->url()));
            QVERIFY(late.setServer(otherSession()));
            mover.setEsn(QStringLiteral("MOVER"));
            late.setEsn(QStringLiteral("MOVER"));
        } else {
            mover.setPath(dir.filePath(QStringLiteral("CDRMOVER.mdb")));
            late.setPath(dir.filePath(QStringLiteral("CDRMOVER.mdb")));
        }
        const CdrStore::Pending pending{QStringLiteral("11"), QStringLiteral("9"), QStringLiteral("d"),
                                        serverRecord(QStringLiteral("9001"))};
        QVERIFY(late.putPending(pending));
        // The other writer moves the record just before the late one writes.
        bool moved = false, moverFailed = true;
        late.setWriteGate([&] {
            if (!moved)
                moved =
                    mover.takePending(QStringLiteral("11"), QStringLiteral("9"), &moverFailed).has_value();
            return true;
        });
        bool failed = true;
        QVERIFY(!late.takePending(QStringLiteral("11"), QStringLiteral("9"), &failed).has_value());
        QVERIFY(!failed);
        QVERIFY(moved && !moverFailed);
        QCOMPARE(mover.count(), 1);
        QVERIFY(!mover.isPending(QStringLiteral("11"), QStringLiteral("9")));
    }

    // The lock lives in the session: once the server was restarted the store no longer holds it,
    // and a collector's write fails until it has locked the gateway again.
    void aWriteWithoutTheLockFailsAfterTheSessionWasLost() {
        CdrStore store{QString()};
        QVERIFY(store.setServer(m_pg->url()));
        store.setEsn(QStringLiteral("LOST"));
        store.setLockRequired(true);
        const CdrStore::Pending pending{QStringLiteral("11"), QStringLiteral("7"), QStringLiteral("d"),
                                        serverRecord(QStringLiteral("4001"))};
        QVERIFY(!store.putPending(pending)); // never locked
        QCOMPARE(store.tryLockGateway(), CdrStore::LockResult::Taken);
        QVERIFY(store.putPending(pending));
        QVERIFY2(m_pg->restart(), qPrintable(m_pg->error()));
        QVERIFY(!store.putPending(pending)); // the statement meets the closed session
        QVERIFY(!store.holdsGatewayLock() || !store.putPending(pending));
        QVERIFY2(store.tryLockGateway() == CdrStore::LockResult::Taken, qPrintable(store.lastError()));
        QVERIFY2(store.putPending(pending), qPrintable(store.lastError()));
        QVERIFY(store.isPending(QStringLiteral("11"), QStringLiteral("7")));
    }

    // A collector's gateways write their pending records together: each answer comes once the batch
    // is on disk, never before; a batch the server cannot take fails every record in it, and the
    // next batch, once the server is back, is written.
    void batchedPendingRecordsAnswerOnceWritten() {
        CdrStore north{QString()}, south{QString()};
        for (CdrStore* store : {&north, &south}) {
            QVERIFY(store->setServer(m_pg->url()));
            store->setBatchedWrites(true);
        }
        north.setEsn(QStringLiteral("BATCH-N"));
        south.setEsn(QStringLiteral("BATCH-S"));
        std::vector<int> answers; // 1 written, 0 failed
        const auto answer = [&answers](CdrStore::PendingOutcome outcome) {
            answers.push_back(outcome == CdrStore::PendingOutcome::Written);
        };
        north.putPendingThen(batchRecord("1"), answer);
        south.putPendingThen(batchRecord("2"), answer);
        QVERIFY(answers.empty()); // nothing is acknowledged before the write
        QVERIFY(testsupport::waitUntil([&] { return answers.size() == 2; }));
        QCOMPARE(answers, (std::vector<int>{1, 1}));
        QVERIFY(north.isPending(QStringLiteral("11"), QStringLiteral("1")));
        QVERIFY(south.isPending(QStringLiteral("11"), QStringLiteral("2")));

        answers.clear();
        QVERIFY2(m_pg->stop(), qPrintable(m_pg->error()));
        north.putPendingThen(batchRecord("3"), answer);
        QVERIFY(testsupport::waitUntil([&] { return answers.size() == 1; }));
        QCOMPARE(answers, std::vector<int>{0});
        QVERIFY(!north.lastError().isEmpty());
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        QVERIFY(!north.isPending(QStringLiteral("11"), QStringLiteral("3")));

        north.putPendingThen(batchRecord("4"), answer);
        QVERIFY(testsupport::waitUntil([&] { return answers.size() == 2; }));
        QCOMPARE(answers, (std::vector<int>{0, 1}));
        QVERIFY(north.isPending(QStringLiteral("11"), QStringLiteral("4")));
    }

    // Confirmed records of a collector move with the next batch: the answer comes once the row is in
    // cdr, a confirmation that comes twice moves the record once, and a checkpoint (the end of a
    // download) writes the moves still waiting before it returns.
    void batchedMovesAnswerOnceMovedAndOnceOnly() {
        CdrStore store{QString()};
        QVERIFY(store.setServer(m_pg->url()));
        store.setBatchedWrites(true);
        store.setEsn(QStringLiteral("MOVE-1"));
        for (const char* id : {"1", "2"})
            QVERIFY(store.putPending(batchRecord(id)));
        int signalled = 0;
        connect(&store, &CdrStore::recordStored, this, [&signalled] { ++signalled; });
        std::vector<QString> outcomes;
        const auto outcome = [&outcomes](std::optional<CdrRecord> record, bool failed) {
            outcomes.push_back(failed   ? QStringLiteral("failed")
                               : record ? record->values[CdrRecord::Dialed_CLI]
                                        : QStringLiteral("nothing"));
        };
        store.takePendingThen(QStringLiteral("11"), QStringLiteral("1"), outcome);
        store.takePendingThen(QStringLiteral("11"), QStringLiteral("1"), outcome);
        store.takePendingThen(QStringLiteral("11"), QStringLiteral("2"), outcome);
        QVERIFY(outcomes.empty());
        QVERIFY(store.checkpoint());
        QCOMPARE(outcomes, (std::vector<QString>{QStringLiteral("8001"), QStringLiteral("nothing"),
                                                 QStringLiteral("8001")}));
        QCOMPARE(signalled, 2);
        QCOMPARE(m_pg->query(QStringLiteral("SELECT count(*) FROM cdr WHERE esn = 'MOVE-1'")),
                 QStringList{QStringLiteral("2")});
        QCOMPARE(m_pg->query(QStringLiteral("SELECT count(*) FROM cdr_pending WHERE esn = 'MOVE-1'")),
                 QStringList{QStringLiteral("0")});
    }

    // A gateway may give a deleted record's ID to its next record. When the new record comes before
    // the old one's move is written, the old record is moved first and the new one stays pending:
    // written the other way round, the new record would take the old one's place and be moved in
    // its stead, and the old record would be lost.
    void aReusedIdWaitsForTheMoveOfTheRecordBeforeIt() {
        CdrStore store{QString()};
        QVERIFY(store.setServer(m_pg->url()));
        store.setBatchedWrites(true);
        store.setEsn(QStringLiteral("REUSE-1"));
        QVERIFY(store.putPending({QStringLiteral("11"), QStringLiteral("9"), QStringLiteral("old"),
                                  serverRecord(QStringLiteral("1111"))}));
        bool moved = false, written = false;
        store.takePendingThen(
            QStringLiteral("11"), QStringLiteral("9"),
            [&moved](std::optional<CdrRecord> record, bool failed) { moved = record && !failed; });
        store.putPendingThen({QStringLiteral("11"), QStringLiteral("9"), QStringLiteral("new"),
                              serverRecord(QStringLiteral("2222"))},
                             [&written](CdrStore::PendingOutcome outcome) {
                                 written = outcome == CdrStore::PendingOutcome::Written;
                             });
        QVERIFY(store.checkpoint());
        QVERIFY(moved);
        QVERIFY(written);
        QCOMPARE(m_pg->query(QStringLiteral("SELECT dialed_cli FROM cdr WHERE esn = 'REUSE-1'")),
                 QStringList{QStringLiteral("1111")});
        QCOMPARE(m_pg->query(QStringLiteral("SELECT digest FROM cdr_pending WHERE esn = 'REUSE-1'")),
                 QStringList{QStringLiteral("new")});
    }

    // A move the server cannot take fails, and the record stays pending for the next download.
    void aFailedBatchOfMovesLeavesTheRecordsPending() {
        CdrStore store{QString()};
        QVERIFY(store.setServer(m_pg->url()));
        store.setBatchedWrites(true);
        store.setEsn(QStringLiteral("MOVE-2"));
        QVERIFY(store.putPending(batchRecord("5")));
        bool failed = false;
        store.takePendingThen(QStringLiteral("11"), QStringLiteral("5"),
                              [&failed](std::optional<CdrRecord>, bool f) { failed = f; });
        QVERIFY2(m_pg->stop(), qPrintable(m_pg->error()));
        QVERIFY(!store.checkpoint());
        QVERIFY(failed);
        QVERIFY2(m_pg->start(), qPrintable(m_pg->error()));
        QVERIFY(store.isPending(QStringLiteral("11"), QStringLiteral("5")));
    }

    // A collector's statements run for as long as it does, while the tables grow from nothing: each
    // record must be looked up by its key, not by reading every record stored so far (a plan kept
    // from the first runs on empty tables would). The server counts the rows its scans read.
    void aGrowingStoreIsReadByKeyNotWhole() {
        std::unique_ptr<testsupport::PgCluster> fresh;
        HALYARD_START_PG_CLUSTER_OR_SKIP(fresh);
        constexpr int kGateways = 16, kRounds = 25, kRecords = kGateways * kRounds;
        {
            // Gateways whose records come together are written together, several rows at once.
            std::vector<std::unique_ptr<CdrStore>> stores;
            for (int g = 0; g < kGateways; ++g) {
                stores.push_back(std::make_unique<CdrStore>(QString()));
                QVERIFY(stores.back()->setServer(fresh->url()));
                stores.back()->setBatchedWrites(true);
                stores.back()->setEsn(QStringLiteral("GROW-%1").arg(g));
            }
            for (int round = 1; round <= kRounds; ++round) {
                const QByteArray id = QByteArray::number(round);
                int answered = 0;
                for (auto& store : stores)
                    store->putPendingThen(batchRecord(id.constData()),
                                          [&answered](CdrStore::PendingOutcome) { ++answered; });
                QVERIFY(testsupport::waitUntil([&answered] { return answered == kGateways; }));
                for (auto& store : stores)
                    store->takePendingThen(QStringLiteral("11"), QString::fromLatin1(id),
                                           [](std::optional<CdrRecord>, bool) {});
                if (round % 5 == 0)
                    QVERIFY(stores.front()->checkpoint());
            }
            QVERIFY(stores.front()->checkpoint());
        }
        // The server takes a session's counts when the session ends.
        const QString counts =
            QStringLiteral("SELECT n_tup_ins, seq_tup_read FROM pg_stat_user_tables WHERE relname = '%1'");
        QStringList pending, stored;
        QVERIFY(testsupport::waitUntil([&] {
            pending = fresh->query(counts.arg(QStringLiteral("cdr_pending")));
            stored = fresh->query(counts.arg(QStringLiteral("cdr_stored")));
            return pending.value(0).startsWith(QStringLiteral("%1|").arg(kRecords)) &&
                   stored.value(0).startsWith(QStringLiteral("%1|").arg(kRecords));
        }));
        const int rowsScanned = stored.value(0).section(u'|', 1).toInt();
        QVERIFY2(rowsScanned < kRecords, qPrintable(QStringLiteral("%1 rows scanned").arg(rowsScanned)));
    }

    // The statistics of a gateway whose calls are on the server count its rows only, by the rules a
    // database file is counted by: the same calls give the same buckets either way.
    void theStatisticsOfAServerCountOneGatewayAsAFileWould_data() {
        QTest::addColumn<bool>("dayFirst");
        QTest::newRow("year first") << false;
        QTest::newRow("day first") << true;
    }
    void theStatisticsOfAServerCountOneGatewayAsAFileWould() {
        QFETCH(bool, dayFirst);
        const auto call = [dayFirst](const QString& port, const QString& sim, const QString& at,
                                     const QString& duration) {
            return dayFirst ? dayFirstCall(port, sim, at, duration) : statsCall(port, sim, at, duration);
        };
        const std::vector<CdrRecord> calls{
            call("1", "0", "26-03-01 09:15:00", "1.07"),  call("1", "0", "26-03-01 09:40:00", "0"),
            call("1", "1", "26-03-01 23:59:59", "12.00"), // counted on the day it began
            call("2", "3", "26-03-02 00:00:01", ""),      call("2", "3", "26-03-02 14:05:00", "3"),
            call("2", "0", "26-03-03 10:00:00", "abc"),  // answered, no seconds
            call("1", "0", "26-02-28 10:00:00", "1.00"), // before the period
            statsCall("1", "0", "no date", "1.00"),      // in no period
        };
        const QString esn = QStringLiteral("STATS-%1").arg(dayFirst ? 2 : 1);
        QTemporaryDir dir;
        CdrStore file{QString()}, server{QString()}, other{QString()};
        file.setPath(dir.filePath(QStringLiteral("CDR.mdb")));
        QVERIFY(server.setServer(m_pg->url()));
        server.setEsn(esn);
        QVERIFY(other.setServer(m_pg->url()));
        other.setEsn(esn + QStringLiteral("-OTHER"));
        for (const CdrRecord& call : calls) {
            QVERIFY2(file.append(call), qPrintable(file.lastError()));
            QVERIFY2(server.append(call), qPrintable(server.lastError()));
            QVERIFY2(other.append(call), qPrintable(other.lastError())); // another gateway's calls
        }
        file.close();
        const callstats::Query period{QDate(2026, 3, 1), QDate(2026, 3, 3), dayFirst};
        const callstats::Buckets fromFile = callstats::query(callstats::sourceOf(file), period);
        const callstats::Buckets fromServer = callstats::query(callstats::sourceOf(server), period);
        QVERIFY2(fromFile.ok, qPrintable(fromFile.error));
        QVERIFY2(fromServer.ok, qPrintable(fromServer.error));
        QCOMPARE(bucketLines(fromServer), bucketLines(fromFile));
        QCOMPARE(bucketLines(fromServer), (QStringList{"2026-03-01 23 1/1 1/1/720", "2026-03-01 9 1/0 2/1/67",
                                                       "2026-03-02 0 2/3 1/0/0", "2026-03-02 14 2/3 1/1/180",
                                                       "2026-03-03 10 2/0 1/1/0"}));
    }

    // A server that cannot be reached, or holds no calls at all, says so: it never counts as a gateway
    // without calls by mistake, nor the other way round.
    void theStatisticsOfAServerWithoutCallsOrUnreachable() {
        const callstats::Query period{QDate(2026, 3, 1), QDate(2026, 3, 3), false};
        std::unique_ptr<testsupport::PgCluster> empty;
        HALYARD_START_PG_CLUSTER_OR_SKIP(empty);
        const callstats::Buckets none =
            callstats::query(callstats::Source{QString(), empty->url(), QStringLiteral("GW1")}, period);
        QVERIFY2(none.ok, qPrintable(none.error));
        QVERIFY(none.buckets.empty());
        QVERIFY2(empty->stop(), qPrintable(empty->error()));
        const callstats::Buckets down =
            callstats::query(callstats::Source{QString(), empty->url(), QStringLiteral("GW1")}, period);
        QVERIFY(!down.ok);
        QVERIFY(!down.error.isEmpty());
    }

    // The calls page reads the connected gateway's rows; the "Access" export is a database file of them.
    void theCallsListAndTheDatabaseCopyShowOneGateway() {
        CdrStore store{QString()}, other{QString()};
        QVERIFY(store.setServer(m_pg->url()));
        QVERIFY(other.setServer(m_pg->url()));
        store.setEsn(QStringLiteral("PAGE-1"));
        other.setEsn(QStringLiteral("PAGE-2"));
        for (const char* dialed : {"5001", "5002", "5003"})
            QVERIFY(store.append(serverRecord(QString::fromLatin1(dialed))));
        QVERIFY(other.append(serverRecord(QStringLiteral("6001"))));
        CallsListModel list;
        QVERIFY(list.loadFrom(store));
        QCOMPARE(list.total(), 3);
        QCOMPARE(list.data(list.index(2, CdrRecord::Dialed_CLI)).toString(), QStringLiteral("5003"));
        const QString copy = store.databaseFileForCopy();
        QVERIFY(!copy.isEmpty());
        QCOMPARE(sqliteRows(copy), 3);
    }

    // "Store :" on the calls page: Save Setting points the console's store at the server and keeps
    // the address in Setting.xml; the list then shows the connected gateway's rows from there. An
    // address that names no server is refused in a box, and the store stays as it was.
    void theCallsPageStoreSettingUsesTheServer() {
        CdrStore other{QString()};
        QVERIFY(other.setServer(m_pg->url()));
        other.setEsn(QStringLiteral("CONSOLE-1"));
        QVERIFY(other.append(serverRecord(QStringLiteral("7001"))));
        QVERIFY(other.append(serverRecord(QStringLiteral("7002"))));
        testsupport::ConsoleRig rig;
        rig.console.model().setEsn(QStringLiteral("CONSOLE-1"));
        CallsReport& report = rig.console.callsReport();
        CallsReport::SettingsInput input{QStringLiteral("0"),
                                         QStringLiteral("1000"),
                                         1,
                                         rig.dir.path(),
                                         true,
                                         QStringLiteral("postgres://halyard")};
        auto shown = report.SaveSetting(input);
        QCOMPARE(shown.store, QString());
        QCOMPARE(rig.prompter.prompts().back().title, QStringLiteral("store not found"));
        QCOMPARE(
            rig.prompter.prompts().back().text,
            QStringLiteral("The store must be empty (the files of the data folder) or "
                           "postgresql://user@host:port/database: no database name in postgres://halyard"));
        QVERIFY(!rig.console.cdrStore().usesServer());

        input.store = m_pg->url();
        shown = report.SaveSetting(input);
        QCOMPARE(shown.store, m_pg->url());
        QVERIFY(rig.console.cdrStore().usesServer());
        QCOMPARE(report.totalText(), QStringLiteral("2"));
        QCOMPARE(CdrSettings::loadAtStart(AppPaths(rig.dir.path())).Store, m_pg->url());

        input.store.clear(); // back to the data folder's files
        report.SaveSetting(input);
        QVERIFY(!rig.console.cdrStore().usesServer());
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCdrStoreServer)
#include "tst_cdr_store_server.moc"
