/*
 * Tests that CommandLine joins a code, raw text placed right after the code, and comma-led fields
 * into one line, and that it refuses any value that would change the line's shape. Each refused
 * value is tried as a field, as raw text and as the code itself, and each of those lines must
 * report itself unsafe, give no text, and hand back the refused value through unsafeValue.
 * Ordinary values, the empty one included, must come out unchanged after their comma.
 */
#include "link/command_line.h"
#include "test_main.h"

#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void composesCodeAddressAndFields() {
        // The empty middle field still gets its comma, so the slots stay at 0, 1 and 2.
        const auto line = CommandLine(u"C_MOD11").fields({u"0", u"", u"12"}).text();
        QVERIFY(line.has_value());
        QCOMPARE(*line, QStringLiteral("C_MOD11,0,,12"));
        // Raw text follows the code with no comma ("C_CLK" + "0612"), and only the field gets one.
        QCOMPARE(*CommandLine(u"C_CLK").raw(u"0612").field(u"3").text(), QStringLiteral("C_CLK0612,3"));
    }

    // Each row holds one character the test expects isFieldSafe to reject: a comma, CR, LF, NUL,
    // DEL, a C1 control or a tab.
    void refusesAValueThatWouldChangeTheLine_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("comma shifts the fields") << "12,5";
        QTest::newRow("carriage return starts a command") << "1\rC_DAC";
        QTest::newRow("line feed") << "1\n";
        QTest::newRow("NUL") << QString(QChar(0));
        QTest::newRow("delete") << QString(QChar(0x7f));
        QTest::newRow("C1 control") << QString(QChar(0x85));
        QTest::newRow("tab") << "1\t2";
    }
    void refusesAValueThatWouldChangeTheLine() {
        QFETCH(QString, value);
        QVERIFY(!CommandLine::isFieldSafe(value));
        // The same value is tried in a field between good fields, as raw text, and as the whole
        // code.
        for (const CommandLine& line : {CommandLine(u"C_SIM111").field(u"1").field(value).field(u"2"),
                                        CommandLine(u"C_SIM111").raw(value), CommandLine(value)}) {
            QVERIFY(!line.isSafe());
            QVERIFY(!line.text().has_value());
            QCOMPARE(line.unsafeValue(), value);
        }
    }

    void acceptsOrdinaryValues_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "";
        QTest::newRow("digits and symbols") << "*#0123+";
        QTest::newRow("spaces") << "a b";
        // An accented letter (U+00E9) must pass, so the rule does not turn away every character
        // above ASCII.
        QTest::newRow("latin-1 letter") << QStringLiteral("\u00e9");
    }
    void acceptsOrdinaryValues() {
        QFETCH(QString, value);
        QVERIFY(CommandLine::isFieldSafe(value));
        // Even the empty value keeps its comma: "C_X" plus "" gives "C_X,".
        QCOMPARE(*CommandLine(u"C_X").field(value).text(), QStringLiteral("C_X,") + value);
    }
};

HALYARD_TEST_APPLESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
