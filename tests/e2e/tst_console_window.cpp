/*
 * End-to-end tests of the main window's connection flow, run against the rig's gateway simulator
 * on simulated time. A Fixture built on ConsoleRig seeds the stored connection settings, then
 * creates and shows a MainWindow. It can open the connection dialog through the toolbar's
 * "connect" button and read the status label. Each test finds widgets by object name, drives them
 * with clicks and key presses, and advances simulated time until the read sequence reports
 * g_GotPorts. Prompts go to the scripted prompter, so a test queues its answers before the click
 * that raises them and checks titles and texts afterwards.
 */
#include "app/console.h"
#include "app/ui/connection_dialog.h"
#include "app/ui/header_strip.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "console_rig.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testsupport::advanceUntil;
using testsupport::settle;

class TestConsoleWindow : public QObject {
    Q_OBJECT

    struct Fixture : testsupport::ConsoleRig {
        // Created in the constructor body, after the settings are seeded, because the window takes
        // the rig's console by reference.
        std::unique_ptr<MainWindow> window;

        explicit Fixture(bool lastWasTcp = true) {
            seedConnectionSettings(lastWasTcp);
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
        // Settling the events lets the dialog appear before it is looked up by object name; the
        // result is null if no dialog was opened.
        ConnectionDialog* openDialog() {
            window->toolBar()->button("connect")->click();
            settle();
            return window->findChild<ConnectionDialog*>("frmConnectionSelect");
        }
        // The connected text carries trailing spaces, and comparisons must match them exactly.
        QString statusText() { return window->findChild<QLabel*>("ucProgress_connect")->text(); }
    };

private slots:
    // With TCP seeded, the dialog shows the net frame with the stored host and port, and hides the
    // serial frame.
    void dialogPreselectsTcpWithTheLastHost() {
        Fixture f;
        ConnectionDialog* dialog = f.openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select Connection"));
        QCOMPARE(dialog->findChild<QComboBox*>("cmbConnectionMode")->currentText(),
                 QStringLiteral("TCP/IP (net)"));
        QCOMPARE(dialog->findChild<QComboBox*>("cmbHost")->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(dialog->findChild<QLineEdit*>("txtPort")->text(), QStringLiteral("4001"));
        QVERIFY(dialog->findChild<QWidget*>("framNet")->isVisible());
        QVERIFY(!dialog->findChild<QWidget*>("framCom")->isVisible());
    }

    // With serial seeded, the port list starts "COM 1" at index 0 and reaches "COM 12" at index
    // 11, with the first entry selected. The list is editable, so other device names can be typed.
    void serialModeListsTwelveComPortsFirst() {
        Fixture f(false);
        ConnectionDialog* dialog = f.openDialog();
        QVERIFY(dialog);
        auto* ports = dialog->findChild<QComboBox*>("cmbComPort");
        QVERIFY(dialog->findChild<QWidget*>("framCom")->isVisible());
        QVERIFY(ports->count() >= 12);
        QCOMPARE(ports->itemText(0), QStringLiteral("COM 1"));
        QCOMPARE(ports->itemText(11), QStringLiteral("COM 12"));
        QCOMPARE(ports->currentText(), QStringLiteral("COM 1"));
        QVERIFY(ports->isEditable());
    }

    // A host of only spaces and a non-numeric port each raise their own prompt, host first and
    // then port. The dialog stays open and no connection is made.
    void wrongHostAndPortAreBothReportedAndTheDialogStays() {
        Fixture f;
        ConnectionDialog* dialog = f.openDialog();
        dialog->findChild<QComboBox*>("cmbHost")->setEditText("   ");
        dialog->findChild<QLineEdit*>("txtPort")->setText("abc");
        // Two Ok answers are queued, one for each expected prompt.
        f.prompter.script(Prompt::Button::Ok);
        f.prompter.script(Prompt::Button::Ok);
        dialog->findChild<QPushButton*>("cmdOK")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(2));
        QCOMPARE(f.prompter.prompts()[0].title, QStringLiteral("info"));
        QCOMPARE(f.prompter.prompts()[0].text,
                 QStringLiteral("Wrong host address, please enter a valid host address!!"));
        QCOMPARE(f.prompter.prompts()[1].title, QStringLiteral("info"));
        QCOMPARE(f.prompter.prompts()[1].text,
                 QStringLiteral("Wrong port number, please enter a valid port number!!"));
        QVERIFY(dialog->isVisible());
        QVERIFY(!f.window->console().connection().g_Connected);
    }

    // The simulator's ESN and clock are set before connecting. With 2026-12-13 09:30, the header
    // should read hour "09", minute "30" and date "26/12/13". The seconds are only checked as
    // non-empty, because time keeps moving.
    void connectOkShowsEsnClockAndConnected() {
        Fixture f;
        f.sim.setEsn("HG0012345678");
        f.sim.setClock(QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0)));
        ConnectionDialog* dialog = f.openDialog();
        dialog->findChild<QLineEdit*>("txtPort")->setText(QString::number(f.sim.port()));
        dialog->findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(advanceUntil(
            f.time, [&] { return f.statusText() == "Connected        "; }, 15000));
        // Wait for the end of the read sequence (connected once more at the end of receiving).
        QVERIFY(advanceUntil(
            f.time, [&] { return f.window->console().connection().g_GotPorts; }, 15000));
        // Extra simulated time so the header labels filled by the read sequence are up to date
        // before they are compared.
        testsupport::advance(f.time, 2000);
        QCOMPARE(f.window->header()->lblESN->text(), QStringLiteral("HG0012345678"));
        QCOMPARE(f.window->header()->lblHoure->text(), QStringLiteral("09"));
        QCOMPARE(f.window->header()->lblMinute->text(), QStringLiteral("30"));
        QVERIFY(!f.window->header()->lblSecond->text().isEmpty());
        QCOMPARE(f.window->header()->lblDate->text(), QStringLiteral("26/12/13"));
        QCOMPARE(f.window->toolBar()->button("connect")->text(), QStringLiteral("Disconnect"));
        QCOMPARE(f.statusText(), QStringLiteral("Connected        "));
        QCOMPARE(f.window->currentPage(), 0);

        // The same toolbar button now disconnects: the hour clears, but the ESN label keeps its
        // value.
        f.window->toolBar()->button("connect")->click();
        settle();
        QCOMPARE(f.statusText(), QStringLiteral("Disconnected"));
        QCOMPARE(f.window->toolBar()->button("connect")->text(), QStringLiteral("Connect"));
        QVERIFY(f.window->header()->lblHoure->text().isEmpty());
        QCOMPARE(f.window->header()->lblESN->text(), QStringLiteral("HG0012345678")); // keeps its last text
    }

    // One row for the host combo and one for the port edit.
    void enterInTheHostOrPortFieldConnects_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("host") << "cmbHost";
        QTest::newRow("port") << "txtPort";
    }
    void enterInTheHostOrPortFieldConnects() {
        QFETCH(QString, field);
        Fixture f;
        ConnectionDialog* dialog = f.openDialog();
        dialog->findChild<QLineEdit*>("txtPort")->setText(QString::number(f.sim.port()));
        QWidget* target = dialog->findChild<QWidget*>(field);
        // A combo's Return is handled by its line edit, so the key is sent there.
        if (auto* combo = qobject_cast<QComboBox*>(target))
            target = combo->lineEdit();
        target->setFocus();
        const QPointer<ConnectionDialog> watched(dialog); // an accepted dialog deletes itself
        QTest::keyClick(target, Qt::Key_Return);
        settle();
        // This passes whether the accepted dialog was deleted or only hidden.
        QVERIFY(!watched || !watched->isVisible());
        QVERIFY(advanceUntil(
            f.time, [&] { return f.window->console().connection().g_GotPorts; }, 15000));
        // No prompt means neither field failed validation.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(0));
    }

    void exitAnsweredNoKeepsTheConnection() {
        Fixture f;
        ConnectionDialog* dialog = f.openDialog();
        dialog->findChild<QLineEdit*>("txtPort")->setText(QString::number(f.sim.port()));
        dialog->findChild<QPushButton*>("cmdOK")->click();
        QVERIFY(advanceUntil(
            f.time, [&] { return f.window->console().connection().g_GotPorts; }, 15000));
        // The port presence answer rebuilds the groups tree and reads its first port, window disabled.
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.window->console().loadingBar().isStarted(); }, 5000));
        // Port (1,1) read confirms the automatic first-port read finished.
        QVERIFY(f.window->console().model().isPortRead(1, 1));
        // The No answer must be queued before the exit click, because that click raises the
        // question.
        f.prompter.script(Prompt::Button::No);
        f.window->toolBar()->button("exit")->click();
        settle();
        QCOMPARE(f.prompter.last().title, QStringLiteral("Exit"));
        QVERIFY(f.window->isVisible());
        QVERIFY(f.window->console().objSpool().isConnected());
        QVERIFY(f.sim.hasClient());
    }
};

HALYARD_TEST_MAIN(TestConsoleWindow)
#include "tst_console_window.moc"
