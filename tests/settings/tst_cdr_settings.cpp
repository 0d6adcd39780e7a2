/*
 * Tests CdrSettings: loadAtStart fills it from the CDRConfig section of Setting.xml in the
 * AppPaths folder, and save writes it back. Loading keeps valid stored values and replaces missing
 * or invalid ones with defaults. It writes the replacements back in a single save, except Header,
 * whose default of 1 stays in memory only. Saving writes the page values except DateFormat and
 * leaves out a Path that names a file. Each write reports through SettingsNotifier::saved, and
 * other sections of the file survive every write.
 */
#include "file_bytes.h"
#include "settings/cdr_settings.h"
#include "settings/settings_file.h"
#include "settings/settings_notifier.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSection = QStringLiteral("CDRConfig");

// Maps a key name to the matching member so data rows can name the field; an unknown name stops
// the run through qFatal.
QString field(const CdrSettings& s, const QString& key) {
    if (key == "DateFormat")
        return s.DateFormat;
    if (key == "DownLimit")
        return s.DownLimit;
    if (key == "Header")
        return s.Header;
    if (key == "Mode")
        return s.Mode;
    if (key == "Max")
        return s.Max;
    if (key == "Path")
        return s.Path;
    if (key == "Format")
        return s.Format;
    qFatal("no CDR setting %s", qPrintable(key));
}

} // namespace

class TestCdrSettings : public QObject {
    Q_OBJECT
private slots:
    void theFirstStartWritesTheDefaultsButNotHeader() {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        const CdrSettings s = CdrSettings::loadAtStart(paths);
        QCOMPARE(s.DateFormat, QString("0"));
        QCOMPARE(s.DownLimit, QString("0"));
        QCOMPARE(s.Header, QString("1"));
        QCOMPARE(s.Mode, QString("0"));
        QCOMPARE(s.Max, QString("1000"));
        QCOMPARE(s.Path, dir.path() + "/data");
        QCOMPARE(s.Format, QString("0"));

        const SettingsFile file(dir.path() + "/Setting.xml");
        QCOMPARE(file.get(kSection, "DateFormat"), QString("0"));
        QCOMPARE(file.get(kSection, "DownLimit"), QString("0"));
        QCOMPARE(file.get(kSection, "Mode"), QString("0"));
        QCOMPARE(file.get(kSection, "Max"), QString("1000"));
        QCOMPARE(file.get(kSection, "Path"), dir.path() + "/data");
        QCOMPARE(file.get(kSection, "Format"), QString("0"));
        QVERIFY(!fileBytes(paths.settingsFile()).contains("Header"));
    }

    void aStoredValueIsKeptOrReplaced_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("value");  // after loading
        QTest::addColumn<QString>("inFile"); // after loading
        const auto row = [](const char* name, const QString& key, const QString& stored, const QString& value,
                            const QString& inFile) {
            QTest::newRow(name) << key << stored << value << inFile;
        };
        row("Max kept", "Max", "250", "250", "250");
        // Max of 0, 00 or a non-number falls back to 1000 and is written back, while text with
        // spaces or a negative number is kept exactly as stored.
        row("Max 0 becomes 1000", "Max", "0", "1000", "1000");
        row("Max 00 is 0 too", "Max", "00", "1000", "1000");
        row("Max not a number", "Max", "many", "1000", "1000");
        row("Max with spaces kept as stored", "Max", " 300 ", " 300 ", " 300 ");
        row("Max negative kept", "Max", "-5", "-5", "-5");
        row("Header 0 kept", "Header", "0", "0", "0");
        // An invalid Header becomes 1 in memory only; the file keeps what was stored, even an
        // empty text.
        row("Header not a number becomes 1, not written", "Header", "yes", "1", "yes");
        row("Header empty becomes 1, not written", "Header", "", "1", "");
        row("DownLimit kept", "DownLimit", "15", "15", "15");
        // DownLimit, DateFormat, Mode and Format take 0 for anything that is not a whole number,
        // and 1.5 counts as not whole.
        row("DownLimit fraction is not a whole number", "DownLimit", "1.5", "0", "0");
        row("DownLimit empty", "DownLimit", "", "0", "0");
        row("DateFormat day first kept", "DateFormat", "1", "1", "1");
        row("DateFormat not a number", "DateFormat", "dd-mm-yy", "0", "0");
        row("Mode other number kept", "Mode", "2", "2", "2");
        row("Mode not a number", "Mode", "auto", "0", "0");
        row("Format XML kept", "Format", "2", "2", "2");
        row("Format not a number", "Format", "csv", "0", "0");
        row("Path kept", "Path", "/srv/cdr exports", "/srv/cdr exports", "/srv/cdr exports");
        // An empty Path becomes the data folder, written as a placeholder because the temporary
        // path exists only when the test runs.
        row("Path empty", "Path", "", "<data folder>", "<data folder>");
    }
    void aStoredValueIsKeptOrReplaced() {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, value);
        QFETCH(QString, inFile);
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        value.replace("<data folder>", dir.path() + "/data");
        inFile.replace("<data folder>", dir.path() + "/data");
        // Only this one key is stored beforehand, so every other key takes its default.
        QVERIFY(SettingsFile(paths.settingsFile()).set(kSection, key, stored));

        const CdrSettings s = CdrSettings::loadAtStart(paths);
        QCOMPARE(field(s, key), value);
        QCOMPARE(SettingsFile(paths.settingsFile()).get(kSection, key), inFile);
    }

    void validValuesAreNotWrittenAgain() {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        {
            SettingsFile file(paths.settingsFile());
            QVERIFY(file.set("IPConfig", "LastCon", "1"));
            // Every value is valid, non-default ones included, so loading has nothing to replace.
            const QList<std::pair<QString, QString>> values{
                {"DateFormat", "1"}, {"DownLimit", "5"}, {"Header", "0"}, {"Mode", "1"},
                {"Max", "20"},       {"Path", "/srv"},   {"Format", "1"}};
            for (const auto& [key, value] : values)
                QVERIFY(file.set(kSection, key, value));
        }
        // A byte snapshot shows that loading rewrote nothing, not even the formatting.
        const QByteArray before = fileBytes(paths.settingsFile());

        const CdrSettings s = CdrSettings::loadAtStart(paths);
        QCOMPARE(fileBytes(paths.settingsFile()), before);
        QCOMPARE(s.DateFormat, QString("1"));
        QCOMPARE(s.DownLimit, QString("5"));
        QCOMPARE(s.Header, QString("0"));
        QCOMPARE(s.Mode, QString("1"));
        QCOMPARE(s.Max, QString("20"));
        QCOMPARE(s.Path, QString("/srv"));
        QCOMPARE(s.Format, QString("1"));
    }

    // Sections stored before the first load must still be there after the defaults go into
    // CDRConfig.
    void writeBacksKeepTheOtherSettings() {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        QVERIFY(SettingsFile(paths.settingsFile()).set("IPConfig", "LastCon", "1"));
        QVERIFY(SettingsFile(paths.settingsFile()).set("Colors", "PORT_ACTIVE", "255"));
        CdrSettings::loadAtStart(paths);
        const SettingsFile file(paths.settingsFile());
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QCOMPARE(file.get("Colors", "PORT_ACTIVE"), QString("255"));
        QCOMPARE(file.get(kSection, "Max"), QString("1000"));
    }

    void theStartAndSaveWriteTheFileOnceEach() {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        QSignalSpy saves(&SettingsNotifier::instance(), &SettingsNotifier::saved);
        CdrSettings s = CdrSettings::loadAtStart(paths); // six defaults written back
        // The six write-backs come as one notification, and one save call adds exactly one more.
        QCOMPARE(saves.count(), 1);
        s.Max = "3";
        s.Path = "/srv";
        s.save(paths);
        QCOMPARE(saves.count(), 2);
        // The signal carries the path of the file that was written.
        QCOMPARE(saves.at(1).at(0).toString(), paths.settingsFile());
    }

    void aPathNamingAFileIsNeverStored() {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        // A file called "data" where the data folder should be.
        QVERIFY(writeFileBytes(paths.dataDir(), "not a folder"));
        // Path falls back to the data folder even though that name is a file. Max is still
        // written, but Path is left out of the file.
        CdrSettings s = CdrSettings::loadAtStart(paths);
        QCOMPARE(s.Path, paths.dataDir()); // shown, and used, for this run
        QCOMPARE(SettingsFile(paths.settingsFile()).get(kSection, "Max"), QString("1000"));
        QCOMPARE(SettingsFile(paths.settingsFile()).get(kSection, "Path"), QString());

        s.Path = dir.path();
        s.save(paths);
        QCOMPARE(SettingsFile(paths.settingsFile()).get(kSection, "Path"), dir.path());
        // Saving the file-named data path again leaves the Path stored by the earlier save in
        // place, while Max from the same save is stored.
        s.Path = paths.dataDir();
        s.Max = "3";
        s.save(paths);
        QCOMPARE(SettingsFile(paths.settingsFile()).get(kSection, "Path"), dir.path());
        QCOMPARE(SettingsFile(paths.settingsFile()).get(kSection, "Max"), QString("3"));
    }

    void saveStoresThePageValuesButNotDateFormat() {
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        QVERIFY(SettingsFile(paths.settingsFile()).set(kSection, "DateFormat", "1"));
        // DateFormat 1 is stored beforehand, and it comes back as 1 after the save even though the
        // page set it to 0.
        CdrSettings s = CdrSettings::loadAtStart(paths);
        s.DateFormat = "0";
        s.DownLimit = "10";
        s.Header = "0";
        s.Mode = "0";
        s.Max = "3";
        s.Format = "1";
        // Spaces and angle brackets must survive the round trip unchanged.
        s.Path = "/tmp/exports <new>";
        s.save(paths);

        const CdrSettings reloaded = CdrSettings::loadAtStart(paths);
        QCOMPARE(reloaded.DateFormat, QString("1"));
        QCOMPARE(reloaded.DownLimit, QString("10"));
        QCOMPARE(reloaded.Header, QString("0"));
        QCOMPARE(reloaded.Mode, QString("0"));
        QCOMPARE(reloaded.Max, QString("3"));
        QCOMPARE(reloaded.Format, QString("1"));
        QCOMPARE(reloaded.Path, QString("/tmp/exports <new>"));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCdrSettings)
#include "tst_cdr_settings.moc"
