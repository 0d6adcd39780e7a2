/*
 * Tests the gateway's line rules one path at a time. isJournaled decides from the line and its
 * SendPath whether it goes into the journal; journalText gives the text noted, with leading line
 * feeds and NULs dropped or, for raw bytes, as hex; masked replaces a SIM PIN with four asterisks.
 * The rows show that a leading blank is kept as part of the code and that the same C_CDR line is
 * journaled or not depending on its path.
 */
#include "link/gateway_line.h"
#include "test_main.h"

#include <QTest>

// Lets SendPath serve as a data column for addColumn and QFETCH.
Q_DECLARE_METATYPE(SendPath)

// What the gateway makes of a line, judged once for every path: what the journal notes and how the
// SIM PIN is masked. The paths themselves are driven end to end in the write journal's tests.
class TestGatewayLine : public QObject {
    Q_OBJECT

private slots:
    void whatIsJournaledDependsOnTheLineAndItsPath_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<SendPath>("path");
        QTest::addColumn<bool>("journaled");
        QTest::addColumn<QString>("noted");
        QTest::newRow("a monitor command") << "C_STP11,0" << SendPath::Own << true << "C_STP11,0";
        QTest::newRow("a read changes nothing") << "R_MOD11" << SendPath::Typed << false << "R_MOD11";
        QTest::newRow("after a peer's CR LF") << "\nC_RST11" << SendPath::Relay << true << "C_RST11";
        QTest::newRow("after line feeds and a NUL")
            << QStringLiteral("\n\n") + QChar(0) + "C_STP12,0" << SendPath::Relay << true << "C_STP12,0";
        QTest::newRow("a read after a line feed") << "\nR_MON" << SendPath::Relay << false << "R_MON";
        // The blank is not stripped, so " C_RST11" does not read as a C_ command and is not
        // journaled.
        QTest::newRow("a blank in front is part of the code")
            << " C_RST11" << SendPath::Typed << false << " C_RST11";
        // Sent on the Own path, C_CDR is not journaled; the next two rows journal the very same
        // line when it is typed or relayed.
        QTest::newRow("the download's acknowledgement")
            << "C_CDR11,2,17" << SendPath::Own << false << "C_CDR11,2,17";
        QTest::newRow("a call record deletion typed")
            << "C_CDR11,2,17" << SendPath::Typed << true << "C_CDR11,2,17";
        QTest::newRow("a call record deletion relayed")
            << "\nC_CDR11,2,17" << SendPath::Relay << true << "C_CDR11,2,17";
        // The Queue path journals whatever it carries, even a read such as R_SID11.
        QTest::newRow("every line of the write queue") << "R_SID11" << SendPath::Queue << true << "R_SID11";
    }
    void whatIsJournaledDependsOnTheLineAndItsPath() {
        QFETCH(QString, line);
        QFETCH(SendPath, path);
        QFETCH(bool, journaled);
        QFETCH(QString, noted);
        QCOMPARE(gatewayline::isJournaled(line, path), journaled);
        QCOMPARE(gatewayline::journalText(line), noted);
    }

    // The PIN is the field after the first two, and any length becomes "****": "98765432" gives
    // four asterisks, just as "4719" does.
    void thePinIsMaskedWhereverTheLineStarts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("a command") << "C_SIM111,00,4719,1"
                                   << "C_SIM111,00,****,1";
        QTest::newRow("after a peer's CR LF") << "\nC_SIM111,00,4719,1"
                                              << "\nC_SIM111,00,****,1";
        QTest::newRow("an answer after a NUL")
            << QChar(0) + QStringLiteral("A_SIM112,,98765432") << QChar(0) + QStringLiteral("A_SIM112,,****");
        // Each line of a multi-line text is masked on its own, and the CR LF between them is kept.
        QTest::newRow("each line of a text") << "C_SIM111,,12\r\nC_SIM112,,34,0\r"
                                             << "C_SIM111,,****\r\nC_SIM112,,****,0\r";
        // A PIN field holding only a blank is left as it is.
        QTest::newRow("a blank PIN stays") << "C_SIM112, , ,,0"
                                           << "C_SIM112, , ,,0";
        QTest::newRow("other codes stay") << "\nA_MOD11,1234,5678"
                                          << "\nA_MOD11,1234,5678";
    }
    void thePinIsMaskedWhereverTheLineStarts() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(gatewayline::masked(text), masked);
    }

    void rawBytesAreNotedAsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("noted");
        QTest::newRow("a command with its end") << QByteArray("C_RST11\r") << "43 5F 52 53 54 31 31 0D";
        // Every byte, control bytes and NUL included, is written as two upper-case hex digits
        // separated by spaces.
        QTest::newRow("control bytes") << QByteArray("\x1b\x29\x00\xff", 4) << "1B 29 00 FF";
        // The PIN is masked in byte form too: its four digits are noted as 2A, the code for '*'.
        QTest::newRow("a PIN in a SIM line")
            << QByteArray("R_MON\rC_SIM111,,4719\r")
            << "52 5F 4D 4F 4E 0D 43 5F 53 49 4D 31 31 31 2C 2C 2A 2A 2A 2A 0D";
    }
    void rawBytesAreNotedAsBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, noted);
        // The Bytes path is journaled whatever the text, here an empty string.
        QVERIFY(gatewayline::isJournaled(QString(), SendPath::Bytes));
        QCOMPARE(gatewayline::journalText(QByteArrayView(bytes)), noted);
    }
};

HALYARD_TEST_APPLESS_MAIN(TestGatewayLine)
#include "tst_gateway_line.moc"
