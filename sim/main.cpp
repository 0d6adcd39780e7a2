#include "gateway_sim.h"
#include "seams/timer_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <climits>

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString& text) {
    out() << text << Qt::endl;
}

// Shows control characters of a logged line, so garbage and odd endings are visible.
QString printable(const QString& line) {
    QString text;
    for (QChar c : line)
        text +=
            c.unicode() < 32 ? QStringLiteral("<%1>").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return text;
}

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

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated GSM-to-ISDN gateway: answers the console's "
                                                    "line protocol over TCP and a pseudo-terminal."));
    parser.addHelpOption();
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
    option("alarm-acks", "Acknowledge commands with I_ALR<address>,OK / ,ERROR instead of OK / ERROR.");
    parser.process(app);

    bool ok = true;
    RealTimerSource timers;
    GatewaySim sim(timers);
    if (parser.isSet(QStringLiteral("esn")))
        sim.setEsn(parser.value(QStringLiteral("esn")));
    if (parser.isSet(QStringLiteral("sys-version")))
        sim.setVersion(parser.value(QStringLiteral("sys-version")));
    for (const QString& port : parser.values(QStringLiteral("absent-port"))) {
        if (port != u"1" && port != u"2") {
            QTextStream(stderr) << "gateway-sim: --absent-port takes 1 or 2\n";
            return 2;
        }
        sim.setPortPresent(port.toInt(), false);
    }

    GatewaySim::Faults faults;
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
    for (const QString& code : parser.values(QStringLiteral("no-answer")))
        faults.noAnswerTo.insert(code);
    if (parser.isSet(QStringLiteral("drop-after")))
        faults.dropAfterLines = number(parser, QStringLiteral("drop-after"), &ok);
    if (parser.isSet(QStringLiteral("delay")))
        faults.answerDelayMs = number(parser, QStringLiteral("delay"), &ok);
    if (parser.isSet(QStringLiteral("garbage-every")))
        faults.garbageEvery = number(parser, QStringLiteral("garbage-every"), &ok);
    if (parser.isSet(QStringLiteral("chunks"))) {
        faults.chunkAtRandom = true;
        faults.chunkSeed = quint32(number(parser, QStringLiteral("chunks"), &ok));
    }
    const int listenPort = number(parser, QStringLiteral("port"), &ok, 65535);
    int indicationMs = 0;
    if (parser.isSet(QStringLiteral("indications")))
        indicationMs = number(parser, QStringLiteral("indications"), &ok);
    if (!ok)
        return 2;
    sim.setFaults(faults);

    const QString host = parser.value(QStringLiteral("host"));
    if (!sim.listen(quint16(listenPort), QHostAddress(host))) {
        QTextStream(stderr) << "gateway-sim: cannot listen on " << host << ':' << listenPort << '\n';
        return 1;
    }
    say(QStringLiteral("listening on %1:%2").arg(host).arg(sim.port()));
    if (parser.isSet(QStringLiteral("pty"))) {
        const QString path = sim.openPty();
        if (path.isEmpty()) {
            QTextStream(stderr) << "gateway-sim: cannot open a pseudo-terminal\n";
            return 1;
        }
        say(QStringLiteral("serial: ") + path);
    }
    if (parser.isSet(QStringLiteral("log"))) {
        QObject::connect(&sim, &GatewaySim::lineReceived,
                         [](const QString& l) { say("<< " + printable(l)); });
        QObject::connect(&sim, &GatewaySim::lineSent, [](const QString& l) { say(">> " + printable(l)); });
    }
    QObject::connect(&sim, &GatewaySim::clientConnected, [] { say(QStringLiteral("client connected")); });
    QObject::connect(&sim, &GatewaySim::clientDisconnected,
                     [] { say(QStringLiteral("client disconnected")); });
    if (indicationMs > 0)
        sim.startIndications(indicationMs);
    return QCoreApplication::exec();
}
