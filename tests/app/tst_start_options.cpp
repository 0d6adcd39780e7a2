/*
 * Checks StartOptions::parse on command lines built from one space-separated string. It covers the
 * link each --connect value turns into, the exact error for each refused line, the action that
 * help, version and Qt's own options lead to, and the help and version texts. The parse helper
 * follows the program's start: a program name first, then startoptions::withoutToolkitOptions
 * removes Qt's options, and only the rest reaches StartOptions::parse. The action says Run, Fail,
 * ShowHelp or ShowVersion. connect is checked to be set on Run with a link and unset on Fail.
 */
#include "app/start_options.h"
#include "test_main.h"

#include <QTest>

// The console's command line: what each form of --connect opens, and what is refused.
class TestStartOptions : public QObject {
    Q_OBJECT

    // As the program reads its command line: Qt's own options left out first.
    static StartOptions parse(const QString& arguments) {
        // The program name comes first, as in argv. An empty string adds nothing, because
        // QString::split on "" would give one empty argument.
        QStringList list{"halyard"};
        if (!arguments.isEmpty())
            list += arguments.split(' ');
        // Qt's options have to be removed before parsing, or they would be refused as unknown, as
        // the rows of the help test show.
        return StartOptions::parse(startoptions::withoutToolkitOptions(list));
    }

private slots:
    // Each row gives the --connect value and the expected mode, serial port, host and port. NET
    // links fill host and port and leave serial empty, and COM links the reverse. A host alone
    // gets port 4001, and brackets around an IPv6 address are stripped, so "[::1]:4002" gives host
    // "::1" and port "4002". A COMn name keeps only its number, in either case, while a device
    // path is kept whole.
    void connectNamesTheLinkTheDialogWouldHaveChosen_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::newRow("host alone takes the factory port") << "192.168.1.100"
                                                           << "NET"
                                                           << ""
                                                           << "192.168.1.100"
                                                           << "4001";
        QTest::newRow("host and port") << "gw-7.example.net:4010"
                                       << "NET"
                                       << ""
                                       << "gw-7.example.net"
                                       << "4010";
        QTest::newRow("bracketed v6 address") << "[::1]:4002"
                                              << "NET"
                                              << ""
                                              << "::1"
                                              << "4002";
        QTest::newRow("bare v6 address") << "[fe80::1]"
                                         << "NET"
                                         << ""
                                         << "fe80::1"
                                         << "4001";
        QTest::newRow("device path") << "/dev/ttyUSB0"
                                     << "COM"
                                     << "/dev/ttyUSB0"
                                     << ""
                                     << "";
        QTest::newRow("COM port") << "COM3"
                                  << "COM"
                                  << "3"
                                  << ""
                                  << "";
        QTest::newRow("com port in lower case") << "com12"
                                                << "COM"
                                                << "12"
                                                << ""
                                                << "";
    }
    void connectNamesTheLinkTheDialogWouldHaveChosen() {
        QFETCH(QString, link);
        const StartOptions options = parse("--connect " + link);
        // The action is compared as int, so a mismatch prints as a number.
        QCOMPARE(int(options.action), int(StartOptions::Action::Run));
        QVERIFY(options.connect.has_value());
        // QTEST compares against the column of that name in the current row, so these four columns
        // need no QFETCH.
        QTEST(options.connect->g_Mode, "mode");
        QTEST(options.connect->g_com, "serial");
        QTEST(options.connect->g_ip, "host");
        QTEST(options.connect->g_port, "port");
    }

    // Each row pairs a line with its exact error text. The cases are a port outside 1 to 65535 or
    // not all digits, an empty host, a comma in the host, COM past 12, an unclosed bracket, a
    // misspelt option reported under its own name, a bare argument, and --connect with nothing
    // after it.
    void unusableCommandLinesAreRefusedWithTheReason_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("port zero") << "--connect host:0"
                                   << "--connect: \"0\" is not a port number from 1 to 65535";
        QTest::newRow("port too large") << "--connect host:65536"
                                        << "--connect: \"65536\" is not a port number from 1 to 65535";
        QTest::newRow("port not a number") << "--connect host:40a1"
                                           << "--connect: \"40a1\" is not a port number from 1 to 65535";
        QTest::newRow("no host") << "--connect :4001"
                                 << "--connect: no host in \":4001\"";
        QTest::newRow("comma in the host") << "--connect a,b:4001"
                                           << "--connect: the host \"a,b\" holds a space, a comma or a "
                                              "control character";
        QTest::newRow("COM past 12") << "--connect COM13"
                                     << "--connect: \"COM13\" is not a serial port from COM1 to COM12";
        QTest::newRow("unclosed bracket") << "--connect [::1:4001"
                                          << "--connect: \"[::1:4001\" is not [address]:port";
        QTest::newRow("unknown option") << "--conect host"
                                        << "Unknown option 'conect'.";
        QTest::newRow("stray argument") << "host"
                                        << "unexpected argument \"host\"";
        QTest::newRow("connect without its value") << "--connect"
                                                   << "Missing value after '--connect'.";
    }
    void unusableCommandLinesAreRefusedWithTheReason() {
        QFETCH(QString, arguments);
        const StartOptions options = parse(arguments);
        QCOMPARE(int(options.action), int(StartOptions::Action::Fail));
        QTEST(options.error, "error");
        // A refused line never leaves a partly parsed link behind.
        QVERIFY(!options.connect);
    }

    // Help and version win even beside an option nobody knows, as -platform vnc --help shows. Qt's
    // options with one or two dashes, or with an equals sign, are passed over, but an unknown
    // option next to them still fails. The last row expects Fail: the word after --data-dir is not
    // stripped as Qt's -platform.
    void helpAndVersionAnswerBeforeAnythingElseIsRead_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<int>("action");
        QTest::newRow("help") << "--help" << int(StartOptions::Action::ShowHelp);
        QTest::newRow("short help") << "-h" << int(StartOptions::Action::ShowHelp);
        QTest::newRow("version") << "--version" << int(StartOptions::Action::ShowVersion);
        QTest::newRow("help beside an unknown option")
            << "-platform vnc --help" << int(StartOptions::Action::ShowHelp);
        QTest::newRow("Qt's options are left to Qt")
            << "-platform offscreen --connect x" << int(StartOptions::Action::Run);
        QTest::newRow("Qt's options with two dashes or an equals sign")
            << "--platform=offscreen -style fusion -reverse -qmljsdebugger=port:1234 --connect x"
            << int(StartOptions::Action::Run);
        QTest::newRow("an unknown option beside Qt's")
            << "-platform offscreen --bogus" << int(StartOptions::Action::Fail);
        QTest::newRow("an option's value is not taken for Qt's")
            << "--data-dir -platform" << int(StartOptions::Action::Fail);
    }
    void helpAndVersionAnswerBeforeAnythingElseIsRead() {
        QFETCH(QString, arguments);
        QFETCH(int, action);
        QCOMPARE(int(parse(arguments).action), action);
    }

    // Every listed option must appear word for word in the help; QVERIFY2 names the one that is
    // missing.
    void helpNamesEveryOption() {
        const QString help = StartOptions::helpText();
        QVERIFY(help.startsWith("Usage: halyard [options]"));
        for (const char* option :
             {"--connect <link>", "--data-dir <DIR>", "--help", "--version", "-platform offscreen"})
            QVERIFY2(help.contains(option), option);
        // The version line carries HALYARD_VERSION from the build plus a fixed build number, and
        // ends in a newline.
        QCOMPARE(StartOptions::versionText(), QStringLiteral("halyard %1 (build 16)\n").arg(HALYARD_VERSION));
    }

    // --data-dir and --connect can be given together. The folder is kept exactly as written, and
    // exitWhenShown stays false on a plain run.
    void dataDirIsKept() {
        const StartOptions options = parse("--data-dir /srv/halyard --connect 10.1.1.1");
        QCOMPARE(options.dataDir, QStringLiteral("/srv/halyard"));
        QCOMPARE(options.connect->g_ip, QStringLiteral("10.1.1.1"));
        QVERIFY(!options.exitWhenShown);
    }
};

HALYARD_TEST_GUILESS_MAIN(TestStartOptions)
#include "tst_start_options.moc"
