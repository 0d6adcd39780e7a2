/*
 * Tests CdrStore, the per-gateway SQLite file built from a template, and CallsListModel, the table
 * model that shows its rows. Store tests make a fresh template in a temporary folder with StoreDir
 * and point a CdrStore at a file with setPath. They then check appending, reading back, clearing,
 * the pending-record queue and which paths are refused, sometimes opening the file directly
 * through Qt SQL to look at its tables. List tests append records built by call and check signals,
 * sorting, cell access across many rows, and loading from a store.
 */
#include "cdr/calls_list_model.h"
#include "cdr/cdr_store.h"
#include "cdr_rig.h"
#include "test_main.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Builds a record with fixed times and the given port, dialed number and duration; sort tests pass
// an index as the duration so they can tell equal cells apart.
CdrRecord call(const QString& port, const QString& dialed, const QString& duration = "1.00") {
    return recordOf({port, "0", "OUT", "Voice", "8997", dialed, "", "07-06-21 14:00:00 Th",
                     "07-06-21 14:00:10 Th", "07-06-21 14:01:10 Th", duration, "16", "0", "-73db", "62",
                     "42501"});
}

// Each StoreDir owns its temporary folder and makes the template in its data subfolder before any
// store is built from it.
struct StoreDir {
    QTemporaryDir dir;
    QString templatePath = dir.filePath("data/CDR.mdb");
    StoreDir() {
        QDir().mkpath(dir.filePath("data"));
        CdrStore::makeTemplate(templatePath);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Opens its own named connection. The database and query live in an inner scope, so both are
// destroyed before removeDatabase, which Qt needs in order to drop the connection without a
// warning. A table that doesn't exist gives an empty list.
QStringList columnsOf(const QString& file, const QString& table) {
    QStringList names;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec("SELECT name, type FROM pragma_table_info('" + table + "')");
        while (q.next())
            names << q.value(0).toString() + " " + q.value(1).toString();
    }
    QSqlDatabase::removeDatabase("inspect");
    return names;
}

} // namespace

// The per-gateway database and the calls list that mirrors it.
class TestCdrStore : public QObject {
    Q_OBJECT

private slots:
    void templateHoldsTableCdrWithSixteenTextColumnsInOrder() {
        StoreDir d;
        QStringList expected;
        // Each column is expected as its name plus " TEXT", in the order columnNames gives.
        for (const QString& name : CdrRecord::columnNames())
            expected << name + " TEXT";
        QCOMPARE(columnsOf(d.templatePath, "CDR"), expected);
    }

    void firstRecordBeforeAnyEsnGoesToTheFallbackFile() {
        StoreDir d;
        // The template bytes are read before the store exists, so the test can show later that
        // appending never wrote to the template.
        const QByteArray templateBytes = [&] {
            QFile f(d.templatePath);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // The store gets only the template path and no path of its own, so the first append goes
        // to the fallback file.
        CdrStore store(d.templatePath);
        store.setFallbackPath(d.path("CDR_NO_ESN.mdb"));
        QVERIFY(store.append(call("1", "0501")));
        QCOMPARE(store.path(), d.path("CDR_NO_ESN.mdb"));
        QCOMPARE(store.count(), 1);
        QFile t(d.templatePath);
        QVERIFY(t.open(QIODevice::ReadOnly));
        QCOMPARE(t.readAll(), templateBytes);
    }

    void valuesComeBackExactlyAsStored_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("leading zero") << "0501234567";
        QTest::newRow("two decimals") << "2.10";
        // Spaces and leading zeros would be lost if the value were stored as a number, so each
        // case checks an exact round trip.
        QTest::newRow("number-like with spaces") << " 007 ";
        QTest::newRow("empty") << "";
        // A value holding a quote and SQL text must come back as plain text, and the table must
        // still be there for the read.
        QTest::newRow("quote and SQL") << "x'); DROP TABLE CDR;--";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Ωμέγα");
    }
    void valuesComeBackExactlyAsStored() {
        QFETCH(QString, value);
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR12345.mdb"));
        // The value goes into both the dialed cell and the duration cell.
        CdrRecord r = call("1", value, value);
        QVERIFY(store.append(r));
        QList<CdrRecord> back;
        QVERIFY(store.forEachRecord([&](const CdrRecord& x) { back << x; }));
        QCOMPARE(back.size(), 1);
        QCOMPARE(back[0][CdrRecord::Dialed_CLI], value);
        QCOMPARE(back[0][CdrRecord::Duration], value);
        // An empty value must read back as an empty string, not as a null one.
        QCOMPARE(back[0][CdrRecord::Dialed_CLI].isNull(), false);
    }

    void recordWithoutPortAndSimIsNotStored() {
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR1.mdb"));
        QSignalSpy stored(&store, &CdrStore::recordStored);
        CdrRecord r = call("", "0501");
        r[CdrRecord::sim] = "";
        // append reports success even though a record with neither port nor SIM is skipped: no row
        // is written and recordStored isn't emitted.
        QVERIFY(store.append(r));
        QCOMPARE(store.count(), 0);
        QCOMPARE(stored.count(), 0);
    }

    void existingFileWithoutTheTableGetsIt() {
        StoreDir d;
        {
            QFile f(d.path("data/CDR7.mdb"));
            QVERIFY(f.open(QIODevice::WriteOnly)); // an empty file: SQLite reads it as an empty database
        }
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR7.mdb"));
        QVERIFY(store.append(call("1", "0501")));
        QCOMPARE(store.count(), 1);
    }

    // A file that is no database fails to open, and the store lets go of its
    // connection without Qt's "still in use" warning; the next file opens as usual.
    void failedOpenLetsGoOfItsConnectionCleanly() {
        StoreDir d;
        {
            QFile f(d.path("data/CDR9.mdb"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4096 bytes of 'x' are not a SQLite file, so the open fails when the first statement
            // is prepared.
            f.write(QByteArray(4096, 'x'));
        }
        // The test fails if Qt warns that the connection is still in use while the store lets go
        // of it.
        QTest::failOnWarning(QRegularExpression("still in use"));
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR9.mdb"));
        QVERIFY(!store.open());
        QVERIFY2(store.lastError().startsWith("cannot prepare"), qPrintable(store.lastError()));
        QVERIFY(!store.append(call("1", "0501")));
        // Switching to a new path recovers: the new file is created and takes the record.
        store.setPath(d.path("data/CDR10.mdb"));
        QVERIFY(store.append(call("1", "0501")));
        QCOMPARE(store.count(), 1);
    }

    void missingTemplateStillGivesAStore() {
        StoreDir d;
        // The template path names a file that doesn't exist; the store still creates its own file
        // and doesn't create the template.
        CdrStore store(d.path("data/none.mdb"));
        store.setPath(d.path("data/CDR8.mdb"));
        QVERIFY(store.append(call("1", "0501")));
        QCOMPARE(store.count(), 1);
        QVERIFY(!QFileInfo::exists(d.path("data/none.mdb")));
    }

    void theTemplateIsNeverWritten() {
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.templatePath);
        QVERIFY(!store.append(call("1", "0501")));
        // A path that reaches the template through ".." is refused as well.
        store.setPath(d.path("data/../data/CDR.mdb"));
        QVERIFY(!store.append(call("1", "0501")));
        // A second store built from the template starts empty, and the template has no pending
        // table, so neither refused append wrote to it.
        CdrStore other(d.templatePath);
        other.setPath(d.path("data/CDR2.mdb"));
        QCOMPARE(other.count(), 0);
        QCOMPARE(columnsOf(d.templatePath, "CDR_PENDING"), QStringList());
    }

    void clearKeepsPendingRecordsAndTheNextStoreCountsOne() {
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR3.mdb"));
        QVERIFY(store.append(call("1", "a")));
        QVERIFY(store.append(call("1", "b")));
        // A pending entry holds the two keys "11" and "17", a digest and a record, and isPending
        // looks it up by the two keys.
        QVERIFY(store.putPending({"11", "17", "x", call("2", "p")}));
        QSignalSpy cleared(&store, &CdrStore::cleared);
        // clear emits cleared once, empties the stored records and leaves the pending entry in
        // place.
        QVERIFY(store.clear());
        QCOMPARE(cleared.count(), 1);
        QCOMPARE(store.count(), 0);
        QVERIFY(store.isPending("11", "17"));
        // After the clear the count starts again from one.
        QVERIFY(store.append(call("1", "c")));
        QCOMPARE(store.count(), 1);
    }

    void confirmedPendingRecordMovesOnceAndIsRemembered() {
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR4.mdb"));
        QVERIFY(store.putPending({"11", "17", "digest", call("1", "0501")}));
        QVERIFY(store.putPending({"11", "17", "digest", call("1", "0501")})); // offered again: one entry
        QCOMPARE(store.pendingFor("11").size(), std::size_t(1));
        // commitPending hands back the moved record; a second call with the same keys finds
        // nothing to move.
        const auto moved = store.commitPending("11", "17");
        QVERIFY(moved);
        QCOMPARE((*moved)[CdrRecord::Dialed_CLI], QStringLiteral("0501"));
        QVERIFY(!store.commitPending("11", "17"));
        QCOMPARE(store.count(), 1);
        // wasStored matches on all three parts, so a different digest or a different first key
        // gives false.
        QVERIFY(store.wasStored("11", "17", "digest"));
        QVERIFY(!store.wasStored("11", "17", "another"));
        QVERIFY(!store.wasStored("13", "17", "digest"));
    }

    void failedMoveLeavesTheRecordPending() {
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR5.mdb"));
        QVERIFY(store.putPending({"11", "17", "x", call("1", "0501")}));
        // A gate that returns false makes the write fail, so the move is abandoned and lastError
        // is set.
        store.setWriteGate([] { return false; });
        QVERIFY(!store.commitPending("11", "17"));
        QVERIFY(!store.lastError().isEmpty());
        // An empty function removes the gate before the pending state is checked.
        store.setWriteGate({});
        QVERIFY(store.isPending("11", "17"));
        QCOMPARE(store.count(), 0);
    }

    // The calls list.
    void listAppendsWithoutReset() {
        CallsListModel list;
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
        list.append(call("1", "0501"));
        list.append(call("2", "0502"));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(inserted.count(), 2);
        // The second rowsInserted signal carries first row 1, the position right after the first
        // append.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);
        QCOMPARE(list.rowCount(), 2);
        QCOMPARE(list.data(list.index(1, CdrRecord::Dialed_CLI)).toString(), QStringLiteral("0502"));
        // The header text comes from column 5 and contains a backslash.
        QCOMPARE(list.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Dialed \\ CLI number"));
        QCOMPARE(list.record(0), call("1", "0501"));
    }

    void listSortsByAColumnAndReverses() {
        CallsListModel list;
        for (const char* n : {"0503", "0501", "0502", "0501"})
            list.append(call("1", n, n));
        list.sort(CdrRecord::Dialed_CLI, Qt::AscendingOrder);
        QStringList order;
        for (int r = 0; r < list.rowCount(); ++r)
            order << list.cell(r, CdrRecord::Dialed_CLI);
        QCOMPARE(order, (QStringList{"0501", "0501", "0502", "0503"}));
        list.sort(CdrRecord::Dialed_CLI, Qt::DescendingOrder);
        order.clear();
        for (int r = 0; r < list.rowCount(); ++r)
            order << list.cell(r, CdrRecord::Dialed_CLI);
        QCOMPARE(order, (QStringList{"0503", "0502", "0501", "0501"}));
        list.append(call("1", "0500"));
        // A row appended after a sort goes to the end, not to its sorted place, so index 4 holds
        // "0500".
        QCOMPARE(list.cell(4, CdrRecord::Dialed_CLI), QStringLiteral("0500"));
    }

    // The sort orders rows by the first bytes of their cells before it reads the rest: cells that share
    // those bytes, or end within them, must still come out in plain text order, equal cells in the order
    // they were (the duration column tells equal cells apart).
    void listSortsCellsThatShareTheirFirstBytes_data() {
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("times of one day") << QStringList{"07-06-21 14:00:10 Th", "07-06-21 09:59:59 Th",
                                                         "07-06-21 14:00:09 Th", "07-06-20 23:59:59 We"};
        QTest::newRow("eight bytes and longer")
            << QStringList{"123456789", "12345678", "1234567", "12345678", "123456780", ""};
        QTest::newRow("short and equal") << QStringList{"b", "", "a", "b", "ab", "a"};
        QTest::newRow("beyond ASCII") << QStringList{"0501é", "0501e", "0501\u00e9x", "0501"};
    }
    void listSortsCellsThatShareTheirFirstBytes() {
        QFETCH(QStringList, cells);
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            CallsListModel list;
            std::vector<std::pair<QByteArray, int>> expected;
            for (int i = 0; i < cells.size(); ++i) {
                list.append(call("1", cells[i], QString::number(i)));
                // The expected order is plain byte order of the UTF-8 text, and the index stored
                // as the duration records each cell's original place.
                expected.emplace_back(cells[i].toUtf8(), i);
            }
            // stable_sort keeps equal cells in their original order in both directions, because
            // the descending case compares b < a instead of reversing the list.
            std::stable_sort(expected.begin(), expected.end(), [order](const auto& a, const auto& b) {
                return order == Qt::AscendingOrder ? a.first < b.first : b.first < a.first;
            });
            list.sort(CdrRecord::Dialed_CLI, order);
            for (int r = 0; r < list.rowCount(); ++r) {
                QCOMPARE(list.cell(r, CdrRecord::Dialed_CLI).toUtf8(), expected[std::size_t(r)].first);
                // Comparing the duration cell checks that equal cells come out in the order they
                // were appended.
                QCOMPARE(list.cell(r, CdrRecord::Duration), QString::number(expected[std::size_t(r)].second));
            }
        }
    }

    // Rows are held in fixed-size pieces; a list larger than one piece keeps every row in its place,
    // sorted or not, and a row appended after a sort lands at the end.
    void listKeepsEveryRowAcrossItsStoragePieces() {
        CallsListModel list;
        const int rows = 70000; // more row numbers than one piece, more text than one block
        for (int i = 0; i < rows; ++i)
            list.append(call(QString::number(i % 2 + 1),
                             QStringLiteral("%1").arg(rows - i, 6, 10, QLatin1Char('0'))));
        QCOMPARE(list.rowCount(), rows);
        QCOMPARE(list.cell(0, CdrRecord::Dialed_CLI), QStringLiteral("070000"));
        QCOMPARE(list.cell(rows - 1, CdrRecord::Dialed_CLI), QStringLiteral("000001"));
        // Row 66000 was appended with i even, so its port is 1.
        QCOMPARE(list.cell(66000, CdrRecord::port), QStringLiteral("1"));
        list.sort(CdrRecord::Dialed_CLI, Qt::AscendingOrder);
        QCOMPARE(list.cell(0, CdrRecord::Dialed_CLI), QStringLiteral("000001"));
        // After the ascending sort, row r holds r + 1, so row 65536 holds "065537".
        QCOMPARE(list.cell(65536, CdrRecord::Dialed_CLI), QStringLiteral("065537"));
        QCOMPARE(list.cell(rows - 1, CdrRecord::Dialed_CLI), QStringLiteral("070000"));
        list.append(call("1", "000000"));
        QCOMPARE(list.cell(rows, CdrRecord::Dialed_CLI), QStringLiteral("000000"));
        // record returns the whole row that sorted last; it was the first one appended, with port
        // 1.
        QCOMPARE(list.record(rows - 1), call("1", "070000"));
    }

    void listLoadsWhatTheStoreHolds() {
        StoreDir d;
        CdrStore store(d.templatePath);
        store.setPath(d.path("data/CDR6.mdb"));
        for (const char* n : {"a", "b", "c"})
            QVERIFY(store.append(call("1", n)));
        CallsListModel list;
        // The stale row already in the list must be replaced, not kept, so total reads 3 after
        // loadFrom.
        list.append(call("9", "stale"));
        QVERIFY(list.loadFrom(store));
        QCOMPARE(list.total(), 3);
        QCOMPARE(list.cell(2, CdrRecord::Dialed_CLI), QStringLiteral("c"));
        list.clear();
        QCOMPARE(list.rowCount(), 0);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCdrStore)
#include "tst_cdr_store.moc"
