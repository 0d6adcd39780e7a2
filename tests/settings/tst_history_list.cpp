/*
 * Tests historylist::Load and historylist::Remember. They keep an input field's recent texts under
 * keys ip0 to ip5 of that field's own section in Data.xml. Load lists entries from ip0 up to the
 * first empty one and adds an empty item when fewer than six were listed. It writes that count to
 * index and fills a blank input with the first entry, without touching the entries. Remember puts
 * a new text at ip0, shifts the rest down one key, gaps included, and drops what was at ip5. An
 * empty text, or one matching any stored entry regardless of letter case, writes nothing, and
 * Remember never changes index.
 */
#include "file_bytes.h"
#include "settings/history_list.h"
#include "settings/settings_file.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kHosts = QStringLiteral("IPSave");

// Writes the entries to "ip0".. of the section (an empty text leaves its key out) and a stale "index".
void seed(const QString& path, const QString& section, const QStringList& entries) {
    SettingsFile file(path);
    for (int i = 0; i < entries.size(); ++i)
        if (!entries[i].isEmpty())
            QVERIFY(file.set(section, QStringLiteral("ip%1").arg(i), entries[i]));
    // The stale 9 shows that Load replaces index and Remember leaves it.
    QVERIFY(file.set(section, "index", "9"));
}

QStringList entriesOf(const QString& path, const QString& section) {
    const SettingsFile file(path);
    QStringList entries;
    // Reads all six keys; absent keys compare equal to the empty strings that padded adds.
    for (int i = 0; i < 6; ++i)
        entries << file.get(section, QStringLiteral("ip%1").arg(i));
    return entries;
}

// Pads to six so expectations can list only the leading entries.
QStringList padded(QStringList entries) {
    while (entries.size() < 6)
        entries << QString();
    return entries;
}

// The mixed-case last entry lets a row match the oldest entry in another letter case.
const QStringList kSixHosts{"10.0.0.1", "10.0.0.2", "gw3.example.net",
                            "10.0.0.4", "10.0.0.5", "Gw6.Example.Net"};

} // namespace

class TestHistoryList : public QObject {
    Q_OBJECT
private slots:
    void loadListsEntriesUpToTheFirstEmptyOne_data() {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("currentInput");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("inputText");
        const auto row = [](const char* name, const QStringList& stored, const QString& currentInput,
                            const QStringList& items, const QString& index, const QString& inputText) {
            QTest::newRow(name) << stored << currentInput << items << index << inputText;
        };
        row("no history yet", {}, "", {""}, "0", "");
        row("three hosts", {"a", "b", "c"}, "", {"a", "b", "c", ""}, "3", "a");
        row("six hosts, no empty one", kSixHosts, "", kSixHosts, "6", "10.0.0.1");
        // Listing stops at the gap, so c is never offered and index is 1.
        row("stops at a gap", {"a", "", "c"}, "", {"a", ""}, "1", "a");
        row("empty first entry", {"", "b", "c"}, "", {""}, "0", "");
        row("a typed input stays", {"a", "b"}, "typed", {"a", "b", ""}, "2", "typed");
        // A blank input of spaces only is replaced by the first entry, while typed text is kept.
        row("spaces only are blank", {"a"}, "   ", {"a", ""}, "1", "a");
    }
    void loadListsEntriesUpToTheFirstEmptyOne() {
        QFETCH(QStringList, stored);
        QFETCH(QString, currentInput);
        QFETCH(QStringList, items);
        QFETCH(QString, index);
        QFETCH(QString, inputText);
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.xml");
        if (!stored.isEmpty())
            seed(path, kHosts, stored);

        const historylist::Loaded loaded = historylist::Load(path, kHosts, currentInput);
        QCOMPARE(loaded.items, items);
        QCOMPARE(loaded.inputText, inputText);
        QCOMPARE(SettingsFile(path).get(kHosts, "index"), index);
        // Load never rewrites the entries themselves.
        QCOMPARE(entriesOf(path, kHosts), padded(stored));
    }

    void rememberPutsANewTextInFront_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("writes");
        const auto row = [](const char* name, const QStringList& before, const QString& input,
                            const QStringList& after, bool writes) {
            QTest::newRow(name) << before << input << padded(after) << writes;
        };
        row("first host", {}, "10.0.0.1", {"10.0.0.1"}, true);
        row("new host goes in front", {"a", "b", "c"}, "d", {"d", "a", "b", "c"}, true);
        // Inserting into a full history drops the entry that was at ip5.
        row("seventh host pushes the oldest out", kSixHosts, "10.0.0.7",
            {"10.0.0.7", "10.0.0.1", "10.0.0.2", "gw3.example.net", "10.0.0.4", "10.0.0.5"}, true);
        // Gaps move with the entries, so the empty key shifts from ip1 to ip2.
        row("gaps move along", {"a", "", "c"}, "d", {"d", "a", "", "c"}, true);
        row("same host", {"a", "b", "c"}, "b", {"a", "b", "c"}, false);
        row("same host in other letter case", {"gw.Example.com", "b"}, "GW.EXAMPLE.COM",
            {"gw.Example.com", "b"}, false);
        // The duplicate check covers all six keys, including the oldest and any after a gap.
        row("same as the oldest entry", kSixHosts, "gw6.example.net", kSixHosts, false);
        row("same as an entry after a gap", {"a", "", "c"}, "C", {"a", "", "c"}, false);
        // Empty input writes nothing even with free keys, and creates no file when none existed.
        row("empty input, free key", {"a", "b"}, "", {"a", "b"}, false);
        row("empty input, full history", kSixHosts, "", kSixHosts, false);
        row("empty input, no history yet", {}, "", {}, false);
    }
    void rememberPutsANewTextInFront() {
        QFETCH(QStringList, before);
        QFETCH(QString, input);
        QFETCH(QStringList, after);
        QFETCH(bool, writes);
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.xml");
        if (!before.isEmpty())
            seed(path, kHosts, before);
        // The file's bytes, or empty if it is absent, to prove that a text already known or empty
        // writes nothing.
        const QByteArray bytesBefore = fileBytes(path);

        historylist::Remember(path, kHosts, input);
        QCOMPARE(entriesOf(path, kHosts), after);
        if (!writes) {
            QCOMPARE(fileBytes(path), bytesBefore);
            QCOMPARE(QFile::exists(path), !before.isEmpty());
        }
        // "index" belongs to Load.
        QCOMPARE(SettingsFile(path).get(kHosts, "index"), QString(before.isEmpty() ? "" : "9"));
    }

    void eachInputFieldHasItsOwnHistory() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.xml");
        seed(path, kHosts, {"10.0.0.1", "10.0.0.2"});

        // Remembering under DBGFilter touches only that section, and Load then writes that
        // section's own index of 1.
        historylist::Remember(path, "DBGFilter", "10.0.0.1");
        QCOMPARE(historylist::Load(path, "DBGFilter", "").items, QStringList({"10.0.0.1", ""}));
        QCOMPARE(SettingsFile(path).get("DBGFilter", "index"), QString("1"));
        QCOMPARE(entriesOf(path, kHosts), padded({"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(SettingsFile(path).get(kHosts, "index"), QString("9"));
    }

    void aLoadedListTakesTheRememberedHost() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.xml");
        // The third Remember repeats the first host and changes nothing, so the newer host stays
        // in front.
        for (const QString host : {"10.0.0.1", "10.0.0.2", "10.0.0.1"})
            historylist::Remember(path, kHosts, host);
        const historylist::Loaded loaded = historylist::Load(path, kHosts, "");
        QCOMPARE(loaded.items, QStringList({"10.0.0.2", "10.0.0.1", ""}));
        QCOMPARE(loaded.inputText, QString("10.0.0.2"));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestHistoryList)
#include "tst_history_list.moc"
