/*
 * Turns the command line into StartOptions: help, version, a failure with its message, or a run
 * with an optional link, data folder and smoke-test flag. Help and version are checked before the
 * parse result, so "--help --bogus" still shows help. connectionFor tells a serial device from a
 * host and port and checks each. withoutToolkitOptions removes the options Qt itself takes, which
 * this parser does not declare, while keeping every other argument in order.
 */
#include "app/start_options.h"

#include "app/version.h"

#include <QCommandLineParser>

namespace {

// Used when a host comes without a port: "gw1" becomes gw1 on 4001.
constexpr int kDefaultPort = 4001;
// The highest COM number --connect accepts.
constexpr int kSerialPorts = 12;

// The options live in one struct, so parse and helpText each build the same set.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Shows this help and exits.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Shows the version and exits.")};
    QCommandLineOption connect{
        QStringLiteral("connect"),
        QStringLiteral("Connects at start, as if chosen in the connection dialog: HOST[:PORT] over TCP "
                       "(port 4001 when left out), or a serial device such as /dev/ttyUSB0 or COM1."),
        QStringLiteral("link")};
    QCommandLineOption dataDir{
        QStringLiteral("data-dir"),
        QStringLiteral("Keeps Setting.xml, Data.xml and the data/ folder in DIR (made when missing) "
                       "instead of the program's or the per-user folder."),
        QStringLiteral("DIR")};
    QCommandLineOption exitWhenShown{QStringLiteral("exit-when-shown"),
                                     QStringLiteral("Quits as soon as the main window is shown (a smoke test "
                                                    "of an installation).")};

    Parser() {
        parser.setApplicationDescription(
            QStringLiteral("Management console for GSM/CDMA-to-ISDN gateways.\n"
                           "Qt's own options also apply, for example -platform offscreen."));
        parser.addOptions({help, version, connect, dataDir, exitWhenShown});
    }
};

StartOptions failed(const QString& error) {
    StartOptions options;
    options.action = StartOptions::Action::Fail;
    options.error = error;
    return options;
}

// toInt accepts "+80", so the sign is rejected apart; "0" and "70000" fail the range check.
bool isPortNumber(const QString& text, int* port) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 65535 || text.startsWith(QLatin1Char('+')))
        return false;
    *port = value;
    return true;
}

// Qt's own options, which QApplication takes out of the arguments; written with one dash or two.
const QStringList kToolkitOptionsWithValue = {QStringLiteral("platform"),
                                              QStringLiteral("platformpluginpath"),
                                              QStringLiteral("platformtheme"),
                                              QStringLiteral("plugin"),
                                              QStringLiteral("qwindowgeometry"),
                                              QStringLiteral("qwindowicon"),
                                              QStringLiteral("qwindowtitle"),
                                              QStringLiteral("session"),
                                              QStringLiteral("display"),
                                              QStringLiteral("geometry"),
                                              QStringLiteral("name"),
                                              QStringLiteral("title"),
                                              QStringLiteral("visual"),
                                              QStringLiteral("style"),
                                              QStringLiteral("stylesheet"),
                                              QStringLiteral("dialogs"),
                                              QStringLiteral("fontengine")};
const QStringList kToolkitFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                   QStringLiteral("nograb"),  QStringLiteral("dograb"),
                                   QStringLiteral("sync"),    QStringLiteral("testability")};

// The option's name without its dashes and any "=value", or empty when the argument is no option.
QString toolkitOptionName(const QString& argument) {
    if (!argument.startsWith(QLatin1Char('-')))
        return {};
    // "--platform=xcb" and "-platform=xcb" both give "platform".
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    return name.section(QLatin1Char('='), 0, 0);
}

} // namespace

namespace startoptions {

QStringList withoutToolkitOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Argument 0 is the program path and is always kept, even if it looks like an option.
        const QString name = i == 0 ? QString() : toolkitOptionName(argument);
        // qmljsdebugger is dropped as a single argument, with no following value taken.
        if (name == QLatin1String("qmljsdebugger") || kToolkitFlags.contains(name))
            continue;
        if (kToolkitOptionsWithValue.contains(name)) {
            // "-platform offscreen" drops two arguments; "-platform=offscreen" drops one.
            if (!argument.contains(QLatin1Char('=')))
                ++i; // its value is the next argument
            continue;
        }
        kept << argument;
    }
    return kept;
}

std::optional<ConnectionChoice> connectionFor(const QString& text, QString* error) {
    const QString link = text.trimmed();
    ConnectionChoice choice;
    // A leading slash means a device path such as /dev/ttyUSB0, stored whole.
    if (link.startsWith(QLatin1Char('/'))) {
        choice.g_Mode = QStringLiteral("COM");
        choice.g_com = link;
        return choice;
    }
    // "com3" and "COM 3" both give g_com "3"; COM0, COM13 and "COMx" fail.
    if (link.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const int number = link.mid(3).trimmed().toInt(&ok);
        if (!ok || number < 1 || number > kSerialPorts) {
            *error = QStringLiteral("--connect: \"%1\" is not a serial port from COM1 to COM12").arg(link);
            return std::nullopt;
        }
        choice.g_Mode = QStringLiteral("COM");
        choice.g_com = QString::number(number);
        return choice;
    }
    QString host = link;
    QString portText;
    // A bracketed address: "[fe80::1]:4002" gives host fe80::1 and port 4002; "[::1]" leaves the
    // port text empty, so 4001 is used; "[::1]x" fails.
    if (link.startsWith(QLatin1Char('['))) {
        const qsizetype close = link.indexOf(QLatin1Char(']'));
        if (close < 0 || (close + 1 < link.size() && link.at(close + 1) != QLatin1Char(':'))) {
            *error = QStringLiteral("--connect: \"%1\" is not [address]:port").arg(link);
            return std::nullopt;
        }
        host = link.mid(1, close - 1);
        portText = link.mid(close + 2);
    } else if (link.count(QLatin1Char(':')) == 1) {
        host = link.section(QLatin1Char(':'), 0, 0);
        portText = link.section(QLatin1Char(':'), 1);
    }
    int port = kDefaultPort;
    // ":4002" and "[]" both leave the host empty.
    if (host.isEmpty()) {
        *error = QStringLiteral("--connect: no host in \"%1\"").arg(link);
        return std::nullopt;
    }
    if (!portText.isEmpty() && !isPortNumber(portText, &port)) {
        *error = QStringLiteral("--connect: \"%1\" is not a port number from 1 to 65535").arg(portText);
        return std::nullopt;
    }
    // Every character at or below 0x20 (space and control characters) and every comma is refused.
    for (QChar c : host) {
        if (c.unicode() < 0x21 || c == QLatin1Char(',')) {
            *error =
                QStringLiteral("--connect: the host \"%1\" holds a space, a comma or a control character")
                    .arg(host);
            return std::nullopt;
        }
    }
    choice.g_Mode = QStringLiteral("NET");
    choice.g_ip = host;
    choice.g_port = QString::number(port);
    choice.hostText = host;
    return choice;
}

} // namespace startoptions

StartOptions StartOptions::parse(const QStringList& arguments) {
    Parser p;
    // The result is kept but read only after help and version, which take precedence over any
    // error.
    const bool parsed = p.parser.parse(arguments);
    StartOptions options;
    if (p.parser.isSet(p.help)) {
        options.action = Action::ShowHelp;
        return options;
    }
    if (p.parser.isSet(p.version)) {
        options.action = Action::ShowVersion;
        return options;
    }
    if (!parsed)
        return failed(p.parser.errorText());
    // Any positional argument fails; the message names the first.
    if (!p.parser.positionalArguments().isEmpty())
        return failed(
            QStringLiteral("unexpected argument \"%1\"").arg(p.parser.positionalArguments().first()));
    if (p.parser.isSet(p.connect)) {
        QString error;
        options.connect = startoptions::connectionFor(p.parser.value(p.connect), &error);
        if (!options.connect)
            return failed(error);
    }
    // "--data-dir=" is set but empty, and fails.
    if (p.parser.isSet(p.dataDir)) {
        options.dataDir = p.parser.value(p.dataDir);
        if (options.dataDir.isEmpty())
            return failed(QStringLiteral("--data-dir: no folder given"));
    }
    options.exitWhenShown = p.parser.isSet(p.exitWhenShown);
    return options;
}

QString StartOptions::helpText() {
    Parser p;
    // The usage line names the program as the operator types it, whatever the executable's path.
    const QString text = p.parser.helpText();
    // Everything from the first newline of Qt's text on is kept; only its usage line is replaced.
    return QStringLiteral("Usage: halyard [options]") + text.mid(text.indexOf(QLatin1Char('\n')));
}

QString StartOptions::versionText() {
    // The text ends in a newline, ready to print as is.
    return QStringLiteral("halyard %1 (build %2)\n")
        .arg(QLatin1String(apptexts::kVersion), QLatin1String(apptexts::kBuild));
}
