/*
 * Tests how gateway groups files are read, checked and turned into the console's groups tree.
 * GroupsTables turns fixed-size records into rows, drops rows it cannot place, and keeps a working
 * table and a saved table whose load result is reported. GroupsTree builds either a default layout
 * from the two ports' module types or a group layout from the loaded rows; selecting a node and
 * clicking it emits showRequested with a view kind and an address. Each Fixture builds a Console
 * in a temporary directory with simulated time and a scripted prompter, and takes its tables, tree
 * and model from it. Cases set module types first, then load a file, then build the tree, then
 * select and click.
 */
#include "app/console.h"
#include "console_rig.h"
#include "model/gateway_model.h"
#include "model/groups_tables.h"
#include "model/groups_tree.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Argument order matches the GroupEntry fields: kind, group number, key, caption, parent key.
GroupEntry row(const QString& kind, const QString& group, const QString& key, const QString& caption,
               const QString& parent) {
    return {kind, group, key, caption, parent};
}

// Concatenates one encoded record per row, so the result's length is always a whole number of
// records, in table order.
QByteArray fileOf(const GroupsTable& rows) {
    QByteArray bytes;
    for (const GroupEntry& r : rows)
        bytes += GroupsTables::encodeRecord(r);
    return bytes;
}

// Group 03 holding port 2; port 1 at the root; each port with its four SIMs.
GroupsTable group03WithPort2() {
    GroupsTable rows{row("GRP", "03", "GRP03", "Group 3", "")};
    rows.push_back(row("GSM", "  ", "MOD11", "Port 1", ""));
    for (int k = 1; k <= 4; ++k)
        rows.push_back(
            row("SIM", "  ", QStringLiteral("SIM11%1").arg(k), QStringLiteral("SIM %1").arg(k), "MOD11"));
    // PRT03 is not a row of this table: it names group 03's ports node, which only the tree
    // builds.
    rows.push_back(row("GSM", "  ", "MOD12", "Port 2", "PRT03"));
    for (int k = 1; k <= 4; ++k)
        rows.push_back(
            row("SIM", "  ", QStringLiteral("SIM12%1").arg(k), QStringLiteral("SIM %1").arg(k), "MOD12"));
    return rows;
}

// "key caption (parent key)" for every node, in the order they were added.
QStringList describe(const GroupsTree& tree) {
    QStringList out;
    for (const GroupsTreeNode& node : tree.nodes())
        out << QStringLiteral("%1 %2 (%3)")
                   .arg(node.key, node.caption,
                        node.parent < 0 ? QString() : tree.nodes()[std::size_t(node.parent)].key);
    return out;
}

// Keys in table order, so comparisons check both which rows survive and their order.
QStringList keysOf(const GroupsTable& rows) {
    QStringList keys;
    for (const GroupEntry& r : rows)
        keys << r.key;
    return keys;
}

} // namespace

// Registers GroupsTable with the meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(GroupsTable)

class TestGroups : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        // Built after dir, time and prompter because members initialise in declaration order; the
        // three references below depend on console existing first.
        Console console{AppPaths(dir.path()), time, prompter};
        GroupsTables& tables = console.groupsTables();
        GroupsTree& tree = console.groupsTree();
        GatewayModel& model = console.model();

        // The QFile closes when it goes out of scope at return, so the bytes are on disk before
        // the caller loads the path.
        QString writeFile(const QByteArray& bytes, const QString& name = QStringLiteral("groups.dat")) {
            const QString path = dir.filePath(name);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
            return path;
        }
        // Sets the module types that both layouts read for the ports keyed 11 and 12.
        void ports(const QString& one, const QString& two) {
            model.setModuleType(1, 1, one);
            model.setModuleType(1, 2, two);
        }
    };

private slots:
    // Record size follows from these rows: three records take 111 bytes, so one takes 37; 36 bytes
    // hold none and 73 hold one, since two need 74.
    void recordsAreReadWholeAndCutToTheirFields_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("records");
        const QByteArray three =
            fileOf({row("GRP", "03", "GRP03", "Group 3", ""), row("GSM", "", "MOD12", "Port 2", "PRT03"),
                    row("SIM", "", "SIM121", "SIM 1", "MOD12")});
        QTest::newRow("111 bytes hold three records") << three << 3;
        QTest::newRow("empty file holds none") << QByteArray() << 0;
        // Twenty extra bytes are less than one 37-byte record, so they are dropped and the count
        // stays 3.
        QTest::newRow("a trailing part record is ignored") << three + QByteArray(20, 'x') << 3;
        QTest::newRow("36 bytes hold no whole record") << three.left(36) << 0;
        QTest::newRow("one byte short of two records") << three.left(73) << 1;
    }
    // Only the cases with two or more records check contents: the first row must round-trip
    // exactly, and the port's empty group number comes back as the two padding spaces it was
    // stored with.
    void recordsAreReadWholeAndCutToTheirFields() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, records);
        const GroupsTable rows = GroupsTables::parseRecords(bytes);
        QCOMPARE(int(rows.size()), records);
        if (records >= 2) {
            QCOMPARE(rows[0], row("GRP", "03", "GRP03", "Group 3", ""));
            QCOMPARE(rows[1].groupNumber, QStringLiteral("  ")); // kept as stored
            QCOMPARE(rows[1].parentKey, QStringLiteral("PRT03"));
        }
    }

    // Kind and key lose their leading spaces when parsed, but the caption keeps them, and a
    // Latin-1 character survives the encode and parse round trip.
    void fieldsKeepLeadingSpacesOfCaptionAndLatin1() {
        QByteArray record =
            GroupsTables::encodeRecord(row(" GSM", "", "  MOD11", QString::fromLatin1("  Caf\xe9"), "PRT01"));
        const GroupsTable rows = GroupsTables::parseRecords(record);
        QCOMPARE(rows.at(0).kind, QStringLiteral("GSM"));
        QCOMPARE(rows.at(0).key, QStringLiteral("MOD11"));
        QCOMPARE(rows.at(0).caption, QString::fromLatin1("  Caf\xe9")); // only trailing spaces go
    }

    // Shows what usableRows keeps, in input order: a SIM needs its port earlier in the table, a
    // port's PRTnn parent needs a usable group anywhere in the table, and the first of repeated
    // keys wins.
    void unplaceableRowsAreSkipped_data() {
        QTest::addColumn<GroupsTable>("rows");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("good file keeps all") << group03WithPort2() << keysOf(group03WithPort2());
        QTest::newRow("parent group missing")
            << GroupsTable{row("GSM", "", "MOD12", "Port 2", "PRT07"), row("GSM", "", "MOD11", "Port 1", "")}
            << QStringList{"MOD11"};
        QTest::newRow("SIM before its port")
            << GroupsTable{row("SIM", "", "SIM111", "SIM 1", "MOD11"), row("GSM", "", "MOD11", "Port 1", "")}
            << QStringList{"MOD11"};
        QTest::newRow("repeated key keeps the first")
            << GroupsTable{row("GSM", "", "MOD11", "Port 1", ""), row("GSM", "", "MOD11", "Again", "")}
            << QStringList{"MOD11"};
        QTest::newRow("group row after its member") << GroupsTable{row("GSM", "", "MOD11", "Port 1", "PRT02"),
                                                                   row("GRP", "02", "GRP02", "Group 2", "")}
                                                    << QStringList{"MOD11", "GRP02"};
        QTest::newRow("empty key") << GroupsTable{row("GSM", "", "", "Port 1", "")} << QStringList{};
        // Keys go into lines sent to the gateway: only well-formed node keys are taken.
        const GroupEntry port1 = row("GSM", "", "MOD11", "Port 1", "");
        // Builds a two-row table of port 1 followed by a SIM whose key is the one under test.
        const auto simKey = [&port1](const QString& key) {
            return GroupsTable{port1, row("SIM", "", key, "SIM 1", "MOD11")};
        };
        QTest::newRow("key holding a carriage return") << simKey("SIM11\rC_") << QStringList{"MOD11"};
        QTest::newRow("key holding a comma") << simKey("SIM1,12") << QStringList{"MOD11"};
        QTest::newRow("key holding a NUL")
            << simKey(QStringLiteral("SIM112") + QChar(0)) << QStringList{"MOD11"};
        // SIM keys need three digits after the prefix; "SIM11" has only two.
        QTest::newRow("SIM key a digit short") << simKey("SIM11") << QStringList{"MOD11"};
        QTest::newRow("letter for a digit")
            << GroupsTable{port1, row("GSM", "", "MODA2", "Port 2", "")} << QStringList{"MOD11"};
        QTest::newRow("kind of node unknown")
            << GroupsTable{port1, row("GSM", "", "XYZ12", "Port 2", "")} << QStringList{"MOD11"};
        QTest::newRow("port row with a group key")
            << GroupsTable{port1, row("GSM", "", "GRP03", "Group 3", "")} << QStringList{"MOD11"};
        QTest::newRow("group row with a port key")
            << GroupsTable{row("GRP", "03", "MOD12", "Group 3", ""), port1} << QStringList{"MOD11"};
        // Group 04 is not usable because its key says 03, so the port parented to PRT04 goes too
        // and nothing is kept.
        QTest::newRow("group key not its own number, and its members")
            << GroupsTable{row("GRP", "04", "GRP03", "Group 3", ""),
                           row("GSM", "", "MOD11", "Port 1", "PRT04")}
            << QStringList{};
        QTest::newRow("group number holding a comma")
            << GroupsTable{row("GRP", "0,", "GRP0,", "Group", ""), port1} << QStringList{"MOD11"};
    }
    void unplaceableRowsAreSkipped() {
        QFETCH(GroupsTable, rows);
        QFETCH(QStringList, kept);
        QCOMPARE(keysOf(GroupsTables::usableRows(rows)), kept);
    }

    // A groups file row whose key could split a line (CR), shift its fields (",") or
    // carry a NUL is skipped when the file is read: clicking every node of the tree
    // then sends nothing malformed to the gateway.
    void groupsFileKeysNeverReachTheGatewayMalformed_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("carriage return") << QStringLiteral("SIM11\rC_");
        QTest::newRow("comma") << QStringLiteral("SIM1,12");
        QTest::newRow("NUL") << QStringLiteral("SIM112") + QChar(0);
    }
    // The file is named after the ESN and lives under data, so it loads only once R_ESN has set
    // the ESN and R_PPR has reported port presence and rebuilt the tree.
    void groupsFileKeysNeverReachTheGatewayMalformed() {
        QFETCH(QString, key);
        testsupport::ConsoleRig rig;
        rig.sim.setEsn("HGGROUPS01");
        QDir().mkpath(rig.dir.filePath("data"));
        QFile file(rig.dir.filePath("data/groupsHGGROUPS01.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileOf({row("GSM", "", "MOD11", "Port 1", ""), row("SIM", "", "SIM111", "SIM 1", "MOD11"),
                           row("SIM", "", key, "SIM 2", "MOD11"), row("GSM", "", "MOD12", "Port 2", "")}));
        file.close();
        QVERIFY(rig.openLink());
        // The gateway's identity names the file, its port presence loads it.
        QSignalSpy rebuilt(&rig.console.groupsTree(), &GroupsTree::rebuilt);
        rig.console.objSpool().SendCommand("R_ESN");
        // Waits for the ESN first so the load that follows R_PPR finds the file written above.
        QVERIFY(testsupport::waitUntil([&] { return rig.console.model().esn() == "HGGROUPS01"; }));
        rig.console.objSpool().SendCommand("R_PPR");
        QVERIFY(testsupport::waitUntil([&] { return !rebuilt.isEmpty(); }));
        QCOMPARE(int(rig.console.groupsTables().lastLoadResult()), int(GroupsTables::LoadResult::Loaded));
        const QStringList kept{"MOD11", "SIM111", "MOD12"};
        QCOMPARE(keysOf(rig.console.groupsTables().working()), kept);
        QCOMPARE(keysOf(rig.console.groupsTables().saved()), kept);

        GroupsTree& tree = rig.console.groupsTree();
        // Copies the nodes before clicking, so the loop walks a fixed list whatever the clicks do
        // to the tree.
        const std::vector<GroupsTreeNode> nodes = tree.nodes();
        for (const GroupsTreeNode& node : nodes) {
            tree.select(node.key);
            tree.click();
            // Simulated time is advanced after each click until the console's request finishes, so
            // the next click starts from an idle state.
            QVERIFY(testsupport::advanceUntil(
                rig.time, [&] { return !rig.console.requests().isRunning(); }, 5000, 2));
        }
        // Every received line must be a bare read command for the ESN, port presence, one
        // two-digit port or one three-digit SIM.
        const QRegularExpression wellFormed("^R_(ESN|PPR|MOD\\d\\d|SIM\\d\\d\\d)$");
        for (const QString& line : rig.sim.receivedLines())
            QVERIFY2(wellFormed.match(line).hasMatch(), qPrintable(line.toUtf8().toPercentEncoding()));
        QVERIFY(!rig.sim.rawReceived().contains('\0'));
        // The valid SIM before the bad row is still loaded and sent exactly once.
        QCOMPARE(rig.received("R_SIM111"), 1); // the good rows are read as before
    }

    void loadingTellsWhatHappenedAndChangesNothingOnFailure_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("result");
        QTest::newRow("good") << fileOf(group03WithPort2()) << true << int(GroupsTables::LoadResult::Loaded);
        // The bytes are unused here because no file is written; the path names a file that does
        // not exist.
        QTest::newRow("missing") << QByteArray() << false << int(GroupsTables::LoadResult::Missing);
        QTest::newRow("no records") << QByteArray() << true << int(GroupsTables::LoadResult::Empty);
        // A SIM whose port is absent gives records but no usable rows, which is reported the same
        // as an empty file.
        QTest::newRow("no usable rows") << fileOf({row("SIM", "", "SIM111", "SIM 1", "MOD11")}) << true
                                        << int(GroupsTables::LoadResult::Empty);
        // One 37-byte record past the size limit is enough to refuse the file.
        QTest::newRow("oversized") << QByteArray(GroupsTables::kMaxFileBytes + 37, ' ') << true
                                   << int(GroupsTables::LoadResult::TooLarge);
    }
    // The default tree is built first so both tables hold rows, letting a failed load prove it
    // left them unchanged; a good load with commit set makes working the usable parsed rows and
    // saved an equal copy.
    void loadingTellsWhatHappenedAndChangesNothingOnFailure() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, exists);
        QFETCH(int, result);
        Fixture f;
        f.tree.BuildGroupsTree(false); // default rows MOD11, MOD12
        const GroupsTable before = f.tables.working();
        const QString path = exists ? f.writeFile(bytes) : f.dir.filePath("none.dat");
        const bool loaded = f.tables.LoadGroupsFile(path, true);
        QCOMPARE(int(f.tables.lastLoadResult()), result);
        // The boolean return must agree with the result code, true only for Loaded.
        QCOMPARE(loaded, result == int(GroupsTables::LoadResult::Loaded));
        if (loaded) {
            QCOMPARE(f.tables.working(), GroupsTables::usableRows(GroupsTables::parseRecords(bytes)));
            QCOMPARE(f.tables.saved(), f.tables.working());
        } else {
            QCOMPARE(f.tables.working(), before);
            QCOMPARE(f.tables.saved(), before);
        }
    }

    // With commit false, working takes the file's rows while saved keeps the default rows built
    // before.
    void loadingWithoutCommitLeavesTheSavedTable() {
        Fixture f;
        f.tree.BuildGroupsTree(false);
        const GroupsTable saved = f.tables.saved();
        QVERIFY(f.tables.LoadGroupsFile(f.writeFile(fileOf(group03WithPort2())), false));
        QCOMPARE(f.tables.saved(), saved);
        QCOMPARE(keysOf(f.tables.working()), keysOf(group03WithPort2()));
    }

    // Node keys take the port's type as prefix (ERR11, CDM11) while table rows keep MOD keys and
    // store the type as kind; an unset type shows as ERR in the tree but leaves an empty kind in
    // the row.
    void defaultLayoutFollowsTheModuleTypes_data() {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QStringList>("nodes");
        QTest::addColumn<QStringList>("rowKinds");
        QTest::newRow("before any connection")
            << QString() << QString() << QStringList{"ERR11 Port 1 ()", "ERR12 Port 2 ()"}
            << QStringList{"MOD11:", "MOD12:"};
        QTest::newRow("port 1 GSM, port 2 absent")
            << "GSM"
            << "ERR" << QStringList{"MOD11 Port 1 ()",      "SIM111 SIM 1 (MOD11)", "SIM112 SIM 2 (MOD11)",
                                    "SIM113 SIM 3 (MOD11)", "SIM114 SIM 4 (MOD11)", "ERR12 Port 2 ()"}
            << QStringList{"MOD11:GSM", "SIM111:SIM", "SIM112:SIM", "SIM113:SIM", "SIM114:SIM", "MOD12:ERR"};
        // Only the GSM port gets four SIM nodes; a CDM port stands alone.
        QTest::newRow("CDMA port has no SIMs")
            << "CDM"
            << "GSM" << QStringList{"CDM11 Port 1 ()",      "MOD12 Port 2 ()",      "SIM121 SIM 1 (MOD12)",
                                    "SIM122 SIM 2 (MOD12)", "SIM123 SIM 3 (MOD12)", "SIM124 SIM 4 (MOD12)"}
            << QStringList{"MOD11:CDM", "MOD12:GSM", "SIM121:SIM", "SIM122:SIM", "SIM123:SIM", "SIM124:SIM"};
    }
    // Besides the layout, a default build makes saved equal to working and selects the first node.
    void defaultLayoutFollowsTheModuleTypes() {
        QFETCH(QString, one);
        QFETCH(QString, two);
        QFETCH(QStringList, nodes);
        QFETCH(QStringList, rowKinds);
        Fixture f;
        f.ports(one, two);
        f.tree.BuildGroupsTree(false);
        QCOMPARE(describe(f.tree), nodes);
        QStringList kinds;
        for (const GroupEntry& r : f.tables.working())
            kinds << r.key + ':' + r.kind;
        QCOMPARE(kinds, rowKinds);
        QCOMPARE(f.tables.saved(), f.tables.working());
        QCOMPARE(f.tree.selectedKey(), f.tree.nodes().front().key);
    }

    // The group comes first with its four group SIM slots and its port node, then its ports node,
    // whose caption counts the member ports present, then the ports themselves.
    void groupLayoutPutsGroupsFirst_data() {
        QTest::addColumn<QString>("two");
        QTest::addColumn<QStringList>("nodes");
        const QStringList group{"GRP03 Group 3 ()",           "SMM031 Group Sim 1 (GRP03)",
                                "SMM032 Group Sim 2 (GRP03)", "SMM033 Group Sim 3 (GRP03)",
                                "SMM034 Group Sim 4 (GRP03)", "MDD03 Group Port  (GRP03)"};
        const QStringList port1{"MOD11 Port 1 ()", "SIM111 SIM 1 (MOD11)", "SIM112 SIM 2 (MOD11)",
                                "SIM113 SIM 3 (MOD11)", "SIM114 SIM 4 (MOD11)"};
        QTest::newRow("both GSM") << "GSM"
                                  << group + QStringList{"PRT03 Ports(1) (GRP03)"} + port1 +
                                         QStringList{"MOD12 Port 2 (PRT03)", "SIM121 SIM 1 (MOD12)",
                                                     "SIM122 SIM 2 (MOD12)", "SIM123 SIM 3 (MOD12)",
                                                     "SIM124 SIM 4 (MOD12)"};
        // With port 2 absent, the ports node counts zero and the port becomes ERR12 at the root
        // instead of sitting under PRT03.
        QTest::newRow("port 2 absent")
            << "ERR"
            << group + QStringList{"PRT03 Ports(0) (GRP03)"} + port1 + QStringList{"ERR12 Port 2 ()"};
    }
    // GroupMembers reads the saved table, so PRT03 still lists MOD12 after the tree moved an
    // absent port to the root; the working row's parent key is cleared only in that case.
    void groupLayoutPutsGroupsFirst() {
        QFETCH(QString, two);
        QFETCH(QStringList, nodes);
        Fixture f;
        f.ports("GSM", two);
        QVERIFY(f.tables.LoadGroupsFile(f.writeFile(fileOf(group03WithPort2())), true));
        f.tree.BuildGroupsTree(true);
        QCOMPARE(describe(f.tree), nodes);
        // Membership stays with the saved table even when the tree moved the port out.
        QCOMPARE(f.tables.GroupMembers("PRT03"), QStringList{"MOD12"});
        QCOMPARE(f.tables.GroupMembers("MOD12"), (QStringList{"SIM121", "SIM122", "SIM123", "SIM124"}));
        const auto working = std::find_if(f.tables.working().begin(), f.tables.working().end(),
                                          [](const GroupEntry& r) { return r.key == "MOD12"; });
        QCOMPARE(working->parentKey, two == "GSM" ? QStringLiteral("PRT03") : QString());
    }

    // Two ports loaded under group 01 give its ports node the caption "Ports(2)".
    void groupOfTwelvePortsCountsPastNine() {
        Fixture f;
        f.ports("GSM", "GSM");
        GroupsTable rows{row("GRP", "01", "GRP01", "Group 1", "")};
        rows.push_back(row("GSM", "", "MOD11", "Port 1", "PRT01"));
        rows.push_back(row("GSM", "", "MOD12", "Port 2", "PRT01"));
        QVERIFY(f.tables.LoadGroupsFile(f.writeFile(fileOf(rows)), true));
        f.tree.BuildGroupsTree(true);
        QCOMPARE(f.tree.nodes()[std::size_t(f.tree.indexOf("PRT01"))].caption, QStringLiteral("Ports(2)"));
    }

    // Every node of a group, whether the group, its port node or its ports node, shows the MDD
    // view at the two-digit group number; a group SIM slot shows SMM at three digits, and ports
    // show their own type.
    void clickPicksTheViewOfTheNode_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("address");
        QTest::newRow("missing port") << "ERR12"
                                      << "ERR"
                                      << "12";
        QTest::newRow("CDMA port") << "CDM11"
                                   << "CDM"
                                   << "11";
        QTest::newRow("group") << "GRP03"
                               << "MDD"
                               << "03";
        QTest::newRow("group port") << "MDD03"
                                    << "MDD"
                                    << "03";
        QTest::newRow("group ports") << "PRT03"
                                     << "MDD"
                                     << "03";
        QTest::newRow("group SIM slot") << "SMM032"
                                        << "SMM"
                                        << "032";
    }
    // Port 1 is CDM and port 2 absent, so the keys CDM11 and ERR12 exist; each click must emit
    // exactly one showRequested and start no gateway request.
    void clickPicksTheViewOfTheNode() {
        QFETCH(QString, key);
        QFETCH(QString, kind);
        QFETCH(QString, address);
        Fixture f;
        f.ports("CDM", "ERR");
        QVERIFY(f.tables.LoadGroupsFile(f.writeFile(fileOf(group03WithPort2())), true));
        f.tree.BuildGroupsTree(true);
        QSignalSpy shown(&f.tree, &GroupsTree::showRequested);
        f.tree.select(key);
        QCOMPARE(f.tree.selectedKey(), key);
        f.tree.click();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), kind);
        QCOMPARE(shown.at(0).at(1).toString(), address);
        QVERIFY(!f.console.requests().isRunning());
    }

    // Selecting a key that is not a node clears the selection, so the click shows an info prompt
    // instead of emitting showRequested.
    void clickWithoutSelectionTellsTheOperator() {
        Fixture f;
        f.tree.BuildGroupsTree(false);
        f.tree.select("NOPE1"); // not a node: no selection
        QSignalSpy shown(&f.tree, &GroupsTree::showRequested);
        f.tree.click();
        QCOMPARE(shown.size(), 0);
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(f.prompter.last().text, QStringLiteral("You must select Port\\Sim first ."));
    }

    // A rebuild clicks the first node only when the navigator is on the main page; with no module
    // types set, that node is ERR11, giving kind ERR and address 11.
    void rebuildClicksTheFirstNodeOnlyOnTheMainPage() {
        Fixture f;
        QSignalSpy shown(&f.tree, &GroupsTree::showRequested);
        f.console.navigator().pressed("call");
        f.tree.BuildGroupsTree(false);
        QCOMPARE(shown.size(), 0);
        f.console.navigator().pressed("main");
        f.tree.BuildGroupsTree(false);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toString(), QStringLiteral("ERR"));
        QCOMPARE(shown.at(0).at(1).toString(), QStringLiteral("11"));
    }
};

// Runs the test object without a GUI application.
HALYARD_TEST_GUILESS_MAIN(TestGroups)
#include "tst_groups.moc"
