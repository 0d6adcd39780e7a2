/*
 * Exercises SettingsFile, which keeps named values in sections of an XML file, with each test
 * working inside its own temporary folder. A test seeds the file with writeFileBytes, opens one or
 * more SettingsFile instances on that path, and checks what get, set and commit return against the
 * bytes on disk. The tests expect a value set through one instance to be seen at once by a new
 * instance on the same path, while the disk write waits until the batch ends or commit() is
 * called. freshCopy gives a reader that must go to disk. SettingsNotifier is one shared object, so
 * its saved and problem signals are counted per path.
 */
#include "file_access.h"
#include "file_bytes.h"
#include "settings/settings_file.h"
#include "settings/settings_notifier.h"
#include "test_main.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The form in which the start script seeds a new Setting.xml.
const QByteArray kSeeded = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<settings>\n"
                           " <section name=\"IPConfig\">\n"
                           "  <value key=\"LastCon\">1</value>\n"
                           "  <value key=\"RecMode\">0</value>\n"
                           " </section>\n"
                           "</settings>\n";

// kSeeded padded with a comment to the given size: well-formed settings of any length.
QByteArray seededOfSize(qint64 size) {
    // head carries the XML declaration and opens a comment; rest closes the comment and appends
    // kSeeded without its own declaration line, so the result has one declaration. The 'x' filler
    // makes the total exactly size bytes. For example, with size = kMaxFileSize + 1 the filler is
    // size - head.size() - rest.size(). The filler contains no "--", which XML forbids inside a
    // comment, so the padded file stays well-formed and only its length differs from kSeeded.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--";
    // mid() starts at the first newline and keeps it, so "<settings>" begins on a new line after
    // the comment.
    const QByteArray rest = "-->" + kSeeded.mid(kSeeded.indexOf('\n'));
    return head + QByteArray(size - head.size() - rest.size(), 'x') + rest;
}

// The file as a program starting now would read it: a copy under a new name has no document in memory.
QString freshCopy(const QString& path) {
    // The counter makes every copy name unique within the run, so two copies of one path in the
    // same test do not clash. Two such copies are made at 186 and 201. QFile::copy does not
    // overwrite an existing file, so a reused name would leave stale bytes.
    static int copies = 0;
    // For example, the first call on ".../Setting.xml" gives ".../Setting.xml.copy1" and the
    // second gives ".../Setting.xml.copy2".
    const QString copy = path + QStringLiteral(".copy%1").arg(++copies);
    QFile::copy(path, copy);
    return copy;
}

// The texts SettingsNotifier raised for one file.
QStringList problemsOf(const QSignalSpy& spy, const QString& path) {
    // Each recorded emission holds the path at index 0 and the text at index 1. Texts are kept in
    // emission order and are not deduplicated, so a message raised twice shows up twice, which is
    // what lets the "told once" checks catch repeats.
    QStringList texts;
    for (const QList<QVariant>& args : spy)
        if (args.at(0).toString() == path)
            texts << args.at(1).toString();
    return texts;
}

// Counts saved emissions for this path only. Saves of other files, from other tests sharing the
// notifier, are ignored.
int savesOf(const QSignalSpy& spy, const QString& path) {
    return int(std::count_if(spy.begin(), spy.end(),
                             [&](const QList<QVariant>& args) { return args.at(0).toString() == path; }));
}

} // namespace

// Each slot makes its own QTemporaryDir, so tests do not see each other's files. Only the notifier
// is shared between them.
class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The permission rows later verify with
    // isReadableNow/isWritableNow that permissions really take effect.
    void initTestCase() { obeyFilePermissions(); }

    // Opening a path that does not exist, and reading from it, must not create the file. The check
    // at 66 holds that.
    void aMissingFileReadsEmptyAndTheFirstSetCreatesIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        SettingsFile file(path);
        QCOMPARE(file.path(), path);
        QCOMPARE(file.get("IPConfig", "LastCon"), QString());
        QVERIFY(!QFile::exists(path));

        // The first set on the missing file must succeed and create it.
        QVERIFY(file.set("IPConfig", "LastCon", "1"));
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString("1"));
    }

    // commit must keep the seeded layout: one space before a section and two before a value. A
    // changed value is rewritten in place and a new key goes at the end of its section. A new
    // section follows the existing ones, in the order it was first set.
    void readsAndKeepsTheSeededLayout() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        SettingsFile file(path);
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QCOMPARE(file.get("IPConfig", "RecMode"), QString("0"));

        QVERIFY(file.set("IPConfig", "LastCon", "0"));
        QVERIFY(file.set("DTMF", "number0", "5551234"));
        QVERIFY(file.set("IPConfig", "NetPort", "4001"));
        // commit writes the pending batch now, before file leaves scope, so the bytes can be
        // compared here.
        QVERIFY(file.commit());
        QCOMPARE(fileBytes(path), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<settings>\n"
                                             " <section name=\"IPConfig\">\n"
                                             "  <value key=\"LastCon\">0</value>\n"
                                             "  <value key=\"RecMode\">0</value>\n"
                                             "  <value key=\"NetPort\">4001</value>\n"
                                             " </section>\n"
                                             " <section name=\"DTMF\">\n"
                                             "  <value key=\"number0\">5551234</value>\n"
                                             " </section>\n"
                                             "</settings>\n"));
    }

    // Each row holds a text that an XML writer must escape, or that an XML reader would alter
    // unless it was escaped, so that get returns exactly what set stored.
    void aValueSetIsReadBackByTheNextOpen_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // The name becomes the QTest data tag reported when a row fails.
        const auto row = [](const char* name, const QString& section, const QString& key,
                            const QString& value) { QTest::newRow(name) << section << key << value; };
        row("plain number", "CDRConfig", "Max", "1000");
        row("markup characters", "CDRConfig", "Path", "<value key=\"x\">&amp;</value> & < > \" '");
        row("end of a CDATA section", "DBGFilter", "ip0", "]]>");
        row("entity look-alikes stay literal", "DBGFilter", "ip0", "&lt; &#13; &amp;");
        // XML readers turn CRLF and a lone CR into LF, so "\r\n" and "\r" survive the round trip
        // only if they are written in escaped form.
        row("line breaks of every kind", "DBGFilter", "ip0", "a\nb\r\nc\rd\r");
        row("tabs and spaces at the edges", "DBGFilter", "ip0", " \t padded\t  ");
        row("only spaces", "DBGFilter", "ip0", "   ");
        row("beyond ASCII", "IPSave", "ip0", QString::fromUtf8("Zürich – 東京 😀"));
        row("folder with backslashes", "CDRConfig", "Path", "C:\\Program Files\\Halyard\\data");
        // Inside attribute values, XML readers turn tab, LF and CR into spaces, and quotes must be
        // escaped. Section names and keys therefore need the same care as values.
        row("markup in section and key", "a \"b\" <c> & 'd'", "k&'\t\n\r'>", "v");
        // Section names and keys are not trimmed. " IPConfig " is a section of its own, so the
        // seeded RecMode read at 127 is unaffected.
        row("spaces around section and key", " IPConfig ", " LastCon ", "x");
    }
    void aValueSetIsReadBackByTheNextOpen() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        // The temporary instance is destroyed at the end of this statement, which ends its batch
        // and writes the file before the copy is taken.
        QVERIFY(SettingsFile(path).set(section, key, value));

        // Reading a copy forces the value to come from the written bytes rather than from memory.
        const SettingsFile reopened(freshCopy(path));
        QCOMPARE(reopened.get(section, key), value);
        QCOMPARE(reopened.get("IPConfig", "RecMode"), QString("0"));
        // A .bad file here would mean the written file did not parse back.
        QVERIFY(!QFile::exists(path + ".bad"));
    }

    // Lookups compare section and key exactly: case matters, spaces are not trimmed, and a key
    // held only under another section is not found.
    void sectionAndKeyMatchExactly_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* name, const QString& section, const QString& key,
                            const QString& expected) { QTest::newRow(name) << section << key << expected; };
        row("as stored", "CDRConfig", "Max", "250");
        row("section in other case", "cdrconfig", "Max", "");
        row("key in other case", "CDRConfig", "MAX", "");
        row("key with a trailing space", "CDRConfig", "Max ", "");
        row("key of another section", "IPConfig", "Max", "");
        row("missing section", "Colors", "PORT_ACTIVE", "");
    }
    void sectionAndKeyMatchExactly() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        // CDRConfig/Max is absent from kSeeded, so the "as stored" row proves this set. Every miss
        // reads as an empty QString.
        QVERIFY(SettingsFile(path).set("CDRConfig", "Max", "250"));
        QCOMPARE(SettingsFile(path).get(section, key), expected);
    }

    // Two instances open on the same seed. first sets after second has written, and first must add
    // its key without undoing second's change.
    void setKeepsWhatAnotherInstanceWroteMeanwhile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        SettingsFile first(path);
        SettingsFile second(path);
        QVERIFY(second.set("IPConfig", "LastCon", "0"));
        QVERIFY(first.set("IPConfig", "NetPort", "4001"));

        // All three values present shows that neither set dropped the other's change or the seeded
        // RecMode.
        const SettingsFile reopened(path);
        QCOMPARE(reopened.get("IPConfig", "LastCon"), QString("0"));
        QCOMPARE(reopened.get("IPConfig", "NetPort"), QString("4001"));
        QCOMPARE(reopened.get("IPConfig", "RecMode"), QString("0"));
    }

    // While an instance is in scope its sets form a batch. The batch is written once, when the
    // instance is destroyed.
    void aBatchIsWrittenOnceWhenItEnds() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        // The notifier is shared across tests, so saves are counted through savesOf for this path
        // only.
        QSignalSpy saves(&SettingsNotifier::instance(), &SettingsNotifier::saved);
        {
            SettingsFile file(path);
            QVERIFY(file.set("CDRConfig", "DateFormat", "0"));
            QVERIFY(file.set("CDRConfig", "DownLimit", "0"));
            QVERIFY(file.set("CDRConfig", "Max", "1000"));
            // Every user in the process sees the values at once; the file is written when the batch ends.
            QCOMPARE(SettingsFile(path).get("CDRConfig", "Max"), QString("1000"));
            // The file must still hold exactly the seed while the batch is open.
            QCOMPARE(fileBytes(path), kSeeded);
            QCOMPARE(savesOf(saves, path), 0);
        }
        // Three sets in one batch result in exactly one save.
        QCOMPARE(savesOf(saves, path), 1);
        const SettingsFile written(freshCopy(path));
        QCOMPARE(written.get("CDRConfig", "DownLimit"), QString("0"));
        QCOMPARE(written.get("CDRConfig", "Max"), QString("1000"));
        QCOMPARE(written.get("IPConfig", "LastCon"), QString("1"));

        // A value set to what it already holds writes nothing; commit() writes at once, and the end of
        // the batch then has nothing left to write.
        {
            SettingsFile file(path);
            // Max already holds "1000" from the first batch. set still returns true, but commit
            // has nothing to write, so the count stays 1.
            QVERIFY(file.set("CDRConfig", "Max", "1000"));
            QVERIFY(file.commit());
            QCOMPARE(savesOf(saves, path), 1);
            QVERIFY(file.set("CDRConfig", "Max", "250"));
            QVERIFY(file.commit());
            QCOMPARE(savesOf(saves, path), 2);
            QCOMPARE(SettingsFile(freshCopy(path)).get("CDRConfig", "Max"), QString("250"));
        }
        // The commit at 199 left nothing pending, so destroying the instance adds no save.
        QCOMPARE(savesOf(saves, path), 2);
    }

    void aChangeFromOutsideTheProgramIsReadAndKept() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        SettingsFile first(path);
        QCOMPARE(first.get("IPConfig", "LastCon"), QString("1"));

        // Another program (or the operator) rewrites the file while the console runs.
        QByteArray edited = kSeeded;
        // This rewrites LastCon to 0 and adds NetPort 4001 right after it, in the same section.
        edited.replace("<value key=\"LastCon\">1</value>", "<value key=\"LastCon\">0</value>\n"
                                                           "  <value key=\"NetPort\">4001</value>");
        QVERIFY(writeFileBytes(path, edited));
        // A new instance must read the edited file rather than the values first loaded earlier.
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString("0"));

        // A batch open during such a change puts its values on top of it.
        QVERIFY(first.set("DTMF", "number0", "5551234"));
        edited.replace("4001", "4002");
        QVERIFY(writeFileBytes(path, edited));
        QVERIFY(first.commit());
        const SettingsFile written(freshCopy(path));
        QCOMPARE(written.get("IPConfig", "LastCon"), QString("0"));
        QCOMPARE(written.get("IPConfig", "NetPort"), QString("4002"));
        QCOMPARE(written.get("DTMF", "number0"), QString("5551234"));
    }

    // Besides text that is not XML, well-formed XML that breaks the settings shape also counts as
    // unparseable. That covers a wrong root, an unknown element, nested markup, a missing name or
    // key, and a second root.
    void anUnparseableFileReadsEmptyAndIsKeptAsBad_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not XML") << QByteArray("[IPConfig]\nLastCon=1\n");
        // The cut ends before the RecMode line, so neither the section nor the root is ever
        // closed.
        QTest::newRow("cut off") << kSeeded.left(kSeeded.indexOf("  <value key=\"RecMode\">"));
        // The length 11 is given explicitly because the literal begins with a NUL, which would
        // otherwise end it at zero bytes.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02LastCon\xff", 11);
        QTest::newRow("other root element") << QByteArray(
            R"(<config><section name="IPConfig"><value key="LastCon">1</value></section></config>)");
        QTest::newRow("unknown element in a section")
            << QByteArray(R"(<settings><section name="IPConfig"><value key="LastCon">1</value>)"
                          R"(<entry key="RecMode">0</entry></section></settings>)");
        QTest::newRow("element inside a value")
            << QByteArray(R"(<settings><section name="IPConfig"><value key="LastCon">1<b>2</b></value>)"
                          R"(</section></settings>)");
        QTest::newRow("section without a name")
            << QByteArray(R"(<settings><section><value key="LastCon">1</value></section></settings>)");
        QTest::newRow("value without a key")
            << QByteArray(R"(<settings><section name="IPConfig"><value>1</value></section></settings>)");
        QTest::newRow("a second root after the first") << kSeeded + "<settings/>\n";
    }
    // Opening an unparseable file reads empty and leaves the file alone. The first commit moves
    // the original, byte for byte, to Setting.xml.bad and writes a new file. That new file holds
    // only what was set since.
    void anUnparseableFileReadsEmptyAndIsKeptAsBad() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        const QString bad = dir.filePath("Setting.xml.bad");
        QVERIFY(writeFileBytes(path, content));

        SettingsFile file(path);
        QCOMPARE(file.get("IPConfig", "LastCon"), QString());
        QCOMPARE(file.get("IPConfig", "RecMode"), QString());
        // Opening alone moves and changes nothing.
        QVERIFY(!QFile::exists(bad));
        QCOMPARE(fileBytes(path), content);

        QVERIFY(file.set("CDRConfig", "Max", "1000"));
        QVERIFY(file.commit());
        QCOMPARE(fileBytes(bad), content);
        QCOMPARE(SettingsFile(path).get("CDRConfig", "Max"), QString("1000"));
        // Nothing from the bad file is carried into the new one.
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString());

        // Once replaced, the file is good: later writes keep both values and leave the .bad alone.
        QVERIFY(file.set("CDRConfig", "Format", "1"));
        // Now that the file parses, a set from a second instance keeps Max and Format. .bad is not
        // touched again.
        QVERIFY(SettingsFile(path).set("CDRConfig", "Mode", "0"));
        QCOMPARE(fileBytes(bad), content);
        const SettingsFile reopened(freshCopy(path));
        QCOMPARE(reopened.get("CDRConfig", "Max"), QString("1000"));
        QCOMPARE(reopened.get("CDRConfig", "Format"), QString("1"));
        QCOMPARE(reopened.get("CDRConfig", "Mode"), QString("0"));
    }

    // Copies kept aside take the first free name out of .bad, .bad1, .bad2 and so on. Names
    // already taken are skipped, never reused.
    void olderBadCopiesAreNeverOverwritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.xml");
        QVERIFY(writeFileBytes(path + ".bad", "oldest"));
        QVERIFY(writeFileBytes(path + ".bad1", "older"));
        // "newer" is not XML, so the set below must keep it aside under .bad2.
        QVERIFY(writeFileBytes(path, "newer"));
        QVERIFY(SettingsFile(path).set("IPSave", "ip0", "10.0.0.1"));
        QCOMPARE(fileBytes(path + ".bad"), QByteArray("oldest"));
        QCOMPARE(fileBytes(path + ".bad1"), QByteArray("older"));
        QCOMPARE(fileBytes(path + ".bad2"), QByteArray("newer"));

        // The file spoilt again while the console runs: the next write keeps it aside too, and puts back
        // what the console last read from it.
        QVERIFY(writeFileBytes(path, "newest, spoilt"));
        QVERIFY(SettingsFile(path).set("IPSave", "ip1", "10.0.0.2"));
        QCOMPARE(fileBytes(path + ".bad2"), QByteArray("newer"));
        QCOMPARE(fileBytes(path + ".bad3"), QByteArray("newest, spoilt"));
        const SettingsFile written(freshCopy(path));
        QCOMPARE(written.get("IPSave", "ip0"), QString("10.0.0.1"));
        QCOMPARE(written.get("IPSave", "ip1"), QString("10.0.0.2"));
    }

    // A file in trouble is kept aside when it cannot be read, and the operator is told once, naming it.
    void aFileInTroubleIsToldOnce_data() {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("readBack"); // LastCon as first read
        QTest::addColumn<bool>("keptAside");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QString>("told"); // %1 the file, %2 the .bad copy
        QTest::newRow("unreadable")
            << "unreadable"
            << "" << true << true
            << "The settings file \"%1\" could not be read. It was kept as \"%2\" and "
               "a new file was started.";
        QTest::newRow("a folder of that name") << "folder"
                                               << "" << true << true
                                               << "The settings file \"%1\" could not be read. It was kept "
                                                  "as \"%2\" and a new file was started.";
        // kMaxFileSize + 1 bytes must be refused unread. The next row, at exactly kMaxFileSize, is
        // still read, so the limit is inclusive.
        QTest::newRow("beyond 4 MiB")
            << "too large"
            << "" << true << true
            << "The settings file \"%1\" is larger than 4 MB and was not read. It was "
               "kept as \"%2\" and a new file was started.";
        QTest::newRow("exactly 4 MiB is read") << "at the limit"
                                               << "1" << false << true << "";
        // A read-only file is read normally but cannot be saved. Nothing is kept aside, and commit
        // returns false.
        QTest::newRow("read-only")
            << "read-only"
            << "1" << false << false
            << "The settings file \"%1\" could not be saved. Settings changed now last "
               "only until the program ends.";
        // With the folder not writable, the file can neither be renamed to .bad nor replaced. So
        // nothing is kept aside and nothing is saved.
        QTest::newRow("unreadable in a read-only folder") << "unreadable, folder read-only"
                                                          << "" << false << false
                                                          << "The settings file \"%1\" could not be read. It "
                                                             "could not be replaced either. Settings changed "
                                                             "now last only until the program ends.";
    }
    void aFileInTroubleIsToldOnce() {
        QFETCH(QString, trouble);
        QFETCH(QString, readBack);
        QFETCH(bool, keptAside);
        QFETCH(bool, saves);
        QFETCH(QString, told);
        // A subfolder is used so its write permission can be removed without touching the
        // QTemporaryDir root, which must still be deletable.
        QTemporaryDir top;
        QVERIFY(QDir(top.path()).mkdir("program"));
        const QString folder = top.filePath("program");
        const QString path = folder + "/Setting.xml";
        const QString bad = path + ".bad";
        QByteArray content = kSeeded;
        if (trouble == "folder") {
            // A directory named Setting.xml takes the file's place. Its child lets the test check
            // later that the whole directory was moved to .bad.
            QVERIFY(QDir(folder).mkpath("Setting.xml/inside"));
        } else {
            if (trouble == "too large")
                content = seededOfSize(SettingsFile::kMaxFileSize + 1);
            else if (trouble == "at the limit")
                content = seededOfSize(SettingsFile::kMaxFileSize);
            QVERIFY(writeFileBytes(path, content));
        }
        if (trouble.startsWith("unreadable")) {
            // An empty permission set removes all access. The QVERIFY2 fails the row outright
            // wherever permissions do not take effect.
            QVERIFY(QFile::setPermissions(path, {}));
            QVERIFY2(!isReadableNow(path), "this test needs file permissions to hold");
        }
        if (trouble == "read-only") {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
            QVERIFY2(!isWritableNow(path), "this test needs file permissions to hold");
        }
        if (trouble.endsWith("folder read-only")) {
            // With read and execute but no write on the folder, no entry in it can be created or
            // renamed.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY2(!isWritableNow(folder), "this test needs file permissions to hold");
        }
        // Gives back owner rights to the folder, and to path and bad only where they are plain
        // files. The directory in the "folder" case is left as it is.
        const auto restorePermissions = [&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            for (const QString& file : {path, bad})
                if (QFileInfo(file).isFile())
                    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        };
        // The guard restores permissions even when a check returns early, so QTemporaryDir can
        // remove everything. Calling restore again at 396 just sets the same rights twice.
        const auto restoreAtEnd = qScopeGuard(restorePermissions);
        QSignalSpy problems(&SettingsNotifier::instance(), &SettingsNotifier::problem);

        SettingsFile file(path);
        QCOMPARE(file.get("IPConfig", "LastCon"), readBack);
        QVERIFY(file.set("IPConfig", "LastCon", "0"));
        QCOMPARE(file.commit(), saves);
        QCOMPARE(QFileInfo::exists(bad), keptAside);
        // Each kind of trouble keeps at most one copy aside.
        QVERIFY(!QFileInfo::exists(path + ".bad1"));
        const QStringList expected = told.isEmpty()
                                         ? QStringList()
                                         : QStringList{QString(told).replace("%1", path).replace("%2", bad)};
        QCOMPARE(problemsOf(problems, path), expected);

        // Later batches say nothing more; the value lives on in memory whether it was saved or not.
        QVERIFY(file.set("IPConfig", "NetPort", "4001"));
        QCOMPARE(file.commit(), saves);
        QVERIFY(SettingsFile(path).set("IPConfig", "RecMode", "1"));
        QCOMPARE(problemsOf(problems, path), expected);
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString("0"));

        // Permissions come back here so fileBytes and freshCopy can read both files.
        restorePermissions();
        if (keptAside) {
            if (trouble == "folder")
                QVERIFY(QFileInfo(bad + "/inside").isDir());
            else
                QCOMPARE(fileBytes(bad), content);
        }
        if (saves) {
            const SettingsFile onDisk(freshCopy(path));
            QCOMPARE(onDisk.get("IPConfig", "LastCon"), QString("0"));
            QCOMPARE(onDisk.get("IPConfig", "NetPort"), QString("4001"));
            QCOMPARE(onDisk.get("IPConfig", "RecMode"), QString("1"));
        } else {
            // When nothing can be saved, the original bytes must be left exactly as they were.
            QCOMPARE(fileBytes(path), content);
        }
    }

    // A file that is empty, or holds only white space, counts as having no settings yet rather
    // than as damaged.
    void anEmptyFileIsNotKeptAsBad_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no bytes") << QByteArray();
        QTest::newRow("white space only") << QByteArray(" \r\n\t\n");
    }
    void anEmptyFileIsNotKeptAsBad() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, content));
        SettingsFile file(path);
        QCOMPARE(file.get("IPConfig", "LastCon"), QString());
        QVERIFY(file.set("IPConfig", "LastCon", "1"));
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString("1"));
        QVERIFY(!QFile::exists(path + ".bad"));
    }

    // XML 1.0 cannot carry most C0 control characters (tab, LF and CR aside), unpaired surrogates,
    // or U+FFFF, not even as character references. set must therefore refuse them.
    void textsXmlCannotCarryAreRefused_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const auto row = [](const char* name, const QString& section, const QString& key,
                            const QString& value) { QTest::newRow(name) << section << key << value; };
        // The NUL is built as a QChar because a string literal would end at it.
        row("NUL in the value", "DBGFilter", "ip0", QString(QChar(0)) + "x");
        row("control character in the value", "DBGFilter", "ip0",
            "a\x01"
            "b");
        row("escape character in the key", "DBGFilter", "\x1b[0m", "x");
        row("form feed in the section", "DBG\fFilter", "ip0", "x");
        row("lone surrogate", "DBGFilter", "ip0", QString(QChar(0xD800)) + "x");
        row("non-character U+FFFF", "DBGFilter", "ip0", QString(QChar(0xFFFF)));
    }
    void textsXmlCannotCarryAreRefused() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        SettingsFile file(path);
        // A refused set returns false, stores nothing in memory, leaves other values alone and
        // does not touch the file.
        QVERIFY(!file.set(section, key, value));
        QCOMPARE(file.get(section, key), QString());
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QCOMPARE(fileBytes(path), kSeeded);
        // No half-written temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Setting.xml"});
    }

    // set succeeds in memory, but every commit fails. The missing folder is not created, and the
    // failure is reported once although two commits failed.
    void aWriteIntoAMissingFolderFailsAndIsToldOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath("gone/Setting.xml");
        QSignalSpy problems(&SettingsNotifier::instance(), &SettingsNotifier::problem);
        SettingsFile file(path);
        QVERIFY(file.set("IPConfig", "LastCon", "1"));
        QVERIFY(!file.commit());
        QVERIFY(file.set("IPConfig", "NetPort", "4001"));
        QVERIFY(!file.commit());
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QVERIFY(!QFile::exists(dir.filePath("gone")));
        QCOMPARE(
            problemsOf(problems, path),
            QStringList{QString("The settings file \"%1\" could not be saved. Settings changed now last only "
                                "until the program ends.")
                            .arg(path)});
    }
};

HALYARD_TEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
