// Random and hostile lines from a fixed seed, fed to the dispatcher directly
// and as raw bytes through the link's TCP receive path. Nothing may bring the
// console down, every line must reach the common steps, and a good line after
// the storm must still be dispatched correctly.

#include "fuzz_lines.h"
#include "link/c_spooling.h"
#include "link_fakes.h"
#include "model/node_keys.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using testsupport::LineMaker;
using testsupport::waitUntil;

namespace {

// A fixed seed feeds the same lines on every run, so a failure can be replayed; the TCP test uses
// kSeed + 1 to get a different stream.
constexpr quint32 kSeed = 0x4a17d5u;
constexpr int kLineCount = 20000;

// A dispatcher set up like the console's: owners that read their fields and
// addresses, a terminator handler, both observers and real-time listeners.
// Each hook counts that it was entered before doing any risky work.
struct FuzzRig {
    ReplyDispatcher& dispatcher;
    // observed and lastObserved come from the ReadAnswer observer; terminators, handled and
    // portAnswers are set against the counts the test predicts.
    int observed = 0;
    int terminators = 0;
    int handled = 0;
    int portAnswers = 0;
    QString lastObserved;
    QString lastPortAnswer;
    QStringList writeResults;

    explicit FuzzRig(ReplyDispatcher& d) : dispatcher(d) {
        // This observer records every line, and the driver checks after each AnalyzeCmd that it
        // saw exactly that line, even when a handler then throws.
        dispatcher.addObserver(ReplyDispatcher::Stage::ReadAnswer, [this](const QString& line) {
            ++observed;
            lastObserved = line;
        });
        dispatcher.addObserver(ReplyDispatcher::Stage::LoaderConfirm,
                               [](const QString& line) { (void)line.contains(QLatin1String("A_SID")); });
        // Terminator calls are counted here and compared with what isTerminatorLine predicts.
        dispatcher.addTerminatorHandler(
            [this](ReplyDispatcher::Terminator, const QString&) { ++terminators; });
        // The listener reads fields 0, 1 and 3 of whatever A_CLK line the handler passed on.
        dispatcher.addRealTimeListener(QStringLiteral("CLK"), [](const Fields& f) {
            if (leadingNumber(f[0]) != 0 && leadingNumber(f[1]) != 0)
                (void)QString(f[3]).toInt();
        });
        // An ALR listener that throws LineAnalysisError from inside RealTimeUpdate, which the
        // I_ALR handler calls for anything that is neither OK nor ERROR.
        dispatcher.addRealTimeListener(QStringLiteral("ALR"), [](const Fields& f) {
            const Indexes address = getIndexs(f[0]);
            if (address[2] > 4)
                throw LineAnalysisError("SIM out of range");
        });

        // Only addresses whose first index is 1 and second is 1 or 2 pass; anything else throws,
        // so many random A_MOD, A_SIM and A_STS lines fail part-way through.
        auto portOf = [](const QString& field) {
            const Indexes address = getIndexs(field);
            if (address[0] != 1 || address[1] < 1 || address[1] > 2)
                throw LineAnalysisError("port out of range");
            return portIndex(address[0], address[1]);
        };
        // handled is counted on entry and portAnswers only after portOf succeeds, so the test can
        // require portAnswers < handled. For "A_MOD12,1,,,0,5" the fields are "12", "1", "", "",
        // "0", "5", and the check expects "2:1:0".
        dispatcher.registerCode(u"A_MOD", [this, portOf](const Message& m) {
            ++handled;
            const int port = portOf(m.field(0));
            ++portAnswers;
            lastPortAnswer =
                QStringLiteral("%1:%2:%3").arg(port).arg(leadingNumber(m.field(1))).arg(m.field(4));
        });
        dispatcher.registerCode(u"A_SIM", [this, portOf](const Message& m) {
            ++handled;
            portOf(m.field(0));
            if (getIndexs(m.field(0))[2] < 1)
                throw LineAnalysisError("no SIM");
            for (int i = 1; i < 20; ++i)
                (void)leadingNumber(m.field(i));
        });
        // OK and ERROR in field 1 are noted as write results; any other value goes on to the ALR
        // listener.
        dispatcher.registerCode(u"I_ALR", [this](const Message& m) {
            ++handled;
            if (m.field(1) == QLatin1String("OK"))
                writeResults << QStringLiteral("OK");
            else if (m.field(1) == QLatin1String("ERROR"))
                writeResults << QStringLiteral("ERROR");
            else
                dispatcher.RealTimeUpdate(QStringLiteral("ALR"), m.fields());
        });
        dispatcher.registerCode(u"A_STS", [this, portOf](const Message& m) {
            ++handled;
            portOf(m.field(0));
            for (int i = 1; i < 15; ++i)
                (void)leadingNumber(m.field(i));
        });
        dispatcher.registerCode(u"A_MON", [this](const Message& m) {
            ++handled;
            const QStringView states = m.fieldText();
            for (qsizetype i = 0; i < 4 && i < states.size(); ++i)
                (void)(states[i] == u'1');
        });
        dispatcher.registerCode(u"A_CLK", [this](const Message& m) {
            ++handled;
            dispatcher.RealTimeUpdate(QStringLiteral("CLK"), m.fields());
        });
        // Bare answers are only counted, so every line they start reaches a handler.
        for (const char16_t* code : {u"OK", u"ERROR", u"B_OK", u"P_ER"})
            dispatcher.registerCode(code, [this](const Message&) { ++handled; });
    }

    // The analysis of a good line after the storm.
    void checkStillDispatches() {
        // portAnswers must rise by exactly one, which shows the dispatcher still reaches the A_MOD
        // handler after the random lines.
        const int before = portAnswers;
        dispatcher.AnalyzeCmd(QStringLiteral("A_MOD12,1,,,0,5"), true);
        QCOMPARE(portAnswers, before + 1);
        QCOMPARE(lastPortAnswer, QStringLiteral("2:1:0"));
        writeResults.clear();
        // Field 0 is "120" and field 1 is "OK", so exactly one "OK" must be recorded.
        dispatcher.AnalyzeCmd(QStringLiteral("I_ALR120,OK"), true);
        QCOMPARE(writeResults, QStringList{"OK"});
    }
};

// Predicts the terminator handler: a line counts if it holds "OK#", "END#" or "ERROR#" anywhere,
// not just at its end.
bool isTerminatorLine(const QString& line) {
    return line.contains(QLatin1String("OK#")) || line.contains(QLatin1String("END#")) ||
           line.contains(QLatin1String("ERROR#"));
}

// Only the first five characters are compared, so codes shorter than five count only when the
// whole line is that code, while "ERROR" and the five-letter codes match any line they begin.
bool hasHandler(const QString& line) {
    static const QStringList handled{"A_MOD", "A_SIM", "I_ALR", "A_STS", "A_MON",
                                     "A_CLK", "OK",    "ERROR", "B_OK",  "P_ER"};
    return handled.contains(line.left(5));
}

// The lines a byte stream holds, worked out independently of the link: a CR
// ends a line, one NUL right after it is dropped, a line keeps at most
// LineFramer::kMaxLineBytes bytes.
QStringList referenceLines(const QByteArray& stream) {
    // An independent model of the framing. Bytes after the last CR are not returned, which is safe
    // here because the stream built below always ends in a CR.
    QStringList lines;
    QByteArray current;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        if (stream[i] == '\r') {
            lines << QString::fromLatin1(current);
            current.clear();
            if (i + 1 < stream.size() && stream[i + 1] == '\0')
                ++i;
        } else if (current.size() < LineFramer::kMaxLineBytes) {
            current += stream[i];
        }
    }
    return lines;
}

} // namespace

class TestDispatcherFuzz : public QObject {
    Q_OBJECT

private slots:
    void hostileLinesGoThroughEveryCommonStep();
    void hostileBytesThroughTheTcpReceivePath();
};

void TestDispatcherFuzz::hostileLinesGoThroughEveryCommonStep() {
    ReplyDispatcher dispatcher;
    QStringList journal;
    RecordingDebugTap tap(journal);
    tap.debug = false;
    dispatcher.setDebugTap(&tap);
    FuzzRig rig(dispatcher);
    LineMaker maker(kSeed);

    int expectedTerminators = 0;
    int expectedHandled = 0;
    // Builds the expected counts line by line. It returns whether the observer's last line is this
    // one, so a line that never reached the observers fails at once.
    auto analyse = [&](const QString& line) {
        dispatcher.AnalyzeCmd(line, true);
        const bool terminator = isTerminatorLine(line);
        expectedTerminators += terminator ? 1 : 0;
        // A terminator line is expected to go to the terminator handler and not also to a code
        // handler.
        expectedHandled += !terminator && hasHandler(line) ? 1 : 0;
        return rig.lastObserved == line;
    };

    for (int i = 0; i < kLineCount; ++i) {
        const QString line = QString::fromLatin1(maker.make(i));
        QVERIFY2(analyse(line), qPrintable(QStringLiteral("line %1 not seen by the observers").arg(i)));
    }
    for (int i = 0; i < 2000; ++i) {
        const QString line = maker.makeUnicode();
        QVERIFY2(analyse(line),
                 qPrintable(QStringLiteral("unicode line %1 not seen by the observers").arg(i)));
    }

    // Every line reached the observers, including lines whose handler or listener threw.
    QCOMPARE(rig.observed, kLineCount + 2000);
    QCOMPARE(rig.terminators, expectedTerminators);
    QCOMPARE(rig.handled, expectedHandled);
    QVERIFY(rig.portAnswers > 0);           // some random port answers were good ...
    QVERIFY(rig.portAnswers < rig.handled); // ... and many failed half-way
    rig.checkStillDispatches();
}

void TestDispatcherFuzz::hostileBytesThroughTheTcpReceivePath() {
    LineMaker maker(kSeed + 1);
    QByteArray stream;
    for (int i = 0; i < kLineCount; ++i) {
        stream += maker.make(i);
        // Each line ends at random in a CR alone or in CR NUL, so both endings are tried.
        stream += maker.bounded(2) ? QByteArray("\r") : QByteArray("\r\0", 2);
    }
    const QStringList expected = referenceLines(stream);

    SimulatedTimeSource time;
    CSpooling spool(time);
    FuzzRig rig(spool.dispatcher());
    QStringList seen;
    // A second ReadAnswer observer collects every framed line in order, for comparison with the
    // reference.
    spool.dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer,
                                   [&](const QString& line) { seen << line; });
    QList<int> actions;
    // Collects the link's actions; the test expects only NetConnected at the end, with no drop or
    // reconnect.
    connect(&spool, &CSpooling::onSplAction, this, [&](int code) { actions << code; });

    QTcpServer server;
    // Port 0 lets the system pick a free port, which InitNET is then given.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    spool.InitNET(QStringLiteral("127.0.0.1"), QString::number(server.serverPort()));
    spool.FillBuffer();
    // Waits until the server holds the connection and the link also reports itself connected.
    QVERIFY(waitUntil([&] { return server.hasPendingConnections() && spool.isConnected(); }));
    QTcpSocket* peer = server.nextPendingConnection();

    // Chunks of random sizes, each delivered before the next is written. Some
    // end right after a CR, so its NUL comes with the next chunk; some are
    // larger than a whole 100 kB line.
    for (qsizetype at = 0; at < stream.size();) {
        qsizetype size = 0;
        // One case in eight sends up to 250000 bytes, larger than a capped line; two in eight send
        // up to and including the next CR; the rest send up to 4000 bytes.
        switch (maker.bounded(8)) {
        case 0:
            size = 1 + maker.bounded(250000);
            break;
        case 1:
        case 2: {
            const qsizetype cr = stream.indexOf('\r', at);
            // With at = 10 and the next CR at 25, size = 25 + 1 − 10 = 16, so the chunk ends on
            // the CR and a following NUL comes with the next chunk.
            size = cr < 0 ? stream.size() - at : cr + 1 - at;
            break;
        }
        default:
            size = 1 + maker.bounded(4000);
        }
        size = std::min(size, stream.size() - at);
        peer->write(stream.sliced(at, size));
        peer->flush();
        at += size;
        // The next chunk is written only once the link has counted every byte so far, with up to
        // 10 s allowed, so chunks arrive one at a time.
        QVERIFY(waitUntil([&] { return spool.receivedBytes() >= at; }, 10000));
    }
    // The backlog must drain before the lines are compared, or the last lines could still be
    // unread.
    QVERIFY(waitUntil([&] { return spool.backlogBytes() == 0; }));

    QCOMPARE(seen.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QVERIFY2(seen[i] == expected[i], qPrintable(QStringLiteral("line %1 differs").arg(i)));
    // The stream ends in a CR or CR NUL, so no partial line may be left.
    QVERIFY(spool.pendingBytes().isEmpty());
    QVERIFY(spool.isConnected());
    QCOMPARE(actions, QList<int>{CSpooling::NetConnected});

    // bytes() keeps the trailing NUL, so the check line also arrives with a CR NUL ending.
    peer->write(bytes("A_MOD12,1,,,0,5\r\0"));
    QVERIFY(waitUntil([&] { return rig.lastObserved == QLatin1String("A_MOD12,1,,,0,5"); }));
    QCOMPARE(rig.lastPortAnswer, QStringLiteral("2:1:0"));
    rig.checkStillDispatches();
}

HALYARD_TEST_GUILESS_MAIN(TestDispatcherFuzz)
#include "tst_dispatcher_fuzz.moc"
