/*
 * Checks that a settings file that can be neither read nor written leads to a single warning
 * prompt, while the program keeps its settings in memory. Each test builds a Fixture over a
 * temporary folder, simulated time and a ScriptedPrompter that records prompts instead of showing
 * them. Files are prepared first, then start() builds and shows the MainWindow, and settle() lets
 * the queued start-up work run before the prompts are counted.
 */
#include "app/console.h"
#include "app/ui/main_window.h"
#include "file_access.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/connection_settings.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using testsupport::settle;

// A settings file that cannot be read or saved is told to the operator once, in a box after the start.
class TestSettingsNotice : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        // Built in place from dir, time and prompter, so those members must stay declared above
        // it.
        Console console{AppPaths(dir.path()), time, prompter};
        // Empty until start(), so a test can lay out the files before the window reads them.
        std::unique_ptr<MainWindow> window;
        QString settingsFile() const { return dir.filePath("Setting.xml"); }
        void start() {
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
    };

private slots:
    // Runs once before every slot; the read-only test also checks with isWritableNow that
    // permissions hold and fails otherwise.
    void initTestCase() { obeyFilePermissions(); }

    void aFolderInPlaceOfTheSettingsIsKeptAsideAndTold() {
        Fixture f;
        // A folder named Setting.xml, holding a subfolder, stands where the settings file belongs,
        // so it cannot be read as a file.
        QVERIFY(QDir(f.dir.path()).mkpath("Setting.xml/old"));
        f.start();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().icon, Prompt::Icon::Warning);
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("The settings file \"%1\" could not be read. It was kept "
                                "as \"%1.bad\" and a new file was started.")
                     .arg(f.settingsFile()));
        // The folder is kept whole as Setting.xml.bad, and a fresh file takes its place holding
        // the CDR defaults, such as Max 1000.
        QVERIFY(QFileInfo(f.settingsFile() + ".bad/old").isDir());
        QVERIFY(QFileInfo(f.settingsFile()).isFile());
        QCOMPARE(SettingsFile(f.settingsFile()).get("CDRConfig", "Max"), QStringLiteral("1000"));
    }

    void aReadOnlySettingsFileIsToldOnceNotPerSave() {
        Fixture f;
        // Writes a value while the file can still be written, so the file exists before its
        // permissions are cut to owner read only.
        QVERIFY(SettingsFile(f.settingsFile()).set("IPConfig", "LastCon", "1"));
        QVERIFY(QFile::setPermissions(f.settingsFile(), QFile::ReadOwner));
        QVERIFY2(!isWritableNow(f.settingsFile()), "this test needs file permissions to hold");
        f.start(); // writes the CDR defaults back
        settle();
        // Further writes to the same file after the window's own; all of them fail, yet only one
        // prompt is expected.
        connectionsettings::markChoiceMade(f.settingsFile());
        connectionsettings::remember(f.settingsFile(), false, "3");
        f.console.loadCdrSettings();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("The settings file \"%1\" could not be saved. Settings "
                                "changed now last only until the program ends.")
                     .arg(f.settingsFile()));
        // What could not be saved still holds for this run.
        QCOMPARE(connectionsettings::load(f.settingsFile()).lastCon, QStringLiteral("0"));
        QCOMPARE(f.console.cdrSettings().Max, QStringLiteral("1000"));
        // Restores owner write permission so the file is left as it was before the test.
        QFile::setPermissions(f.settingsFile(), QFile::ReadOwner | QFile::WriteOwner);
    }
};

HALYARD_TEST_MAIN(TestSettingsNotice)
#include "tst_settings_notice.moc"
