/*
 * Checks diag::CommandFileBuilder::build, which turns a LoaderFields into a LoaderBuild of lines
 * with labels, an optional message and a refused flag, along with readLines, timeOutMs, templates
 * and apply. Each test fills LoaderFields in file mode, template mode (a command, three
 * end/start/step index fields and data) or both, calls build once, and compares the lines, labels,
 * message and flag with a data table. The helpers write the input file into a temporary directory
 * and pull the line and label columns out of a build, so whole lists can be compared and printed
 * on a mismatch.
 */
#include "diag/command_file_builder.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QTest>

using diag::CommandFileBuilder;
using diag::LoaderFields;

namespace {

// Every call writes cmds.txt in the same directory, and WriteOnly truncates, so a second call in
// one test replaces the first content. The path is returned even when the open fails.
QString writeFile(QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("cmds.txt"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Projects each built entry to its text, so QCOMPARE can show the whole list when it differs.
QStringList lines(const diag::LoaderBuild& b) {
    QStringList out;
    for (const auto& l : b.lines)
        out << l.line;
    return out;
}
// Same projection for the labels, which carry the line numbering that the tests check.
QStringList labels(const diag::LoaderBuild& b) {
    QStringList out;
    for (const auto& l : b.lines)
        out << l.label;
    return out;
}

// Builds template-mode fields with up to three end values; a shorter list leaves the missing ends
// empty through QStringList::value. Start and step are left as LoaderFields sets them, so callers
// that need other values overwrite them.
LoaderFields templateFields(const QString& command, const QStringList& end, const QString& data = {}) {
    LoaderFields f;
    f.useCommand = true;
    f.command = command;
    for (int i = 0; i < 3; ++i)
        f.end[std::size_t(i)] = end.value(i);
    f.data = data;
    return f;
}

} // namespace

class TestCommandFileBuilder : public QObject {
    Q_OBJECT
private slots:
    // In file mode a lone CR, a CR LF and an LF each end a line, empty or space-only lines are
    // dropped, and text keeps its own surrounding spaces.
    void fileModeTakesNonBlankLines_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("CR ends") << QByteArray("R_MOD11\r\rR_MOD12\r") << QStringList{"R_MOD11", "R_MOD12"};
        QTest::newRow("CR LF ends") << QByteArray("R_MOD11\r\n  \r\nR_MOD12")
                                    << QStringList{"R_MOD11", "R_MOD12"};
        QTest::newRow("LF ends") << QByteArray("R_MOD11\nR_MOD12\n") << QStringList{"R_MOD11", "R_MOD12"};
        QTest::newRow("BOM dropped") << QByteArray("\xEF\xBB\xBFR_MOD11\n") << QStringList{"R_MOD11"};
        QTest::newRow("blanks kept") << QByteArray(" R_MOD11 \n") << QStringList{" R_MOD11 "};
    }
    void fileModeTakesNonBlankLines() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        LoaderFields f;
        f.useFile = true;
        f.path = writeFile(dir, file);
        const auto built = CommandFileBuilder::build(f);
        QCOMPARE(::lines(built), lines);
        // Labels number the kept lines from 1, so "R_MOD11\r\rR_MOD12\r" ends with label 2 even
        // though a blank line sits between the two.
        QCOMPARE(::labels(built).first(), QStringLiteral("Wite from file Line: 1"));
        QCOMPARE(::labels(built).last(), QStringLiteral("Wite from file Line: %1").arg(lines.size()));
        QVERIFY(!built.message);
    }

    // Each index runs from start to end by step, the last index varying fastest, and the digits
    // follow the trimmed command.
    void templatesCountTheirIndexes_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("end");
        QTest::addColumn<QStringList>("start");
        QTest::addColumn<QStringList>("step");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("lines");
        const QStringList ones{"1", "1", "1"};
        // " R_SID " is trimmed, and the empty third end adds no third index: 1 x 2 gives R_SID11
        // and R_SID12.
        QTest::newRow("SID") << " R_SID " << QStringList{"1", "2", ""} << ones << ones << ""
                             << QStringList{"R_SID11", "R_SID12"};
        // Ends 1, 2 and 4 give 1 * 2 * 4 = 8 lines, with the third index counting fastest.
        QTest::newRow("SIM order") << "R_SIM" << QStringList{"1", "2", "4"} << ones << ones << ""
                                   << QStringList{"R_SIM111", "R_SIM112", "R_SIM113", "R_SIM114",
                                                  "R_SIM121", "R_SIM122", "R_SIM123", "R_SIM124"};
        // The second index goes from 1 to 2 by 2, so only 1 is used and one line is built.
        QTest::newRow("CDR steps by two") << "C_CDR" << QStringList{"1", "2", ""} << ones
                                          << QStringList{"1", "2", "1"} << ",9#" << QStringList{"C_CDR11,9#"};
        // Text before the number in an end field is a prefix put before each count: "A3" gives
        // XA1, XA2, XA3.
        QTest::newRow("prefix") << "X" << QStringList{"A3", "", ""} << ones << ones << ""
                                << QStringList{"XA1", "XA2", "XA3"};
        // Text after the number is put after each count, before the data: "2," gives "X1," then
        // "d".
        QTest::newRow("suffix") << "X" << QStringList{"2,", "", ""} << ones << ones << "d"
                                << QStringList{"X1,d", "X2,d"};
        // Start 2, end 1 and step -1 count the second index down, giving X12 then X11.
        QTest::newRow("counting down") << "X" << QStringList{"1", "1", ""} << QStringList{"1", "2", "1"}
                                       << QStringList{"1", "-1", "1"} << "" << QStringList{"X12", "X11"};
        QTest::newRow("end 3 without end 2 is ignored")
            << "X" << QStringList{"2", "", "4"} << ones << ones << "" << QStringList{"X1", "X2"};
        QTest::newRow("data typed as is")
            << "X" << QStringList{"1", "", ""} << ones << ones << " d " << QStringList{"X1 d "};
        // Start 5 against end 1 yields no lines, and build then reports "No data to write!."
        QTest::newRow("start past end builds nothing")
            << "X" << QStringList{"1", "", ""} << QStringList{"5", "1", "1"} << ones << "" << QStringList{};
    }
    void templatesCountTheirIndexes() {
        QFETCH(QString, command);
        QFETCH(QStringList, end);
        QFETCH(QStringList, start);
        QFETCH(QStringList, step);
        QFETCH(QString, data);
        QFETCH(QStringList, lines);
        LoaderFields f = templateFields(command, end, data);
        for (int i = 0; i < 3; ++i) {
            f.start[std::size_t(i)] = start[i];
            f.step[std::size_t(i)] = step[i];
        }
        const auto built = CommandFileBuilder::build(f);
        QCOMPARE(::lines(built), lines);
        if (!lines.isEmpty())
            QCOMPARE(built.lines.front().label, QStringLiteral("Command (1): ") + lines.front());
        else
            QCOMPARE(built.message->text, QStringLiteral("No data to write!."));
    }

    // Every row sets only the first index. Each must give neither lines nor a message: an empty or
    // unreadable end, a prefix with no number, a zero or unreadable step, or more lines than
    // allowed; 302 is one past the cap, and 9999 cubed is far beyond it.
    void badTemplatesBuildNothingSilently_data() {
        QTest::addColumn<QStringList>("end");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("step");
        QTest::newRow("end 1 empty") << QStringList{"", "2", ""} << "1"
                                     << "1";
        QTest::newRow("unreadable end") << QStringList{"1x2", "", ""} << "1"
                                        << "1";
        QTest::newRow("prefix without number") << QStringList{"A", "", ""} << "1"
                                               << "1";
        QTest::newRow("unreadable step") << QStringList{"5", "", ""} << "1"
                                         << "x";
        QTest::newRow("step 0") << QStringList{"5", "", ""} << "1"
                                << "0";
        QTest::newRow("302 lines") << QStringList{"302", "", ""} << "1"
                                   << "1";
        QTest::newRow("huge range") << QStringList{"9999", "9999", "9999"} << "1"
                                    << "1";
    }
    void badTemplatesBuildNothingSilently() {
        QFETCH(QStringList, end);
        QFETCH(QString, start);
        QFETCH(QString, step);
        LoaderFields f = templateFields(QStringLiteral("R_X"), end);
        f.start[0] = start;
        f.step[0] = step;
        const auto built = CommandFileBuilder::build(f);
        QVERIFY(built.lines.empty());
        QVERIFY(!built.message);
    }

    // 301 lines is the largest count accepted; the "302 lines" row shows that one more builds
    // nothing.
    void exactly301LinesAreBuilt() {
        const auto built =
            CommandFileBuilder::build(templateFields(QStringLiteral("X"), {QStringLiteral("301")}));
        QCOMPARE(int(built.lines.size()), 301);
    }

    // With both sources, the i-th template line takes the i-th file line after the trimmed data,
    // blank file lines included. File "a", blank, "c" gives "C_X111,da", "C_X112,d", "C_X121,dc",
    // and these labels count from 0, not from 1 as in file mode.
    void fileAndTemplateTakeOneFileLinePerLine() {
        QTemporaryDir dir;
        LoaderFields f = templateFields(QStringLiteral("C_X"),
                                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")},
                                        QStringLiteral(" ,d "));
        f.useFile = true;
        f.path = writeFile(dir, "a\r\r\nc\r\n");
        const auto built = CommandFileBuilder::build(f);
        QCOMPARE(::lines(built), (QStringList{"C_X111,da", "C_X112,d", "C_X121,dc"}));
        QCOMPARE(::labels(built), (QStringList{"Wite from file Line: 0 ,Command: C_X111,da",
                                               "Wite from file Line: 1 ,Command: C_X112,d",
                                               "Wite from file Line: 2 ,Command: C_X121,dc"}));
    }

    // With no ends the template is one line: command, trimmed data (" d " becomes "d") and the
    // first file line. An empty file gives the "no data" message.
    void fileAndTemplateWithoutEndTakesTheFirstFileLine() {
        QTemporaryDir dir;
        LoaderFields f = templateFields(QStringLiteral("C_X"), {}, QStringLiteral(" d "));
        f.useFile = true;
        f.path = writeFile(dir, "tail\nmore\n");
        QCOMPARE(::lines(CommandFileBuilder::build(f)), QStringList{"C_Xdtail"});
        f.path = writeFile(dir, "");
        QCOMPARE(CommandFileBuilder::build(f).message->text, QStringLiteral("No data to write!."));
    }

    // A missing choice, a blank path or an all-whitespace file each give a message. A path that
    // cannot be read as a file, whether it is absent or a directory, gives no lines and no
    // message.
    void messagesForMissingInput_data() {
        QTest::addColumn<bool>("useFile");
        QTest::addColumn<bool>("useCommand");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("neither box") << false << false << ""
                                     << "no data"
                                     << "No data to write!.";
        QTest::newRow("no file name") << true << false << "  "
                                      << "no file"
                                      << "No file to write!.";
        QTest::newRow("file with blanks only") << true << false << "blank"
                                               << "no data"
                                               << "No data to write!.";
        QTest::newRow("missing file: silent") << true << false << "/nonexistent/x.txt"
                                              << ""
                                              << "";
        QTest::newRow("directory: silent") << true << false << "/tmp"
                                           << ""
                                           << "";
    }
    void messagesForMissingInput() {
        QFETCH(bool, useFile);
        QFETCH(bool, useCommand);
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QTemporaryDir dir;
        LoaderFields f;
        f.useFile = useFile;
        f.useCommand = useCommand;
        // "blank" marks the row that needs a real file of whitespace-only lines; every other path
        // is used as given.
        f.path = path == QLatin1String("blank") ? writeFile(dir, " \r\n\t\n") : path;
        const auto built = CommandFileBuilder::build(f);
        QVERIFY(built.lines.empty());
        QCOMPARE(built.message.has_value(), !title.isEmpty());
        if (built.message) {
            QCOMPARE(built.message->title, title);
            QCOMPARE(built.message->text, text);
        }
    }

    // A line holding a control character refuses the whole batch before
    // anything is built, naming the file's line.
    void controlCharactersRefuseTheWholeBatch_data() {
        QTest::addColumn<bool>("useFile");
        QTest::addColumn<bool>("useCommand");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text"); // empty: not refused
        // The explicit length 34 keeps the embedded NUL, which would end the literal early. The
        // split after \x01 stops "13" from being read as more hex digits.
        QTest::newRow("NUL and 0x01 on line 3")
            << true << false
            << QByteArray("R_MOD11\nR_MOD12\nR_\0MOD\x01"
                          "13\nR_MOD14\n",
                          34)
            << ""
            << "Line 3 of the file may not hold a control character; nothing was written.";
        QTest::newRow("tab inside a line") << true << false << QByteArray("R_MOD11\tx\r\n") << ""
                                           << "Line 1 of the file may not hold a control character; nothing "
                                              "was written.";
        QTest::newRow("blank lines count") << true << false << QByteArray("R_MOD11\r\n\r\n\x1b\r\n") << ""
                                           << "Line 3 of the file may not hold a control character; nothing "
                                              "was written.";
        QTest::newRow("C1 control") << true << false << QByteArray("R_MOD11\x85\n") << ""
                                    << "Line 1 of the file may not hold a control character; nothing was "
                                       "written.";
        // Only two template lines are built, yet the fourth file line is still checked and refuses
        // the batch.
        QTest::newRow("line past those the template takes")
            << true << true << QByteArray("a\nb\nc\n\x7f\n") << "C_X"
            << "Line 4 of the file may not hold a control character; nothing was written.";
        // A control character in the typed command gets its own message, which does not name a
        // line.
        QTest::newRow("typed command") << false << true << QByteArray() << QString("R_\x02SID")
                                       << "The command fields may not hold a control character; nothing was "
                                          "written.";
        // A whitespace-only line is dropped before the check, so its tab does not refuse the
        // batch.
        QTest::newRow("blank line with a tab is skipped, not refused")
            << true << false << QByteArray("R_MOD11\n \t \nR_MOD12\n") << ""
            << "";
    }
    void controlCharactersRefuseTheWholeBatch() {
        QFETCH(bool, useFile);
        QFETCH(bool, useCommand);
        QFETCH(QByteArray, file);
        QFETCH(QString, command);
        QFETCH(QString, text);
        QTemporaryDir dir;
        // Every row builds two template lines from ends 1 and 2; the command is empty in the
        // file-only rows.
        LoaderFields f = templateFields(command, {QStringLiteral("1"), QStringLiteral("2")});
        f.useCommand = useCommand;
        f.useFile = useFile;
        if (useFile)
            f.path = writeFile(dir, file);
        const auto built = CommandFileBuilder::build(f);
        QCOMPARE(built.refused, !text.isEmpty());
        if (text.isEmpty()) {
            // Rows that are not refused must still build lines, so an empty build cannot pass as a
            // successful check.
            QVERIFY(!built.lines.empty());
            return;
        }
        QVERIFY(built.lines.empty());
        QVERIFY(built.message);
        QCOMPARE(built.message->title, QStringLiteral("info"));
        QCOMPARE(built.message->icon, Prompt::Icon::Information);
        QCOMPARE(built.message->text, text);
    }

    void oversizedFilesAreNotRead() {
        QTemporaryDir dir;
        // A file one byte over kMaxFileBytes must make readLines return a value that tests false.
        const QString path = writeFile(dir, QByteArray(CommandFileBuilder::kMaxFileBytes + 1, 'x'));
        QVERIFY(!CommandFileBuilder::readLines(path));
    }

    // Only a positive integer is used as given; zero, negative, non-numeric or empty text gives
    // 3000 ms.
    void timeOutFallsBackTo3000_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ms");
        QTest::newRow("number") << "500" << 500;
        QTest::newRow("zero") << "0" << 3000;
        QTest::newRow("negative") << "-5" << 3000;
        QTest::newRow("text") << "abc" << 3000;
        QTest::newRow("empty") << "" << 3000;
    }
    void timeOutFallsBackTo3000() {
        QFETCH(QString, text);
        QFETCH(int, ms);
        QCOMPARE(CommandFileBuilder::timeOutMs(text), ms);
    }

    // Each saved template is applied to fresh command-mode fields. One string per template holds
    // the line count, the first line and the response that apply sets, so the whole set is
    // compared at once.
    void savedTemplatesBuildTheirLines() {
        QStringList firstLines;
        for (const auto& t : CommandFileBuilder::templates()) {
            LoaderFields f;
            f.useCommand = true;
            CommandFileBuilder::apply(t, f);
            const auto built = CommandFileBuilder::build(f);
            firstLines << QString::number(built.lines.size()) + QLatin1Char(' ') + built.lines.front().line +
                              QLatin1Char(' ') + f.response;
        }
        QCOMPARE(firstLines,
                 (QStringList{
                     "2 R_SID11 A_SID", "1 C_CDR11,9# OK#", "2 R_MOD11 A_MOD", "8 R_SIM111 A_SIM",
                     "8 C_SIM111,,,,,59999,,0,0,0,0,00005923,127,00000000,0,00000000,0,00000000,0,0, OK"}));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestCommandFileBuilder)
#include "tst_command_file_builder.moc"
