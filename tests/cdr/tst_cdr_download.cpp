/*
 * Drives the CDR download end to end against the simulated gateway through CdrRig, whose clock is
 * advanced by hand so countdowns and timeouts run in simulated time. Each test seeds the simulator
 * with calls, connects, and runs or starts the download. It then compares the stored rows with
 * those the gateway held, and checks the requests and acknowledgements sent, the progress bar's
 * texts and the prompts shown. Faults come from the simulator's CdrFaults and link Faults on the
 * gateway side, and from the store's write gate and a second SQLite connection holding an
 * exclusive lock on the disk side. The central check is that stored plus still-held rows, sorted,
 * equal what the gateway first held.
 */
#include "cdr_rig.h"
#include "test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using testsupport::advance;
using testsupport::advanceUntil;

Q_DECLARE_METATYPE(gwsim::CdrFaults)

namespace {

// The rows held record answers become, split without the grammar's limits: what storing them whole gives.
QStringList wholeRows(const QStringList& answers) {
    // The expected rows are built straight from the held answer lines, independently of the link
    // and the download. Each answer must convert, because the result of recordFromFields() is
    // dereferenced unchecked.
    QStringList rows;
    for (const QString& answer : answers) {
        Fields fields;
        // Everything after the message code is split on commas, with no limit on field count or
        // length.
        const QStringList parts = answer.mid(Message::kCodeLength).split(u',');
        for (qsizetype i = 0; i < parts.size(); ++i)
            fields[std::size_t(i)] = parts[i];
        // The end marker goes in the slot after the last field, the same place a parsed message
        // would put it.
        fields[std::size_t(parts.size())] = kEndMarker;
        rows << CdrRig::rowText(*cdrconv::recordFromFields(fields, false));
    }
    // Sorting gives a list that does not depend on the order records were sent or stored.
    rows.sort();
    return rows;
}

// Builds a CdrFaults from a lambda, so a data row can set one or two fault fields inline.
gwsim::CdrFaults faults(std::function<void(gwsim::CdrFaults&)> set) {
    gwsim::CdrFaults f;
    set(f);
    return f;
}

// Another program holding the write lock of the store file (a second console, a
// database tool in the middle of a change) until released.
class CdrStoreFileLock {
public:
    // A uniquely named connection keeps this lock separate from every other connection the process
    // has open.
    explicit CdrStoreFileLock(const QString& path)
        : m_name(QStringLiteral("lock-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // In SQLite, BEGIN EXCLUSIVE keeps other connections from reading or writing the file
        // until this transaction ends. isHeld() is true only if both the open and the BEGIN
        // succeed.
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~CdrStoreFileLock() { release(); }
    CdrStoreFileLock(const CdrStoreFileLock&) = delete;
    CdrStoreFileLock& operator=(const CdrStoreFileLock&) = delete;

    bool isHeld() const { return m_held; }
    void release() {
        // Because of this check, a second release (the destructor after an explicit call) does
        // nothing.
        if (!QSqlDatabase::contains(m_name))
            return;
        {
            // The handle lives in its own scope so it is gone before removeDatabase(), which
            // expects no copies of the connection to remain. Passing false keeps a closed
            // connection from being reopened.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_held = false;
    }

private:
    QString m_name;
    bool m_held = false;
};

} // namespace

// The download against the simulated gateway: requests, acknowledgements,
// pacing, the countdown, and no record lost or stored twice whatever the link
// or the disk does.
class TestCdrDownload : public QObject {
    Q_OBJECT

private slots:
    void countAnswerQueuesOneRequestPerRecord() {
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(3);
        QVERIFY(rig.connect());
        rig.download.Start();
        // Start() first asks for the count, and the bar says so before any answer arrives.
        QCOMPARE(rig.bar.text(), QStringLiteral("CDR Count  PORT: 1 MCU: 1"));
        QCOMPARE(rig.download.skin(), 1);
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.download.batchLines().size() == 3; }, 3000));
        // A count of 3 queues three record requests at once, one per record.
        QCOMPARE(rig.download.batchLines(), QStringList(3, "R_CDR11,1"));
        QCOMPARE(rig.download.expectedTotal(), 3);
        QCOMPARE(rig.download.skin(), 0);
        const QStringList held = rig.heldRows();
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.download.isActive(); }, 60000));
        QCOMPARE(rig.storedRows(), held);
        QCOMPARE(rig.download.downloaded(), 3);
        QCOMPARE(rig.download.percent(), 100);
        QCOMPARE(rig.sim.cdr().held(), 0);
        QCOMPARE(rig.sent("R_CDR11,2"), 1);
        QCOMPARE(rig.sent("C_CDR11,2,"), 3);
        // One of 3 stored shows 33% and two of 3 show 66%; at least one of these intermediate
        // texts must have been shown.
        QVERIFY(rig.texts.contains(" 33%   PORT: 1 MCU: 1") || rig.texts.contains(" 66%   PORT: 1 MCU: 1"));
        QCOMPARE(rig.bar.text(), QStringLiteral("Auto downloading is disable"));
        QVERIFY(rig.texts.contains("Done ..."));
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(0));
    }

    void keepCountLeavesThatManyRecordsOnTheGateway() {
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(5);
        rig.download.setKeepCountText("2");
        QVERIFY(rig.connect());
        QVERIFY(rig.runDownload());
        // Five held with two kept means only three are fetched, and the expected total counts just
        // those three.
        QCOMPARE(rig.store.count(), 3);
        QCOMPARE(rig.sim.cdr().held(), 2);
        QCOMPARE(rig.download.expectedTotal(), 3);
    }

    void emptyGatewayEndsAfterTheCount() {
        CdrRig rig;
        QVERIFY(rig.connect());
        QVERIFY(rig.runDownload());
        // A count of zero ends the download without a single record request.
        QCOMPARE(rig.sent("R_CDR11,1"), 0);
        QCOMPARE(rig.store.count(), 0);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(0));
    }

    void startWhileDisconnectedEndsAfterAboutASecond() {
        CdrRig rig;
        rig.download.Start();
        // With no link, the download still ends by itself within 1.2 s of simulated time and
        // resets the bar.
        advance(rig.time, 1200);
        QVERIFY(!rig.download.isActive());
        QVERIFY(rig.texts.contains("Done ..."));
        QCOMPARE(rig.bar.text(), QStringLiteral("Auto downloading is disable"));
    }

    void countdownStartsADownloadAfterDownLimitMinutes() {
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(1);
        QVERIFY(rig.connect());
        rig.download.setDownLimit("5");
        rig.download.ArmCountdown();
        QCOMPARE(rig.bar.text(), QStringLiteral("Next check will start in 5 min"));
        // Each simulated minute lowers the minutes shown by one.
        rig.time.advance(60000);
        QCOMPARE(rig.bar.text(), QStringLiteral("Next check will start in 4 min"));
        rig.time.advance(3 * 60000);
        QVERIFY(!rig.download.isActive());
        // The download starts only when the full five minutes have passed, not after four.
        rig.time.advance(60000);
        QVERIFY(rig.download.isActive());
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.download.isActive(); }, 60000));
        QCOMPARE(rig.store.count(), 1);
        // After the download the countdown is armed again at its full length.
        QCOMPARE(rig.bar.text(), QStringLiteral("Next check will start in 5 min"));
        QVERIFY(rig.download.tmrCDRLimit().isActive());
    }

    void countdownWaitsWhileTheLinkIsDown() {
        CdrRig rig;
        rig.download.setDownLimit("1");
        rig.download.ArmCountdown();
        // With the link never up, five simulated minutes start nothing, and the bar shows the full
        // one-minute limit again.
        rig.time.advance(5 * 60000);
        QVERIFY(!rig.download.isActive());
        QCOMPARE(rig.bar.text(), QStringLiteral("Next check will start in 1 min"));
    }

    void stopWithAnAcknowledgementOutstandingLosesNothing() {
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(4);
        // The OK# is held back for 3 s, so Stop() comes while the first acknowledgement is still
        // outstanding.
        rig.sim.cdr().faults().delayOkMs = 3000;
        const QStringList held = rig.heldRows();
        QVERIFY(rig.connect());
        rig.download.Start();
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.sent("C_CDR") == 1; }, 5000));
        rig.download.Stop();
        QVERIFY(!rig.download.isActive());
        advance(rig.time, 4000); // the late "OK#" arrives while idle
        // The late OK# deleted the first record on the gateway; the later download must still have
        // that record stored exactly once.
        QCOMPARE(rig.sim.cdr().held(), 3);
        rig.sim.cdr().faults().delayOkMs = 0;
        QVERIFY(rig.runDownload());
        QCOMPARE(rig.storedRows(), held);
        QCOMPARE(rig.sim.cdr().held(), 0);
    }

    void startAgainWhileRunningHasOneOutcome() {
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(6);
        const QStringList held = rig.heldRows();
        QVERIFY(rig.connect());
        rig.download.Start();
        QVERIFY(advanceUntil(
            rig.time, [&] { return rig.sent("C_CDR") == 2; }, 10000));
        // The second Start() comes after two acknowledgements, and the run must still end with
        // every record stored once and the bar stopped.
        rig.download.Start();
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.download.isActive(); }, 120000));
        QCOMPARE(rig.storedRows(), held);
        QVERIFY(!rig.bar.isRunning());
    }

    // Every way the gateway, the link or the disk can fail: after the download,
    // a reconnect and a second download, every record the gateway held is stored
    // exactly once (or still on the gateway), and the operator was told.
    void noRecordLostOrStoredTwice_data() {
        // failingWrite is the 1-based store write the gate refuses, and 0 means none. A value of
        // -1 marks the case where the sim fault must hit only the last record. told is a text the
        // prompts must contain, and an empty one means no prompt at all.
        QTest::addColumn<gwsim::CdrFaults>("simFaults");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("failingWrite");
        QTest::addColumn<int>("leftOnGateway");
        QTest::addColumn<QString>("told");
        QTest::newRow("no fault") << gwsim::CdrFaults{} << false << 0 << 0 << "";
        QTest::newRow("link cut after a deletion, before OK#")
            << faults([](auto& f) { f.cutAfterDelete = 1; }) << false << 0 << 0 << "were not confirmed";
        QTest::newRow("OK# lost") << faults([](auto& f) { f.loseOk = 1; }) << false << 0 << 0
                                  << "were not confirmed";
        QTest::newRow("OK# of the last record lost")
            << faults([](auto& f) { f.loseOk = 1; }) << false << -1 << 0 << "were not confirmed";
        QTest::newRow("OK# delayed past the request's slot")
            << faults([](auto& f) { f.delayOkMs = 1500; }) << false << 0 << 0 << "were not confirmed";
        QTest::newRow("acknowledgement ignored")
            << faults([](auto& f) { f.ignoreAcks = 1; }) << false << 0 << 0 << "were not confirmed";
        QTest::newRow("record line repeated")
            << faults([](auto& f) { f.repeatRecords = 2; }) << false << 0 << 0 << "were not confirmed";
        QTest::newRow("OK# repeated")
            << faults([](auto& f) { f.repeatOks = 2; }) << false << 0 << 0 << "came for nothing awaited";
        QTest::newRow("OK# nobody asked for")
            << faults([](auto& f) { f.unaskedOks = 2; }) << false << 0 << 0 << "came for nothing awaited";
        QTest::newRow("OK# nobody asked for and an acknowledgement ignored") << faults([](auto& f) {
            f.unaskedOks = 1;
            f.ignoreAcks = 1;
        }) << false << 0 << 0 << "offered again after they were stored";
        QTest::newRow("count too high") << faults([](auto& f) { f.countOffset = 3; }) << false << 0 << 0
                                        << "reported more records than it sent";
        // The count stays two short on the second download too, so those two are never requested
        // and stay held, with nothing to tell.
        QTest::newRow("count too low: the rest stays on the gateway")
            << faults([](auto& f) { f.countOffset = -2; }) << false << 0 << 2 << "";
        QTest::newRow("malformed record")
            << faults([](auto& f) { f.malformedRecords = 2; }) << false << 0 << 0 << "could not be read";
        QTest::newRow("silent gateway") << gwsim::CdrFaults{} << true << 0 << 0 << "did not answer";
        QTest::newRow("store fails at the 1st write")
            << gwsim::CdrFaults{} << false << 1 << 0 << "Error: can't store the call records in ";
        QTest::newRow("store fails at the 3rd write (a pending record)")
            << gwsim::CdrFaults{} << false << 3 << 0 << "Error: can't store the call records in ";
        QTest::newRow("store fails at the 4th write (moving a confirmed record)")
            << gwsim::CdrFaults{} << false << 4 << 0 << "Error: can't store the call records in ";
    }
    void noRecordLostOrStoredTwice() {
        QFETCH(gwsim::CdrFaults, simFaults);
        QFETCH(bool, silent);
        QFETCH(int, failingWrite);
        QFETCH(int, leftOnGateway);
        QFETCH(QString, told);
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(6);
        const QStringList original = rig.heldRows();
        // Five records are first fetched without faults while one is kept, so the faults set below
        // apply only to the remaining last record.
        if (failingWrite < 0) {
            // The fault hits the last record: let the first five through untouched.
            failingWrite = 0;
            rig.sim.cdr().faults() = {};
            QVERIFY(rig.connect());
            rig.download.setKeepCountText("1");
            QVERIFY(rig.runDownload());
            rig.download.setKeepCountText("0");
        } else {
            QVERIFY(rig.connect());
        }
        rig.sim.cdr().setFaults(simFaults);
        GatewaySim::Faults linkFaults;
        linkFaults.silent = silent;
        rig.sim.setFaults(linkFaults);
        int writes = 0;
        // writes counts from 1, so a failingWrite of 0 never matches and every write goes through.
        rig.store.setWriteGate([&] { return ++writes != failingWrite; });

        QVERIFY(rig.runDownload());
        if (!told.isEmpty()) {
            QVERIFY2(rig.promptTexts().join("\n").contains(told), qPrintable(rig.promptTexts().join("\n")));
            if (told.startsWith("Error"))
                QCOMPARE(rig.prompter.prompts().front().title, QStringLiteral("Error"));
        }
        // Reconnect and download again, with the gateway behaving.
        QVERIFY(rig.disconnect());
        rig.sim.cdr().setFaults({});
        rig.sim.setFaults({});
        // Only the count offset survives the reset, so a too-low count still leaves its records
        // behind on the second download.
        rig.sim.cdr().faults().countOffset = simFaults.countOffset;
        QVERIFY(rig.connect());
        QVERIFY(rig.runDownload());

        // Each original row must sit in exactly one place, stored or held. A loss would shorten
        // this list, and a duplicate would lengthen it.
        QStringList together = rig.storedRows() + rig.heldRows();
        together.sort();
        QCOMPARE(together, original);
        QCOMPARE(rig.sim.cdr().held(), leftOnGateway);
        QVERIFY(rig.store.allPending().empty());
        QVERIFY(!rig.bar.isRunning());
        if (told.isEmpty())
            QCOMPARE(rig.promptTexts(), QStringList());
    }

    // Records longer than 260 characters, served by the simulator over loopback,
    // are stored whole: every field to its last character.
    void longRecordsAreStoredWhole() {
        CdrRig rig;
        // The 24 long records are mixed with two ordinary ones, and the count below confirms the
        // long ones really exceed 260 characters.
        rig.sim.cdr().addLongCalls(24);
        rig.sim.cdr().addSampleCalls(2);
        const QStringList held = rig.sim.cdr().heldRecords();
        QCOMPARE(std::count_if(held.begin(), held.end(), [](const QString& l) { return l.size() > 260; }),
                 24);
        const QStringList whole = wholeRows(held);
        QVERIFY(rig.connect());
        QVERIFY(rig.runDownload());
        QCOMPARE(rig.storedRows(), whole);
        QCOMPARE(rig.sim.cdr().held(), 0);
        QCOMPARE(rig.promptTexts(), QStringList());
    }

    // A record answer as long as the link takes a line may have lost its end: it is
    // never acknowledged (the gateway would delete the whole record), and the
    // operator is told; one character shorter, it is stored whole.
    void aRecordTheLinkMayHaveCutStaysOnTheGateway_data() {
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<bool>("stored");
        QTest::newRow("one below the line limit") << int(LineFramer::kMaxLineBytes) - 1 << true;
        QTest::newRow("at the line limit") << int(LineFramer::kMaxLineBytes) << false;
        QTest::newRow("past the line limit") << int(LineFramer::kMaxLineBytes) + 5000 << false;
    }
    void aRecordTheLinkMayHaveCutStaysOnTheGateway() {
        QFETCH(int, lineLength);
        QFETCH(bool, stored);
        CdrRig rig;
        gwsim::SimCall call;
        call.originated = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);
        call.answered = call.originated.addSecs(5);
        call.disconnected = call.originated.addSecs(65);
        // The operator ID is the last field: a cut takes its end first.
        call.operatorId = "x";
        // A separate gateway measures a record whose operator ID is a single "x", so others is the
        // length of everything else in that record.
        gwsim::CdrGateway probe(rig.time, {});
        probe.addCall(call);
        const int others = int(probe.heldRecords().front().size()) - 1;
        // The operator ID is padded so that others plus its own length equals lineLength exactly,
        // and it ends in "last" so a cut end would show.
        call.operatorId = QString(lineLength - others - 4, 'o') + "last";
        rig.sim.cdr().addCall(call);
        QCOMPARE(int(rig.sim.cdr().heldRecords().front().size()), lineLength);
        const QStringList whole = wholeRows(rig.sim.cdr().heldRecords());
        QVERIFY(rig.connect());
        QVERIFY(rig.runDownload());
        if (stored) {
            QCOMPARE(rig.storedRows(), whole);
            QCOMPARE(rig.sim.cdr().held(), 0);
            QCOMPARE(rig.promptTexts(), QStringList());
            return;
        }
        // At or past the limit nothing is stored or acknowledged, the record stays on the gateway,
        // and one Warning is shown.
        QCOMPARE(rig.store.count(), 0);
        QCOMPARE(rig.sent("C_CDR"), 0);
        QCOMPARE(rig.sim.cdr().held(), 1);
        QVERIFY(rig.store.allPending().empty());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(
            rig.prompter.last().text,
            QStringLiteral("The CDR download met problems on the link:\r\n- 3 record answer(s) reached the "
                           "line limit of the link (65536 characters) and may have lost their end; those "
                           "records stay on the gateway."));
    }

    // Another program holds the store file locked: the download stops with its box
    // soon, not after SQLite's usual long wait in the window's thread, acknowledges
    // nothing it could not write, and the next download once the lock is gone
    // stores every record exactly once.
    void lockedStoreStopsTheDownloadSoonAndLosesNothing_data() {
        QTest::addColumn<bool>("storeInUse");
        QTest::newRow("locked before the store is first opened") << false;
        QTest::newRow("locked while the store is open from an earlier download") << true;
    }
    void lockedStoreStopsTheDownloadSoonAndLosesNothing() {
        QFETCH(bool, storeInUse);
        CdrRig rig;
        rig.sim.cdr().addSampleCalls(6);
        const QStringList original = rig.heldRows();
        QVERIFY(rig.connect());
        if (storeInUse) {
            rig.download.setKeepCountText("3");
            QVERIFY(rig.runDownload());
            rig.download.setKeepCountText("0");
            QCOMPARE(rig.sim.cdr().held(), 3);
        } else {
            // Creating the store here means the lock below is taken on an existing file that no
            // download has opened yet.
            rig.store.ensureDatabase();
        }
        // These snapshots let the locked run be checked for sending no new acknowledgement and
        // deleting nothing from the gateway.
        const int acknowledged = rig.sent("C_CDR");
        const int held = rig.sim.cdr().held();

        CdrStoreFileLock lock(rig.store.path());
        QVERIFY(lock.isHeld());
        // QElapsedTimer measures real time, not the rig's clock, because the wait this guards
        // against happens in the window's thread.
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(rig.runDownload());
        // Only an upper bound, far above the store's wait: the fault took five to ten seconds.
        QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed()) + " ms"));
        QCOMPARE(rig.prompter.prompts().size(), 1);
        QCOMPARE(rig.prompter.prompts().front().title, QStringLiteral("Error"));
        QCOMPARE(rig.prompter.prompts().front().text,
                 "Error: can't store the call records in " + QDir::toNativeSeparators(rig.store.path()) +
                     " .\r\nThe download was stopped; no record was lost.");
        QCOMPARE(rig.sent("C_CDR"), acknowledged);
        QCOMPARE(rig.sim.cdr().held(), held);
        QVERIFY(!rig.bar.isRunning());

        lock.release();
        // Once the lock is released, a plain rerun stores every original record, and no second
        // prompt appears.
        QVERIFY(rig.runDownload());
        QCOMPARE(rig.storedRows(), original);
        QCOMPARE(rig.sim.cdr().held(), 0);
        QVERIFY(rig.store.allPending().empty());
        QCOMPARE(rig.prompter.prompts().size(), 1);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCdrDownload)
#include "tst_cdr_download.moc"
