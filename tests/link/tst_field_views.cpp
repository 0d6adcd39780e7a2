// Fields read as views of the line, and the clock shared by a batch of lines.

#include "link/message_grammar.h"
#include "seams/batch_clock.h"
#include "test_main.h"

#include <QDateTime>
#include <QTest>
#include <QThread>

class TestFieldViews : public QObject {
    Q_OBJECT
private slots:
    // The views give the very fields the copies give, slot for slot, end marker included.
    void viewsAndCopiesAgree_data() {
        QTest::addColumn<QString>("text");
        for (const char* text : {"", ",", ",,", "1", ",1", "1,", "11,23,26,,26,,0,45", "a b,,c ,<end>,d"})
            QTest::newRow(text) << QString::fromLatin1(text);
        QTest::newRow("fifty fields") << QString(49, QLatin1Char(','));
    }
    void viewsAndCopiesAgree() {
        QFETCH(QString, text);
        const Fields copies = splitString(text, QLatin1Char(','));
        const FieldViews views = splitViews(text, QLatin1Char(','));
        for (std::size_t i = 0; i < copies.size(); ++i) {
            QCOMPARE(views[i].toString(), copies[i]);
            QCOMPARE(viewsOf(copies)[i], QStringView(copies[i]));
        }
        const QString line = QStringLiteral("A_STS") + text;
        const Message message(line);
        QCOMPARE(message.fields(), copies);
        for (std::size_t i = 0; i < copies.size(); ++i)
            QCOMPARE(message.fieldViews()[i].toString(), copies[i]);
    }

    void tooManyFieldsThrowForViewsToo() {
        QVERIFY_THROWS_EXCEPTION(LineAnalysisError,
                                 splitViews(QString(51, QLatin1Char(',')), QLatin1Char(',')));
    }

    void aBatchReadsTheClockOnce() {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        qint64 inBatch = 0;
        {
            const batchclock::Batch batch;
            inBatch = batchclock::nowMs();
            QVERIFY(inBatch >= before);
            QThread::msleep(20);
            QCOMPARE(batchclock::nowMs(), inBatch);
            {
                // A batch inside another keeps the outer one's reading.
                const batchclock::Batch inner;
                QCOMPARE(batchclock::nowMs(), inBatch);
            }
            QCOMPARE(batchclock::nowMs(), inBatch);
        }
        // Outside a batch the clock is read again.
        QVERIFY(batchclock::nowMs() >= inBatch + 20);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestFieldViews)
#include "tst_field_views.moc"
