/*
 * Tests the connection dialog's helpers. It checks how a serial entry becomes a port, how a
 * remembered choice is stored with the LastCon setting and loaded back as the dialog's preselected
 * state, and which host and port entries raise info prompts before the valid callback runs. Each
 * state test uses its own temporary data folder, and each prompt test scripts its own prompter
 * answers.
 */
#include "app/connection_choice.h"
#include "seams/app_paths.h"
#include "seams/scripted_prompter.h"
#include "settings/settings_file.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QTest>

class TestConnectionChoice : public QObject {
    Q_OBJECT
private slots:
    void serialEntryNamesAPortNumberOrADevice_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("port");
        // Only "COM 1" to "COM 12" become bare numbers; "COM 13" and device paths pass through
        // unchanged, with surrounding spaces trimmed.
        QTest::newRow("first") << "COM 1"
                               << "1";
        QTest::newRow("twelfth") << "COM 12"
                                 << "12";
        QTest::newRow("past the twelve is a name") << "COM 13"
                                                   << "COM 13";
        QTest::newRow("typed device") << " /dev/ttyUSB0 "
                                      << "/dev/ttyUSB0";
        QTest::newRow("reported device") << "/dev/ttyS4"
                                         << "/dev/ttyS4";
    }
    void serialEntryNamesAPortNumberOrADevice() {
        QFETCH(QString, entry);
        QFETCH(QString, port);
        QCOMPARE(connectiondialog::serialPortFor(entry), port);
    }

    void dialogPreselectsTheLastChoice_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("com");
        QTest::addColumn<bool>("tcp");
        QTest::addColumn<int>("serialIndex");
        QTest::addColumn<QString>("serialText");
        // serialIndex counts from zero, so "COM 3" is entry 2. A device that is not in the list
        // gives index -1 and is carried in serialText instead.
        QTest::newRow("COM 3") << "COM"
                               << "3" << false << 2 << "";
        QTest::newRow("typed device") << "COM"
                                      << "/dev/ttyUSB7" << false << -1 << "/dev/ttyUSB7";
        QTest::newRow("TCP") << "NET"
                             << "" << true << 0 << "";
    }
    void dialogPreselectsTheLastChoice() {
        QFETCH(QString, mode);
        QFETCH(QString, com);
        QFETCH(bool, tcp);
        QFETCH(int, serialIndex);
        QFETCH(QString, serialText);
        QTemporaryDir dir;
        const AppPaths paths(dir.path());
        // Only the fields the dialog state reads are filled; g_port is set even for serial so the
        // test can show that it is not offered.
        ConnectionChoice choice;
        choice.g_Mode = mode;
        choice.g_com = com;
        choice.g_port = "4011";
        // LastCon is written before rememberChoice, and the loaded state takes tcpSelected from
        // it.
        SettingsFile(paths.settingsFile()).set("IPConfig", "LastCon", tcp ? "1" : "0");
        connectiondialog::rememberChoice(paths, choice);
        const ConnectionDialogState state = ConnectionDialogState::load(paths);
        QCOMPARE(state.tcpSelected, tcp);
        // Only the first two entries are compared, because the rest of the list may include
        // whatever ports the machine reports.
        QCOMPARE(state.serialPorts.mid(0, 2), (QStringList{"COM 1", "COM 2"}));
        QCOMPARE(state.serialIndex, serialIndex);
        QCOMPARE(state.serialText, serialText);
        // The remembered port 4011 appears only when TCP was the last connection; otherwise the
        // port box shows 4001.
        QCOMPARE(state.portText, tcp ? QStringLiteral("4011") : QStringLiteral("4001"));
    }

    void netEntriesAreChecked_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("both fine") << "10.0.0.5"
                                   << "4001" << QStringList{};
        // The port check accepts "4001x", so trailing letters after the number do not count as an
        // error.
        QTest::newRow("port with trailing letters") << "gw"
                                                    << "4001x" << QStringList{};
        QTest::newRow("blank host") << "  "
                                    << "4001"
                                    << QStringList{"Wrong host address, please enter a valid host address!!"};
        QTest::newRow("port zero") << "gw"
                                   << "0"
                                   << QStringList{"Wrong port number, please enter a valid port number!!"};
        // Both problems are reported, and the host message comes first.
        QTest::newRow("both wrong, host first")
            << ""
            << "abc"
            << QStringList{"Wrong host address, please enter a valid host address!!",
                           "Wrong port number, please enter a valid port number!!"};
    }
    void netEntriesAreChecked() {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QStringList, messages);
        ScriptedPrompter prompter;
        // Two Ok answers cover the most prompts any row can raise.
        prompter.script(Prompt::Button::Ok);
        prompter.script(Prompt::Button::Ok);
        bool valid = false;
        connectiondialog::validateNet(prompter, host, port, [&] { valid = true; });
        // Waiting and processing events lets any prompt or callback that validateNet queues run
        // before the results are read.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QStringList shown;
        for (const Prompt& prompt : prompter.prompts()) {
            QCOMPARE(prompt.title, QStringLiteral("info"));
            shown << prompt.text;
        }
        QCOMPARE(shown, messages);
        // The valid callback runs exactly when no message was shown.
        QCOMPARE(valid, messages.isEmpty());
    }
};

HALYARD_TEST_GUILESS_MAIN(TestConnectionChoice)
#include "tst_connection_choice.moc"
