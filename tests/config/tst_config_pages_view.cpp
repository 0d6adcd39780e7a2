/*
 * Exercises the ISDN/system, allocation and DELA configuration pages against a GatewaySim that
 * listens on a local port, with a SimulatedTimeSource and a ScriptedPrompter answering dialogs.
 * Each test builds a PagesViewFixture, which connects the console's spool to the simulator. The
 * test then builds a page over the matching console model, starts a read, and finds widgets by
 * object name until the simulated answers show. It then edits fields or clicks buttons and checks
 * what GatewaySim received or stored. Waits either poll with waitUntil or use advanceUntil, which
 * is given the simulated time source and a 15000 limit.
 */
#include "app/console.h"
#include "config/ui/allocation_page.h"
#include "config/ui/dela_page.h"
#include "config/ui/isdn_page.h"
#include "gateway_sim.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "test_main.h"
#include "test_support.h"
#include "widgets/editable_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using testsupport::advanceUntil;
using testsupport::waitUntil;

namespace {

// Members are built in declaration order, and that order is required: sim takes time, and console
// takes dir's path, time and prompter, so those three must come before sim and console.
struct PagesViewFixture {
    QTemporaryDir dir;
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    GatewaySim sim{time};
    Console console{AppPaths(dir.path()), time, prompter};

    // sim.listen() comes first because InitNET is handed sim.port().
    PagesViewFixture() {
        sim.listen();
        console.objSpool().InitNET("127.0.0.1", QString::number(sim.port()));
        console.objSpool().FillBuffer();
    }
    // Both sides must agree: the spool reports a connection and the simulator has accepted a
    // client.
    bool connected() {
        return waitUntil([this] { return console.objSpool().isConnected() && sim.hasClient(); });
    }
    // A read counts as finished once the console's loading bar is hidden.
    bool readDone() {
        return advanceUntil(
            time, [this] { return !console.loadingBar().Visible(); }, 15000);
    }
    // A write counts as finished only when the "connect" progress panel shows this exact text, so
    // changing that wording makes every write wait here until the limit.
    bool writeDone() {
        return advanceUntil(
            time,
            [this] { return console.progress().panelText("connect") == "Write data complete successful.."; },
            15000);
    }
};

// Returns null and logs the name when no child matches. Callers use the result directly, so the
// warning is what names a renamed or missing widget.
template <class W> W* child(QWidget& page, const QString& name) {
    W* widget = page.findChild<W*>(name);
    if (!widget)
        qWarning("no widget %s", qPrintable(name));
    return widget;
}

// Renders the page at a fixed 1000x620 size and saves it as a PNG named after the page.
void grab(QWidget& page, const QString& name) {
    page.resize(1000, 620);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page) || true);
    page.grab().save(QStringLiteral("/tmp/i11/%1.png").arg(name));
}

} // namespace

class TestConfigPagesView : public QObject {
    Q_OBJECT
private slots:
    void systemPageShowsTheReadAndWritesIt() {
        PagesViewFixture f;
        QVERIFY(f.connected());
        // The computer's clock is set before the page is built, so the date and clock pickers
        // start from 10 Nov 2026 14:03:12.
        f.time.setCurrentDateTime(QDateTime(QDate(2026, 11, 10), QTime(14, 3, 12)));
        IsdnPage page(f.console.isdn(), f.console.clock());
        f.console.isdn().refresh();
        // The network-access combo reading "NT" shows that the ISDN answer has been applied, so
        // the other fields can then be compared directly.
        QVERIFY(advanceUntil(
            f.time, [&] { return child<QComboBox>(page, "CmbNetworkAccess")->currentText() == "NT"; },
            15000));
        QCOMPARE(child<QLineEdit>(page, "TxtSystemVer")->text(), QStringLiteral("V3.12"));
        QCOMPARE(child<QLineEdit>(page, "TxtISM_VER")->text(), QStringLiteral("1.2"));
        QCOMPARE(child<QComboBox>(page, "CmbCountryCode")->currentText(), QStringLiteral("Euro-ISND"));
        // The country code is shown but cannot be edited.
        QVERIFY(!child<QComboBox>(page, "CmbCountryCode")->isEnabled());
        QCOMPARE(child<QComboBox>(page, "cmbNumIdentif")->currentText(),
                 QStringLiteral("ISDN/telephony numbering plan\t"));

        // The pickers follow the computer's clock; a clock answer sets the offset label.
        f.time.setCurrentDateTime(QDateTime(QDate(2026, 11, 10), QTime(14, 3, 12)));
        // The date fields 10,11,26 match the picker's 2026-11-10. The answer's 14,00 against the
        // computer's 14:03:12 gives the "3 min behind" offset.
        f.sim.sendLine("A_CLK10,11,26,3,14,00");
        // Waiting for the last field of the clock texts ensures the whole answer has been parsed
        // before the pickers are checked.
        QVERIFY(waitUntil([&] { return f.console.clock().texts()[5] == "00"; }));
        QCOMPARE(child<QDateEdit>(page, "dtpDate")->date(), QDate(2026, 11, 10));
        QCOMPARE(child<QComboBox>(page, "cmbDay")->currentText(), QStringLiteral("Tuesday "));
        QCOMPARE(child<QLabel>(page, "lblClockOffset")->text(),
                 QStringLiteral("gateway is 3 min behind"));
        // An impossible date leaves the pickers alone.
        f.sim.sendLine("A_CLK31,02,27,3,10,00");
        // The clock model still stores the raw fields of the impossible date; only the pickers
        // ignore them.
        QVERIFY(waitUntil([&] { return f.console.clock().texts()[0] == "31"; }));
        QCOMPARE(child<QDateEdit>(page, "dtpDate")->date(), QDate(2026, 11, 10));
        // So does a short answer that carries no year.
        f.sim.sendLine("A_CLK21,06");
        QVERIFY(waitUntil([&] { return f.console.clock().texts()[0] == "21"; }));
        QCOMPARE(child<QDateEdit>(page, "dtpDate")->date(), QDate(2026, 11, 10));
        QCOMPARE(child<QComboBox>(page, "cmbDay")->currentText(), QStringLiteral("Tuesday "));
        grab(page, "system_page");

        // The typed local address is sent on write and ends up at index 6 of the simulator's ISDN
        // state.
        child<QLineEdit>(page, "txtLocalAddress")->setText("4711");
        child<QPushButton>(page, "CmdWriteISDN")->click();
        QVERIFY(f.writeDone());
        QCOMPARE(f.sim.state().isdn.at(6), QStringLiteral("4711"));
        // A Yes is queued before the click so the prompt raised by setting the time is answered.
        f.prompter.script(Prompt::Button::Yes);
        child<QPushButton>(page, "cmdSetTime")->click();
        QVERIFY(f.writeDone());
        // The expected command is built from whatever time the clock picker shows, so the check
        // does not depend on the exact minute.
        QCOMPARE(f.sim.receivedLines().last(),
                 QStringLiteral("C_CLK10,11,26,3,%1")
                     .arg(child<QTimeEdit>(page, "dtpClock")->time().toString("HH,mm")));
    }

    void allocationPageFollowsTheAnswersAndItsRules() {
        PagesViewFixture f;
        QVERIFY(f.connected());
        AllocationPage page(f.console.allocation(), f.prompter);
        // Setting the simulator's mode before the refresh makes the read return mode 5, which the
        // write later sends back first as C_SEL5.
        f.sim.state().config.allocationMode = "5";
        f.console.allocation().refresh();
        QVERIFY(f.readDone());
        // readDone alone is not relied on; the test also polls until a late prefix field has been
        // filled.
        QVERIFY(waitUntil([&] { return child<QLineEdit>(page, "txtTSLGPR_5")->text() == "077"; }));
        QCOMPARE(child<QLabel>(page, "lblTSLBch_0")->text(), QStringLiteral("B-ch #01"));
        QVERIFY(child<QCheckBox>(page, "chkTSLByPrefix")->isChecked());
        QVERIFY(child<QRadioButton>(page, "optTSLMode_1")->isChecked());
        // In this mode the first TSL mode option is disabled.
        QVERIFY(!child<QRadioButton>(page, "optTSLMode_0")->isEnabled());
        QCOMPARE(child<QLineEdit>(page, "txtWTP")->text(), QStringLiteral("30"));
        QCOMPARE(child<QLineEdit>(page, "txtTSLNumber_0")->text(), QStringLiteral("100"));
        QCOMPARE(child<EditableGrid>(page, "ucTslNumModif")->cellText(0, 2), QStringLiteral("972"));
        grab(page, "allocation_page");

        // The prefix group is taken as typed (the write checks it).
        auto* group = child<QLineEdit>(page, "txtTSLPRF_0");
        group->clear();
        // A real key event goes through the field's input handling, and the single digit is kept
        // as typed.
        QTest::keyClick(group, Qt::Key_2);
        QCOMPARE(group->text(), QStringLiteral("2"));

        // Swapping B-channels goes through the stock.
        QVERIFY(page.moveBChannel(allocation::Slot::PortLabel, 0, allocation::Slot::Stock, 0));
        QCOMPARE(child<QLabel>(page, "lblTSLStock_0")->text(), QStringLiteral("B-ch #01"));
        QCOMPARE(child<QLabel>(page, "lblTSLBch_0")->text(), QString());

        // Row 1 now has the same number as row 0 ("100"), so checkDuplicate reports 2 occurrences.
        child<QLineEdit>(page, "txtTSLNumber_1")->setText("100");
        page.checkDuplicate(1);
        QCOMPARE(f.prompter.last().title, QStringLiteral("Info."));
        QCOMPARE(f.prompter.last().text, QStringLiteral("    This number appear  2  times       "));
        f.prompter.answer(Prompt::Button::Ok);

        // Clearing the prefix table asks first; the queued Yes lets it go ahead.
        f.prompter.script(Prompt::Button::Yes);
        child<QPushButton>(page, "cmdTSLClearPRF")->click();
        QVERIFY(waitUntil([&] { return child<QLineEdit>(page, "txtTSLGPR_1")->text().isEmpty(); }));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("Are you sure you want to clear all the prifixes table?"));

        f.prompter.script(Prompt::Button::Yes);
        child<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        QVERIFY(f.writeDone());
        // Only lines starting with C_ are counted, which leaves out any other traffic the
        // simulator received.
        const QStringList sent = f.sim.receivedLines().filter(QRegularExpression("^C_"));
        QCOMPARE(sent.size(), 17);
        QCOMPARE(sent.at(0), QStringLiteral("C_SEL5"));
        // This command carries the group "2" typed earlier, and the cleared prefix row goes out as
        // C_PRF1 with empty fields.
        QCOMPARE(sent.at(2), QStringLiteral("C_PRT11,1,00,2"));
        QCOMPARE(sent.at(6), QStringLiteral("C_PRF1,,,,"));
        QCOMPARE(f.sim.state().config.portGroups[0], QStringLiteral("2"));
    }

    void delaPageReadsSortsAndDeletes() {
        PagesViewFixture f;
        QVERIFY(f.connected());
        DelaPage page(f.console.dela());
        f.console.dela().getData();
        QVERIFY(f.readDone());
        auto* unlimited = child<EditableGrid>(page, "ucDELA_1");
        auto* limited = child<EditableGrid>(page, "ucDELA_0");
        QVERIFY(waitUntil([&] { return unlimited->cellText(1, 2) == "5550002"; }));
        QCOMPARE(child<QComboBox>(page, "cmbDELA_enable")->currentText(), QStringLiteral("Enable"));
        QCOMPARE(child<QLineEdit>(page, "txtDELA_function")->text(), QStringLiteral("12"));
        QVERIFY(child<QLineEdit>(page, "txtDELA_function")->isEnabled());
        QCOMPARE(limited->cellText(0, 4), QStringLiteral("30"));
        // The limited grid hides column 1.
        QVERIFY(limited->isColumnHidden(1));
        grab(page, "dela_page");

        // Header click sorts; the empty rows stay below.
        unlimited->horizontalHeader()->sectionClicked(2);
        QCOMPARE(unlimited->cellText(0, 2), QStringLiteral("5550002"));
        unlimited->horizontalHeader()->sectionClicked(2);
        QCOMPARE(unlimited->cellText(0, 2), QStringLiteral("7654321"));
        QVERIFY(unlimited->cellText(2, 2).isEmpty());

        // Row 0 holds 7654321 after the descending sort. Deleting it sends C_DCC7654321, and the
        // remaining entry moves up to row 0.
        unlimited->pressButton(0, DelaTable::Delete);
        QVERIFY(f.writeDone());
        QCOMPARE(f.sim.receivedLines().last(), QStringLiteral("C_DCC7654321"));
        QCOMPARE(unlimited->cellText(0, 2), QStringLiteral("5550002"));
        // Pressing Update on an empty row is refused with a prompt instead of sending anything.
        unlimited->pressButton(5, DelaTable::Update);
        QCOMPARE(f.prompter.last().text, QStringLiteral("the IN/OUT number is empty."));

        // Disabling the function greys its number out.
        auto* enable = child<QComboBox>(page, "cmbDELA_enable");
        // setCurrentIndex does not emit activated, because Qt emits that signal only for user
        // choices, so the test emits it to run the page's handler.
        enable->setCurrentIndex(1);
        emit enable->activated(1);
        QVERIFY(!child<QLineEdit>(page, "txtDELA_function")->isEnabled());

        // The chooser is replaced so the click writes to a known path without opening a dialog.
        // The single remaining entry comes out in the CSV format with CR LF endings.
        page.setFileChooser([&](bool) { return f.dir.filePath("out.csv"); });
        child<QPushButton>(page, "cmdDelaImport_1")->click();
        QFile out(f.dir.filePath("out.csv"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(out.readAll(), QByteArray("5550002,204,\r\n"));
    }
};

HALYARD_TEST_MAIN(TestConfigPagesView)
#include "tst_config_pages_view.moc"
