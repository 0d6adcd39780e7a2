/*
 * Checks which named input boxes a new connection resets, row by row from a data table. The
 * Fixture runs two gateway simulators with different ESNs on one simulated clock, plus a console
 * whose files live in a temporary directory, and shows its window. connectAndRead connects over
 * TCP to a chosen simulator and waits until the ports are read and the loading bar stops. The test
 * fills a box after the first connection and confirms that a plain disconnect leaves it alone.
 * After connecting to the second gateway it compares the box with the expected value. enter and
 * read turn line edits, combos and checkable buttons into text, with "ticked" and "unticked" for
 * check states.
 */
#include "app/console.h"
#include "app/ui/main_window.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using testsupport::advanceUntil;

// What the operator typed for one gateway, or what one gateway reported, is
// never offered to the next: a new connection empties every such box. What
// is the operator's own (histories, the console's settings) stays.
class TestGatewayInputs : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are built in declaration order, so the directory and the clock exist before the
        // simulators and the console that use them.
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        GatewaySim first{time};
        GatewaySim second{time};
        // AppPaths points at the temporary directory, so each fixture starts from empty files.
        Console console{AppPaths(dir.path()), time, prompter};
        std::unique_ptr<MainWindow> window;

        // The two ESNs differ so the test can tell, through model().esn(), which gateway the
        // console read last.
        Fixture() {
            first.setEsn("HGA000001");
            second.setEsn("HGB000002");
            first.listen();
            second.listen();
            console.fillPortKeys();
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
        // Returns true only if both waits succeed in turn: g_GotPorts within 15000 ms, then the
        // loading bar stopped within 5000 ms. A failed first wait skips the second.
        bool connectAndRead(const GatewaySim& sim) {
            ConnectionChoice choice;
            choice.g_Mode = "NET";
            choice.g_ip = choice.hostText = "127.0.0.1";
            choice.g_port = QString::number(sim.port());
            console.connection().connectTo(choice);
            return advanceUntil(
                       time, [this] { return console.connection().g_GotPorts; }, 15000) &&
                   advanceUntil(
                       time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        // Disconnects through the same toggle the connection control offers, with "disconnect" as
        // the requested action.
        void disconnect() { console.connection().ConnectToggle(QStringLiteral("disconnect"), true); }
        // Every box has one name in the console.
        QWidget* box(const QString& name) const {
            // A missing or duplicated name yields null, so the QVERIFY2 on the box fails and
            // reports the name.
            const QList<QWidget*> found = window->findChildren<QWidget*>(name);
            return found.size() == 1 ? found.first() : nullptr;
        }
    };

    // Widgets of any other kind are left unchanged; for checkable buttons, only "ticked" checks
    // them.
    static void enter(QWidget* box, const QString& value) {
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            edit->setText(value);
        else if (auto* combo = qobject_cast<QComboBox*>(box))
            combo->setEditText(value);
        else if (auto* check = qobject_cast<QAbstractButton*>(box))
            check->setChecked(value == QLatin1String("ticked"));
    }
    // Any other widget reads as "<not a box>", so a comparison with an expected value fails
    // visibly.
    static QString read(QWidget* box) {
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(box))
            return combo->currentText();
        if (auto* check = qobject_cast<QAbstractButton*>(box))
            return check->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked");
        return QStringLiteral("<not a box>");
    }

private slots:
    // Most boxes are expected empty after the next connection. The index start returns to "1", the
    // time out returns to "3000", and the filter and forwarding port keep what was entered.
    void aNewConnectionEmptiesWhatWasEnteredForTheGatewayBefore_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("afterNextConnection");
        // Typed for the first gateway: one click would send it to the second.
        QTest::newRow("DELA add number") << "txtDelaAdd_0"
                                         << "9998887"
                                         << "";
        QTest::newRow("DELA add extension") << "txtDelaAdd_1"
                                            << "299"
                                            << "";
        QTest::newRow("DTMF number") << "txtDial"
                                     << "5551234"
                                     << "";
        QTest::newRow("DTMF stored field, not stored") << "txtStorNumber_0"
                                                       << "123"
                                                       << "";
        QTest::newRow("debug SEND box") << "txtDBGSend"
                                        << "C_CDR11,2,17"
                                        << "";
        QTest::newRow("command file: File ticked") << "chkInsertCmd_0"
                                                   << "ticked"
                                                   << "unticked";
        QTest::newRow("command file: path") << "txtPath"
                                            << "/tmp/commands.txt"
                                            << "";
        QTest::newRow("command file: command") << "txtCMD_0"
                                               << "C_SIM"
                                               << "";
        // This one resets to "1", not to an empty box.
        QTest::newRow("command file: index start") << "txtINDXStart_0"
                                                   << "5"
                                                   << "1";
        QTest::newRow("command file: index end") << "txtCMD_1"
                                                 << "2"
                                                 << "";
        QTest::newRow("command file: data") << "txtCMD_4"
                                            << "1,2"
                                            << "";
        QTest::newRow("command file: response") << "txtResponse"
                                                << "OK"
                                                << "";
        // The time out resets to "3000", not to an empty box.
        QTest::newRow("command file: time out") << "txtTimeOut"
                                                << "500"
                                                << "3000";
        // Shown from the first gateway's answers.
        QTest::newRow("DELA function number") << "txtDELA_function"
                                              << "7"
                                              << "";
        QTest::newRow("ISDN local address") << "txtLocalAddress"
                                            << "12345"
                                            << "";
        QTest::newRow("allocation number") << "txtTSLNumber_0"
                                           << "5550000"
                                           << "";
        QTest::newRow("allocation waiting time") << "txtWTP"
                                                 << "30"
                                                 << "";
        // The operator's own: the filter (with its history) and the forwarding port.
        QTest::newRow("debug filter stays") << "txtDBGFilter"
                                            << "A_*"
                                            << "A_*";
        // The forwarding port belongs to the operator, so it survives a change of gateway.
        QTest::newRow("forwarding port stays") << "txtDBGPort"
                                               << "5000"
                                               << "5000";
    }
    // Each row follows the same path: look up the box, connect to the first gateway, enter and
    // verify the value, disconnect, connect to the second gateway, then compare.
    void aNewConnectionEmptiesWhatWasEnteredForTheGatewayBefore() {
        QFETCH(QString, name);
        QFETCH(QString, entered);
        QFETCH(QString, afterNextConnection);
        Fixture f;
        // The box is looked up before any connection, so it must exist from the window's
        // construction.
        QWidget* box = f.box(name);
        QVERIFY2(box, qPrintable(name));
        QVERIFY(f.connectAndRead(f.first));
        enter(box, entered);
        QCOMPARE(read(box), entered);
        f.disconnect();
        QCOMPARE(read(box), entered); // a disconnect alone changes nothing

        // The ESN check proves that the second gateway, not the first, was the one read before the
        // box is compared.
        QVERIFY(f.connectAndRead(f.second));
        QCOMPARE(f.console.model().esn(), QStringLiteral("HGB000002"));
        QCOMPARE(read(box), afterNextConnection);
    }
};

HALYARD_TEST_MAIN(TestGatewayInputs)
#include "tst_gateway_inputs.moc"
