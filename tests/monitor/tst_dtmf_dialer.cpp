/*
 * Tests the DTMF dialer. It covers splitting dial text into digit runs and pause runs, checking
 * and cleaning dial strings, the generated keypad tones, and whole sequences sent to the simulated
 * gateway with tones and prompts recorded. power() measures one frequency in a generated tone, so
 * a test can show that a tone holds its two keypad frequencies and little of the others;
 * connectCall sets a simulator port's call state. The sequence cases run in simulated time: each
 * digit segment waits for the gateway's END# or ERROR# answer, found on the dialer's tick, and
 * each pause waits before the next segment is sent. Further cases cover exit during a pause, a
 * port without a key, the audio player and stored numbers.
 */
#include "monitor/dtmf_tones.h"
#include "monitor_rig.h"
#include "settings/settings_file.h"
#include "test_main.h"

#include <cmath>

using monitorrig::Fixture;

namespace {

// Signal power of one frequency in a tone (Goertzel).
double power(const QByteArray& pcm, int frequency) {
    // Samples are read as 16-bit PCM in host byte order.
    const auto* samples = reinterpret_cast<const qint16*>(pcm.constData());
    // Every tone uses the same window length, so powers measured on different tones are
    // comparable.
    const int n = dtmftones::kSampleRate * dtmftones::kShortToneMs / 1000;
    // k is the Goertzel coefficient, 2·cos(2π·f / rate).
    const double k = 2 * std::cos(2 * M_PI * frequency / dtmftones::kSampleRate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double s0 = samples[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude at the frequency, taken from the last two filter states.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

void connectCall(Fixture& f, int port, bool connected) {
    // Ports are numbered from 1 here but the simulator's list from 0. The status is copied,
    // changed and set back because setPortStatus takes a whole status.
    gwsim::PortStatus status = f.sim.state().ports[std::size_t(port - 1)].status;
    status.callBits = connected ? "8" : "0";
    f.sim.setPortStatus(port, status);
}

} // namespace

// The dialer's segments, pauses and confirmations against the simulator, in
// simulated time, with the tones recorded.
class TestDtmfDialer : public QObject {
    Q_OBJECT

private slots:
    void segments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        // A run of pauses becomes one segment whose text is its count, e.g. PP gives P2.
        QTest::newRow("digits and pauses") << "12PP34P5" << QStringList{"12", "P2", "34", "P1", "5"};
        QTest::newRow("leading pause") << "P9" << QStringList{"P1", "9"};
        QTest::newRow("pauses only") << "PP" << QStringList{"P2"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("sixteen alternating")
            << "1P1P1P1P1P1P1P1P" << QStringList{"1", "P1", "1", "P1", "1", "P1", "1", "P1",
                                                 "1", "P1", "1", "P1", "1", "P1", "1", "P1"};
    }
    void segments() {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QStringList got;
        for (const DtmfDialer::Segment& s : DtmfDialer::parseSegments(text))
            got << (s.pause ? "P" + s.text : s.text);
        QCOMPARE(got, parts);
    }

    void dialStrings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("every key") << "0123456789*#ABCD" << true << "0123456789*#ABCD";
        QTest::newRow("pauses") << "1P2" << true << "1P2";
        // Valid text is at most 16 characters from 0-9, *, #, A-D and upper-case P. dialStringOf
        // drops every other character and cuts to 16, e.g. "1\rC_RST11" keeps 1, C, 1, 1.
        QTest::newRow("comma would shift fields") << "1,2" << false << "12";
        QTest::newRow("carriage return would start a command") << "1\rC_RST11" << false << "1C11";
        QTest::newRow("lower case") << "1p2a" << false << "12";
        QTest::newRow("seventeen characters") << "12345678901234567" << false << "1234567890123456";
    }
    void dialStrings() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, cleaned);
        QCOMPARE(DtmfDialer::isDialString(text), valid);
        QCOMPARE(DtmfDialer::dialStringOf(text), cleaned);
    }

    void tonesAreTheKeypadPairs_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("ms");
        QTest::newRow("1") << "T1" << 697 << 1209 << 80;
        QTest::newRow("5") << "T5" << 770 << 1336 << 60;
        QTest::newRow("9") << "T9" << 852 << 1477 << 80;
        QTest::newRow("star") << "TSTAR" << 941 << 1209 << 80;
        QTest::newRow("0") << "T0" << 941 << 1336 << 80;
        QTest::newRow("pound") << "TPOUND" << 941 << 1477 << 80;
    }
    void tonesAreTheKeypadPairs() {
        QFETCH(QString, name);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, ms);
        const QByteArray pcm = dtmftones::tone(name);
        // The byte count is (tone samples + 80 ms of silence samples) × 2. For "5" that is 661 +
        // 882 = 1543 samples, 3086 bytes.
        QCOMPARE(pcm.size(), (11025 * ms / 1000 + 11025 * 80 / 1000) * 2);
        // Every other keypad frequency must carry under a twentieth of the weaker wanted
        // frequency's power.
        const double wanted = std::min(power(pcm, low), power(pcm, high));
        for (int other : {697, 770, 852, 941, 1209, 1336, 1477, 1633})
            if (other != low && other != high)
                QVERIFY2(power(pcm, other) * 20 < wanted, qPrintable(QString::number(other)));
    }

    void aSequenceWithAPauseDialsEachPartAfterItsConfirmation() {
        Fixture f;
        QVERIFY(f.connected());
        connectCall(f, 1, true);
        DtmfDialer& dialer = f.monitor().dialer();
        dialer.show();
        // An accepted text returns true and disables the form until the sequence ends.
        QVERIFY(dialer.send("1P2"));
        QVERIFY(!dialer.formEnabled());
        QVERIFY(f.until([&] { return dialer.log() == u"1"; }, 2000));
        QCOMPARE(f.received("C_TGN11,1,1,"), 1);
        QVERIFY(dialer.isPausing());
        QVERIFY(!dialer.formEnabled());
        // A keypad key while the sequence runs is ignored.
        dialer.pressKey('5');
        // 900 ms into the pause the second digit has still not gone out.
        f.settle(900);
        QCOMPARE(f.received("C_TGN11,1,2,"), 0);
        QVERIFY(f.until([&] { return dialer.log() == u"12"; }, 2000));
        QCOMPARE(f.received("C_TGN11,1,2,"), 1);
        QCOMPARE(f.received("C_TGN11,1,5,"), 0);
        QVERIFY(dialer.formEnabled());
        QVERIFY(!dialer.isSending());
        QVERIFY(f.prompter.prompts().empty());
        // One tone is played per sent digit, at 11025 Hz.
        QCOMPARE(int(f.tones.played().size()), 2);
        QCOMPARE(f.tones.played()[1].pcm, dtmftones::tone("T2"));
        QCOMPARE(f.tones.played()[1].sampleRate, 11025);
    }

    void anErrorAnswerShowsTheMessageAndTheSequenceGoesOn() {
        Fixture f;
        QVERIFY(f.connected());
        // Port 2 has no call, and the test expects each of its digits to be refused.
        connectCall(f, 2, false);
        DtmfDialer& dialer = f.monitor().dialer();
        dialer.SelectPort("2");
        QVERIFY(dialer.send("7P8"));
        QVERIFY(f.until([&] { return !f.prompter.prompts().empty(); }, 2000));
        QCOMPARE(f.prompter.last().title, QStringLiteral("DTMF"));
        QCOMPARE(f.prompter.last().text, QStringLiteral("Error send number!!"));
        // After the error prompt, the pause and then the 8 still follow.
        QVERIFY(f.until([&] { return f.received("C_TGN12,1,8,") == 1; }, 2000));
        QVERIFY(f.until([&] { return !dialer.isSending(); }, 2000));
        QCOMPARE(dialer.log(), QString());
        // Both digits failed, so the log is empty and there is one prompt each.
        QCOMPARE(int(f.prompter.prompts().size()), 2);
    }

    void withoutAnAnswerTheBarRunsAboutSixteenSeconds() {
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_TGN"}; });
        DtmfDialer& dialer = f.monitor().dialer();
        QVERIFY(dialer.send("4"));
        // At one percent per 160 ms tick the bar takes 100 ticks, 16 s. At 15.5 s it is past 90 %
        // with no prompt, and the timeout prompt comes within the next second.
        QCOMPARE(dialer.tickInterval(), 160);
        f.settle(15500);
        QVERIFY(f.prompter.prompts().empty());
        QVERIFY(dialer.percent() > 90);
        QVERIFY(f.until([&] { return !f.prompter.prompts().empty(); }, 1000));
        QCOMPARE(f.prompter.last().text, QStringLiteral("Error send number!!"));
        QVERIFY(dialer.formEnabled());
        // A late "END#" for the given-up digits changes nothing.
        f.console.objSpool().AnalyzeCmd("END#", false);
        QCOMPARE(dialer.log(), QString());
    }

    // The answer is only noted when it arrives; the dialer's own 160 ms tick
    // finds it and then finishes the bar, so the segment (and what follows it)
    // ends after that tick, never at the answer itself.
    void anAnswerEndsTheSegmentAtTheDialersNextTick_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("prompts");
        QTest::newRow("END#") << "END#"
                              << "4" << 0;
        QTest::newRow("ERROR#") << "ERROR#"
                                << "" << 1;
    }
    void anAnswerEndsTheSegmentAtTheDialersNextTick() {
        QFETCH(QString, answer);
        QFETCH(QString, log);
        QFETCH(int, prompts);
        Fixture f;
        QVERIFY(f.connected());
        f.setFaults([](auto& faults) { faults.noAnswerTo = {"C_TGN"}; });
        DtmfDialer& dialer = f.monitor().dialer();
        QVERIFY(dialer.send("4P5"));
        // 500 ms is three ticks plus 20 ms, so the bar is at 3 %.
        f.time.advance(3 * DtmfDialer::kTickMs + 20);
        QCOMPARE(dialer.percent(), 3);
        f.console.objSpool().AnalyzeCmd(answer, false);
        // At 630 ms the clock is still before the fourth tick at 640 ms, so the answer is not yet
        // acted on.
        f.time.advance(DtmfDialer::kTickMs - 30);
        QCOMPARE(dialer.percent(), 3);
        QCOMPARE(dialer.tickInterval(), DtmfDialer::kTickMs);
        QVERIFY(!dialer.isPausing());
        QVERIFY(f.prompter.prompts().empty());
        f.time.advance(10); // the fourth tick finds the answer
        QVERIFY(!dialer.isPausing());
        f.time.advance(30); // and the bar finishes within a few milliseconds
        QCOMPARE(dialer.percent(), 100);
        QCOMPARE(dialer.log(), log);
        QCOMPARE(int(f.prompter.prompts().size()), prompts);
        // By 670 ms the bar is full and the pause has begun.
        QVERIFY(dialer.isPausing());
        // The pause runs its full second from there.
        f.time.advance(DtmfDialer::kPauseMs - 40);
        // Up to 630 ms + kPauseMs the 5 has not gone out, since the pause began no earlier than
        // the fourth tick.
        QCOMPARE(f.received("C_TGN11,1,5,"), 0);
        QVERIFY(f.until([&] { return f.received("C_TGN11,1,5,") == 1; }, 500));
    }

    void exitInThePauseStopsTheRestOfTheSequence() {
        Fixture f;
        QVERIFY(f.connected());
        connectCall(f, 1, true);
        DtmfDialer& dialer = f.monitor().dialer();
        dialer.show();
        QVERIFY(dialer.send("1PPP2"));
        QVERIFY(f.until([&] { return dialer.isPausing(); }, 2000));
        QSignalSpy exits(&dialer, &DtmfDialer::exitRequested);
        // Exit in the pause emits exitRequested once, hides the dialer, re-enables and clears the
        // form, and stops the tones once. The rest of the sequence is never sent.
        dialer.Exit();
        QCOMPARE(exits.size(), 1);
        QVERIFY(!dialer.isShown());
        QVERIFY(dialer.formEnabled());
        QCOMPARE(dialer.log(), QString());
        QCOMPARE(dialer.percent(), 0);
        f.settle(10000);
        QCOMPARE(f.received("C_TGN11,1,2,"), 0);
        QCOMPARE(f.tones.stops(), 1);
        // A new sequence runs normally after the exit.
        QVERIFY(dialer.send("3"));
        QVERIFY(f.until([&] { return dialer.log() == u"3"; }, 2000));
    }

    void pausesAloneSendNothing() {
        Fixture f;
        QVERIFY(f.connected());
        DtmfDialer& dialer = f.monitor().dialer();
        QVERIFY(dialer.send("PP"));
        // Two pauses last about two seconds: still sending at 1.9 s, done by 2.1 s, and no line is
        // sent.
        f.settle(1900);
        QVERIFY(dialer.isSending());
        f.settle(200);
        QVERIFY(!dialer.isSending());
        QVERIFY(dialer.formEnabled());
        QVERIFY(f.sim.receivedLines().isEmpty());
        // Empty text is refused.
        QVERIFY(!dialer.send(""));
    }

    void keypadKeyASendsAAndPlaysTheStarTone() {
        Fixture f;
        QVERIFY(f.connected());
        connectCall(f, 1, true);
        DtmfDialer& dialer = f.monitor().dialer();
        // Key A sends A but plays the star tone.
        dialer.pressKey('A');
        QVERIFY(f.until([&] { return dialer.log() == u"A"; }, 2000));
        QCOMPARE(f.received("C_TGN11,1,A,"), 1);
        QCOMPARE(int(f.tones.played().size()), 1);
        QCOMPARE(f.tones.played()[0].pcm, dtmftones::tone("TSTAR"));
    }

    void aPortWithoutAKeySendsNothingAndFailsAtOnce() {
        Fixture f;
        QVERIFY(f.connected());
        DtmfDialer& dialer = f.monitor().dialer();
        dialer.setPortIndex(2);
        // Port index 2 has no key. send still returns true, but it fails at once with a single
        // prompt and neither segment is sent.
        QVERIFY(dialer.send("5P6"));
        QCOMPARE(int(f.prompter.prompts().size()), 1);
        QCOMPARE(f.prompter.last().text, QStringLiteral("Error send number!!"));
        QVERIFY(dialer.formEnabled());
        f.settle(3000);
        QVERIFY(f.sim.receivedLines().isEmpty());
    }

    void theAudioPlayerQueuesWithOrWithoutADevice() {
        // On a machine without an audio device the tones are dropped; with one they are queued.
        // Either way play() returns at once and stop() drops what is queued.
        const std::unique_ptr<TonePlayer> player = createAudioTonePlayer();
        QVERIFY(player);
        for (const char* name : {"T1", "T5", "TPOUND"})
            player->play(dtmftones::tone(name), dtmftones::kSampleRate);
        player->stop();
        player->play(dtmftones::tone("T0"), dtmftones::kSampleRate);
        // This checks only that these calls return and let pending events run without failing.
        testsupport::settle();
    }

    void storedNumbersAreReadOnEveryShowAndCheckedFirst() {
        Fixture f(false);
        DtmfDialer& dialer = f.monitor().dialer();
        SettingsFile settings(f.console.paths().settingsFile());
        QVERIFY(settings.set("DTMF", "number0", "12P3"));
        QVERIFY(settings.set("DTMF", "number1", "9,C_RST11"));
        // Numbers are read from the settings file only on show(), so before it the first slot is
        // empty.
        QCOMPARE(dialer.storedNumber(0), QString());
        dialer.show();
        QCOMPARE(dialer.storedNumber(0), QStringLiteral("12P3"));
        // An invalid stored number is cleaned on reading: "9,C_RST11" becomes "9C11".
        QCOMPARE(dialer.storedNumber(1), QStringLiteral("9C11"));
        QVERIFY(dialer.Store(2, "*31#"));
        // Store refuses an invalid number and writes nothing for its slot.
        QVERIFY(!dialer.Store(3, "1;2"));
        QCOMPARE(SettingsFile(f.console.paths().settingsFile()).get("DTMF", "number2"),
                 QStringLiteral("*31#"));
        QCOMPARE(SettingsFile(f.console.paths().settingsFile()).get("DTMF", "number3"), QString());
    }
};

HALYARD_TEST_GUILESS_MAIN(TestDtmfDialer)
#include "tst_dtmf_dialer.moc"
