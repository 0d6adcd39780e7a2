/*
 * Tests the allocation page's pure helpers: mode codes mapped to selector triples and back,
 * captions for B-channel tags, the write batch that allocation::composeWrite builds from Controls
 * and a NumberModification table, moving B-channel tags between port labels and stock slots, and
 * counting duplicate local numbers. Each test starts from page(), a page that composes without
 * error, and changes one value to reach the case it checks. A batch refused by validation has no
 * lines and carries a title, a message and sometimes the field and row to point at.
 */
#include "config/allocation_settings.h"
#include "test_main.h"

#include <QTest>

using allocation::Controls;
using allocation::Slot;

namespace {

// The mode {1, false, true} is the triple for code "1" in the mode table below, so the batch opens
// with C_SEL1. The spaces around " 100 " do not reach the batch, which sends C_BCH01,1,100. The
// eight prefixes go out as two lines of four, the empty ones as empty fields after commas.
Controls page() {
    Controls c;
    c.mode = {1, false, true};
    c.waitingTime = "30";
    c.ports[0] = {true, "01", "1", {}};
    c.ports[1] = {false, "02", "0", {}};
    c.bChannels[0] = {true, " 100 "};
    c.bChannels[1] = {false, "101"};
    c.prefixes = {"050", "052", "054", "058", "077", "", "", ""};
    return c;
}

// Keeps only the command half of each pair, in batch order, so tests can compare whole command
// lists.
QStringList commands(const allocation::Batch& batch) {
    QStringList list;
    for (const auto& [command, caption] : batch.lines)
        list << command;
    return list;
}

} // namespace

class TestAllocationCodes : public QObject {
    Q_OBJECT
private slots:
    // Codes 5 and 6 reuse options 1 and 2 with byPrefixes set, and then the static selector is
    // disabled.
    void modeCodesMapToSelectors_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("byPrefixes");
        QTest::addColumn<bool>("staticEnabled");
        QTest::newRow("static") << "0" << 0 << false << true;
        QTest::newRow("cyclic") << "1" << 1 << false << true;
        QTest::newRow("random") << "2" << 2 << false << true;
        QTest::newRow("by prefixes cyclic") << "5" << 1 << true << false;
        QTest::newRow("by prefixes random") << "6" << 2 << true << false;
    }
    // Checks both directions, so each code must also come back unchanged from its option and
    // byPrefixes flag.
    void modeCodesMapToSelectors() {
        QFETCH(QString, code);
        QFETCH(int, option);
        QFETCH(bool, byPrefixes);
        QFETCH(bool, staticEnabled);
        const auto selectors = allocation::selectorsForCode(code);
        QVERIFY(selectors);
        QCOMPARE(*selectors, (allocation::ModeSelectors{option, byPrefixes, staticEnabled}));
        QCOMPARE(allocation::codeForSelectors(option, byPrefixes), code);
    }

    // An option of -1 has no code, so the reverse mapping gives an empty string.
    void unknownModeCodesLeaveTheSelectors() {
        for (const char* code : {"3", "4", "7", "", "1x"})
            QVERIFY2(!allocation::selectorsForCode(code), code);
        QCOMPARE(allocation::codeForSelectors(-1, false), QString());
    }

    // Tags 31 and 32 have named captions; "00" and an empty tag both give no caption at all.
    void captionsOfBChannelTags_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("caption");
        QTest::newRow("one") << "1"
                             << "B-ch #1";
        QTest::newRow("reserved 1") << "31"
                                    << "RESERVED1";
        QTest::newRow("reserved 2") << "32"
                                    << "RESERVED2";
        QTest::newRow("none") << "00"
                              << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void captionsOfBChannelTags() {
        QFETCH(QString, tag);
        QFETCH(QString, caption);
        QCOMPARE(allocation::bChannelCaption(tag), caption);
    }

    // Every value is checked against its caption before any line is composed.
    void valuesBeyondTheirCaptionStopTheBatch_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("row");
        QTest::newRow("waiting 251") << "waiting"
                                     << "251"
                                     << "The waiting time of free port have to be a number between 0 and 250"
                                     << "txtWTP" << -1;
        QTest::newRow("waiting empty")
            << "waiting"
            << ""
            << "The waiting time of free port have to be a number between 0 and 250"
            << "txtWTP" << -1;
        QTest::newRow("waiting -1") << "waiting"
                                    << "-1"
                                    << "The waiting time of free port have to be a number between 0 and 250"
                                    << "txtWTP" << -1;
        QTest::newRow("group 3") << "group"
                                 << "3"
                                 << "The prefix of Port #1 have to be 0, 1 or 2"
                                 << "txtTSLPRF_0" << -1;
        QTest::newRow("group empty") << "group"
                                     << ""
                                     << "The prefix of Port #1 have to be 0, 1 or 2"
                                     << "txtTSLPRF_0" << -1;
        QTest::newRow("prefix of 9") << "prefix"
                                     << "123456789"
                                     << "Prefix 1 of line 1 have to be at most 8 characters"
                                     << "txtTSLGPR_1" << -1;
        QTest::newRow("ignored digits of 5") << "ignored"
                                             << "12345"
                                             << "The ignored digits of number modification line 2 have to be "
                                                "at most 4 characters"
                                             << "ucTslNumModif" << 1;
    }
    // Exactly one value is broken per row, so the message and field name that one check.
    void valuesBeyondTheirCaptionStopTheBatch() {
        QFETCH(QString, what);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFETCH(int, row);
        Controls c = page();
        NumberModification numbers;
        if (what == "waiting")
            c.waitingTime = value;
        else if (what == "group")
            c.ports[0].group = value;
        else if (what == "prefix")
            c.prefixes[0] = value;
        else
            QVERIFY(numbers.setData(numbers.index(1, NumberModification::Ignored), value));
        const allocation::Batch batch = allocation::composeWrite(c, numbers);
        QVERIFY(batch.lines.empty());
        QCOMPARE(batch.title, QStringLiteral("Palvex message"));
        QCOMPARE(batch.message, message);
        QCOMPARE(batch.field, field);
        QCOMPARE(batch.row, row);
    }

    // Seventeen lines: mode, waiting time, two ports, two B-channels, two prefix lines, eight
    // number-modification lines and the reboot.
    void writeBatchHasSeventeenLines() {
        NumberModification numbers;
        numbers.setLine(3, "2", "972");
        numbers.setLine(4, "1", "");
        const allocation::Batch batch = allocation::composeWrite(page(), numbers);
        QVERIFY(batch.message.isEmpty());
        QCOMPARE(commands(batch),
                 (QStringList{"C_SEL1", "C_WTP30", "C_PRT11,1,01,1", "C_PRT12,0,02,0", "C_BCH01,1,100",
                              "C_BCH02,0,101", "C_PRF1,050,052,054,058", "C_PRF2,077,,,", "C_EDN1,,",
                              "C_EDN2,,", "C_EDN3,2,972", "C_EDN4,1,", "C_EDN5,,", "C_EDN6,,", "C_EDN7,,",
                              "C_EDN8,,", "C_RBT"}));
        QStringList captions;
        for (const auto& [command, caption] : batch.lines)
            captions << caption;
        // Caption index 7 is left unchecked; index 8 is the first number-modification line, after
        // the two prefix lines at 6 and 7.
        QCOMPARE(captions.mid(0, 7), (QStringList{"Allocation Mode", "Waiting time of free port", "Port 1",
                                                  "Port 2", "B-CH 1", "B-CH 2", "Prefixes Line: 1"}));
        QCOMPARE(captions.at(8), QStringLiteral("Number Modification Line: 1"));
        QCOMPARE(captions.last(), QStringLiteral("Reboot b-ch command"));
    }

    // Code "5" selects by prefixes; a reserved tag such as "31" is sent as it stands, and a port
    // with no tag sends "00".
    void byPrefixesAndReservedChannelsGoBackUnchanged() {
        Controls c = page();
        c.mode = *allocation::selectorsForCode("5");
        c.ports[0].bchTag = "31";
        c.ports[1].bchTag = "";
        const QStringList lines = commands(allocation::composeWrite(c, NumberModification()));
        QCOMPARE(lines.at(0), QStringLiteral("C_SEL5"));
        QCOMPARE(lines.at(2), QStringLiteral("C_PRT11,1,31,1"));
        QCOMPARE(lines.at(3), QStringLiteral("C_PRT12,0,00,0"));
    }

    // Each row breaks one of the waiting time, the first local number or the first prefix, and the
    // other two keep page() values.
    void valuesThatCannotBeSentStopTheBatch_data() {
        QTest::addColumn<QString>("waiting");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("message");
        QTest::newRow("comma in waiting time")
            << "3,0"
            << "100"
            << "050"
            << "The waiting time of free port have to be a number between 0 "
               "and 250";
        // The carriage return is followed by what would read as a second command, so the whole
        // batch is refused and nothing is sent.
        QTest::newRow("CR in local number")
            << "30"
            << "100\rC_DAC"
            << "050"
            << "The local number of B-Ch #1 may not hold a comma or a control "
               "character";
        QTest::newRow("comma in prefix")
            << "30"
            << "100"
            << "05,0"
            << "The prefixes of line 1 may not hold a comma or a control character";
    }
    void valuesThatCannotBeSentStopTheBatch() {
        QFETCH(QString, waiting);
        QFETCH(QString, number);
        QFETCH(QString, prefix);
        QFETCH(QString, message);
        Controls c = page();
        c.waitingTime = waiting;
        c.bChannels[0].number = number;
        c.prefixes[0] = prefix;
        const allocation::Batch batch = allocation::composeWrite(c, NumberModification());
        QVERIFY(batch.lines.empty());
        QCOMPARE(batch.title, QStringLiteral("Palvex message"));
        QCOMPARE(batch.message, message);
    }

    // Cells take what is typed (the write says what is wrong); the line number column is never edited.
    void numberModificationCellsTakeWhatIsTyped_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("four digits") << "1234";
        QTest::newRow("five digits") << "12345";
        QTest::newRow("comma") << "1,2";
        QTest::newRow("empty") << "";
    }
    void numberModificationCellsTakeWhatIsTyped() {
        QFETCH(QString, text);
        NumberModification numbers;
        QVERIFY(numbers.setData(numbers.index(2, NumberModification::Added), text));
        QCOMPARE(numbers.cell(3, NumberModification::Added), text);
        // The line-number column refuses edits, so setData returns false there.
        QVERIFY(!numbers.setData(numbers.index(2, NumberModification::Line), "9"));
        const allocation::Batch batch = allocation::composeWrite(page(), numbers);
        // The batch fails exactly when the text is longer than four characters or holds a comma;
        // "1234" and "" compose.
        QCOMPARE(batch.lines.empty(), text.size() > 4 || text.contains(','));
    }

    // Trace: port 1's "01" goes to stock 0, port 2's "02" moves into the now empty port 1, then
    // "01" leaves the stock for port 2, so the tags have swapped by way of the stock.
    void bChannelsMoveThroughTheStock() {
        Controls c = page();
        // The target must be empty: a direct swap is refused.
        QVERIFY(!allocation::dropBChannel(c, Slot::PortLabel, 0, Slot::PortLabel, 1));
        QVERIFY(allocation::dropBChannel(c, Slot::PortLabel, 0, Slot::Stock, 0));
        QCOMPARE(c.ports[0].bchTag, QString());
        QCOMPARE(c.ports[0].stockTag, QStringLiteral("01"));
        QVERIFY(allocation::dropBChannel(c, Slot::PortLabel, 1, Slot::PortLabel, 0));
        QVERIFY(allocation::dropBChannel(c, Slot::Stock, 0, Slot::PortLabel, 1));
        QCOMPARE(c.ports[0].bchTag, QStringLiteral("02"));
        QCOMPARE(c.ports[1].bchTag, QStringLiteral("01"));
        QCOMPARE(c.ports[0].stockTag, QString());
        // Nothing to move from an empty stock label.
        QVERIFY(!allocation::dropBChannel(c, Slot::Stock, 1, Slot::PortLabel, 0));
        // Parked in the stock, port 1 writes "00".
        QVERIFY(allocation::dropBChannel(c, Slot::PortLabel, 0, Slot::Stock, 1));
        QCOMPARE(commands(allocation::composeWrite(c, NumberModification())).at(2),
                 QStringLiteral("C_PRT11,1,00,1"));
    }

    // countNumber counts B-channels whose local number equals the text.
    void duplicateLocalNumbers() {
        Controls c = page();
        c.bChannels[0].number = "100";
        c.bChannels[1].number = "100";
        QCOMPARE(allocation::countNumber(c, "100"), 2);
        // The spacing of this text is compared exactly.
        QCOMPARE(allocation::duplicateText(2), QStringLiteral("    This number appear  2  times       "));
        c.bChannels[0].number = "";
        c.bChannels[1].number = "";
        // Two empty numbers count as 0, not 2, so blank channels are never reported as duplicates.
        QCOMPARE(allocation::countNumber(c, ""), 0);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestAllocationCodes)
#include "tst_allocation_codes.moc"
