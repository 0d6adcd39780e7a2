/*
 * Unit tests for DelaTable, a fixed-capacity row model of number, extension and waiting-time
 * entries in Unlimited and Limited kinds, and for the delacsv import, export and report functions.
 * The row tests fill a table with distinct values and check removal, sorting, editing rules and
 * the read limit. The file tests write raw bytes to a temporary directory, import them and compare
 * the entries, the dropped count and the report text. Several data tables pin down the line-end
 * handling, the refusal of non-text files and the per-line report of refused and unread lines.
 */
#include "config/dela_csv.h"
#include "config/dela_table.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using Entry = DelaTable::Entry;

// Row i gets number 1000000+i and extension 200+i, for example row 3 gets "1000003" and "203",
// with an empty waiting time. The numbers are distinct, which the neighbour check after a removal
// relies on.
void fill(DelaTable& table, int count) {
    for (int i = 0; i < count; ++i)
        table.setEntry(i, {QString::number(1000000 + i), QString::number(200 + i), {}});
}

// Returns an empty string when the file cannot be opened or is written short, rather than a path
// to a partial file.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// An unreadable file yields a visible marker rather than empty bytes, so it can never match an
// expected empty content.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestDelaTable : public QObject {
    Q_OBJECT
private slots:
    void removingARowMovesTheRestUp_data() {
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("removed");
        QTest::newRow("middle of three") << 3 << 1;
        QTest::newRow("last of three") << 3 << 2;
        QTest::newRow("first of one") << 1 << 0;
        // Removing row 100 needs kRows above 100. importCountsLinesPastTheTable shows kRows is
        // 259, since 300 lines leave 41 past the table.
        QTest::newRow("middle of a full table") << DelaTable::kRows << 100;
        QTest::newRow("end of a full table") << DelaTable::kRows << DelaTable::kRows - 1;
    }
    void removingARowMovesTheRestUp() {
        QFETCH(int, filled);
        QFETCH(int, removed);
        DelaTable table(DelaTable::Kind::Unlimited);
        fill(table, filled);
        // The entry below the removed row is captured first; when the last filled row is removed,
        // the expectation is an empty Entry.
        const Entry after = removed + 1 < filled ? table.entry(removed + 1) : Entry{};
        table.removeRow(removed);
        QCOMPARE(table.filledCount(), filled - 1);
        QCOMPARE(table.entry(removed), after);
        // The old last filled row must now be empty, and entries() must return only the filled
        // rows.
        QCOMPARE(table.entry(filled - 1), Entry{});
        QCOMPARE(int(table.entries().size()), filled - 1);
        // Adjacent rows must differ, so the shift cannot have copied a row twice.
        for (int row = 0; row + 1 < filled - 1; ++row)
            QVERIFY(table.entry(row).number != table.entry(row + 1).number);
    }

    void sortKeepsEmptyRowsLast() {
        DelaTable table(DelaTable::Kind::Limited);
        table.setEntry(0, {"300", "3", "30"});
        table.setEntry(1, {"100", "1", "200"});
        table.setEntry(2, {"200", "2", "9"});
        // A Limited table has a waiting-time column, which is the second sort key here.
        table.sort(DelaTable::Number, Qt::DescendingOrder);
        QCOMPARE(table.entry(0).number, QStringLiteral("300"));
        QCOMPARE(table.entry(2).number, QStringLiteral("100"));
        QCOMPARE(int(table.entries().size()), 3);
        table.sort(DelaTable::WaitingTime, Qt::AscendingOrder);
        // Waiting times sort as numbers: 9 < 30 < 200.
        QCOMPARE(table.entry(0).waitingTime, QStringLiteral("9"));
        QCOMPARE(table.entry(2).waitingTime, QStringLiteral("200"));
        // After sorting, three filled rows still leave row 3 as the first empty one.
        QCOMPARE(table.firstEmptyRow(), 3);
    }

    // The extension cell takes what is typed: "update" and "Write " refuse what cannot be sent.
    void cellsTakeWhatIsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << "202";
        // The comma, the carriage return followed by a command, and the 51 characters, one over
        // the 50 that import accepts, are all stored unchanged.
        QTest::newRow("comma") << "20,2";
        QTest::newRow("carriage return") << "202\rC_DAC";
        QTest::newRow("fifty-one characters") << QString(51, '7');
    }
    void cellsTakeWhatIsTyped() {
        QFETCH(QString, text);
        DelaTable table(DelaTable::Kind::Unlimited);
        fill(table, 1);
        QVERIFY(table.setData(table.index(0, DelaTable::Extension), text));
        QCOMPARE(table.entry(0).extension, text);
        // Only the unlimited extension is edited.
        QVERIFY(!table.setData(table.index(0, DelaTable::Number), "1"));
        DelaTable limited(DelaTable::Kind::Limited);
        QVERIFY(!limited.setData(limited.index(0, DelaTable::Extension), "1"));
    }

    void readStopsAtTheLastRow() {
        DelaTable table(DelaTable::Kind::Unlimited);
        // After beginRead, appendRead accepts exactly kRows entries and refuses the next one,
        // leaving the last row as the kRows-th entry.
        table.beginRead();
        for (int i = 0; i < DelaTable::kRows; ++i)
            QVERIFY(table.appendRead({QString::number(i + 1), "1", {}}));
        QVERIFY(!table.appendRead({"999", "1", {}}));
        QCOMPARE(table.filledCount(), DelaTable::kRows);
        QCOMPARE(table.entry(DelaTable::kRows - 1).number, QString::number(DelaTable::kRows));
    }

    void exportWritesTheDocumentedLines() {
        QTemporaryDir dir;
        const QString path = dir.filePath("dela.csv");
        // Each entry becomes "number,extension," followed by CR LF; the empty third field leaves
        // the trailing comma.
        QVERIFY(delacsv::exportFile(path, {{"1234567", "201", {}}, {"7654321", "202", {}}}));
        QCOMPARE(fileBytes(path), QByteArray("1234567,201,\r\n7654321,202,\r\n"));
    }

    void exportThatFailsKeepsTheOldFile() {
        QTemporaryDir dir;
        // A folder cannot be replaced by a file: the write fails and nothing is lost.
        const QString path = dir.filePath("taken");
        // A directory at the target path makes the export fail, and the directory is left in
        // place.
        QVERIFY(QDir(dir.path()).mkdir("taken"));
        QVERIFY(!delacsv::exportFile(path, {{"1", "2", {}}}));
        QVERIFY(QFileInfo(path).isDir());
        // A complete export replaces an old file only at its end.
        const QString old = writeFile(dir, "old.csv", "5,6,\r\n");
        QVERIFY(delacsv::exportFile(old, {{"1", "2", {}}}));
        QCOMPARE(fileBytes(old), QByteArray("1,2,\r\n"));
    }

    void importReadsTheFormat_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("extensions");
        QTest::newRow("export format") << QByteArray("1234567,201,\r\n7654321,202,\r\n")
                                       << QStringList{"1234567", "7654321"} << QStringList{"201", "202"};
        QTest::newRow("number only") << QByteArray("1234567\n") << QStringList{"1234567"} << QStringList{""};
        // The three leading UTF-8 byte-order-mark bytes are skipped before the first number.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                       "1234567,201\n")
                                         << QStringList{"1234567"} << QStringList{"201"};
        QTest::newRow("no final line end") << QByteArray("1,2") << QStringList{"1"} << QStringList{"2"};
        QTest::newRow("empty first field ends")
            << QByteArray("1,2\n,3\n4,5\n") << QStringList{"1"} << QStringList{"2"};
        // An empty file is a successful import with no entries.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
        // Files come from editors on every system: CR, LF and CR LF each end a line.
        QTest::newRow("LF line ends") << QByteArray("1234567,201,\n7654321,202,\n")
                                      << QStringList{"1234567", "7654321"} << QStringList{"201", "202"};
        QTest::newRow("CR line ends") << QByteArray("1234567,201,\r7654321,202,\r")
                                      << QStringList{"1234567", "7654321"} << QStringList{"201", "202"};
        QTest::newRow("CR line ends, last line without one")
            << QByteArray("1234567,201\r7654321") << QStringList{"1234567", "7654321"}
            << QStringList{"201", ""};
        QTest::newRow("mixed line ends")
            << QByteArray("1,2\r\n3,4\r5,6\n7,8") << QStringList{"1", "3", "5", "7"}
            << QStringList{"2", "4", "6", "8"};
        // LF followed by CR counts as one line end, not a blank line, which would otherwise stop
        // the import before "3,4".
        QTest::newRow("LF CR line ends")
            << QByteArray("1,2\n\r3,4\n\r5,6") << QStringList{"1", "3", "5"} << QStringList{"2", "4", "6"};
        // Two CRs in a row make a blank line, which ends the import, so "3,4" is not read.
        QTest::newRow("a blank line ends with CR line ends too")
            << QByteArray("1,2\r\r3,4\r") << QStringList{"1"} << QStringList{"2"};
        // Forty CR-ended entries, numbers 3000000 to 3000039 with extensions 100 to 139, contain
        // no LF at all. Each CR must still split a line.
        QByteArray manyCr;
        QStringList manyNumbers, manyExtensions;
        for (int i = 0; i < 40; ++i) {
            manyCr += QByteArray::number(3000000 + i) + ',' + QByteArray::number(100 + i) + ",\r";
            manyNumbers << QString::number(3000000 + i);
            manyExtensions << QString::number(100 + i);
        }
        QTest::newRow("CR line ends, longer than one line may be") << manyCr << manyNumbers << manyExtensions;
    }
    void importReadsTheFormat() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, extensions);
        QTemporaryDir dir;
        const auto result = delacsv::importFile(writeFile(dir, "in.csv", bytes));
        QVERIFY(result.ok);
        QStringList gotNumbers, gotExtensions;
        for (const auto& e : result.entries) {
            gotNumbers << e.number;
            gotExtensions << e.extension;
        }
        QCOMPARE(gotNumbers, numbers);
        QCOMPARE(gotExtensions, extensions);
        // None of these formats drops a line.
        QCOMPARE(result.dropped, 0);
    }

    void importRoundTripsAFullTable() {
        QTemporaryDir dir;
        DelaTable table(DelaTable::Kind::Unlimited);
        fill(table, DelaTable::kRows);
        const QString path = dir.filePath("full.csv");
        QVERIFY(delacsv::exportFile(path, table.entries()));
        const auto result = delacsv::importFile(path);
        QVERIFY(result.ok);
        // A full exported table comes back identical, including the empty waiting times.
        QCOMPARE(result.entries, table.entries());
    }

    void importCountsLinesPastTheTable() {
        QTemporaryDir dir;
        QByteArray bytes;
        // 300 lines against 259 rows: the entries stop at 5000258, and the remaining 41 lines are
        // counted as dropped.
        for (int i = 0; i < 300; ++i)
            bytes += QByteArray::number(5000000 + i) + ",1,\r\n";
        const auto result = delacsv::importFile(writeFile(dir, "300.csv", bytes));
        QVERIFY(result.ok);
        QCOMPARE(int(result.entries.size()), DelaTable::kRows);
        QCOMPARE(result.dropped, 300 - DelaTable::kRows);
        QCOMPARE(result.entries.back().number, QString::number(5000000 + DelaTable::kRows - 1));
        QCOMPARE(delacsv::report(result),
                 QStringLiteral("The file holds more entries than the table: 41 lines past row 259 were not "
                                "imported."));
    }

    // A file that is not text is refused whole: "Error Import file !".
    void importRefusesFilesThatAreNotText_data() {
        QTest::addColumn<QByteArray>("bytes");
        // A single line of 1048576 digits plus a line end.
        QTest::newRow("file over the size limit") << QByteArray(1024 * 1024, '1') + "\n";
        // The bytes 0xFF and 0xFE can never appear in valid UTF-8.
        QTest::newRow("not UTF-8") << QByteArray("1,2\n12\xff\xfe,1\n");
        // A CR splits a three-byte UTF-8 sequence after its second byte. The file as a whole is
        // invalid, so it is refused entirely instead of dropping one line.
        QTest::newRow("UTF-8 character cut by a line end") << QByteArray("12\xe2\x82\r\xac,1\r");
        QByteArray binary;
        // Multiplying by 7, which shares no factor with 256, cycles through every byte value,
        // invalid UTF-8 included.
        for (int i = 0; i < 4096; ++i)
            binary += char(i * 7 % 256);
        QTest::newRow("binary") << binary;
    }
    void importRefusesFilesThatAreNotText() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const auto result = delacsv::importFile(writeFile(dir, "bad.csv", bytes));
        QVERIFY(!result.ok);
        QVERIFY(result.entries.empty());
    }

    // In a text file each line stands on its own: the gateway's values are
    // imported, every other line is refused by its number with the field and the
    // reason, and the lines an empty first field leaves unread are counted.
    void importNamesEveryLineItLeavesOut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("report");
        const QString head = "Not every line of the file was imported:\n";
        const QString badNumber = "the IN/OUT number have to be 1 to 50 digits.";
        const QString badExtension = "the extention number have to be 1 to 50 digits.";
        QTest::newRow("letters in a number") << QByteArray("1a2b,201\n1234567,202\n")
                                             << QStringList{"1234567"} << head + "line 1: " + badNumber;
        QTest::newRow("a command as extension") << QByteArray("1234567,C_RST11\r\n7654321,202,\r\n")
                                                << QStringList{"7654321"} << head + "line 1: " + badExtension;
        QTest::newRow("line separator U+2028 in a number")
            << QByteArray("1,2\n123\xe2\x80\xa8"
                          "4,201\n")
            << QStringList{"1"} << head + "line 2: " + badNumber;
        QTest::newRow("escape inside a line") << QByteArray("1234567,201\x1b"
                                                            "C_DAC\r\n5,6\r\n")
                                              << QStringList{"5"} << head + "line 1: " + badExtension;
        // The explicit size of 13 keeps the embedded NUL: 9 bytes before it, the NUL, and 3 after.
        // Without the size the bytes would stop at the NUL.
        QTest::newRow("NUL") << QByteArray("1234567,2\0"
                                           "01\n",
                                           13)
                             << QStringList{} << head + "line 1: " + badExtension;
        // Fields are not trimmed, so a tab or a space makes the number invalid.
        QTest::newRow("tab after a number")
            << QByteArray("1234567\t,201\n") << QStringList{} << head + "line 1: " + badNumber;
        QTest::newRow("space before a number")
            << QByteArray(" 1234567,201\n") << QStringList{} << head + "line 1: " + badNumber;
        QTest::newRow("number over fifty digits")
            << QByteArray(51, '1') + ",1\n" + QByteArray(50, '2') + ",1\n"
            << QStringList{QString(50, '2')} << head + "line 1: " + badNumber;
        QTest::newRow("blank line: the lines after it are counted")
            << QByteArray("1,2\n\n3,4\n\n5,6\n") << QStringList{"1"}
            << head + "line 2 has no IN/OUT number, which ends the import: 2 lines from there on were left "
                      "unread.";
        // Here the stopping line ",3" is itself non-blank, so it is the 1 line counted.
        QTest::newRow("an extension without its number ends the import too")
            << QByteArray("1,2\r\n,3\r\n") << QStringList{"1"}
            << head + "line 2 has no IN/OUT number, which ends the import: 1 line from there on was left "
                      "unread.";
        QTest::newRow("blank lines at the end say nothing")
            << QByteArray("1,2\r\n3,4\r\n\r\n\r\n") << QStringList{"1", "3"} << QString();
        QTest::newRow("refusals, then the end of the entries")
            << QByteArray("1,2\nx,3\n4,y\n\n5,6\n") << QStringList{"1"}
            << head + "line 2: " + badNumber + "\nline 3: " + badExtension +
                   "\nline 4 has no IN/OUT number, which ends the import: 1 line from there on was left "
                   "unread.";
        QByteArray many = "1,2\n";
        QString listed = head;
        for (int line = 2; line <= 14; ++line) {
            many += "9" + QByteArray::number(line) + "a,1\n";
            if (line <= 11)
                listed += "line " + QString::number(line) + ": " + badNumber + "\n";
        }
        QTest::newRow("ten refusals listed, the rest counted")
            << many << QStringList{"1"} << listed + "3 more lines were refused the same way.";
    }
    void importNamesEveryLineItLeavesOut() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, numbers);
        QFETCH(QString, report);
        QTemporaryDir dir;
        const auto result = delacsv::importFile(writeFile(dir, "in.csv", bytes));
        QVERIFY(result.ok);
        QStringList got;
        for (const auto& e : result.entries)
            got << e.number;
        QCOMPARE(got, numbers);
        QCOMPARE(delacsv::report(result), report);
    }

    // A path that cannot be opened gives ok false.
    void importRefusesAMissingFile() { QVERIFY(!delacsv::importFile("/nonexistent/dela.csv").ok); }
};

HALYARD_TEST_GUILESS_MAIN(TestDelaTable)
#include "tst_dela_table.moc"
