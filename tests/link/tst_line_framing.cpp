// LineFramer: how a received byte stream becomes lines, whatever the chunks.

#include "link/line_framer.h"
#include "link_fakes.h"
#include "test_main.h"

#include <QTest>

namespace {

// The lines a feeding produced, and the bytes left pending when it ended.
struct Framed {
    QByteArrayList lines;
    QByteArray pending;
};

// One framer takes every chunk, so a partial line or a CR at the end of a chunk carries over to
// the next chunk.
Framed frame(const QList<QByteArray>& chunks) {
    LineFramer framer;
    Framed out;
    for (const QByteArray& chunk : chunks)
        framer.feed(chunk, [&](QByteArrayView line) { out.lines << line.toByteArray(); });
    out.pending = framer.pending();
    return out;
}

// Percent-encoding makes CR, NUL and high bytes visible in the failure message; chunks are
// separated by " | ".
QString describe(const QList<QByteArray>& chunks) {
    QStringList parts;
    for (const QByteArray& chunk : chunks)
        parts << QString::fromLatin1(chunk.toPercentEncoding());
    return parts.join(QStringLiteral(" | "));
}

} // namespace

class TestLineFraming : public QObject {
    Q_OBJECT

private slots:
    void streamGivesTheSameLinesHoweverItIsCut_data();
    void streamGivesTheSameLinesHoweverItIsCut();
    void overlongLineKeepsItsFirstBytesAndTheNextLineIsIntact_data();
    void overlongLineKeepsItsFirstBytesAndTheNextLineIsIntact();
    void lineWithoutCarriageReturnNeverGrowsPastTheCap();
    void clearDropsThePendingLineAndTheNulExpectedAfterACarriageReturn();
};

void TestLineFraming::streamGivesTheSameLinesHoweverItIsCut_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("pending");

    QTest::newRow("carriage return ends a line")
        << bytes("A_ESN0123456789\r") << QByteArrayList{"A_ESN0123456789"} << QByteArray();
    QTest::newRow("CR NUL ends a line and the NUL is gone")
        << bytes("A_ESN1\r\0A_VER2\r\0") << QByteArrayList{"A_ESN1", "A_VER2"} << QByteArray();
    // LF does not end a line; it stays as the first byte of the next one.
    QTest::newRow("CR LF: the LF starts the next line")
        << bytes("OK\r\nA_CLK1\r") << QByteArrayList{"OK", "\nA_CLK1"} << QByteArray();
    QTest::newRow("LF alone is ordinary text") << bytes("A\nB\r") << QByteArrayList{"A\nB"} << QByteArray();
    QTest::newRow("two CRs in a row give an empty line")
        << bytes("A_MOD11\r\rOK\r") << QByteArrayList{"A_MOD11", "", "OK"} << QByteArray();
    QTest::newRow("CR NUL CR gives an empty line")
        << bytes("A\r\0\rB\r") << QByteArrayList{"A", "", "B"} << QByteArray();
    QTest::newRow("only CRs") << bytes("\r\r\r") << QByteArrayList{"", "", ""} << QByteArray();
    // Only the single NUL straight after a CR is dropped; a second NUL begins the next line.
    QTest::newRow("only the first NUL after a CR is dropped")
        << bytes("OK\r\0\0X\r") << QByteArrayList{"OK", bytes("\0X")} << QByteArray();
    QTest::newRow("NUL inside a line is text")
        << bytes("A\0B\r") << QByteArrayList{bytes("A\0B")} << QByteArray();
    // This NUL follows no CR, so it is kept as text.
    QTest::newRow("NUL at the start of the stream is text")
        << bytes("\0A\r") << QByteArrayList{bytes("\0A")} << QByteArray();
    QTest::newRow("line without CR stays pending")
        << bytes("A_STS11,23,26") << QByteArrayList{} << QByteArray("A_STS11,23,26");
    QTest::newRow("terminator, CR and the start of the next answer")
        << bytes("OK#\rA_CD") << QByteArrayList{"OK#"} << QByteArray("A_CD");
    // A CR NUL pair at the end leaves nothing pending.
    QTest::newRow("CR NUL at the very end leaves nothing pending")
        << bytes("OK\r\0") << QByteArrayList{"OK"} << QByteArray();
    QTest::newRow("bytes above 127 pass through")
        << bytes("A_CLN\xe9\xff\x80\r") << QByteArrayList{"A_CLN\xe9\xff\x80"} << QByteArray();
    QTest::newRow("empty stream") << QByteArray() << QByteArrayList{} << QByteArray();
}

// The stream is fed whole, then cut at every position, then at every pair of
// positions (three chunks); every feeding must give the same lines.
void TestLineFraming::streamGivesTheSameLinesHoweverItIsCut() {
    QFETCH(QByteArray, stream);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, pending);

    // Builds the whole stream, every two-chunk cut and every three-chunk cut. A 16-byte stream
    // gives 1 + 15 + 105 = 121 feedings.
    QList<QList<QByteArray>> feedings{{stream}};
    // Cuts that fall between a CR and its NUL check that the framer remembers the CR across
    // chunks.
    for (qsizetype i = 1; i < stream.size(); ++i) {
        feedings.append({stream.first(i), stream.sliced(i)});
        for (qsizetype j = i + 1; j < stream.size(); ++j)
            feedings.append({stream.first(i), stream.sliced(i, j - i), stream.sliced(j)});
    }
    for (const auto& chunks : feedings) {
        const Framed got = frame(chunks);
        QVERIFY2(got.lines == lines, qPrintable(describe(chunks)));
        QVERIFY2(got.pending == pending, qPrintable(describe(chunks)));
    }
}

void TestLineFraming::overlongLineKeepsItsFirstBytesAndTheNextLineIsIntact_data() {
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<qsizetype>("chunkSize");

    const qsizetype cap = LineFramer::kMaxLineBytes;
    QTest::newRow("one byte under the cap, one chunk") << cap - 1 << qsizetype(1 << 20);
    QTest::newRow("exactly the cap, one chunk") << cap << qsizetype(1 << 20);
    QTest::newRow("one byte over the cap, one chunk") << cap + 1 << qsizetype(1 << 20);
    QTest::newRow("100 kB, one chunk") << qsizetype(100 * 1024) << qsizetype(1 << 20);
    // 1460 bytes is a common TCP segment payload, so the line crosses the cap part-way through a
    // chunk.
    QTest::newRow("100 kB in TCP-sized chunks") << qsizetype(100 * 1024) << qsizetype(1460);
    QTest::newRow("one byte over the cap in chunks that end on the cap") << cap + 1 << qsizetype(4096);
    QTest::newRow("exactly the cap in chunks of 1000") << cap << qsizetype(1000);
}

void TestLineFraming::overlongLineKeepsItsFirstBytesAndTheNextLineIsIntact() {
    QFETCH(qsizetype, length);
    QFETCH(qsizetype, chunkSize);

    // A repeating A–Z pattern lets a truncated line be checked as a prefix of the original.
    QByteArray line(length, '\0');
    for (qsizetype i = 0; i < length; ++i)
        line[i] = char('A' + i % 26);
    // A CR NUL and a short line follow the long one; the short line must come out whole.
    const QByteArray stream = line + bytes("\r\0A_MON1101\r");

    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size(); at += chunkSize)
        chunks << stream.mid(at, chunkSize);
    const Framed got = frame(chunks);

    QCOMPARE(got.lines.size(), 2);
    // The first line is cut to min(length, cap) and the excess is dropped, not sent as a third
    // line.
    QCOMPARE(got.lines[0].size(), std::min(length, LineFramer::kMaxLineBytes));
    QVERIFY(got.lines[0] == line.first(got.lines[0].size()));
    QCOMPARE(got.lines[1], QByteArray("A_MON1101"));
    QVERIFY(got.pending.isEmpty());
}

// Feeds 200 × 1000 = 200000 bytes with no CR; no line may come out, and the pending buffer must
// stop at the cap.
void TestLineFraming::lineWithoutCarriageReturnNeverGrowsPastTheCap() {
    LineFramer framer;
    int lines = 0;
    const QByteArray block(1000, 'x');
    for (int i = 0; i < 200; ++i)
        framer.feed(block, [&](QByteArrayView) { ++lines; });
    QCOMPARE(lines, 0);
    QCOMPARE(framer.pending().size(), LineFramer::kMaxLineBytes);
}

// A new connection starts with an empty buffer: what the old one left (a
// partial line, or a CR whose NUL had not come yet) must not leak into it.
void TestLineFraming::clearDropsThePendingLineAndTheNulExpectedAfterACarriageReturn() {
    LineFramer framer;
    QByteArrayList lines;
    auto collect = [&](QByteArrayView line) { lines << line.toByteArray(); };

    framer.feed("A_MO", collect);
    // Without this clear, "A_MO" and "OK" would join into "A_MOOK".
    framer.clear();
    QVERIFY(framer.pending().isEmpty());
    framer.feed("OK\r", collect);
    QCOMPARE(lines, QByteArrayList{"OK"});

    // After "OK\r" a NUL would be dropped; once cleared, the leading NUL is kept as text, so "\0X"
    // comes out.
    framer.clear();
    framer.feed(bytes("\0X\r"), collect);
    QCOMPARE(lines, (QByteArrayList{"OK", bytes("\0X")}));
}

HALYARD_TEST_GUILESS_MAIN(TestLineFraming)
#include "tst_line_framing.moc"
