/*
 * Builds a simulated gateway from the command line and runs it in the Qt event loop. Numeric
 * options go through number(), which only ever clears a shared ok flag, so every bad value is
 * reported before the program exits with code 2; failures to write, listen or open a
 * pseudo-terminal exit with 1. Some options change the simulator's state at once (ESN, modules,
 * CDMA ports, neighbours, DELA entries), while the Faults and CdrFaults sets are filled first and
 * handed over together just before listening. After listening, main connects the log output and
 * adds its own timers for wandering signals, call cycles and network losses.
 */
#include "debug_traffic.h"
#include "gateway_sim.h"
#include "module_setup.h"
#include "seams/timer_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>
#include <QTimer>
#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace {

// One function-local stream on stdout, so every say() call writes through the same buffer.
QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

// Qt::endl flushes after each line, so a process reading this output, for example waiting for
// "serial: <path>", sees each line as soon as it is printed.
void say(const QString& text) {
    out() << text << Qt::endl;
}

// Shows control characters of a logged line, so garbage and odd endings are visible.
QString printable(const QString& line) {
    // Each character below 32 becomes two lowercase hex digits in angle brackets, and every other
    // character is kept as it is: "OK\r\0" prints as "OK<0d><00>".
    QString text;
    for (QChar c : line)
        text +=
            c.unicode() < 32 ? QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return text;
}

// Accepts only a whole number from 0 to highest. On a bad value it prints the reason and sets *ok
// to false, but still returns the parsed value, so callers must check ok before using it; ok is
// never set back to true. For example, "--neighbours 7" with highest 6 reports an error and
// returns 7.
int number(const QCommandLineParser& parser, const QString& name, bool* ok, int highest = INT_MAX) {
    bool good = false;
    const int value = parser.value(name).toInt(&good);
    if (!good || value < 0 || value > highest) {
        QTextStream(stderr) << "gateway-sim: --" << name << " takes a number in range, not \""
                            << parser.value(name) << "\"\n";
        *ok = false;
    }
    return value;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("gateway-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(HALYARD_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated GSM-to-ISDN gateway: answers the console's "
                                                    "line protocol over TCP and a pseudo-terminal."));
    parser.addHelpOption();
    parser.addVersionOption();
    // A call without a value name declares a plain flag that is only tested with isSet(); fallback
    // is the default that value() returns when the option is not given, which is how host and port
    // have values without being set.
    auto option = [&](const char* name, const char* help, const char* value = nullptr,
                      const char* fallback = "") {
        const QString valueName = value ? QString::fromLatin1(value) : QString();
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString::fromLatin1(help), valueName,
                                            QString::fromLatin1(fallback)));
    };
    option("host", "Address to listen on (default 127.0.0.1).", "address", "127.0.0.1");
    option("port", "TCP port to listen on (default 4001).", "port", "4001");
    option("pty", "Also open a pseudo-terminal and print its path (\"serial: /dev/pts/N\").");
    option("esn", "The gateway's serial identifier (default HG0012345678).", "text");
    option("sys-version", "System version text (default V3.12).", "text");
    option("absent-port", "Report port 1 or 2 as having no module (repeatable).", "port");
    option("indications", "Send a rotating stream of I_ALR indications every <ms>.", "ms");
    option("log", "Print every line received (<<) and sent (>>).");
    option("signal-walk", "Every <ms>, each registered port reports a signal level that wanders.", "ms");
    option("call-cycle", "Every <ms>, a port (in turn) makes a call: dial, connect, talk, hang up.", "ms");
    option("lose-network",
           "<port>=<after>[:<for>]: <after> seconds after a console connects the port loses its network "
           "(UNREGISTERED, no signal); with <for> it registers again after that many seconds (repeatable).",
           "loss");
    option("cr-only", "End sent lines with CR alone instead of CR NUL.");
    option("ver-only", "Answer R_ESN with A_VER instead of A_ESN.");
    option("no-clock", "Never answer R_CLK.");
    option("silent", "Answer nothing at all.");
    option("no-answer", "Never answer lines with this five-character code, e.g. R_MOD (repeatable).", "code");
    option("no-first-answer",
           "Leave each distinct line with this code unanswered the first time only (repeatable).", "code");
    option("refuse", "Accept each TCP connection and close it at once.");
    option("drop-after", "Close the TCP connection on its <n>-th received line, unanswered.", "n");
    option("delay", "Send every answer <ms> after its request.", "ms");
    option("chunks", "Send data in writes of random size, sizes drawn from <seed>.", "seed");
    option("garbage-every", "Send a garbage line after every <n>-th answer line.", "n");
    option("error-all", "Refuse every C_ command with ERROR.");
    option("error-on", "Refuse this exact line with ERROR.", "line");
    option("cdma-port", "Give port 1 or 2 a CDMA module (no SIMs, no cell information).", "port");
    option("burst", "Send <n> indications on every tick of --indications.", "n");
    option("neighbours", "Report <n> neighbour cells, 0 to 6 (default 4).", "n");
    option("other-port", "Answer statistics and cell requests for the other port.");
    option("incomplete-neighbours", "End the neighbour-cell answer in the middle of a group.");
    option("dela-entries",
           "Fill the limited and the unlimited DELA table with <n> entries each (0 empties them).", "n");
    option("alarm-acks", "Acknowledge commands with I_ALR<address>,OK / ,ERROR instead of OK / ERROR.");
    option("module", "Give port 1 or 2 a siemens, wavecom or cdma module, e.g. 2=cdma (repeatable).",
           "port=maker");
    option("strict", "Refuse malformed C_MOD and C_SIM lines with ERROR and print why.");
    option("refuse-line", "Refuse lines starting with this text with ERROR, e.g. C_MOD12 (repeatable).",
           "text");
    option("delay-line", "Answer lines starting with <text> after <ms>, e.g. C_SIM112=5000 (repeatable).",
           "text=ms");
    option("write-groups",
           "Write a sample groups file for this gateway's ESN into <folder> (the console's "
           "data folder) and go on.",
           "folder");
    option("reply",
           "Answer this exact line with these lines instead, joined by |, e.g. R_SID11=xxA_SIDyy; "
           "nothing after = means no answer (repeatable).",
           "line=replies");
    option("cdr-records", "Hold <n> call records at start.", "n");
    option("cdr-long-records", "Hold <n> call records longer than 260 characters at start.", "n");
    option("cdr-calls", "Add a call record every <ms>, as if a call had just ended.", "ms");
    option("cdr-cut-after-delete", "Drop the link after deleting a record, before its OK# (<n> times).", "n");
    option("cdr-lose-ok", "Never send the OK# of <n> acknowledgements.", "n");
    option("cdr-delay-ok", "Send every OK# <ms> after its acknowledgement.", "ms");
    option("cdr-ignore-ack", "Ignore <n> acknowledgements: nothing deleted, nothing answered.", "n");
    option("cdr-repeat-record", "Send <n> record answers twice.", "n");
    option("cdr-repeat-ok", "Send <n> OK# twice.", "n");
    option("cdr-unasked-ok", "Follow <n> record answers with an OK# nobody asked for.", "n");
    option("cdr-count-offset", "Report record counts off by <n> (may be negative).", "n");
    option("cdr-malformed", "Send <n> record answers garbled (the next request gets them right).", "n");
    gwsim::addDebugTrafficOptions(parser);
    // Handles --help and --version and rejects unknown options before any option is read below.
    parser.process(app);
    gwsim::DebugTraffic traffic;
    QString trafficError;
    // Debug-traffic options are checked first and with their own message, so they fail before any
    // other option is looked at.
    if (!gwsim::readDebugTrafficOptions(parser, &traffic, &trafficError)) {
        QTextStream(stderr) << trafficError << '\n';
        return 2;
    }

    bool ok = true;
    // The same timer source goes to the simulator and, at the end, to the debug-traffic driver.
    RealTimerSource timers;
    GatewaySim sim(timers);
    // Splits at the first '=', so the line cannot hold '=' but the replies can.
    // "R_SID11=xxA_SIDyy|OK" scripts two reply lines for "R_SID11"; "R_MOD11=" scripts an empty
    // list, which gives that line no answer. A missing '=' or an empty line (eq <= 0) exits with
    // 2.
    for (const QString& script : parser.values(QStringLiteral("reply"))) {
        const qsizetype eq = script.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            QTextStream(stderr) << "gateway-sim: --reply takes <line>=<reply>|<reply>..., not \"" << script
                                << "\"\n";
            return 2;
        }
        const QString replies = script.mid(eq + 1);
        sim.scriptReply(script.left(eq), replies.isEmpty() ? QStringList{} : replies.split(QLatin1Char('|')));
    }
    if (parser.isSet(QStringLiteral("esn")))
        sim.setEsn(parser.value(QStringLiteral("esn")));
    if (parser.isSet(QStringLiteral("sys-version")))
        sim.setVersion(parser.value(QStringLiteral("sys-version")));
    // Only the exact texts "1" and "2" pass, so "01" or " 1" are refused rather than read as a
    // port.
    for (const QString& port : parser.values(QStringLiteral("absent-port"))) {
        if (port != u"1" && port != u"2") {
            QTextStream(stderr) << "gateway-sim: --absent-port takes 1 or 2\n";
            return 2;
        }
        sim.setPortPresent(port.toInt(), false);
    }

    // The text before the first '=' is the port and the rest is the maker. "2=cdma" sets ports[1];
    // a choice with no '=' leaves an empty maker name, which parseModuleMaker rejects.
    for (const QString& choice : parser.values(QStringLiteral("module"))) {
        const QString port = choice.section(QLatin1Char('='), 0, 0);
        gwsim::ModuleMaker maker{};
        if ((port != u"1" && port != u"2") ||
            !gwsim::parseModuleMaker(choice.section(QLatin1Char('='), 1), &maker)) {
            QTextStream(stderr) << "gateway-sim: --module takes <1|2>=<siemens|wavecom|cdma>, not \""
                                << choice << "\"\n";
            return 2;
        }
        gwsim::setModuleMaker(sim.state().ports[std::size_t(port.toInt() - 1)], maker);
    }
    // Runs after --esn has been applied, so the file is named after the chosen ESN and not the
    // default one.
    if (parser.isSet(QStringLiteral("write-groups"))) {
        QString error;
        const QString path = gwsim::writeSampleGroupsFile(parser.value(QStringLiteral("write-groups")),
                                                          sim.state().esn, &error);
        if (path.isEmpty()) {
            QTextStream(stderr) << "gateway-sim: cannot write the groups file: " << error << '\n';
            return 1;
        }
        say(QStringLiteral("groups file: ") + path);
    }

    GatewaySim::Faults faults;
    faults.strict = parser.isSet(QStringLiteral("strict"));
    faults.refuseStartingWith = parser.values(QStringLiteral("refuse-line"));
    // The ms value is the text after the last '=' and the prefix is everything before it, so a
    // prefix may itself contain '='. "C_SIM112=5000" delays lines starting with "C_SIM112" by 5000
    // ms; an empty prefix or a negative or non-numeric ms exits with 2.
    for (const QString& rule : parser.values(QStringLiteral("delay-line"))) {
        bool good = false;
        const int ms = rule.section(QLatin1Char('='), -1).toInt(&good);
        const QString prefix = rule.section(QLatin1Char('='), 0, -2);
        if (!good || ms < 0 || prefix.isEmpty()) {
            QTextStream(stderr) << "gateway-sim: --delay-line takes <text>=<ms>, not \"" << rule << "\"\n";
            return 2;
        }
        faults.delayStartingWith.insert(prefix, ms);
    }
    // CR NUL line endings are the default; --cr-only turns the NUL off.
    faults.nulAfterCr = !parser.isSet(QStringLiteral("cr-only"));
    faults.answerWithVerOnly = parser.isSet(QStringLiteral("ver-only"));
    faults.neverAnswerClock = parser.isSet(QStringLiteral("no-clock"));
    faults.silent = parser.isSet(QStringLiteral("silent"));
    faults.refuseConnections = parser.isSet(QStringLiteral("refuse"));
    faults.errorAll = parser.isSet(QStringLiteral("error-all"));
    faults.alarmAcks = parser.isSet(QStringLiteral("alarm-acks"));
    faults.errorOnLine = parser.value(QStringLiteral("error-on"));
    for (const QString& code : parser.values(QStringLiteral("no-first-answer")))
        faults.noFirstAnswerTo.insert(code);
    faults.answerOtherPort = parser.isSet(QStringLiteral("other-port"));
    faults.incompleteNeighbours = parser.isSet(QStringLiteral("incomplete-neighbours"));
    // Applied to the simulator state at once, unlike the Faults fields, which only take effect at
    // setFaults.
    for (const QString& port : parser.values(QStringLiteral("cdma-port"))) {
        if (port != u"1" && port != u"2") {
            QTextStream(stderr) << "gateway-sim: --cdma-port takes 1 or 2\n";
            return 2;
        }
        sim.setCdmaPort(port.toInt());
    }
    // The highest allowed value caps the number of indications sent on one tick at 10000.
    if (parser.isSet(QStringLiteral("burst")))
        sim.setIndicationBurst(number(parser, QStringLiteral("burst"), &ok, 10000));
    if (parser.isSet(QStringLiteral("neighbours")))
        sim.setNeighbourCount(number(parser, QStringLiteral("neighbours"), &ok, 6));
    for (const QString& code : parser.values(QStringLiteral("no-answer")))
        faults.noAnswerTo.insert(code);
    if (parser.isSet(QStringLiteral("drop-after")))
        faults.dropAfterLines = number(parser, QStringLiteral("drop-after"), &ok);
    if (parser.isSet(QStringLiteral("delay")))
        faults.answerDelayMs = number(parser, QStringLiteral("delay"), &ok);
    // Fills the gateway's configuration directly, before any client can connect.
    if (parser.isSet(QStringLiteral("dela-entries")))
        sim.state().config.fillDela(number(parser, QStringLiteral("dela-entries"), &ok, 100000));
    if (parser.isSet(QStringLiteral("garbage-every")))
        faults.garbageEvery = number(parser, QStringLiteral("garbage-every"), &ok);
    // The seed is range-checked as a non-negative int before the cast, so only seeds up to INT_MAX
    // can be given.
    if (parser.isSet(QStringLiteral("chunks"))) {
        faults.chunkAtRandom = true;
        faults.chunkSeed = quint32(number(parser, QStringLiteral("chunks"), &ok));
    }
    // Read whether or not --port was given, since the option has the default "4001"; 0 passes the
    // range check, and the port actually in use is printed from sim.port() below.
    const int listenPort = number(parser, QStringLiteral("port"), &ok, 65535);
    int indicationMs = 0;
    if (parser.isSet(QStringLiteral("indications")))
        indicationMs = number(parser, QStringLiteral("indications"), &ok);
    gwsim::CdrFaults cdrFaults;
    // Leaves target at its current value when the option is absent, so every CDR count defaults to
    // its initial value, and only non-negative numbers pass.
    const auto cdrCount = [&](const char* name, int& target) {
        if (parser.isSet(QString::fromLatin1(name)))
            target = number(parser, QString::fromLatin1(name), &ok);
    };
    cdrCount("cdr-cut-after-delete", cdrFaults.cutAfterDelete);
    cdrCount("cdr-lose-ok", cdrFaults.loseOk);
    cdrCount("cdr-delay-ok", cdrFaults.delayOkMs);
    cdrCount("cdr-ignore-ack", cdrFaults.ignoreAcks);
    cdrCount("cdr-repeat-record", cdrFaults.repeatRecords);
    cdrCount("cdr-repeat-ok", cdrFaults.repeatOks);
    cdrCount("cdr-unasked-ok", cdrFaults.unaskedOks);
    cdrCount("cdr-malformed", cdrFaults.malformedRecords);
    // Read without number() because the offset may be negative; a non-numeric value still clears
    // ok.
    if (parser.isSet(QStringLiteral("cdr-count-offset"))) {
        bool good = false;
        cdrFaults.countOffset = parser.value(QStringLiteral("cdr-count-offset")).toInt(&good);
        ok = ok && good;
    }
    int cdrRecords = 0, cdrLongRecords = 0, cdrCallMs = 0;
    cdrCount("cdr-records", cdrRecords);
    cdrCount("cdr-long-records", cdrLongRecords);
    cdrCount("cdr-calls", cdrCallMs);
    int signalWalkMs = 0, callCycleMs = 0;
    // A given value of 0 still turns the walk on, at the 1 ms floor.
    if (parser.isSet(QStringLiteral("signal-walk")))
        signalWalkMs = std::max(1, number(parser, QStringLiteral("signal-walk"), &ok, 3600000));
    // The floor of 3000 ms keeps the hang-up, scheduled at half the cycle, no earlier than the
    // answer sent 1500 ms into the call: --call-cycle 1000 becomes 3000, hanging up at 1500.
    if (parser.isSet(QStringLiteral("call-cycle")))
        callCycleMs = std::max(3000, number(parser, QStringLiteral("call-cycle"), &ok, 3600000));
    // Checked only here, after every numeric option has been read, so one run reports all bad
    // values at once.
    if (!ok)
        return 2;
    // CDR faults are set before the sample records are added and the call timer starts, so they
    // apply from the first record.
    sim.setFaults(faults);
    sim.cdr().setFaults(cdrFaults);
    sim.cdr().addSampleCalls(cdrRecords);
    sim.cdr().addLongCalls(cdrLongRecords);
    sim.cdr().startCalls(cdrCallMs);

    const QString host = parser.value(QStringLiteral("host"));
    // Fails here, with exit code 1, before the pseudo-terminal is opened.
    if (!sim.listen(quint16(listenPort), QHostAddress(host))) {
        QTextStream(stderr) << "gateway-sim: cannot listen on " << host << ':' << listenPort << '\n';
        return 1;
    }
    say(QStringLiteral("listening on %1:%2").arg(host).arg(sim.port()));
    // The pseudo-terminal is optional and opened only after TCP listening succeeded; its path is
    // printed for whoever connects to it.
    if (parser.isSet(QStringLiteral("pty"))) {
        const QString path = sim.openPty();
        if (path.isEmpty()) {
            QTextStream(stderr) << "gateway-sim: cannot open a pseudo-terminal\n";
            return 1;
        }
        say(QStringLiteral("serial: ") + path);
    }
    // Received and sent lines are printed only with --log, but refusals and connection changes
    // below are always printed.
    if (parser.isSet(QStringLiteral("log"))) {
        QObject::connect(&sim, &GatewaySim::lineReceived,
                         [](const QString& l) { say("<< " + printable(l)); });
        QObject::connect(&sim, &GatewaySim::lineSent, [](const QString& l) { say(">> " + printable(l)); });
    }
    QObject::connect(&sim, &GatewaySim::lineRefused, [](const QString& line, const QString& reason) {
        say(QStringLiteral("refused ") + printable(line) + QStringLiteral(": ") + reason);
    });
    QObject::connect(&sim, &GatewaySim::clientConnected, [] { say(QStringLiteral("client connected")); });
    QObject::connect(&sim, &GatewaySim::clientDisconnected,
                     [] { say(QStringLiteral("client disconnected")); });
    // Indications start only when a positive interval was given.
    if (indicationMs > 0)
        sim.startIndications(indicationMs);

    // Port histories for the monitor's timelines and alarms: wandering signals, calls, lost networks.
    std::array<bool, 3> lost{false, false, false};
    // Arrays of three indexed by port number 1 or 2; index 0 is unused. Ports start at signal
    // levels 40 and 28.
    std::array<int, 3> level{0, 40, 28};
    // A fixed seed, so the signal walk and the dialled numbers repeat from run to run.
    QRandomGenerator walk(20261214);
    QTimer signalTimer;
    if (signalWalkMs > 0) {
        // Nothing is sent, and no level moves, while no console is connected.
        QObject::connect(&signalTimer, &QTimer::timeout, [&] {
            if (!sim.hasClient())
                return;
            for (int port = 1; port <= 2; ++port) {
                if (lost[std::size_t(port)])
                    continue;
                int& s = level[std::size_t(port)];
                // bounded(9) yields 0 to 8, so the level moves by -4 to +4 and stays within 8 to
                // 62: 40 plus a draw of 7 gives 43.
                s = std::clamp(s + int(walk.bounded(9)) - 4, 8, 62);
                // The address is "1", the port and "0", so port 1 at level 43 sends "110,25,43".
                sim.sendIndication(QStringLiteral("1") + QString::number(port) + QStringLiteral("0,25,") +
                                   QString::number(s));
            }
        });
        signalTimer.start(signalWalkMs);
    }
    QTimer callTimer;
    int callPort = 0;
    if (callCycleMs > 0) {
        const int ms = callCycleMs;
        QObject::connect(&callTimer, &QTimer::timeout, [&, ms] {
            if (!sim.hasClient())
                return;
            // Alternates 1, 2, 1, ...: 0 % 2 + 1 is 1, 1 % 2 + 1 is 2. A port that has lost its
            // network still uses up its turn.
            callPort = callPort % 2 + 1;
            if (lost[std::size_t(callPort)])
                return;
            const QString address = QStringLiteral("1%1").arg(callPort);
            // "05" followed by eight random digits from 10000000 up to 99999999.
            const QString number = QStringLiteral("05%1").arg(walk.bounded(10000000, 99999999));
            sim.sendIndication(address + QStringLiteral("1,9,") + number);
            // Each call is on SIM 1 of the port ("111" or "121"): at once a code 9 with the
            // number, after 500 ms a code 3, then one of the two branches below.
            sim.sendIndicationLater(500, address + QStringLiteral("1,3"));
            // Most calls are answered; every fourth is not.
            if (walk.bounded(4) != 0) {
                sim.sendIndicationLater(1500, address + QStringLiteral("1,4,00012:34"));
                sim.sendIndicationLater(ms / 2, address + QStringLiteral("1,6,16"));
            } else {
                sim.sendIndicationLater(1500, address + QStringLiteral("1,7"));
            }
        });
        callTimer.start(ms);
    }
    // Owns the loss timers until main returns; the lambdas below hold raw pointers and references
    // into main's locals, which live as long as exec() runs.
    std::vector<std::unique_ptr<QTimer>> networkTimers;
    for (const QString& loss : parser.values(QStringLiteral("lose-network"))) {
        // "2=30:10" gives port 2, after 30 s, lasting 10 s; "1=5" has no lasting part, so lasting
        // is -1 and the port never registers again. A second '=' makes three parts and is refused.
        const QStringList parts = loss.split(u'=');
        const int port = parts.value(0).toInt();
        const QStringList times = parts.value(1).split(u':');
        bool okAfter = false, okFor = true;
        const int after = times.value(0).toInt(&okAfter);
        const int lasting = times.size() > 1 ? times.value(1).toInt(&okFor) : -1;
        if (parts.size() != 2 || port < 1 || port > 2 || !okAfter || after < 0 || !okFor) {
            say(QStringLiteral("--lose-network wants <port>=<after>[:<for>], port 1 or 2: ") + loss);
            return 2;
        }
        auto loseTimer = std::make_unique<QTimer>();
        loseTimer->setSingleShot(true);
        QTimer* raw = loseTimer.get();
        // Setting lost makes the signal walk and the call cycle skip this port until it registers
        // again; the two indications sent here are the loss that the --lose-network help text
        // describes.
        QObject::connect(raw, &QTimer::timeout, [&sim, &lost, port, lasting] {
            lost[std::size_t(port)] = true;
            const QString address = QStringLiteral("1%1").arg(port);
            sim.sendIndication(address + QStringLiteral("0,25,99"));
            sim.sendIndication(address + QStringLiteral("0,24"));
            say(QStringLiteral("port %1 lost its network").arg(port));
            if (lasting >= 0) {
                // Clears lost before sending, so the walk resumes from the level the port had
                // before the loss, while the signal indication sent here reports 35.
                QTimer::singleShot(lasting * 1000, [&sim, &lost, port, address] {
                    lost[std::size_t(port)] = false;
                    sim.sendIndication(address + QStringLiteral("0,23"));
                    sim.sendIndication(address + QStringLiteral("0,25,35"));
                    say(QStringLiteral("port %1 registered again").arg(port));
                });
            }
        });
        // Started on each console connection, but only if not already running: a reconnect during
        // the countdown does not restart it, while a connection after it has fired starts a new
        // countdown. The raw context pointer ends the connection when the timer is destroyed.
        QObject::connect(&sim, &GatewaySim::clientConnected, raw, [raw, after] {
            if (!raw->isActive())
                raw->start(after * 1000);
        });
        networkTimers.push_back(std::move(loseTimer));
    }
    // Gives the debug-traffic driver elapsed milliseconds since this point.
    QElapsedTimer clock;
    clock.start();
    gwsim::DebugTrafficDriver debugTraffic(sim, timers, traffic, [&clock] { return clock.elapsed(); });
    QObject::connect(&debugTraffic, &gwsim::DebugTrafficDriver::floodFinished,
                     [](qint64 lines) { say(QStringLiteral("flood done: %1 lines").arg(lines)); });
    // Runs until the application quits; all the timers and connections above act only inside this
    // loop.
    return QCoreApplication::exec();
}
