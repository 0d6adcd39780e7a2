/*
 * Tests the file-dialog helpers. They give a bare name the chosen filter's extension, remember the
 * last folder used in a settings file with the data folder as fallback, and build the call
 * report's suggested export name from the gateway's ESN. The folder memory is global state set by
 * setMemory, so the folder test clears it again before it returns.
 */
#include "app/console.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "widgets/file_dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The pages' file dialogs: the chosen filter's extension completes a bare name,
// the last folder used is where the next dialog opens.
class TestFileDialogs : public QObject {
    Q_OBJECT

private slots:
    void aNameWithoutExtensionGetsTheChosenFiltersOne_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("expected");
        // The filter's first extension is added only when the name has none of its own; the dot in
        // a folder name such as "v1.2" does not count.
        QTest::newRow("bare name, csv") << "/tmp/calls"
                                        << "Comma Separated Values file (*.csv)"
                                        << "/tmp/calls.csv";
        QTest::newRow("bare name, text chosen of two") << "/tmp/debug"
                                                       << "Text File (*.txt)"
                                                       << "/tmp/debug.txt";
        QTest::newRow("trailing dot") << "/tmp/debug."
                                      << "Rich Text Format (*.rtf)"
                                      << "/tmp/debug.rtf";
        // A name's own extension wins even when it differs from the filter.
        QTest::newRow("own extension kept") << "/tmp/calls.txt"
                                            << "Comma Separated Values file (*.csv)"
                                            << "/tmp/calls.txt";
        QTest::newRow("same extension") << "/tmp/dela.csv"
                                        << "Comma Separated Values file (*.csv)"
                                        << "/tmp/dela.csv";
        QTest::newRow("dot in the folder only") << "/tmp/v1.2/calls"
                                                << "XML file (*.xml)"
                                                << "/tmp/v1.2/calls.xml";
        // A filter of just "*" gives no extension, and an empty name from a cancelled dialog stays
        // empty.
        QTest::newRow("filter without extension") << "/tmp/calls"
                                                  << "All files (*)"
                                                  << "/tmp/calls";
        QTest::newRow("cancelled") << ""
                                   << "XML file (*.xml)"
                                   << "";
    }
    void aNameWithoutExtensionGetsTheChosenFiltersOne() {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(QString, expected);
        QCOMPARE(filedialogs::withFilterSuffix(name, filter), expected);
    }

    void theLastFolderUsedIsWhereTheNextDialogOpens() {
        QTemporaryDir dir;
        const QString data = dir.filePath("data");
        const QString exports = dir.filePath("exports");
        QVERIFY(QDir().mkpath(data));
        QVERIFY(QDir().mkpath(exports));
        // The data folder passed here is the fallback for startFolder when no folder is
        // remembered.
        filedialogs::setMemory(dir.filePath("Setting.xml"), data);
        QCOMPARE(filedialogs::startFolder(), data); // the data folder, not the program folder
        // Remembers the folder of the file's path, not the file itself.
        filedialogs::rememberFolderOf(exports + "/calls.csv");
        QCOMPARE(filedialogs::startFolder(), exports);
        // Kept in the settings file for the next start.
        filedialogs::setMemory(QString(), QString());
        filedialogs::setMemory(dir.filePath("Setting.xml"), data);
        QCOMPARE(filedialogs::startFolder(), exports);
        // A folder that is gone falls back to the data folder.
        QVERIFY(QDir(exports).removeRecursively());
        QCOMPARE(filedialogs::startFolder(), data);
        // Resets the global memory so later tests do not start from this test's folders.
        filedialogs::setMemory(QString(), QString());
    }

    void theExportSuggestsTheGatewaysName_data() {
        QTest::addColumn<QString>("esn");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        // Buttons 1 to 3 choose the .csv, .mdb and .xml extensions.
        QTest::newRow("csv") << "HG0012345678" << 1 << "CDR_HG0012345678.csv";
        QTest::newRow("access") << "HG0012345678" << 2 << "CDR_HG0012345678.mdb";
        QTest::newRow("xml") << "HG0012345678" << 3 << "CDR_HG0012345678.xml";
        // Each of the four path characters "/../" becomes "_", so "HG/../x" gives "HG____x" and
        // the name cannot leave the chosen folder.
        QTest::newRow("unsafe ESN") << "HG/../x" << 1 << "CDR_HG____x.csv";
    }
    void theExportSuggestsTheGatewaysName() {
        QFETCH(QString, esn);
        QFETCH(int, button);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        // The console works on the temporary folder, with simulated time and a scripted prompter,
        // so no real clock or dialog is involved.
        Console console(AppPaths(dir.path()), time, prompter);
        console.model().setEsn(esn);
        QCOMPARE(console.callsReport().suggestedExportName(button), expected);
    }
};

HALYARD_TEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
