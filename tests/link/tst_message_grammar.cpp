// The line grammar: field splitting, address digits, numbers and the parts of a line.

#include "link/message_grammar.h"
#include "model/node_keys.h"
#include "test_main.h"

#include <QTest>

namespace {

// The used slots of a split: the fields and the end marker; every later slot must be empty.
QStringList usedSlots(const Fields& fields) {
    // Collects slots in order up to and including the first "<end>"; any non-empty slot after it
    // is added as a "!slot" entry, so a stray value makes the comparison with the expected list
    // fail and names the slot. If no marker is found, every slot is returned and the second loop
    // does not run.
    QStringList used;
    std::size_t i = 0;
    // i is declared outside the loop so the check below resumes just past the marker's slot.
    for (; i < fields.size(); ++i) {
        used << fields[i];
        if (fields[i] == QLatin1String("<end>"))
            break;
    }
    // The ++i steps over the marker itself: for "a,b" the marker is slot 2, so checking starts at
    // slot 3.
    for (++i; i < fields.size(); ++i) {
        if (!fields[i].isEmpty())
            used << QStringLiteral("!slot %1 not empty: %2").arg(i).arg(fields[i]);
    }
    return used;
}

// Joins times copies of piece with glue: repeated("1", 51, ",") is 51 ones and 50 commas, i.e. 51
// fields; times of 0 gives an empty string.
QString repeated(const QString& piece, int times, const QString& glue) {
    QStringList parts;
    for (int i = 0; i < times; ++i)
        parts << piece;
    return parts.join(glue);
}

// Reads every slot through operator[], which throws on an invalid address, so it is only called
// after isValid() has been checked; the test rows expect eleven slots.
QList<int> digitsOf(const Indexes& indexes) {
    QList<int> digits;
    for (int i = 0; i < Indexes::kSlots; ++i)
        digits << indexes[i];
    return digits;
}

} // namespace

// Each private slot named X_data builds a QtTest table with addColumn and newRow, and QtTest runs
// X once per row, where QFETCH reads that row's values.
class TestMessageGrammar : public QObject {
    Q_OBJECT

private slots:
    void splitStringGivesFieldsThenTheEndMarker_data();
    void splitStringGivesFieldsThenTheEndMarker();
    void splitStringRefusesMoreThanFiftyFields_data();
    void splitStringRefusesMoreThanFiftyFields();
    void getIndexsReadsOneDigitPerCharacter_data();
    void getIndexsReadsOneDigitPerCharacter();
    void getIndexsRefusesBadAddresses_data();
    void getIndexsRefusesBadAddresses();
    void portIndexNumbersPortsFromOne_data();
    void portIndexNumbersPortsFromOne();
    void leadingNumberReadsTheLeadingDecimalNumber_data();
    void leadingNumberReadsTheLeadingDecimalNumber();
    void messageTakesTheCodeAndTheFieldText_data();
    void messageTakesTheCodeAndTheFieldText();
    void messageFieldsCountOnlyTheFieldText_data();
    void messageFieldsCountOnlyTheFieldText();
};

// The rows show how splitString splits: the first character belongs to field 0 even when it is the
// separator, each later separator ends a field, empty fields and spaces are kept, and the end
// marker follows the last field. Empty text still yields one empty field.
void TestMessageGrammar::splitStringGivesFieldsThenTheEndMarker_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QStringList>("expected");

    const QChar comma(u',');
    QTest::newRow("three fields") << QStringLiteral("11,1,2") << comma
                                  << QStringList{"11", "1", "2", "<end>"};
    QTest::newRow("empty middle field")
        << QStringLiteral("a,,c") << comma << QStringList{"a", "", "c", "<end>"};
    QTest::newRow("empty text: one empty field") << QString() << comma << QStringList{"", "<end>"};
    QTest::newRow("no separator: one field")
        << QStringLiteral("00101") << comma << QStringList{"00101", "<end>"};
    QTest::newRow("trailing separator: empty last field")
        << QStringLiteral("a,") << comma << QStringList{"a", "", "<end>"};
    QTest::newRow("leading separator stays in field 0")
        << QStringLiteral(",a,b") << comma << QStringList{",a", "b", "<end>"};
    QTest::newRow("a lone separator is field 0") << QStringLiteral(",") << comma << QStringList{",", "<end>"};
    // Worked: the first comma joins field 0, and the commas at positions 1 and 2 each end a field,
    // giving ",", "" and "".
    QTest::newRow("only separators") << QStringLiteral(",,,") << comma << QStringList{",", "", "", "<end>"};
    QTest::newRow("spaces are kept") << QStringLiteral(" 1 , 2 ") << comma
                                     << QStringList{" 1 ", " 2 ", "<end>"};
    // Only the given separator splits, so the comma stays inside "2,3".
    QTest::newRow("other separator") << QStringLiteral("1/2,3/4") << QChar(u'/')
                                     << QStringList{"1", "2,3", "4", "<end>"};

    // Fifty is the largest count accepted; this row fills the fields up to that limit with "0" to
    // "49".
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty << QString::number(i);
    QTest::newRow("fifty fields fill every slot")
        << fifty.join(comma) << comma << (fifty + QStringList{"<end>"});
    // With field 0 made ",0" the text has fifty commas but still fifty fields, showing the limit
    // counts fields, not separators.
    QStringList leading = fifty;
    leading[0] = QStringLiteral(",0");
    QTest::newRow("fifty fields after a leading separator")
        << leading.join(comma) << comma << (leading + QStringList{"<end>"});
}

void TestMessageGrammar::splitStringGivesFieldsThenTheEndMarker() {
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(QStringList, expected);

    QCOMPARE(usedSlots(splitString(text, separator)), expected);
}

// Every row has more than fifty fields; splitString throws LineAnalysisError rather than
// truncating.
void TestMessageGrammar::splitStringRefusesMoreThanFiftyFields_data() {
    QTest::addColumn<QString>("text");

    QTest::newRow("51 fields") << repeated(QStringLiteral("1"), 51, QStringLiteral(","));
    // The leading x matters: fifty bare commas would give a field 0 of "," plus 49 more, exactly
    // fifty fields, which is accepted; after x each comma opens a new field, giving 51.
    QTest::newRow("50 separators") << QString(50, u',').prepend(u'x');
    // Worked: the first comma is absorbed into field 0 and each of the other 59 starts a field,
    // giving 60.
    QTest::newRow("60 separators only") << QString(60, u',');
    // x and 199 commas give 200 fields, far past the limit.
    QTest::newRow("200 empty fields") << QString(199, u',').prepend(u'x');
}

void TestMessageGrammar::splitStringRefusesMoreThanFiftyFields() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(LineAnalysisError, splitString(text, u','));
}

// getIndexs turns each character into one digit, left to right, and fills the unused trailing
// slots with 0; an empty code is valid and all zeros.
void TestMessageGrammar::getIndexsReadsOneDigitPerCharacter_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("digits");

    QTest::newRow("slave, module, SIM")
        << QStringLiteral("112") << QList<int>{1, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("port key") << QStringLiteral("12") << QList<int>{1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("system address") << QStringLiteral("000") << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("empty field") << QString() << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Eleven characters fill every slot; the twelve-digit row of the refusal table shows one more
    // is too many.
    QTest::newRow("eleven digits") << QStringLiteral("98765432109")
                                   << QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9};
}

void TestMessageGrammar::getIndexsReadsOneDigitPerCharacter() {
    QFETCH(QString, code);
    QFETCH(QList<int>, digits);

    const Indexes indexes = getIndexs(code);
    QVERIFY(indexes.isValid());
    QCOMPARE(digitsOf(indexes), digits);
    // Both one past the last slot and -1 are out of range and throw, even on a valid address.
    QVERIFY_THROWS_EXCEPTION(LineAnalysisError, indexes[Indexes::kSlots]);
    QVERIFY_THROWS_EXCEPTION(LineAnalysisError, indexes[-1]);
}

// Anything other than the ASCII digits 0 to 9, or more than eleven characters, makes the address
// invalid; digits outside ASCII are refused too.
void TestMessageGrammar::getIndexsRefusesBadAddresses_data() {
    QTest::addColumn<QString>("code");

    QTest::newRow("letter last") << QStringLiteral("11a");
    QTest::newRow("letter first") << QStringLiteral("x11");
    QTest::newRow("twelve digits") << QStringLiteral("123456789012");
    QTest::newRow("space") << QStringLiteral("1 1");
    QTest::newRow("sign") << QStringLiteral("-1");
    QTest::newRow("the end marker") << QStringLiteral("<end>");
    // The NUL comes first, so the check does not stop at it as a C string terminator would.
    QTest::newRow("NUL") << QString(QChar(0)) + QStringLiteral("11");
    QTest::newRow("Arabic-Indic digit") << QStringLiteral("1\u0661");
    QTest::newRow("fullwidth digit") << QStringLiteral("\uff11");
}

// A bad address is not an error yet; reading any of its digits ends the line's analysis.
void TestMessageGrammar::getIndexsRefusesBadAddresses() {
    QFETCH(QString, code);

    const Indexes indexes = getIndexs(code);
    QVERIFY(!indexes.isValid());
    // Even slot 0, which is in range, throws once the address is invalid.
    QVERIFY_THROWS_EXCEPTION(LineAnalysisError, indexes[0]);
}

// The rows fit (slave − 1) × 2 + module: key 21 gives (2 − 1) × 2 + 1 = 3.
void TestMessageGrammar::portIndexNumbersPortsFromOne_data() {
    QTest::addColumn<int>("slave");
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("index");

    QTest::newRow("port key 11") << 1 << 1 << 1;
    QTest::newRow("port key 12") << 1 << 2 << 2;
    QTest::newRow("port key 21") << 2 << 1 << 3;
}

void TestMessageGrammar::portIndexNumbersPortsFromOne() {
    QFETCH(int, slave);
    QFETCH(int, module);
    QFETCH(int, index);
    QCOMPARE(portIndex(slave, module), index);
}

// The rows fix the reading rule: leading white space is skipped, one sign is accepted, ASCII
// digits are read until the first other character, and text without a digit gives 0.
void TestMessageGrammar::leadingNumberReadsTheLeadingDecimalNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("value");

    QTest::newRow("digits then letters") << QStringLiteral("4001abc") << 4001LL;
    QTest::newRow("no leading digits") << QStringLiteral("abc") << 0LL;
    QTest::newRow("empty") << QString() << 0LL;
    QTest::newRow("the end marker") << QStringLiteral("<end>") << 0LL;
    QTest::newRow("surrounding spaces") << QStringLiteral(" 23 ") << 23LL;
    // Reading stops at the point, so 12.9 truncates to 12 rather than rounding.
    QTest::newRow("decimal point truncates") << QStringLiteral("12.9") << 12LL;
    QTest::newRow("minus") << QStringLiteral("-45") << -45LL;
    QTest::newRow("plus") << QStringLiteral("+7") << 7LL;
    QTest::newRow("sign alone") << QStringLiteral("-") << 0LL;
    QTest::newRow("leading zeros") << QStringLiteral("00101") << 101LL;
    QTest::newRow("non-ASCII digits are not digits") << QStringLiteral("\u0663\u0664") << 0LL;
}

void TestMessageGrammar::leadingNumberReadsTheLeadingDecimalNumber() {
    QFETCH(QString, text);
    QFETCH(qlonglong, value);
    QCOMPARE(leadingNumber(text), value);
}

// Message takes the first five characters as the code, or the whole line when it is shorter, and
// the rest as the field text; the code is not cut at a separator, so "OK,xyz" gives code "OK,xy"
// and field text "z".
void TestMessageGrammar::messageTakesTheCodeAndTheFieldText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("fieldText");

    QTest::newRow("answer with fields")
        << QStringLiteral("A_MOD11,1,,,0") << QStringLiteral("A_MOD") << QStringLiteral("11,1,,,0");
    QTest::newRow("code alone") << QStringLiteral("A_ESN") << QStringLiteral("A_ESN") << QString();
    QTest::newRow("short status") << QStringLiteral("OK") << QStringLiteral("OK") << QString();
    QTest::newRow("four characters") << QStringLiteral("B_OK") << QStringLiteral("B_OK") << QString();
    QTest::newRow("empty line") << QString() << QString() << QString();
    QTest::newRow("the code is five characters whatever they are")
        << QStringLiteral("OK,xyz") << QStringLiteral("OK,xy") << QStringLiteral("z");
    QTest::newRow("six characters") << QStringLiteral("A_MON1") << QStringLiteral("A_MON")
                                    << QStringLiteral("1");

    // 26 copies of ten digits make 260 characters, cut to 255.
    const QString text255 = repeated(QStringLiteral("0123456789"), 26, QString()).left(255);
    QTest::newRow("255 characters of fields are all kept")
        << QStringLiteral("A_DAC") + text255 << QStringLiteral("A_DAC") << text255;
    // A call record can run far past character 260: the field text is what the link takes of a line.
    const QString text1000 = repeated(QStringLiteral("0123456789"), 100, QString());
    QTest::newRow("a long field text is kept whole")
        << QStringLiteral("A_CDR") + text1000 << QStringLiteral("A_CDR") << text1000;
    // atLimit has kMaxLineBytes − 5 characters, so code plus field text reach the limit exactly;
    // the three extra characters lie past it and are left out of fieldText, while line() still
    // returns them.
    const QString atLimit(int(LineFramer::kMaxLineBytes) - 5, u'7');
    QTest::newRow("the field text ends at the link's line limit")
        << QStringLiteral("A_CDR") + atLimit + QStringLiteral("XYZ") << QStringLiteral("A_CDR") << atLimit;
}

void TestMessageGrammar::messageTakesTheCodeAndTheFieldText() {
    QFETCH(QString, line);
    QFETCH(QString, code);
    QFETCH(QString, fieldText);

    const Message message(line);
    QCOMPARE(message.code().toString(), code);
    QCOMPARE(message.fieldText().toString(), fieldText);
    QCOMPARE(message.line(), line);
}

// Fields are split from the field text, not the line, so the code's five characters never count,
// and no cut near character 260 limits them.
void TestMessageGrammar::messageFieldsCountOnlyTheFieldText_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QStringList>("expected");

    // Five code characters plus 254 x put the comma at character 260 and "abc" at 261.
    const QString x254(254, u'x');
    QTest::newRow("short status reads one empty field")
        << QStringLiteral("OK") << false << QStringList{"", "<end>"};
    QTest::newRow("a field starting at character 261 is read")
        << QStringLiteral("A_MOD") + x254 + QStringLiteral(",abc") << false
        << QStringList{x254, "abc", "<end>"};
    QTest::newRow("a separator past character 260 is seen")
        << QStringLiteral("A_MOD") + x254 + QStringLiteral("y,abc") << false
        << QStringList{x254 + u'y', "abc", "<end>"};
    // 51 ones joined by commas make 51 fields, one over the limit.
    QTest::newRow("51 fields in the field text throw")
        << QStringLiteral("A_DAC") + repeated(QStringLiteral("1"), 51, QStringLiteral(",")) << true
        << QStringList{};
    // 51 copies of five letters with 50 commas make a field text of 305 characters, so the extra
    // fields lie past character 260.
    QTest::newRow("51 fields throw, also where they run past character 260")
        << QStringLiteral("A_DAC") + repeated(QStringLiteral("abcde"), 51, QStringLiteral(",")) << true
        << QStringList{};
    // Fifty five-letter fields with 49 commas are 299 characters. Under C++17 the left operand of
    // << is evaluated first, so the line is joined before the marker is appended to fifty for the
    // expected list.
    QStringList fifty(50, QStringLiteral("abcde"));
    QTest::newRow("50 fields past character 260 are all read")
        << QStringLiteral("A_DAC") + fifty.join(u',') << false << (fifty << QStringLiteral("<end>"));
}

void TestMessageGrammar::messageFieldsCountOnlyTheFieldText() {
    QFETCH(QString, line);
    QFETCH(bool, throws);
    QFETCH(QStringList, expected);

    // Building the Message does not split; the split and its LineAnalysisError happen in fields(),
    // so the constructor runs outside the throw check.
    const Message message(line);
    if (throws) {
        QVERIFY_THROWS_EXCEPTION(LineAnalysisError, message.fields());
        return;
    }
    const QStringList used = usedSlots(message.fields());
    QCOMPARE(used, expected);
    // field(0) returns the same text as slot 0 of fields().
    QCOMPARE(message.field(0), expected.first());
}

HALYARD_TEST_GUILESS_MAIN(TestMessageGrammar)
#include "tst_message_grammar.moc"
