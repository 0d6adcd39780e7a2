/*
 * Checks WildcardPattern against a table and against a slow recursive reference matcher on random
 * input. It also checks DebugFilter::hides in normal and inverted mode. In the language, * matches
 * any run, ? one character, # one ASCII digit, [..] a list or range and [!..] its complement.
 * Matching is case-sensitive and covers the whole text. The reference tries every split at each
 * star, which is exponential but easy to check by eye, and a fixed random seed makes any failure
 * repeat.
 */
#include "diag/debug_filter.h"
#include "diag/wildcard_pattern.h"
#include "test_main.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A plain backtracking matcher of the same language, slow but obviously right,
// to compare the linear matcher against on random patterns.
bool classMatch(QStringView p, qsizetype& i, QChar c, bool& isClass) {
    // isClass tells the caller whether p[i] opens a bracket that has a closing ']'. Only then is i
    // moved to that ']' and membership of c returned. A '[' with no ']' is left to the caller as a
    // literal character.
    isClass = false;
    if (p[i] != u'[')
        return false;
    qsizetype j = i + 1;
    bool neg = false;
    if (j < p.size() && p[j] == u'!') {
        neg = true;
        ++j;
    }
    const qsizetype close = p.indexOf(u']', j);
    if (close < 0)
        return false;
    isClass = true;
    bool in = false;
    for (qsizetype k = j; k < close; ++k) {
        // A dash makes a range only with a character on both sides inside the brackets, so "[a-]"
        // holds 'a' and '-'. A backwards range such as z-a adds nothing.
        if (k + 2 < close && p[k + 1] == u'-') {
            if (p[k] <= p[k + 2] && c >= p[k] && c <= p[k + 2])
                in = true;
            k += 2;
        } else if (c == p[k]) {
            in = true;
        }
    }
    i = close;
    return in != neg;
}

// An empty pattern matches only empty text, and a star tries every suffix of the text, the empty
// one included.
bool reference(QStringView p, QStringView t) {
    if (p.isEmpty())
        return t.isEmpty();
    if (p[0] == u'*') {
        for (qsizetype k = 0; k <= t.size(); ++k)
            if (reference(p.sliced(1), t.sliced(k)))
                return true;
        return false;
    }
    qsizetype i = 0;
    if (p[0] == u'[') {
        const qsizetype close = p.indexOf(u']', 1 + (p.size() > 1 && p[1] == u'!' ? 1 : 0));
        // Only a plain "[]" is skipped here. With "[!", the search for ']' starts after the '!'.
        if (close == 1) // "[]" holds no character and stands for nothing
            return reference(p.sliced(2), t);
    }
    if (t.isEmpty())
        return false;
    bool isClass = false;
    bool ok = classMatch(p, i, t[0], isClass);
    if (!isClass) {
        if (p[0] == u'?')
            ok = true;
        else if (p[0] == u'#')
            ok = t[0] >= u'0' && t[0] <= u'9';
        else
            ok = p[0] == t[0];
    }
    // For a class, i sits on its ']', so slicing at i + 1 skips the whole bracket. For a single
    // character i is 0.
    return ok && reference(p.sliced(i + 1), t.sliced(1));
}

} // namespace

class TestDebugFilter : public QObject {
    Q_OBJECT
private slots:
    void patternMatchesLikeTheWildcardLanguage_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star matches a run") << "A*C"
                                            << "ABBBC" << true;
        QTest::newRow("star matches nothing") << "A*C"
                                              << "AC" << true;
        QTest::newRow("star alone matches empty") << "*"
                                                  << "" << true;
        QTest::newRow("question needs one character") << "A?C"
                                                      << "AC" << false;
        QTest::newRow("question takes any character") << "A?C"
                                                      << "A,C" << true;
        QTest::newRow("hash takes a digit") << "I_ALR#"
                                            << "I_ALR7" << true;
        QTest::newRow("hash refuses a letter") << "I_ALR#"
                                               << "I_ALRx" << false;
        QTest::newRow("list") << "[ab]x"
                              << "bx" << true;
        QTest::newRow("list refuses others") << "[ab]x"
                                             << "cx" << false;
        QTest::newRow("range") << "[a-c]"
                               << "b" << true;
        QTest::newRow("range end") << "[a-c]"
                                   << "d" << false;
        QTest::newRow("negated list") << "[!ab]"
                                      << "c" << true;
        QTest::newRow("negated list refuses") << "[!ab]"
                                              << "a" << false;
        QTest::newRow("case counts") << "ok"
                                     << "OK" << false;
        QTest::newRow("stray bracket is literal") << "*[ALR*"
                                                  << "x[ALRy" << true;
        QTest::newRow("stray bracket needs itself") << "*[ALR*"
                                                    << "xALRy" << false;
        QTest::newRow("empty list stands for nothing") << "a[]b"
                                                       << "ab" << true;
        QTest::newRow("backwards range holds nothing") << "[z-a]"
                                                       << "m" << false;
        QTest::newRow("anchored end") << "*,25"
                                      << "I_ALR110,25,45" << false;
        QTest::newRow("contains") << "*ALR*,25*"
                                  << "I_ALR110,25,45" << true;
        // "ab*ba" needs two characters at each end, which "aba" cannot give without sharing its
        // middle 'b'.
        QTest::newRow("end after middle overlap") << "ab*ba"
                                                  << "aba" << false;
        QTest::newRow("leftmost first then tail") << "*ab*ab"
                                                  << "xabyab" << true;
        QTest::newRow("no stars exact length") << "abc"
                                               << "abcd" << false;
        QTest::newRow("beyond Latin-1") << "*\u20ac?*"
                                        << "x\u20acyz" << true;
        // The segment between the stars is longer than 64 characters, so matching must not depend
        // on a segment fitting in 64 positions.
        QTest::newRow("long segment over 64 positions")
            << QString("*" + QString(70, 'a') + "b*") << QString("x" + QString(80, 'a') + "b") << true;
        QTest::newRow("long segment missing")
            << QString("*" + QString(70, 'a') + "b*") << QString(200, 'a') << false;
    }
    void patternMatchesLikeTheWildcardLanguage() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(WildcardPattern(pattern).matches(text), matches);
        QCOMPARE(reference(pattern, text), matches); // the reference agrees with the table
    }

    // 20000 pairs are compared: patterns of up to 8 and texts of up to 9 characters. The alphabets
    // favour brackets, '!' and '-', so unclosed, empty and negated classes and odd ranges appear
    // often. The failing pair is printed.
    void patternAgreesWithBacktrackingOnRandomInput() {
        QRandomGenerator random(7);
        const QString patternChars = QStringLiteral("ab*?#[]!-1");
        const QString textChars = QStringLiteral("ab1[]!-");
        for (int round = 0; round < 20000; ++round) {
            QString p, t;
            const int pl = random.bounded(9);
            const int tl = random.bounded(10);
            for (int i = 0; i < pl; ++i)
                p += patternChars[random.bounded(patternChars.size())];
            for (int i = 0; i < tl; ++i)
                t += textChars[random.bounded(textChars.size())];
            if (WildcardPattern(p).matches(t) != reference(p, t))
                QFAIL(qPrintable(QStringLiteral("pattern '%1' text '%2'").arg(p, t)));
        }
    }

    // The filter is split on '|' and each slot matches anywhere in the line, as "ALR*,25" hiding
    // "I_ALR110,25,45" shows. Normal mode hides lines that match, and inverted mode hides the
    // rest.
    void filterHidesByModeAndSlot_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("hidden");
        const QString alarms = QStringLiteral("ALR*,25|ALR*,26");
        QTest::newRow("normal hides a match") << alarms << false << "I_ALR110,25,45" << true;
        QTest::newRow("normal shows the rest") << alarms << false << "I_ALR110,40" << false;
        QTest::newRow("second slot counts") << alarms << false << "I_ALR120,26" << true;
        QTest::newRow("invert shows a match") << alarms << true << "I_ALR110,25,45" << false;
        QTest::newRow("invert hides the rest") << alarms << true << "I_ALR110,40" << true;
        QTest::newRow("empty filter normal shows") << "" << false << "A_MOD11" << false;
        QTest::newRow("empty filter invert hides") << "" << true << "A_MOD11" << true;
        // With an empty filter, inverted mode still shows a line holding "<end>". With all seven
        // slots used, the last row shows that "<end>" is hidden.
        QTest::newRow("end marker is a pattern") << "" << true << "x<end>y" << false;
        // Only the first seven slots are used; an eighth pattern has no effect.
        QTest::newRow("seventh slot counts") << "a1|a2|a3|a4|a5|a6|a7" << false << "xa7" << true;
        QTest::newRow("eighth slot does not") << "a1|a2|a3|a4|a5|a6|a7|a8" << false << "xa8" << false;
        QTest::newRow("end marker past the seventh slot is not used")
            << "a1|a2|a3|a4|a5|a6|a7" << true << "<end>" << true;
        QTest::newRow("leading bar stays in the first pattern") << "|x" << false << "a|xb" << true;
        // An empty slot between bars matches no line, so it hides nothing in normal mode.
        QTest::newRow("empty slot matches nothing") << "a||b" << false << "zzz" << false;
        QTest::newRow("many bars do not break the filter")
            << QString("q|").repeated(80) << false << "q" << true;
    }
    void filterHidesByModeAndSlot() {
        QFETCH(QString, filter);
        QFETCH(bool, invert);
        QFETCH(QString, line);
        QFETCH(bool, hidden);
        // The inversion is passed on each call, so one filter serves both modes.
        QCOMPARE(DebugFilter(filter).hides(line, invert), hidden);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestDebugFilter)
#include "tst_debug_filter.moc"
