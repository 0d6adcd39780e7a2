/*
 * Checks automatic reconnection after a lost link against the rig's simulator. Each fixture
 * writes, or leaves out, IPConfig/Reconnect in Setting.xml before the main window is built. Each
 * test then connects and waits in read until ports are in and the loading bar stops. The
 * table-driven test drops the link from the simulator's side or clicks Disconnect, checks the
 * countdown text and toolbar caption, lets the operator act, runs 20 s of rig time and counts
 * client connections. A second test sets the option through the connection dialog and reads it
 * back.
 */
#include "app/console.h"
#include "app/ui/connection_dialog.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "console_rig.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::settle;

// After a lost link the console may connect again on its own (Reconnect in Setting.xml, off unless the
// operator turns it on): the status bar counts down, and the operator's Disconnect or Connect ends the wait.
class TestReconnect : public QObject {
    Q_OBJECT

    enum class Event { LinkDrops, LinkDropsThenDisconnect, LinkDropsThenConnect, OperatorDisconnects };

    struct Fixture : testsupport::ConsoleRig {
        std::unique_ptr<MainWindow> window;
        // Counts every clientConnected the simulator emits from construction on, so 1 means only
        // the first connection and 2 means one more.
        QSignalSpy connections{&sim, &GatewaySim::clientConnected};

        explicit Fixture(const QString& reconnect) {
            seedConnectionSettings(true);
            // isNull rather than isEmpty: a null string leaves the setting out, as in the "off (no
            // setting)" row, while "0" is written and must also leave reconnecting off.
            if (!reconnect.isNull())
                SettingsFile(dir.filePath("Setting.xml")).set("IPConfig", "Reconnect", reconnect);
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
        ConnectionChoice choice() const {
            ConnectionChoice c;
            c.g_Mode = "NET";
            c.g_ip = c.hostText = "127.0.0.1";
            c.g_port = QString::number(sim.port());
            return c;
        }
        // True only when both waits succeed: up to 15000 ms for g_GotPorts, then up to 5000 ms for
        // the loading bar to stop; the second wait is skipped when the first fails.
        bool read() {
            return advanceUntil(
                       time, [this] { return console.connection().g_GotPorts; }, 15000) &&
                   advanceUntil(
                       time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        // Trimmed, so a padded panel text compares equal to its plain form.
        QString strip() const { return window->findChild<QLabel*>("ucProgress_connect")->text().trimmed(); }
        QString caption() const { return window->toolBar()->button("connect")->text(); }
    };

private slots:
    void aLostLinkIsOpenedAgainAfterTheCountdownWhenAsked_data() {
        QTest::addColumn<QString>("reconnect");
        QTest::addColumn<int>("event");
        QTest::addColumn<bool>("countsDown");
        QTest::addColumn<int>("connectionsAfter");
        // Columns are the Reconnect value, the event, whether the countdown shows, and the
        // connection count at the end; only the rows that let the countdown run out or press
        // Connect reach 2.
        QTest::newRow("on, link dropped") << "5" << int(Event::LinkDrops) << true << 2;
        QTest::newRow("on, Disconnect during the countdown")
            << "5" << int(Event::LinkDropsThenDisconnect) << true << 1;
        QTest::newRow("on, Connect during the countdown")
            << "5" << int(Event::LinkDropsThenConnect) << true << 2;
        QTest::newRow("on, the operator's own Disconnect")
            << "5" << int(Event::OperatorDisconnects) << false << 1;
        QTest::newRow("off (no setting), link dropped") << QString() << int(Event::LinkDrops) << false << 1;
        QTest::newRow("off (0), link dropped") << "0" << int(Event::LinkDrops) << false << 1;
    }
    void aLostLinkIsOpenedAgainAfterTheCountdownWhenAsked() {
        QFETCH(QString, reconnect);
        QFETCH(int, event);
        QFETCH(bool, countsDown);
        QFETCH(int, connectionsAfter);
        Fixture f(reconnect);
        ConnectionControl& connection = f.console.connection();
        connection.connectTo(f.choice());
        QVERIFY(f.read());
        QCOMPARE(f.connections.size(), 1);

        // The operator's Disconnect is the same toolbar button that later reads Connect; every
        // other event closes the link from the simulator's side.
        if (Event(event) == Event::OperatorDisconnects)
            f.window->toolBar()->button("connect")->click();
        else
            f.sim.closeClient();
        // A step of 1 stops the clock soon after g_Connected falls, before the countdown text is
        // read.
        QVERIFY(advanceUntil(
            f.time, [&] { return !connection.g_Connected; }, 5000, 1));
        settle();
        if (countsDown) {
            // With Reconnect 5 the strip starts at 5 s and shows 4 s after 1000 ms; the button
            // still offers Disconnect, and the simulator has no client yet.
            QCOMPARE(f.strip(), QStringLiteral("Reconnecting in 5 s"));
            QCOMPARE(f.caption(), QStringLiteral("Disconnect"));
            advance(f.time, 1000, 1000);
            QCOMPARE(f.strip(), QStringLiteral("Reconnecting in 4 s"));
            QVERIFY(!f.sim.hasClient());
        } else {
            // Without a countdown, reconnectIn() stays 0 and the button goes straight back to
            // Connect.
            QCOMPARE(connection.reconnectIn(), 0);
            QCOMPARE(f.caption(), QStringLiteral("Connect"));
        }
        if (Event(event) == Event::LinkDropsThenDisconnect) {
            // A click during the countdown ends it: the strip reads Disconnected and no second
            // connection follows.
            f.window->toolBar()->button("connect")->click();
            settle();
            QCOMPARE(f.strip(), QStringLiteral("Disconnected"));
            QCOMPARE(f.caption(), QStringLiteral("Connect"));
        } else if (Event(event) == Event::LinkDropsThenConnect) {
            // A manual Connect during the countdown gives the single second connection; the count
            // must still be 2, not 3.
            connection.connectTo(f.choice());
        }

        // 20000 ms in 100 ms steps is far past a 5 s countdown, so whatever was due has happened
        // before the checks below.
        advance(f.time, 20000, 100);
        settle();
        QCOMPARE(f.connections.size(), connectionsAfter);
        // Whatever the row, no countdown may be left pending at the end.
        QCOMPARE(connection.reconnectIn(), 0);
        if (connectionsAfter == 2) {
            QVERIFY(f.read());
            QCOMPARE(f.strip(), QStringLiteral("Connected"));
            QCOMPARE(f.caption(), QStringLiteral("Disconnect"));
        } else {
            QVERIFY(!f.sim.hasClient());
            QCOMPARE(f.caption(), QStringLiteral("Connect"));
        }
    }

    // The setting is made where the link is chosen, and the dialog shows it next time.
    void theConnectionDialogTurnsReconnectingOnAndShowsIt() {
        // A null QString means no Reconnect setting, so the dialog first opens with the box clear
        // and the seconds box disabled.
        Fixture f{QString()};
        const auto openDialog = [&f] {
            f.window->toolBar()->button("connect")->click();
            settle();
            // Found by object name among the window's children; null when the click opened no
            // dialog, which QVERIFY then catches.
            return f.window->findChild<ConnectionDialog*>("frmConnectionSelect");
        };
        ConnectionDialog* dialog = openDialog();
        QVERIFY(dialog);
        auto* box = dialog->findChild<QCheckBox*>("chkReconnect");
        auto* seconds = dialog->findChild<QSpinBox*>("txtReconnectSeconds");
        QVERIFY(!box->isChecked());
        QVERIFY(!seconds->isEnabled());
        box->setChecked(true);
        seconds->setValue(7);
        dialog->findChild<QLineEdit*>("txtPort")->setText(QString::number(f.sim.port()));
        // OK connects to the typed port and stores the ticked box's seconds, 7, as the Reconnect
        // value.
        dialog->findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(f.read());
        QCOMPARE(SettingsFile(f.dir.filePath("Setting.xml")).get("IPConfig", "Reconnect"),
                 QStringLiteral("7"));

        // While connected the same button disconnects, so the next click opens the dialog again,
        // which must show the box ticked and 7.
        f.window->toolBar()->button("connect")->click(); // disconnect
        settle();
        dialog = openDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->findChild<QCheckBox*>("chkReconnect")->isChecked());
        QCOMPARE(dialog->findChild<QSpinBox*>("txtReconnectSeconds")->value(), 7);
        dialog->reject();
    }
};

HALYARD_TEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
