/*
 * Tests the calls-report export: the CSV and XML writers fed from an in-memory row source, the
 * automatic export CallsReport makes when the store reaches the Max setting, manual exports
 * through ExportManual, and Refresh, Clear and SaveSetting. Writer tests drive cdrexport straight
 * into a QBuffer. The other tests build a ReportRig, whose members share one temporary folder, a
 * simulated clock, a scripted prompter and one CdrStore. Storing rows through the rig is what sets
 * off automatic exports, so each test sets Max, Format, Header or Mode before it calls storeRows.
 * Prompts are answered from the script, and testsupport::settle runs before any effect of an
 * answer is checked.
 */
#include "cdr/calls_list_model.h"
#include "cdr/calls_report.h"
#include "cdr/cdr_download.h"
#include "cdr/cdr_export.h"
#include "cdr/cdr_store.h"
#include "cdr_rig.h"
#include "link/c_spooling.h"
#include "progress/queue_progress_clock.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/cdr_settings.h"
#include "test_main.h"
#include "test_support.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The two rows of the expected files in tests/cdr/data.
QList<CdrRecord> sampleRows() {
    // Row 2 leaves some cells empty and runs past midnight, so the expected files cover empty
    // fields as well as full ones.
    return {
        recordOf({"1", "0", "IN", "Voice", "8997201234", "0501234567", "035551234", "07-06-23 14:30:00 We",
                  "07-06-23 14:30:12 We", "07-06-23 14:32:17 We", "2.05", "16", "0", "-73db", "62", "42501"}),
        recordOf({"2", "3", "OUT", "SMS", "8997209999", "0509876543", "", "07-06-23 23:59:50 We",
                  " 00:00:00 00", "07-06-24 00:00:05 Th", "0", "17", "", "-91db", "", "42502"})};
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // Returns the marker "<missing>" when the file can't be opened, so comparing against a missing
    // file fails with a readable value instead of matching an empty export.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

cdrexport::RowSource sourceOf(const QList<CdrRecord>& rows) {
    // The lambda captures its own copy of rows, so the source stays usable after the caller's list
    // is gone; each call visits every row in order and then returns true.
    return [rows](const auto& visit) {
        for (const CdrRecord& r : rows) {
            // utf8 is declared inside the loop, and cells are filled from it, so each row's
            // encoded text stays in scope until visit returns.
            std::array<QByteArray, CdrRecord::kColumns> utf8;
            cdrexport::Cells cells;
            for (int c = 0; c < CdrRecord::kColumns; ++c) {
                utf8[std::size_t(c)] = r[c].toUtf8();
                cells[std::size_t(c)] = utf8[std::size_t(c)];
            }
            visit(cells);
        }
        return true;
    };
}

// Members are constructed in declaration order, and later ones are built from earlier ones (paths
// from dir, spool and bar from time, download and report from several), so reordering them would
// build objects from members that are not yet constructed.
struct ReportRig {
    QTemporaryDir dir;
    AppPaths paths{dir.path()};
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    CSpooling spool{time};
    QueueProgressClock bar{time, QueueProgressClock::Variant::CdrBar};
    CdrStore store{paths.inDataDir("CDR.mdb")};
    CallsListModel list;
    CdrDownload download{{spool, bar, time, prompter, store}};
    CdrSettings settings;
    CallsReport report{{paths, store, list, download, bar, prompter, settings}};
    // The report's ESN and clock sources read these fields each time they are called, so a test
    // can change them after the rig is built.
    QString esn = "12345";
    // The clock gives the name part "(21 - 06-07 14,35,12)" from the first three and last three
    // entries; the fourth entry, "05", never appears in a name.
    std::array<QString, 7> clock{"21", "06", "07", "05", "14", "35", "12"};
    // The export folder lies inside the temporary directory, so every exported file is removed
    // along with it.
    QString exports = dir.filePath("exports");

    ReportRig() {
        QDir().mkpath(paths.dataDir());
        // The template has to exist before the store is pointed at its live file.
        CdrStore::makeTemplate(paths.inDataDir("CDR.mdb"));
        QDir().mkpath(exports);
        QFile marker(exports + "/readme.txt"); // the folder holds a file
        marker.open(QIODevice::WriteOnly);
        // The live file name carries the same ESN that the report's source returns.
        store.setPath(paths.inDataDir("CDR12345.mdb"));
        settings.Path = exports;
        report.setEsnSource([this] { return esn; });
        report.setClockSource([this] { return clock; });
    }
    // Alternates the two sample rows and numbers SimID from 0 so that every row differs; for n = 3
    // it stores sample rows 1, 2, 1 with SimIDs 0, 1, 2. Each append can set off an automatic
    // export once the store reaches Max.
    void storeRows(int n) {
        for (int i = 0; i < n; ++i) {
            CdrRecord r = sampleRows()[i % 2];
            r[CdrRecord::SimID] = QString::number(i);
            store.append(r);
        }
    }
    // Lists only names that start with CDR_, sorted by name, which leaves the readme marker out.
    QStringList exportFiles() const { return QDir(exports).entryList({"CDR_*"}, QDir::Files, QDir::Name); }
};

} // namespace

// The export formats, the manual and automatic exports and "Save Setting".
class TestCdrExport : public QObject {
    Q_OBJECT

private slots:
    void formatsMatchTheExpectedFilesByteForByte_data() {
        // Formats are given by number: 1 writes CSV and 2 writes XML.
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QString>("expectedFile");
        QTest::newRow("CSV with header") << 1 << true << "data/calls_header.csv";
        QTest::newRow("CSV without header") << 1 << false << "data/calls.csv";
        QTest::newRow("XML") << 2 << false << "data/calls.xml";
    }
    void formatsMatchTheExpectedFilesByteForByte() {
        QFETCH(int, format);
        QFETCH(bool, header);
        QFETCH(QString, expectedFile);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The writer fills rows with the number of rows it wrote, which is two for the sample.
        qint64 rows = 0;
        if (format == 1)
            QVERIFY(cdrexport::writeCsv(out, sourceOf(sampleRows()), header, &rows));
        else
            QVERIFY(cdrexport::writeXml(out, sourceOf(sampleRows()), "CDRHG0012345678", &rows));
        QCOMPARE(rows, 2);
        // QFINDTESTDATA returns an empty string when the file isn't found, so the next check stops
        // the test before it compares against "<missing>".
        const QString expected = QFINDTESTDATA(expectedFile);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(out.data(), fileBytes(expected));
    }

    void csvQuotesOnlyWhatWouldBreakARow_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        // The value goes into the first column, and only the start of the output is checked: the
        // value as written plus its field separator.
        QTest::newRow("plain") << "0501" << QByteArray("0501,");
        // A comma would split the value into two fields.
        QTest::newRow("comma") << "a,b" << QByteArray("\"a,b\",");
        // A quote inside a quoted field is doubled, so a,"b is written as "a,""b".
        QTest::newRow("comma and quote") << "a,\"b" << QByteArray("\"a,\"\"b\",");
        // A tab ends neither a field nor a row, so it is written unquoted.
        QTest::newRow("tab stays plain") << "a\tb" << QByteArray("a\tb,");
        QTest::newRow("quote") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\",");
        QTest::newRow("line feed") << "a\nb" << QByteArray("\"a\nb\",");
        QTest::newRow("carriage return") << "a\rb" << QByteArray("\"a\rb\",");
    }
    void csvQuotesOnlyWhatWouldBreakARow() {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        // A default record with only the port cell set; the other cells don't matter because only
        // the start of the output is compared.
        CdrRecord r;
        r[CdrRecord::port] = value;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY(cdrexport::writeCsv(out, sourceOf({r}), false));
        QVERIFY(out.data().startsWith(written));
    }

    void xmlEscapesWhatWouldBreakIt_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("written");
        // The writer pads the Port element's text with one space on each side, and each case looks
        // for the escaped value anywhere in the output.
        QTest::newRow("markup") << "<a&b>" << QByteArray("<Port > &lt;a&amp;b&gt; </Port>");
        QTest::newRow("line break") << "a\r\nb" << QByteArray("<Port > a&#13;&#10;b </Port>");
        // A character with code 1 isn't allowed in XML 1.0 text, so the writer puts the three
        // bytes shown in its place.
        QTest::newRow("control character")
            << QString("a") + QChar(1) << QByteArray("<Port > a\xEF\xBF\xBD </Port>");
    }
    void xmlEscapesWhatWouldBreakIt() {
        QFETCH(QString, value);
        QFETCH(QByteArray, written);
        CdrRecord r;
        r[CdrRecord::port] = value;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY(cdrexport::writeXml(out, sourceOf({r}), "CDR"));
        QVERIFY2(out.data().contains(written), out.data().constData());
    }

    void rootNameKeepsOnlyNameCharacters() {
        QCOMPARE(cdrexport::xmlRootName("CDR12345"), QStringLiteral("CDR12345"));
        // Characters that can't appear in an XML name are dropped rather than replaced: "CDR<1 2>"
        // loses '<', the space and '>' and becomes "CDR12".
        QCOMPARE(cdrexport::xmlRootName("CDR<1 2>"), QStringLiteral("CDR12"));
    }

    // The automatic export.
    void automaticExportWritesTheStoreAndEmptiesIt_data() {
        // Format and header are the texts stored in the settings: format "0" copies the database,
        // "1" writes CSV and "2" writes XML. Every case expects the same name, built from the ESN
        // and the rig's clock, with only the extension changing.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("begins");
        QTest::newRow("CSV with header") << "1"
                                         << "1"
                                         << "CDR_12345 (21 - 06-07 14,35,12).csv" << QByteArray("Port,Sim,");
        QTest::newRow("CSV without header") << "1"
                                            << "0"
                                            << "CDR_12345 (21 - 06-07 14,35,12).csv" << QByteArray("1,0,IN,");
        QTest::newRow("XML") << "2"
                             << "1"
                             << "CDR_12345 (21 - 06-07 14,35,12).xml"
                             << QByteArray("<?xml version=\"1.0\"?>\r\n<CDR>\r\n");
        // A database copy starts with the SQLite file header text, whatever the header setting
        // says.
        QTest::newRow("database copy")
            << "0"
            << "1"
            << "CDR_12345 (21 - 06-07 14,35,12).mdb" << QByteArray("SQLite format 3");
    }
    void automaticExportWritesTheStoreAndEmptiesIt() {
        QFETCH(QString, format);
        QFETCH(QString, header);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, begins);
        ReportRig rig;
        // With Max at 3, the first two rows stay in the store and the third one sets off the
        // export.
        rig.settings.Max = "3";
        rig.settings.Format = format;
        rig.settings.Header = header;
        rig.storeRows(2);
        QCOMPARE(rig.exportFiles(), QStringList());
        QCOMPARE(rig.report.totalText(), QStringLiteral("2"));
        rig.storeRows(1);
        QCOMPARE(rig.exportFiles(), QStringList{fileName});
        const QByteArray bytes = fileBytes(rig.exports + "/" + fileName);
        QVERIFY(bytes.startsWith(begins));
        if (format == "1")
            QCOMPARE(bytes.count("\r\n"), header == "1" ? 4 : 3);
        if (format == "2")
            QCOMPARE(bytes.count("<RECORD_"), 3);
        if (format == "0") {
            // The copy alone holds the rows: none is left behind in the store's write-ahead log.
            QCOMPARE(bytes.mid(18, 2), QByteArray("\x01\x01"));
            // The copy is read through a second store built from the same template and pointed at
            // the exported file.
            CdrStore copy(rig.paths.inDataDir("CDR.mdb"));
            copy.setPath(rig.exports + "/" + fileName);
            QCOMPARE(copy.count(), 3);
        }
        // After the export the store, the list and the total all read zero, and the progress bar
        // isn't left paused.
        QCOMPARE(rig.store.count(), 0);
        QCOMPARE(rig.list.rowCount(), 0);
        QCOMPARE(rig.report.totalText(), QStringLiteral("0"));
        QVERIFY(!rig.bar.isPaused());
    }

    void automaticExportReadsTheStoreNotAStaleList() {
        ReportRig rig;
        rig.settings.Max = "3";
        rig.settings.Format = "1";
        rig.storeRows(2);
        rig.list.clear(); // a list that shows less than the store holds
        rig.list.append(sampleRows()[0]);
        rig.storeRows(1);
        const QByteArray bytes = fileBytes(rig.exports + "/CDR_12345 (21 - 06-07 14,35,12).csv");
        // The four line ends are the header plus the three stored rows; an export read from the
        // list would hold only one row.
        QCOMPARE(bytes.count("\r\n"), 4);
    }

    void secondExportInTheSameSecondGetsASuffix() {
        ReportRig rig;
        rig.settings.Max = "2";
        rig.settings.Format = "1";
        // With Max at 2, four rows make two exports under the same clock value, so the second name
        // takes the suffix (2). The name sort lists that name first because a space sorts before a
        // dot.
        rig.storeRows(4);
        QCOMPARE(rig.exportFiles(), (QStringList{"CDR_12345 (21 - 06-07 14,35,12) (2).csv",
                                                 "CDR_12345 (21 - 06-07 14,35,12).csv"}));
    }

    void exportFolderWithoutAnyFileIsReplacedByTheDefault() {
        ReportRig rig;
        // Removing the marker leaves the export folder empty, and the report then treats it like a
        // missing folder.
        QFile::remove(rig.exports + "/readme.txt");
        rig.settings.Max = "1";
        rig.settings.Format = "1";
        // The spy counts exportPathChanged, so the move to the data folder must be announced
        // exactly once.
        QSignalSpy moved(&rig.report, &CallsReport::exportPathChanged);
        rig.storeRows(1);
        QCOMPARE(rig.report.exportPath(), rig.paths.dataDir());
        QCOMPARE(moved.count(), 1);
        // The file lands in the data folder and the store is still emptied, so the rows end up in
        // an export and are not lost.
        QVERIFY(QFileInfo::exists(rig.paths.dataDir() + "/CDR_12345 (21 - 06-07 14,35,12).csv"));
        QCOMPARE(rig.store.count(), 0);
    }

    void unwritableFolderKeepsTheStoreForCsvAndRepeatsACopy_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("exported");
        // For CSV the export isn't repeated and the rows stay in the store; a database copy is
        // made again in the data folder and the store is emptied.
        QTest::newRow("CSV is not repeated") << "1" << false;
        QTest::newRow("database copy is repeated in the default folder") << "0" << true;
    }
    void unwritableFolderKeepsTheStoreForCsvAndRepeatsACopy() {
        QFETCH(QString, format);
        QFETCH(bool, exported);
        ReportRig rig;
        // A folder that holds files but refuses new ones, even to root.
        rig.settings.Path = "/proc/self";
        rig.settings.Max = "2";
        rig.settings.Format = format;
        rig.storeRows(2);
        // In both cases the export path has moved to the data folder.
        QCOMPARE(rig.report.exportPath(), rig.paths.dataDir());
        QCOMPARE(rig.store.count(), exported ? 0 : 2);
        const QStringList inDefault = QDir(rig.paths.dataDir()).entryList({"CDR_*"}, QDir::Files);
        QCOMPARE(inDefault.size(), exported ? 1 : 0);
    }

    void modeOtherThanZeroNeverExports() {
        ReportRig rig;
        rig.settings.Max = "1";
        // Any Mode other than "0" turns the automatic export off, so even with Max at 1 all three
        // rows stay.
        rig.settings.Mode = "1";
        rig.storeRows(3);
        QCOMPARE(rig.exportFiles(), QStringList());
        QCOMPARE(rig.store.count(), 3);
    }

    void maxThatIsNoNumberMeansAThousand() {
        ReportRig rig;
        rig.settings.Max = "abc";
        rig.settings.Format = "1";
        // Five rows stay far below a limit of a thousand, so nothing is exported.
        rig.storeRows(5);
        QCOMPARE(rig.exportFiles(), QStringList());
    }

    // Manual exports.
    void manualCsvHasTheHeaderAndXmlTheEsnRoot() {
        // Manual exports write the CSV header, name the XML root CDR followed by the ESN, and
        // leave the store's rows in place.
        ReportRig rig;
        rig.storeRows(2);
        const QString csv = rig.dir.filePath("out.csv"), xml = rig.dir.filePath("out.xml");
        rig.report.ExportManual(CallsReport::ExportCsv, csv);
        rig.report.ExportManual(CallsReport::ExportXml, xml);
        QVERIFY(fileBytes(csv).startsWith("Port,Sim,Direction,Type of call,Sim ID,"));
        QVERIFY(fileBytes(xml).contains("\r\n<CDR12345>\r\n"));
        QCOMPARE(rig.store.count(), 2);
    }

    void manualExportAsksBeforeReplacing_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("No keeps the old file") << int(Prompt::Button::No) << false;
        QTest::newRow("Yes replaces it") << int(Prompt::Button::Yes) << true;
    }
    void manualExportAsksBeforeReplacing() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        ReportRig rig;
        rig.storeRows(1);
        const QString csv = rig.dir.filePath("old.csv");
        {
            QFile f(csv);
            f.open(QIODevice::WriteOnly);
            f.write("old");
        }
        // The scripted answer takes effect only when events are processed, which is why the old
        // file still holds "old" before settle runs.
        rig.prompter.script(Prompt::Button(answer));
        rig.report.ExportManual(CallsReport::ExportCsv, csv);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        const Prompt& p = rig.prompter.last();
        QCOMPARE(p.title, QStringLiteral("warning"));
        // The text has two spaces before "already" and CR LF before the question, and both are
        // compared exactly.
        QCOMPARE(p.text, csv + QStringLiteral("  already exists.\r\nDo you want to replace it?"));
        QCOMPARE(p.defaultButton, Prompt::Button::No);
        QCOMPARE(fileBytes(csv), QByteArray("old")); // nothing deleted while the question is open
        // settle lets the answer take effect; only Yes writes the new CSV, which starts with the
        // header.
        testsupport::settle();
        QCOMPARE(fileBytes(csv).startsWith("Port,"), replaced);
    }

    void manualExportRefusesTheLiveStoreAndTheTemplate() {
        ReportRig rig;
        rig.storeRows(1);
        const QByteArray before = fileBytes(rig.store.path());
        // Two refusals follow: the live store as a database target and the template as a CSV
        // target. Each one raises an Error prompt, and the store file keeps its bytes and its row.
        rig.report.ExportManual(CallsReport::ExportDatabase, rig.store.path());
        rig.report.ExportManual(CallsReport::ExportCsv, rig.paths.inDataDir("CDR.mdb"));
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(2));
        QCOMPARE(rig.prompter.prompts()[0].title, QStringLiteral("Error"));
        QCOMPARE(fileBytes(rig.store.path()), before);
        QCOMPARE(rig.store.count(), 1);
    }

    void manualDatabaseCopyHoldsTheRows() {
        ReportRig rig;
        rig.storeRows(3);
        const QString copy = rig.dir.filePath("copy.mdb");
        rig.report.ExportManual(CallsReport::ExportDatabase, copy);
        // The live store keeps a write-ahead log (header bytes 18 and 19 are 2); the copy is a plain file
        // (1).
        QCOMPARE(fileBytes(rig.store.path()).mid(18, 2), QByteArray("\x02\x02"));
        QCOMPARE(fileBytes(copy).mid(18, 2), QByteArray("\x01\x01"));
        // The copy is read back through a fresh store built on the template.
        CdrStore other(rig.paths.inDataDir("CDR.mdb"));
        other.setPath(copy);
        QCOMPARE(other.count(), 3);
    }

    void manualExportThatCannotBeWrittenSaysSo() {
        ReportRig rig;
        rig.storeRows(1);
        // The folders on the way to the target don't exist and aren't created, so the write fails.
        const QString target = rig.dir.filePath("no/such/folder/out.csv");
        rig.report.ExportManual(CallsReport::ExportCsv, target);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Error"));
        // The path in the message uses the platform's native separators.
        QCOMPARE(rig.prompter.last().text, "Error: can't write " + QDir::toNativeSeparators(target));
    }

    // Refresh, clear and "Save Setting".
    void refreshLoadsOnlyWithAnEsn() {
        ReportRig rig;
        rig.storeRows(3);
        // Clearing the list first means that any rows present after Refresh come from the store.
        rig.list.clear();
        // With an empty ESN, Refresh leaves the list empty even though the store holds three rows.
        rig.esn.clear();
        rig.report.Refresh();
        QCOMPARE(rig.list.rowCount(), 0);
        rig.esn = "12345";
        rig.report.Refresh();
        QCOMPARE(rig.list.rowCount(), 3);
        QCOMPARE(rig.report.totalText(), QStringLiteral("3"));
    }

    void clearAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("No") << int(Prompt::Button::No) << 2;
        QTest::newRow("Yes") << int(Prompt::Button::Yes) << 0;
    }
    void clearAsksFirst() {
        QFETCH(int, answer);
        QFETCH(int, left);
        ReportRig rig;
        rig.storeRows(2);
        rig.prompter.script(Prompt::Button(answer));
        rig.report.Clear();
        // settle runs the scripted answer before the counts are read.
        testsupport::settle();
        QCOMPARE(rig.prompter.last().title, QStringLiteral("warning"));
        QCOMPARE(
            rig.prompter.last().text,
            QStringLiteral("this action will clear all the calls report !. \r\nare you sure that you want to "
                           "continue?"));
        QCOMPARE(rig.prompter.last().icon, Prompt::Icon::Warning);
        // No leaves both sample rows; Yes empties the store, the list and the total together.
        QCOMPARE(rig.store.count(), left);
        QCOMPARE(rig.list.rowCount(), left);
        QCOMPARE(rig.report.totalText(), QString::number(left));
    }

    void saveSettingChecksThePathAndTheInterval_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("downLimit");
        QTest::addColumn<bool>("pathMessage");
        QTest::addColumn<QString>("storedDownLimit");
        QTest::newRow("empty path") << ""
                                    << "5" << true << "5";
        QTest::newRow("missing folder") << "/no/such/folder"
                                        << "5" << true << "5";
        QTest::newRow("good folder, interval 0") << "<exports>"
                                                 << "0" << false << "0";
    }
    void saveSettingChecksThePathAndTheInterval() {
        QFETCH(QString, path);
        QFETCH(QString, downLimit);
        QFETCH(bool, pathMessage);
        QFETCH(QString, storedDownLimit);
        ReportRig rig;
        if (path == "<exports>")
            path = rig.exports;
        // Reading the settings back below shows where the fields land: "50" becomes Max, 1 becomes
        // Format "1", and false becomes Header "0".
        const auto shown = rig.report.SaveSetting({downLimit, "50", 1, path, false, QString()});
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(pathMessage ? 1 : 0));
        if (pathMessage) {
            QCOMPARE(rig.prompter.last().title, QStringLiteral("path not found"));
            QCOMPARE(rig.prompter.last().text,
                     QStringLiteral("Path not found ,the path will changed to default value."));
        }
        // An empty or missing path falls back to the data folder, both in what is shown and in
        // what is saved.
        const QString expectedPath = pathMessage ? rig.paths.dataDir() : rig.exports;
        QCOMPARE(shown.path, expectedPath);
        QCOMPARE(shown.downLimit, storedDownLimit);
        const CdrSettings reread = CdrSettings::loadAtStart(rig.paths);
        QCOMPARE(reread.Path, expectedPath);
        QCOMPARE(reread.DownLimit, storedDownLimit);
        QCOMPARE(reread.Max, QStringLiteral("50"));
        QCOMPARE(reread.Format, QStringLiteral("1"));
        QCOMPARE(reread.Header, QStringLiteral("0"));
        // The progress bar text follows the saved interval: 0 turns automatic downloads off, and 5
        // shows the minutes to the next check.
        QCOMPARE(rig.bar.text(), storedDownLimit == "0" ? QStringLiteral("Auto downloading is disable")
                                                        : QStringLiteral("Next check will start in 5 min"));
    }

    // "Check every" is never read as 0 without a word: a text that is not a
    // whole number of minutes is refused, and no setting is saved.
    void checkEveryThatIsNotAWholeNumberIsRefused_data() {
        QTest::addColumn<QString>("downLimit");
        QTest::newRow("letters") << "abc";
        QTest::newRow("negative") << "-5";
        QTest::newRow("fraction") << "2.5";
        QTest::newRow("empty") << "";
    }
    void checkEveryThatIsNotAWholeNumberIsRefused() {
        QFETCH(QString, downLimit);
        ReportRig rig;
        // A saved value of 7 that the test knows lets it see that the refused save leaves the file
        // as it was.
        rig.settings.DownLimit = "7";
        rig.settings.save(rig.paths);
        const auto shown = rig.report.SaveSetting({downLimit, "50", 1, rig.exports, false, {}});
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(rig.prompter.last().text,
                 "\"Check every\" takes a whole number of minutes (0 = no automatic download): \"" +
                     downLimit + "\" is not one. Nothing was saved.");
        QCOMPARE(shown.downLimit, downLimit); // the box keeps what was typed
        QCOMPARE(CdrSettings::loadAtStart(rig.paths).DownLimit, QStringLiteral("7"));
        QCOMPARE(rig.settings.DownLimit, QStringLiteral("7"));
        // Max reads back as "1000", not the "50" that was offered, which shows that no field of
        // the refused save was written.
        QCOMPARE(CdrSettings::loadAtStart(rig.paths).Max, QStringLiteral("1000"));
    }
};

// Runs the test class without a GUI application, through the project's own main macro.
HALYARD_TEST_GUILESS_MAIN(TestCdrExport)
#include "tst_cdr_export.moc"
