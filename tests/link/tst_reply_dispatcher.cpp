// ReplyDispatcher::AnalyzeCmd: the order of the common steps, terminators,
// matching by code, and lines whose analysis fails.

#include "link/reply_dispatcher.h"
#include "link_fakes.h"
#include "model/node_keys.h"
#include "test_main.h"

#include <QTest>

namespace {

// Turns a terminator kind into the text the journal records; every enumerator returns in its case,
// so "?" is reached only for a value outside the three.
QString terminatorName(ReplyDispatcher::Terminator kind) {
    switch (kind) {
    case ReplyDispatcher::Terminator::OkHash:
        return QStringLiteral("OK#");
    case ReplyDispatcher::Terminator::EndHash:
        return QStringLiteral("END#");
    case ReplyDispatcher::Terminator::ErrorHash:
        return QStringLiteral("ERROR#");
    }
    return QStringLiteral("?");
}

// A dispatcher with a recording fake on every hook. Each hook writes one
// journal entry; the one named in failIn then fails the way a real owner
// would (a bad address).
struct Rig {
    // Shared record of every hook call in call order; it is declared before tap and peer because
    // members are built in declaration order and both take a reference to it.
    QStringList journal;
    ReplyDispatcher dispatcher;
    RecordingDebugTap tap{journal};
    RecordingForwardingPeer peer{journal};
    // Name of the one hook that throws; left empty, no hook matches, since every hook passes a
    // non-empty name.
    QString failIn;

    Rig() {
        dispatcher.setDebugTap(&tap);
        dispatcher.setForwardingPeer(&peer);
        // receivingStarted adds "receiving", so the journal shows where the mark falls among the
        // steps.
        QObject::connect(&dispatcher, &ReplyDispatcher::receivingStarted,
                         [this] { journal << QStringLiteral("receiving"); });
        // Records the terminator's kind and the full line, then throws when asked, which lets a
        // row show that a failing terminator handler stops the observers.
        dispatcher.addTerminatorHandler([this](ReplyDispatcher::Terminator kind, const QString& line) {
            journal << QStringLiteral("terminator:%1:%2").arg(terminatorName(kind), line);
            failIfAsked(QStringLiteral("terminator"));
        });
        dispatcher.addObserver(ReplyDispatcher::Stage::ReadAnswer, [this](const QString& line) {
            journal << QStringLiteral("readAnswer:") + line;
            failIfAsked(QStringLiteral("readAnswer"));
        });
        dispatcher.addObserver(ReplyDispatcher::Stage::LoaderConfirm, [this](const QString& line) {
            journal << QStringLiteral("loaderConfirm:") + line;
            failIfAsked(QStringLiteral("loaderConfirm"));
        });
        // A port answer handler like the real owners write: the port comes from
        // the address digits of field 0.
        dispatcher.registerCode(u"A_MOD", [this](const Message& message) {
            journal << QStringLiteral("code:A_MOD:") + message.fieldText().toString();
            // An invalid address, such as "1x" or twelve digits, does not throw here; address[0]
            // on the next line does, so "port:" is missing from the journal in those cases. Valid
            // example: "11" gives port 1, "12" port 2.
            const Indexes address = getIndexs(message.field(0));
            journal << QStringLiteral("port:%1").arg(portIndex(address[0], address[1]));
        });
        // Codes shorter than five characters, such as OK and B_OK, match only when the line is
        // exactly that code, because the code is the first five characters.
        for (const char* code : {"OK", "ERROR", "B_OK", "A_CDR", "A_ESN"}) {
            const QString name = QString::fromLatin1(code);
            // name is captured by value; the loop's variable is gone once the constructor returns.
            dispatcher.registerCode(name, [this, name](const Message& message) {
                journal << QStringLiteral("code:%1:%2").arg(name, message.fieldText());
            });
        }
    }

    void failIfAsked(const QString& hook) const {
        if (failIn == hook)
            throw LineAnalysisError("bad address field");
    }

    // Keeps only the code-handler entries, so tests about dispatch ignore the other steps.
    QStringList codesCalled() const {
        QStringList codes;
        for (const QString& entry : journal) {
            if (entry.startsWith(QLatin1String("code:")))
                codes << entry;
        }
        return codes;
    }
};

} // namespace

class TestReplyDispatcher : public QObject {
    Q_OBJECT

private slots:
    void stepsRunInOrder_data();
    void stepsRunInOrder();
    void withoutDebugTapLinesAreAnalysedAndNotEchoed();
    void receivingMarkNeedsModEsnOrSim_data();
    void receivingMarkNeedsModEsnOrSim();
    void receivingMarkIsRaisedOnceUntilCleared();
    void codeMatchesTheFirstFiveCharactersExactly_data();
    void codeMatchesTheFirstFiveCharactersExactly();
    void handlerSeesTheWholeFieldTextPastCharacter260();
    void failingStepEndsOnlyThatLine_data();
    void failingStepEndsOnlyThatLine();
    void realTimeListenersAllRunEvenWhenOneFails();
};

// The rows fix the order within one AnalyzeCmd call: receiving mark, forward to the peer, echo to
// the debug tap, terminator handler, read-answer observer, loader observer, code handler.
// Forwarding needs a connected peer; echo needs both fShowInDBG and debug; everything from the
// terminator on needs analyze; a terminator line skips the code handler.
void TestReplyDispatcher::stepsRunInOrder_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("fShowInDBG");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("analyze");
    QTest::addColumn<bool>("peerConnected");
    QTest::addColumn<bool>("wasReceiving");
    QTest::addColumn<QStringList>("expected");

    // wasReceiving is false and the line contains MOD, so the mark is raised first; field 0 "11"
    // gives port 1.
    QTest::newRow("answer: every step, then its code handler")
        << QStringLiteral("A_MOD11,1,2") << true << true << true << true << false
        << QStringList{"receiving",
                       "forward:A_MOD11,1,2",
                       "echo:A_MOD11,1,2",
                       "readAnswer:A_MOD11,1,2",
                       "loaderConfirm:A_MOD11,1,2",
                       "code:A_MOD:11,1,2",
                       "port:1"};
    // The observers still see a terminator line; only the code handler is skipped, so nothing is
    // journaled for A_CDR.
    QTest::newRow("terminator line: observers run, the code handler does not")
        << QStringLiteral("A_CDR1,OK#") << true << true << true << true << true
        << QStringList{"forward:A_CDR1,OK#", "echo:A_CDR1,OK#", "terminator:OK#:A_CDR1,OK#",
                       "readAnswer:A_CDR1,OK#", "loaderConfirm:A_CDR1,OK#"};
    QTest::newRow("ERROR# is a terminator, not the ERROR code")
        << QStringLiteral("ERROR#") << true << true << true << true << true
        << QStringList{"forward:ERROR#", "echo:ERROR#", "terminator:ERROR#:ERROR#", "readAnswer:ERROR#",
                       "loaderConfirm:ERROR#"};
    // debug off and the peer not connected leave only the analysis steps; wasReceiving true keeps
    // the MOD in the line from raising the mark.
    QTest::newRow("END# anywhere in an answer makes it a terminator line")
        << QStringLiteral("A_MOD11,END#") << true << false << true << false << true
        << QStringList{"terminator:END#:A_MOD11,END#", "readAnswer:A_MOD11,END#",
                       "loaderConfirm:A_MOD11,END#"};
    // With all three markers present OK# is reported, and the next row shows END# is reported over
    // ERROR#.
    QTest::newRow("OK# is recognised before END# and ERROR#")
        << QStringLiteral("ERROR#END#OK#") << true << false << true << false << true
        << QStringList{"terminator:OK#:ERROR#END#OK#", "readAnswer:ERROR#END#OK#",
                       "loaderConfirm:ERROR#END#OK#"};
    QTest::newRow("END# is recognised before ERROR#")
        << QStringLiteral("ERROR#END#") << true << false << true << false << true
        << QStringList{"terminator:END#:ERROR#END#", "readAnswer:ERROR#END#", "loaderConfirm:ERROR#END#"};
    // Turning analyze off still raises the mark, forwards and echoes; only the steps from the
    // terminator on stop.
    QTest::newRow("analyze switched off: mark, forward and echo only")
        << QStringLiteral("A_MOD11,1") << true << true << false << true << false
        << QStringList{"receiving", "forward:A_MOD11,1", "echo:A_MOD11,1"};
    QTest::newRow("analyze and debug switched off: mark and forward only")
        << QStringLiteral("A_SIM112,1") << true << false << false << true << false
        << QStringList{"receiving", "forward:A_SIM112,1"};
    QTest::newRow("analyze switched off: a terminator is not seen either")
        << QStringLiteral("OK#") << true << true << false << true << true
        << QStringList{"forward:OK#", "echo:OK#"};
    // fShowInDBG false removes the echo even though debug is on; field 0 "12" gives port 2.
    QTest::newRow("confirmed command fed back without echo")
        << QStringLiteral("A_MOD12,0") << false << true << true << true << true
        << QStringList{"forward:A_MOD12,0", "readAnswer:A_MOD12,0", "loaderConfirm:A_MOD12,0",
                       "code:A_MOD:12,0", "port:2"};
    QTest::newRow("debug switched off: no echo")
        << QStringLiteral("OK") << true << false << true << true << true
        << QStringList{"forward:OK", "readAnswer:OK", "loaderConfirm:OK", "code:OK:"};
    QTest::newRow("forwarding peer not connected: no copy")
        << QStringLiteral("OK") << true << true << true << false << true
        << QStringList{"echo:OK", "readAnswer:OK", "loaderConfirm:OK", "code:OK:"};
    // No handler is registered for A_XYZ; the line passes the common steps and nothing fails.
    QTest::newRow("unknown code: common steps only")
        << QStringLiteral("A_XYZ1") << true << true << true << true << true
        << QStringList{"forward:A_XYZ1", "echo:A_XYZ1", "readAnswer:A_XYZ1", "loaderConfirm:A_XYZ1"};
    // An empty line has an empty code, which matches no handler, yet every common step still runs
    // with it.
    QTest::newRow("empty line is analysed like any other")
        << QString() << true << true << true << true << true
        << QStringList{"forward:", "echo:", "readAnswer:", "loaderConfirm:"};
}

void TestReplyDispatcher::stepsRunInOrder() {
    QFETCH(QString, line);
    QFETCH(bool, fShowInDBG);
    QFETCH(bool, debug);
    QFETCH(bool, analyze);
    QFETCH(bool, peerConnected);
    QFETCH(bool, wasReceiving);
    QFETCH(QStringList, expected);

    // Each row sets the tap, peer and receiving state itself instead of relying on what a new Rig
    // holds.
    Rig rig;
    rig.tap.debug = debug;
    rig.tap.analyze = analyze;
    rig.peer.connected = peerConnected;
    rig.dispatcher.setReceiving(wasReceiving);

    rig.dispatcher.AnalyzeCmd(line, fShowInDBG);
    QCOMPARE(rig.journal, expected);
}

// Without a debug console attached, nothing is echoed and every line is analysed.
void TestReplyDispatcher::withoutDebugTapLinesAreAnalysedAndNotEchoed() {
    Rig rig;
    rig.dispatcher.setDebugTap(nullptr);
    rig.dispatcher.setReceiving(true);
    // Field 0 "12" journals port 2, which shows the code handler ran although no tap decided on
    // analysis.
    rig.dispatcher.AnalyzeCmd(QStringLiteral("A_MOD12,1"), true);
    QCOMPARE(rig.journal, (QStringList{"forward:A_MOD12,1", "readAnswer:A_MOD12,1", "loaderConfirm:A_MOD12,1",
                                       "code:A_MOD:12,1", "port:2"}));
}

// The mark is raised when the line contains MOD, ESN or SIM anywhere, case sensitive; a new
// dispatcher starts not receiving, as the false rows show.
void TestReplyDispatcher::receivingMarkNeedsModEsnOrSim_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("marks");

    QTest::newRow("port answer") << QStringLiteral("A_MOD11,1") << true;
    QTest::newRow("identity") << QStringLiteral("A_ESN00123") << true;
    QTest::newRow("SIM answer") << QStringLiteral("A_SIM112,1") << true;
    QTest::newRow("anywhere in the line") << QStringLiteral("A_SYS2.1,ESN") << true;
    // The mark does not depend on the line being a terminator.
    QTest::newRow("a terminator line that names a module") << QStringLiteral("C_MOD11,OK#") << true;
    QTest::newRow("clock answer") << QStringLiteral("A_CLK21,06,07,4,13,45") << false;
    QTest::newRow("short status") << QStringLiteral("OK") << false;
    QTest::newRow("lower case") << QStringLiteral("a_mod11") << false;
    QTest::newRow("split by a space") << QStringLiteral("MO D") << false;
    QTest::newRow("empty line") << QString() << false;
}

void TestReplyDispatcher::receivingMarkNeedsModEsnOrSim() {
    QFETCH(QString, line);
    QFETCH(bool, marks);

    ReplyDispatcher dispatcher;
    int started = 0;
    connect(&dispatcher, &ReplyDispatcher::receivingStarted, this, [&] { ++started; });
    dispatcher.AnalyzeCmd(line, true);
    QCOMPARE(dispatcher.isReceiving(), marks);
    // The signal fires once when the mark is raised and not at all for a line that does not match.
    QCOMPARE(started, marks ? 1 : 0);
}

// receivingStarted fires only on the change from not receiving to receiving: later matching lines
// leave the count at 1, and only after setReceiving(false) does a matching line raise it again.
void TestReplyDispatcher::receivingMarkIsRaisedOnceUntilCleared() {
    ReplyDispatcher dispatcher;
    int started = 0;
    connect(&dispatcher, &ReplyDispatcher::receivingStarted, this, [&] { ++started; });

    dispatcher.AnalyzeCmd(QStringLiteral("A_ESN00123"), true);
    dispatcher.AnalyzeCmd(QStringLiteral("A_MOD11,1"), true);
    dispatcher.AnalyzeCmd(QStringLiteral("A_SIM112,1"), true);
    QCOMPARE(started, 1);

    dispatcher.setReceiving(false); // a disconnect clears it
    // OK contains none of the three words, so it neither raises the mark nor emits.
    dispatcher.AnalyzeCmd(QStringLiteral("OK"), true);
    QCOMPARE(started, 1);
    dispatcher.AnalyzeCmd(QStringLiteral("A_SIM112,1"), true);
    QCOMPARE(started, 2);
    QVERIFY(dispatcher.isReceiving());
}

// The handler is chosen by comparing the first five characters, or the whole line if shorter,
// exactly with each registered code: no trimming, no case folding, no cut at a separator. Example:
// "OK,x" has code "OK,x", which is not "OK".
void TestReplyDispatcher::codeMatchesTheFirstFiveCharactersExactly_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("handler");

    QTest::newRow("OK") << QStringLiteral("OK") << QStringLiteral("code:OK:");
    QTest::newRow("OK,x has a longer code") << QStringLiteral("OK,x") << QString();
    QTest::newRow("OKxyz has a longer code") << QStringLiteral("OKxyz") << QString();
    QTest::newRow("OK and a space") << QStringLiteral("OK ") << QString();
    QTest::newRow("ok in lower case") << QStringLiteral("ok") << QString();
    QTest::newRow("ERROR") << QStringLiteral("ERROR") << QStringLiteral("code:ERROR:");
    // "ERROR,3" has code "ERROR" and field text ",3", so the separator stays at the start of the
    // field text.
    QTest::newRow("ERROR, and text is the refusal")
        << QStringLiteral("ERROR,3") << QStringLiteral("code:ERROR:,3");
    QTest::newRow("ERROR and more: the code is still five characters")
        << QStringLiteral("ERRORS") << QStringLiteral("code:ERROR:S");
    QTest::newRow("B_OK") << QStringLiteral("B_OK") << QStringLiteral("code:B_OK:");
    // B_OK1 fills five characters, so its code is "B_OK1" and the four-character B_OK handler does
    // not run.
    QTest::newRow("B_OK and a digit") << QStringLiteral("B_OK1") << QString();
    QTest::newRow("answer with fields") << QStringLiteral("A_ESN00123") << QStringLiteral("code:A_ESN:00123");
    QTest::newRow("answer without fields") << QStringLiteral("A_ESN") << QStringLiteral("code:A_ESN:");
    QTest::newRow("four characters of a code") << QStringLiteral("A_ES") << QString();
    QTest::newRow("lower case code") << QStringLiteral("a_esn00123") << QString();
    QTest::newRow("leading space") << QStringLiteral(" A_ESN00123") << QString();
    // A leading NUL or space shifts every character, so the code no longer matches.
    QTest::newRow("leading NUL") << QString(QChar(0)) + QStringLiteral("A_ESN") << QString();
    QTest::newRow("non-ASCII in the code") << QStringLiteral("A_ES\u00d1") << QString();
    QTest::newRow("empty line") << QString() << QString();
}

void TestReplyDispatcher::codeMatchesTheFirstFiveCharactersExactly() {
    QFETCH(QString, line);
    QFETCH(QString, handler);

    Rig rig;
    rig.dispatcher.AnalyzeCmd(line, true);
    // At most one code handler runs per line, and the rows with an empty handler expect none.
    QCOMPARE(rig.codesCalled(), handler.isEmpty() ? QStringList{} : QStringList{handler});
}

void TestReplyDispatcher::handlerSeesTheWholeFieldTextPastCharacter260() {
    ReplyDispatcher dispatcher;
    QString seenLine;
    QString seenText;
    QStringList seenFields;
    dispatcher.registerCode(u"A_DAC", [&](const Message& message) {
        seenLine = message.line();
        seenText = message.fieldText().toString();
        seenFields = {message.field(0), message.field(1), message.field(2)};
    });

    // 254 sevens after the five-character code put the first comma at character 260, so fields 1
    // and 2 start past it; the handler still sees the whole line, the whole field text and all
    // three fields.
    const QString first(254, u'7');
    const QString line = QStringLiteral("A_DAC") + first + QStringLiteral(",1234,5678");
    dispatcher.AnalyzeCmd(line, true);

    QCOMPARE(seenLine, line);
    QCOMPARE(seenText, first + QStringLiteral(",1234,5678"));
    QCOMPARE(seenFields, (QStringList{first, "1234", "5678"}));
}

// Rows with an empty failIn fail inside the A_MOD handler when it reads the address; the others
// make a named hook throw. In each row the steps journaled before the throw stay and the later
// ones are missing.
void TestReplyDispatcher::failingStepEndsOnlyThatLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("failIn");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("handler reads a letter in the address")
        << QStringLiteral("A_MOD1x,1") << QString()
        << QStringList{"readAnswer:A_MOD1x,1", "loaderConfirm:A_MOD1x,1", "code:A_MOD:1x,1"};
    QTest::newRow("handler reads an address of twelve digits")
        << QStringLiteral("A_MOD123456789012,1") << QString()
        << QStringList{"readAnswer:A_MOD123456789012,1", "loaderConfirm:A_MOD123456789012,1",
                       "code:A_MOD:123456789012,1"};
    // "11," fifty times plus "11" gives 51 fields; the handler journals its code entry, then
    // field(0) splits the field text and throws before any address is read.
    const QString fiftyOne =
        QStringLiteral("A_MOD") + QStringLiteral("11,").repeated(50) + QStringLiteral("11");
    QTest::newRow("handler splits 51 fields")
        << fiftyOne << QString()
        << QStringList{"readAnswer:" + fiftyOne, "loaderConfirm:" + fiftyOne,
                       "code:A_MOD:" + fiftyOne.mid(5)};
    // A throw in the read-answer observer skips the loader observer and the code handler.
    QTest::newRow("read-answer step fails: later steps skipped")
        << QStringLiteral("A_MOD11,1") << QStringLiteral("readAnswer") << QStringList{"readAnswer:A_MOD11,1"};
    QTest::newRow("loader step fails: no dispatch")
        << QStringLiteral("A_MOD11,1") << QStringLiteral("loaderConfirm")
        << QStringList{"readAnswer:A_MOD11,1", "loaderConfirm:A_MOD11,1"};
    // OK# is a terminator, so its handler runs before the observers, and its throw skips both.
    QTest::newRow("terminator handler fails: observers skipped")
        << QStringLiteral("OK#") << QStringLiteral("terminator") << QStringList{"terminator:OK#:OK#"};
}

// Steps done before the failure stay done; the next line is analysed normally.
void TestReplyDispatcher::failingStepEndsOnlyThatLine() {
    QFETCH(QString, line);
    QFETCH(QString, failIn);
    QFETCH(QStringList, expected);

    Rig rig;
    // Receiving already set, peer disconnected and debug off leave only the analysis steps in the
    // journal.
    rig.dispatcher.setReceiving(true);
    rig.peer.connected = false;
    rig.tap.debug = false;
    rig.failIn = failIn;

    // The bare call does not end the test, so AnalyzeCmd does not let the LineAnalysisError out.
    rig.dispatcher.AnalyzeCmd(line, true);
    QCOMPARE(rig.journal, expected);

    // With the journal and failIn cleared, a normal line must produce every step, so the failure
    // left nothing behind in the dispatcher.
    rig.journal.clear();
    rig.failIn.clear();
    rig.dispatcher.AnalyzeCmd(QStringLiteral("A_MOD12,1"), true);
    QCOMPARE(rig.journal,
             (QStringList{"readAnswer:A_MOD12,1", "loaderConfirm:A_MOD12,1", "code:A_MOD:12,1", "port:2"}));
}

// A window that fails to show an update leaves the other listeners and the
// rest of the handler alone; keys are compared exactly.
void TestReplyDispatcher::realTimeListenersAllRunEvenWhenOneFails() {
    // RealTimeUpdate calls each listener registered under a key in registration order; a listener
    // that throws neither stops the next one nor reaches the caller, so "handler done" is still
    // recorded.
    ReplyDispatcher dispatcher;
    QStringList got;
    dispatcher.addRealTimeListener(QStringLiteral("CLK"), [&](const Fields& fields) {
        got << QStringLiteral("main:") + fields[4];
        throw LineAnalysisError("window gone");
    });
    dispatcher.addRealTimeListener(
        QStringLiteral("CLK"), [&](const Fields& fields) { got << QStringLiteral("monitor:") + fields[5]; });
    dispatcher.addRealTimeListener(QStringLiteral("SEL"),
                                   [&](const Fields&) { got << QStringLiteral("sel"); });
    dispatcher.registerCode(u"A_CLK", [&](const Message& message) {
        dispatcher.RealTimeUpdate(QStringLiteral("CLK"), message.fields());
        got << QStringLiteral("handler done");
    });

    // Fields 4 and 5 of "21,06,07,4,13,45" are "13" and "45"; the SEL listener is not called.
    dispatcher.AnalyzeCmd(QStringLiteral("A_CLK21,06,07,4,13,45"), true);
    QCOMPARE(got, (QStringList{"main:13", "monitor:45", "handler done"}));

    got.clear();
    const Fields fields = splitString(u"21,06,07,4,13,45", u',');
    // Lower case, a trailing space and an unregistered key call no listener: keys must match
    // exactly.
    dispatcher.RealTimeUpdate(QStringLiteral("clk"), fields);
    dispatcher.RealTimeUpdate(QStringLiteral("CLK "), fields);
    dispatcher.RealTimeUpdate(QStringLiteral("STATUS"), fields);
    QVERIFY(got.isEmpty());
}

HALYARD_TEST_GUILESS_MAIN(TestReplyDispatcher)
#include "tst_reply_dispatcher.moc"
