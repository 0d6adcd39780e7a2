#include "file_bytes.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The form in which the start script seeds a new Setting.xml.
const QByteArray kSeeded = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<settings>\n"
                           " <section name=\"IPConfig\">\n"
                           "  <value key=\"LastCon\">1</value>\n"
                           "  <value key=\"RecMode\">0</value>\n"
                           " </section>\n"
                           "</settings>\n";

} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void aMissingFileReadsEmptyAndTheFirstSetCreatesIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        SettingsFile file(path);
        QCOMPARE(file.path(), path);
        QCOMPARE(file.get("IPConfig", "LastCon"), QString());
        QVERIFY(!QFile::exists(path));

        QVERIFY(file.set("IPConfig", "LastCon", "1"));
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString("1"));
    }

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

    void aValueSetIsReadBackByTheNextOpen_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const auto row = [](const char* name, const QString& section, const QString& key,
                            const QString& value) { QTest::newRow(name) << section << key << value; };
        row("plain number", "CDRConfig", "Max", "1000");
        row("markup characters", "CDRConfig", "Path", "<value key=\"x\">&amp;</value> & < > \" '");
        row("end of a CDATA section", "DBGFilter", "ip0", "]]>");
        row("entity look-alikes stay literal", "DBGFilter", "ip0", "&lt; &#13; &amp;");
        row("line breaks of every kind", "DBGFilter", "ip0", "a\nb\r\nc\rd\r");
        row("tabs and spaces at the edges", "DBGFilter", "ip0", " \t padded\t  ");
        row("only spaces", "DBGFilter", "ip0", "   ");
        row("beyond ASCII", "IPSave", "ip0", QString::fromUtf8("Zürich – 東京 😀"));
        row("folder with backslashes", "CDRConfig", "Path", "C:\\Program Files\\Halyard\\data");
        row("markup in section and key", "a \"b\" <c> & 'd'", "k&'\t\n\r'>", "v");
        row("spaces around section and key", " IPConfig ", " LastCon ", "x");
    }
    void aValueSetIsReadBackByTheNextOpen() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        QVERIFY(SettingsFile(path).set(section, key, value));

        const SettingsFile reopened(path);
        QCOMPARE(reopened.get(section, key), value);
        QCOMPARE(reopened.get("IPConfig", "RecMode"), QString("0"));
        QVERIFY(!QFile::exists(path + ".bad"));
    }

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
        QVERIFY(SettingsFile(path).set("CDRConfig", "Max", "250"));
        QCOMPARE(SettingsFile(path).get(section, key), expected);
    }

    void setKeepsWhatAnotherInstanceWroteMeanwhile() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Setting.xml");
        QVERIFY(writeFileBytes(path, kSeeded));
        SettingsFile first(path);
        SettingsFile second(path);
        QVERIFY(second.set("IPConfig", "LastCon", "0"));
        QVERIFY(first.set("IPConfig", "NetPort", "4001"));

        const SettingsFile reopened(path);
        QCOMPARE(reopened.get("IPConfig", "LastCon"), QString("0"));
        QCOMPARE(reopened.get("IPConfig", "NetPort"), QString("4001"));
        QCOMPARE(reopened.get("IPConfig", "RecMode"), QString("0"));
    }

    void anUnparseableFileReadsEmptyAndIsKeptAsBad_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not XML") << QByteArray("[IPConfig]\nLastCon=1\n");
        QTest::newRow("cut off") << kSeeded.left(kSeeded.indexOf("  <value key=\"RecMode\">"));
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
        QCOMPARE(fileBytes(bad), content);
        QCOMPARE(SettingsFile(path).get("CDRConfig", "Max"), QString("1000"));
        QCOMPARE(SettingsFile(path).get("IPConfig", "LastCon"), QString());

        // Once replaced, the file is good: later writes keep both values and leave the .bad alone.
        QVERIFY(file.set("CDRConfig", "Format", "1"));
        QVERIFY(SettingsFile(path).set("CDRConfig", "Mode", "0"));
        QCOMPARE(fileBytes(bad), content);
        const SettingsFile reopened(path);
        QCOMPARE(reopened.get("CDRConfig", "Max"), QString("1000"));
        QCOMPARE(reopened.get("CDRConfig", "Format"), QString("1"));
        QCOMPARE(reopened.get("CDRConfig", "Mode"), QString("0"));
    }

    void theLatestUnparseableFileReplacesAnOlderBadOne() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.xml");
        QVERIFY(writeFileBytes(path + ".bad", "older"));
        QVERIFY(writeFileBytes(path, "newer"));
        QVERIFY(SettingsFile(path).set("IPSave", "ip0", "10.0.0.1"));
        QCOMPARE(fileBytes(path + ".bad"), QByteArray("newer"));
        QCOMPARE(SettingsFile(path).get("IPSave", "ip0"), QString("10.0.0.1"));
    }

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

    void textsXmlCannotCarryAreRefused_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        const auto row = [](const char* name, const QString& section, const QString& key,
                            const QString& value) { QTest::newRow(name) << section << key << value; };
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
        QVERIFY(!file.set(section, key, value));
        QCOMPARE(file.get(section, key), QString());
        QCOMPARE(file.get("IPConfig", "LastCon"), QString("1"));
        QCOMPARE(fileBytes(path), kSeeded);
        // No half-written temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Setting.xml"});
    }

    void aWriteIntoAMissingFolderFails() {
        QTemporaryDir dir;
        SettingsFile file(dir.filePath("gone/Setting.xml"));
        QVERIFY(!file.set("IPConfig", "LastCon", "1"));
        QCOMPARE(file.get("IPConfig", "LastCon"), QString());
        QVERIFY(!QFile::exists(dir.filePath("gone")));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
