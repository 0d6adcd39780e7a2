/*
 * Tests that the console's configuration pages never carry one gateway's values over to another,
 * and never send values that were not read or that a gateway would refuse. Each test builds a
 * SafetyRig, which is the console rig plus a second simulated gateway on loopback. It drives the
 * pages and the settings objects behind them, and runs the simulated clock until reads and writes
 * end. Every check on what reached a gateway goes through the "C_" lines that gateway received,
 * and every check on what the operator saw goes through the rig's prompter.
 */
#include "app/console.h"
#include "config/ui/allocation_page.h"
#include "config/ui/dela_page.h"
#include "config/ui/isdn_page.h"
#include "config/ui/port_settings_view.h"
#include "config/ui/sim_settings_view.h"
#include "console_rig.h"
#include "gateway_sim.h"
#include "isdn_controls.h"
#include "test_main.h"
#include "test_support.h"
#include "widgets/editable_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimeEdit>

using testsupport::advance;
using testsupport::advanceUntil;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// The console with two simulated gateways on loopback: the rig's own and a
// second one with other settings, to reconnect from one to the other.
struct SafetyRig : testsupport::ConsoleRig {
    // The second gateway shares the rig's simulated clock, so advancing that clock moves both
    // gateways and the console together.
    GatewaySim other{time};
    // Counts each openPageRequested signal from the connection control. connectTo treats a rise in
    // this count as the end of the connection's own read sequence.
    int readSequencesEnded = 0;
    // Filled by the modelReset handlers that tests attach. The first entry is what a page showed
    // at the reset itself, before any read of the new gateway could refill it.
    QStringList afterReset; // what a page showed right after each model reset

    // Sets distinct ESNs on the two gateways so their identities differ when the console switches
    // between them. The second gateway must listen before choiceFor can read its port.
    SafetyRig() {
        other.listen();
        sim.setEsn("HG0000000001");
        other.setEsn("HG0000000002");
        QObject::connect(&console.connection(), &ConnectionControl::openPageRequested,
                         [this] { ++readSequencesEnded; });
    }
    // Builds a NET connection choice for a loopback gateway, taking the port from the gateway
    // itself, so the same choice works for either simulated gateway.
    ConnectionChoice choiceFor(GatewaySim& gateway) {
        ConnectionChoice choice;
        choice.g_Mode = "NET";
        choice.g_ip = "127.0.0.1";
        choice.g_port = QString::number(gateway.port());
        choice.hostText = "127.0.0.1";
        return choice;
    }
    // Connects through the connection control (model reset, identity, clock,
    // ports) and waits for the end of its reads and of the page's read.
    bool connectTo(GatewaySim& gateway) {
        // Takes the count before connecting so that a signal left over from an earlier connection
        // cannot end the wait too early.
        const int before = readSequencesEnded;
        console.connection().connectTo(choiceFor(gateway));
        // Two waits, each up to 20000 ms of simulated time: first the end of the connection's
        // sequence, then readDone for the page read that sequence opens. A false result means one
        // of them timed out.
        return advanceUntil(
                   time, [&] { return readSequencesEnded > before; }, 20000) &&
               readDone();
    }
    void disconnect() {
        // Disconnects through the same toggle the UI uses. settle then lets the queued signals of
        // the disconnect be delivered before the next connect.
        console.connection().ConnectToggle(QStringLiteral("disconnect"), true);
        settle();
    }
    // The read and the loading bar's end, which shows what was read.
    bool readDone() {
        // Both conditions are needed: the request queue can be idle while the loading bar is still
        // showing results. Values are only certain to be on the page once the bar has ended.
        return advanceUntil(
            time, [this] { return !console.requests().isRunning() && !console.loadingBar().isStarted(); },
            20000);
    }
    bool writeEnded() {
        // Writes get a longer limit (30000 ms) than reads because a batch such as the allocation
        // write sends many lines.
        return advanceUntil(
            time, [this] { return !console.writes().isRunning(); }, 30000);
    }
    // Keeps only the lines that start with "C_". Other traffic the gateway receives is left out,
    // so an empty result means no command reached that gateway.
    static QStringList commands(const GatewaySim& gateway) {
        return gateway.receivedLines().filter(QRegularExpression(QStringLiteral("^C_")));
    }
    // Answers the next question when it comes and lets it be delivered.
    void answer(Prompt::Button button) {
        // Fails the calling test if no question opens while waitUntil waits. Answering first and
        // settling afterwards lets the code that waits on the answer run before the test
        // continues.
        QVERIFY(waitUntil([this] { return prompter.openCount() > 0; }));
        prompter.answer(button);
        settle();
    }
};

// Looks a widget up by object name. When the name is missing it logs a warning naming the widget
// and returns nullptr, so the log shows which name was wrong.
template <class W> W* field(QWidget& page, const QString& name) {
    W* widget = page.findChild<W*>(name);
    if (!widget)
        qWarning("no widget %s", qPrintable(name));
    return widget;
}

// Saves a picture of a page when HALYARD_GRAB_DIR names a folder.
void grabPage(QWidget& page, const QString& name) {
    // Pictures are optional: with the variable unset or empty, the function returns before
    // touching the page, so tests behave the same without it.
    const QString dir = qEnvironmentVariable("HALYARD_GRAB_DIR");
    if (dir.isEmpty())
        return;
    // Gives the page a fixed size and shows it before grabbing, so every saved picture has the
    // same dimensions and a rendered layout.
    page.resize(1000, 620);
    page.show();
    settle();
    page.grab().save(dir + "/" + name + ".png");
}

// The first line of every "not read on this connection" question. The data rows below append each
// page's own second sentence to it.
const QString kUnreadLine = QStringLiteral("Not every value of this page has been read from the gateway.");

} // namespace

class TestConfigPagesSafety : public QObject {
    Q_OBJECT
private slots:
    // Connected to another gateway, the B-Ch / Port page shows nothing of the
    // first one, reads the new one as when first shown, and writes its values.
    void allocationPageFollowsAReconnectToAnotherGateway() {
        // The first gateway keeps the simulator's values (waiting time "30", first prefix "050").
        // The second gets different ones, so any value carried over would show up in the checks.
        SafetyRig f;
        f.other.state().config.waitingTime = "99";
        f.other.state().config.bchNumbers = {"200", "201"};
        f.other.state().config.prefixes[0] = {"090", "", "", ""};
        AllocationPage page(f.console.allocation(), f.prompter);
        // Records the waiting-time box at each model reset. An empty first record proves the page
        // was cleared before the new gateway's read refilled it.
        QObject::connect(&f.console.model(), &GatewayModel::modelReset,
                         [&] { f.afterReset << field<QLineEdit>(page, "txtWTP")->text(); });
        // Makes "tsl" the current page, so the connection re-opens it and reads it after
        // connecting, as the later checks without a click rely on.
        f.console.navigator().pressed("tsl");
        QVERIFY(f.connectTo(f.sim));
        // On the first connection the page read is started by hand. readDone then waits for it and
        // its loading bar.
        f.console.allocation().pageShown();
        QVERIFY(f.readDone());
        QCOMPARE(field<QLineEdit>(page, "txtWTP")->text(), QStringLiteral("30"));
        QCOMPARE(field<QLineEdit>(page, "txtTSLGPR_1")->text(), QStringLiteral("050"));

        f.disconnect();
        // Cleared after the disconnect, so only resets made while connecting to the second gateway
        // are recorded.
        f.afterReset.clear();
        QVERIFY(f.connectTo(f.other));
        QVERIFY(!f.afterReset.isEmpty());
        QCOMPARE(f.afterReset.first(), QString());
        // Read again as when first shown, without a click.
        QCOMPARE(field<QLineEdit>(page, "txtWTP")->text(), QStringLiteral("99"));
        QCOMPARE(field<QLineEdit>(page, "txtTSLNumber_0")->text(), QStringLiteral("200"));
        QCOMPARE(field<QLineEdit>(page, "txtTSLGPR_1")->text(), QStringLiteral("090"));
        // An empty prefix on the second gateway must show as empty, not as the first gateway's
        // value.
        QCOMPARE(field<QLineEdit>(page, "txtTSLGPR_2")->text(), QString());
        grabPage(page, "allocation_after_reconnect");

        // The allocation write always asks about the B-channel reboot. Scripting Yes answers that
        // question when it opens.
        f.prompter.script(Prompt::Button::Yes);
        field<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        QVERIFY(f.writeEnded());
        const QStringList sent = SafetyRig::commands(f.other);
        // The whole batch (17 lines) goes to the second gateway. The line positions checked below
        // carry the second gateway's waiting time, B-channel number and prefix.
        QCOMPARE(sent.size(), 17);
        QCOMPARE(sent.at(1), QStringLiteral("C_WTP99"));
        QCOMPARE(sent.at(4), QStringLiteral("C_BCH01,1,200"));
        QCOMPARE(sent.at(6), QStringLiteral("C_PRF1,090,,,"));
        // Nothing reaches the first gateway, so the page writes through the current connection
        // only.
        QVERIFY(SafetyRig::commands(f.sim).isEmpty());
    }

    void systemPageFollowsAReconnectToAnotherGateway() {
        SafetyRig f;
        // Ten values for the second gateway. The write check at the end expects exactly this list
        // joined by commas, so the page sends back what it read.
        f.other.state().isdn = QStringList{"4", "2", "130", "1000", "11", "5", "777", "2", "1", "1"};
        IsdnPage page(f.console.isdn(), f.console.clock());
        // Records the local address plus the network access text at each reset. An empty first
        // record means both were blank before the new read.
        QObject::connect(&f.console.model(), &GatewayModel::modelReset, [&] {
            f.afterReset << field<QLineEdit>(page, "txtLocalAddress")->text() +
                                field<QComboBox>(page, "CmbNetworkAccess")->currentText();
        });
        f.console.navigator().pressed("isdn");
        QVERIFY(f.connectTo(f.sim));
        f.console.isdn().pageShown();
        QVERIFY(f.readDone());
        QCOMPARE(field<QLineEdit>(page, "txtLocalAddress")->text(), QStringLiteral("123"));

        f.disconnect();
        f.afterReset.clear();
        QVERIFY(f.connectTo(f.other));
        QVERIFY(!f.afterReset.isEmpty());
        QCOMPARE(f.afterReset.first(), QString());
        // The System page is not one the connection re-opens: shown again, it reads this gateway.
        f.console.isdn().pageShown();
        QVERIFY(f.readDone());
        QCOMPARE(field<QLineEdit>(page, "txtLocalAddress")->text(), QStringLiteral("777"));
        QCOMPARE(field<QComboBox>(page, "CmbNetworkAccess")->currentText(), QStringLiteral("TE"));

        field<QPushButton>(page, "CmdWriteISDN")->click();
        QVERIFY(f.writeEnded());
        // A single command, and (next check) no question: every value on the page was read on this
        // connection, so the write needs no confirmation.
        QCOMPARE(SafetyRig::commands(f.other), QStringList{"C_ISD4,2,130,1000,11,5,777,2,1,1"});
        QCOMPARE(f.prompter.prompts().size(), std::size_t(0));
    }

    void delaPageFollowsAReconnectToAnotherGateway() {
        SafetyRig f;
        // One unlimited entry for the second gateway. The first gateway's table, which holds more
        // rows, must not leave any of them behind.
        f.other.state().config.dela = {{"255", "3334444", "301"}};
        f.other.state().config.delaFunction = "7";
        DelaPage page(f.console.dela());
        f.console.navigator().pressed("dela");
        QVERIFY(f.connectTo(f.sim));
        f.console.dela().pageShown();
        QVERIFY(f.readDone());
        // Column 2 of the unlimited grid holds the number. The pointer stays valid across the
        // reconnect because the page itself is kept.
        auto* unlimited = field<EditableGrid>(page, "ucDELA_1");
        QCOMPARE(unlimited->cellText(0, 2), QStringLiteral("7654321"));

        f.disconnect();
        QVERIFY(f.connectTo(f.other));
        QCOMPARE(unlimited->cellText(0, 2), QStringLiteral("3334444"));
        // Row 1 is empty after the reconnect: the second gateway reported one entry, and the first
        // gateway's rows were dropped.
        QCOMPARE(unlimited->cellText(1, 2), QString());
        QCOMPARE(field<QLineEdit>(page, "txtDELA_function")->text(), QStringLiteral("7"));
    }

    // The main page's views show nothing of the gateway before a reconnect.
    void portAndSimViewsAreEmptiedByAReconnect() {
        SafetyRig f;
        // Both views are built on the console's model and editors before connecting, so the reset
        // reaches views that already exist.
        PortSettingsView ports(f.console.model(), f.console.portEditor());
        SimSettingsView sims(f.console.model(), f.console.simEditor(), f.console.portEditor());
        f.console.navigator().pressed("call");
        QVERIFY(f.connectTo(f.sim));
        // Reads the one port and the one SIM the views will show. Each read is awaited before the
        // next starts.
        for (const char* key : {"MOD11", "SIM111"}) {
            f.console.requests().startSingleRead(key, 1000);
            QVERIFY(f.readDone());
        }
        ports.ShowData("MOD", "11");
        sims.ShowData("SIM", "111");
        // The views must show read values before the reconnect; otherwise the emptiness checks
        // after it would prove nothing.
        QVERIFY(!field<QLineEdit>(ports, "TxtMinDigits")->text().isEmpty());
        QVERIFY(!field<QLineEdit>(sims, "txtPIN")->text().isEmpty());

        f.disconnect();
        QVERIFY(f.connectTo(f.other));
        for (const char* name : {"TxtMinDigits", "TxtMaxDigits", "TxtIntDigPause"})
            QVERIFY2(field<QLineEdit>(ports, name)->text().isEmpty(), name);
        QVERIFY(field<QLineEdit>(sims, "txtPIN")->text().isEmpty());
        QVERIFY(field<QLineEdit>(sims, "txtPhoneNum")->text().isEmpty());
    }

    // A write from a page whose values were not read on this connection asks
    // one shared question first; "No" sends nothing, "Yes" writes.
    void writingWhatWasNotReadAsksFirst_data() {
        // Three columns: "page" picks the settings object to write, "text" is the exact question
        // expected, and "first" is the first command expected when the write goes ahead.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::newRow("System") << "isdn" << kUnreadLine + "\nWriting sends the page as shown. Write anyway?"
                                << "C_ISD8,1,26,1000,11,0,123,1,0,1";
        QTest::newRow("port") << "port" << kUnreadLine + "\nWriting sends the page as shown. Write anyway?"
                              << "C_MOD11,,,,,0,51,3,20,100,0,25,";
        QTest::newRow("SIM") << "sim" << kUnreadLine + "\nWriting sends the page as shown. Write anyway?"
                             << "C_SIM111,*31#,1234,,0,59999,,0,0,,,,,,,,,,,0,";
        QTest::newRow("B-Ch / Port")
            << "tsl"
            << kUnreadLine + "\nWriting sends the page as shown and reboots the B-channels at its end "
                             "(C_RBT), which drops the calls in progress. Write anyway?"
            << "C_SEL1";
        // The DELA question counts the entries shown. The table here holds none, hence "0
        // unlimited entries".
        QTest::newRow("DELA")
            << "dela"
            << kUnreadLine + "\nWriting sends the page as shown and adds the 0 unlimited entries shown "
                             "to the gateway's DELA calls (an entry it holds with the same number takes "
                             "the extension shown); entries the gateway already holds that are not shown "
                             "stay there (\"Clear unlimited DELA\" erases them). Write anyway?"
            << "C_DST1,12";
    }
    void writingWhatWasNotReadAsksFirst() {
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(QString, first);
        SafetyRig f;
        // Pressing "call" opens a page without reading the tree's first node, so nothing on any
        // page is read on this connection.
        f.console.navigator().pressed("call"); // no read of the tree's first node
        QVERIFY(f.openLink());
        // Declares two GSM modules and rebuilds the groups tree, which provides the MOD11 and
        // SIM111 nodes the port and SIM writes select.
        f.console.model().setModuleType(1, 1, "GSM");
        f.console.model().setModuleType(1, 2, "GSM");
        f.console.groupsTree().BuildGroupsTree(false);
        // The write is run twice: once answered No and once with Yes scripted. Each call builds a
        // fresh form, so both attempts send the same values.
        const auto write = [&] {
            if (page == "isdn") {
                f.console.isdn().write(filledIsdnControls());
            } else if (page == "port") {
                f.console.groupsTree().select("MOD11");
                PortForm form;
                form.minDigits = "3";
                form.maxDigits = "20";
                form.pause = "100";
                form.relaxTime = "0.5";
                // The editor's write returns true when the form passes its checks. The question
                // and sending come after that.
                QVERIFY(f.console.portEditor().write(form));
            } else if (page == "sim") {
                f.console.groupsTree().select("SIM111");
                SimForm form;
                form.predial = "*31#";
                form.pin = "1234";
                form.callerId = 0;
                form.rssiIndex = 0;
                // Leaves the time table out of the SIM write, so the batch holds only the fields
                // set here.
                form.include[SimForm::TimeTable] = false;
                QVERIFY(f.console.simEditor().write(form));
            } else if (page == "tsl") {
                allocation::Controls c;
                // The selector set for code "1". The page's first expected command, "C_SEL1",
                // comes from it.
                c.mode = *allocation::selectorsForCode("1");
                c.waitingTime = "30";
                c.ports[0] = {true, "01", "1", {}};
                c.ports[1] = {false, "02", "0", {}};
                f.console.allocation().write(c);
            } else {
                // Sets the enable position and function number the DELA batch starts with. The
                // expected first line "C_DST1,12" carries both values.
                f.console.dela().setEnablePosition(0);
                f.console.dela().setFunctionNumber("12");
                f.console.dela().write();
            }
        };
        write();
        settle();
        // Exactly one question for any of these pages. Its default button is No, so pressing Enter
        // sends nothing.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().text, text);
        QCOMPARE(f.prompter.last().defaultButton, Prompt::Button::No);
        f.prompter.answer(Prompt::Button::No);
        // Half a second of simulated time, long enough for a batch to start if the No answer were
        // ignored.
        advance(f.time, 500);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());

        f.prompter.script(Prompt::Button::Yes);
        write();
        // With Yes scripted, the same write runs to the end. Its first command shows the batch
        // that was asked about is the one that was sent.
        QVERIFY(f.writeEnded());
        QVERIFY(!SafetyRig::commands(f.sim).isEmpty());
        QCOMPARE(SafetyRig::commands(f.sim).first(), first);
    }

    // Every value is checked against its caption before the first line goes
    // out: one box naming the field, the field focused and marked, nothing sent.
    void aBatchWithOneValueBeyondItsCaptionSendsNothing_data() {
        // Each row names the page, the box to type into, the text typed, and the exact refusal
        // shown. The refusals keep the wording the pages use.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("waiting time 999")
            << "tsl"
            << "txtWTP"
            << "999"
            << "The waiting time of free port have to be a number between 0 and 250";
        QTest::newRow("waiting time abc")
            << "tsl"
            << "txtWTP"
            << "abc"
            << "The waiting time of free port have to be a number between 0 and 250";
        QTest::newRow("prefix group 7") << "tsl"
                                        << "txtTSLPRF_1"
                                        << "7"
                                        << "The prefix of Port #2 have to be 0, 1 or 2";
        // Seventeen characters against a caption limit of 16, so the check counts characters
        // rather than relying on the box's own length limit.
        QTest::newRow("local number of 17") << "tsl"
                                            << "txtTSLNumber_0" << QString(17, '5')
                                            << "The local number of B-Ch #1 have to be at most 16 characters";
        QTest::newRow("prefix of 9") << "tsl"
                                     << "txtTSLGPR_6"
                                     << "123456789"
                                     << "Prefix 2 of line 2 have to be at most 8 characters";
        QTest::newRow("local address 12a") << "isdn"
                                           << "txtLocalAddress"
                                           << "12a"
                                           << "The local address have to be between 1 to 16 digits";
        QTest::newRow("min called digits 999")
            << "isdn"
            << "txtMinCalledNum"
            << "999"
            << "The min number of called number digit have to be number between 0 to 99 ";
        QTest::newRow("sub address 12345") << "isdn"
                                           << "TxtLocalSubAddress"
                                           << "12345"
                                           << "The local sub adderss have to be between 1 to 4 digits";
    }
    void aBatchWithOneValueBeyondItsCaptionSendsNothing() {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        SafetyRig f;
        // openLink connects without the read sequence that connectTo awaits. refresh then reads
        // the one page under test.
        QVERIFY(f.openLink());
        std::unique_ptr<QWidget> view;
        if (page == "tsl") {
            view = std::make_unique<AllocationPage>(f.console.allocation(), f.prompter);
            f.console.allocation().refresh();
        } else {
            view = std::make_unique<IsdnPage>(f.console.isdn(), f.console.clock());
            f.console.isdn().refresh();
        }
        QVERIFY(f.readDone());
        auto* edit = field<QLineEdit>(*view, name);
        // Selecting all first makes the typed text replace the read value rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        // The box accepts the full text, so the refusal comes from the write's check and not from
        // a length limit or validator on the box.
        QCOMPARE(edit->text(), typed); // taken as typed, never cut
        // Clears the lines the refresh sent, so the empty-commands check below counts only the
        // write.
        f.sim.clearReceivedLines();
        field<QPushButton>(*view, page == "tsl" ? "cmdTSLWrite_PRT" : "CmdWriteISDN")->click();
        settle();
        // One message and no second question: the allocation reboot warning never opens when a
        // value is refused before the batch.
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Palvex message"));
        QCOMPARE(f.prompter.last().text, text);
        f.prompter.answer(Prompt::Button::Ok);
        // One second of simulated time after OK, enough for any first line of the batch to be sent
        // if the check had not stopped it.
        advance(f.time, 1000);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        // Focus returns to the refused box, and it carries the "refused" property and a bordered
        // style, so the operator can see which box to correct.
        QCOMPARE(view->focusWidget(), edit);
        QVERIFY(edit->property("refused").toBool());
        QVERIFY(edit->styleSheet().contains("border"));
        grabPage(*view, "refused_" + name);
        // The mark goes with the next edit.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY(!edit->property("refused").toBool());
    }

    // The port and SIM views: a value beyond its caption is refused, its box
    // focused and marked, never cut to the box's old length.
    void portAndSimViewsMarkTheRefusedField_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("pause 1000") << "MOD11"
                                    << "TxtIntDigPause"
                                    << "1000"
                                    << "ERROR: Int Dig Pause";
        // A single digit still fails, so the check compares against more than the length of the
        // text.
        QTest::newRow("min digits 9") << "MOD11"
                                      << "TxtMinDigits"
                                      << "9"
                                      << "ERROR: Min Digit";
        QTest::newRow("PIN of nine digits") << "SIM111"
                                            << "txtPIN"
                                            << "123456789"
                                            << "ERROR: 'PIN Code' have to be 1 to 8 digits.";
        QTest::newRow("predial of 33")
            << "SIM111"
            << "txtPhoneNum" << QString(33, '1') << "ERROR: 'Predial' have to be at most 32 characters.";
    }
    void portAndSimViewsMarkTheRefusedField() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        SafetyRig f;
        // Same setup as the not-read test: no read at the first node, two GSM modules, and a tree
        // that holds MOD11 and SIM111.
        f.console.navigator().pressed("call");
        QVERIFY(f.openLink());
        f.console.model().setModuleType(1, 1, "GSM");
        f.console.model().setModuleType(1, 2, "GSM");
        f.console.groupsTree().BuildGroupsTree(false);
        // Only the chosen node is read. The view is then filled from the model with ShowData
        // before typing.
        f.console.requests().startSingleRead(key, 1000);
        QVERIFY(f.readDone());
        f.console.groupsTree().select(key);
        const bool port = key.startsWith("MOD");
        PortSettingsView ports(f.console.model(), f.console.portEditor());
        SimSettingsView sims(f.console.model(), f.console.simEditor(), f.console.portEditor());
        // One reference for whichever view the row uses, so the focus and mark checks below work
        // for both.
        QWidget& view = port ? static_cast<QWidget&>(ports) : static_cast<QWidget&>(sims);
        if (port)
            ports.ShowData("MOD", key.mid(3));
        else
            sims.ShowData("SIM", key.mid(3));
        auto* edit = field<QLineEdit>(view, name);
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), typed);
        f.sim.clearReceivedLines();
        if (port)
            QVERIFY(!f.console.portEditor().write(ports.form()));
        else
            QVERIFY(!f.console.simEditor().write(sims.form()));
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Palvex message"));
        QCOMPARE(f.prompter.last().text, text);
        QCOMPARE(view.focusWidget(), edit);
        QVERIFY(edit->property("refused").toBool());
        f.prompter.answer(Prompt::Button::Ok);
        advance(f.time, 500);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
    }

    // The allocation batch ends by rebooting the B-channels: asked before the
    // batch, naming it, even when every value was read.
    void theAllocationWriteNamesTheRebootFirst() {
        SafetyRig f;
        QVERIFY(f.openLink());
        AllocationPage page(f.console.allocation(), f.prompter);
        f.console.allocation().refresh();
        QVERIFY(f.readDone());
        // Every value is read, so the only question that can open is the reboot warning, not the
        // "not read" one.
        QVERIFY(f.console.allocation().allRead());
        f.sim.clearReceivedLines();
        field<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(
            f.prompter.last().text,
            QStringLiteral("Writing this page reboots the B-channels at its end (C_RBT), which drops the "
                           "calls in progress.\nWrite anyway?"));
        QCOMPARE(f.prompter.last().defaultButton, Prompt::Button::No);
        f.prompter.answer(Prompt::Button::No);
        advance(f.time, 1000);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
        // The simulator counts B-channel reboots, and after No it has done none.
        QCOMPARE(f.sim.state().config.bchReboots, 0);

        f.prompter.script(Prompt::Button::Yes);
        field<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        QVERIFY(f.writeEnded());
        QCOMPARE(SafetyRig::commands(f.sim).size(), 17);
        // C_RBT is the last of the 17 lines, so the reboot comes after every value is written, and
        // it happens exactly once.
        QCOMPARE(SafetyRig::commands(f.sim).last(), QStringLiteral("C_RBT"));
        QCOMPARE(f.sim.state().config.bchReboots, 1);
    }

    // A prefix group outside 0-2 that the gateway reported goes back as received; typed, it is refused.
    void aPrefixGroupTheGatewayReportedIsWrittenBackAsReceived() {
        SafetyRig f;
        // The gateway reports group "5" for port 2, which is outside what the page lets the
        // operator type.
        f.sim.state().config.portGroups[1] = "5";
        QVERIFY(f.openLink());
        AllocationPage page(f.console.allocation(), f.prompter);
        f.console.allocation().refresh();
        QVERIFY(f.readDone());
        // The page shows the reported value unchanged rather than blanking it or clamping it to 0,
        // 1 or 2.
        QCOMPARE(field<QLineEdit>(page, "txtTSLPRF_1")->text(), QStringLiteral("5"));
        f.sim.clearReceivedLines();
        f.prompter.script(Prompt::Button::Yes);
        field<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        QVERIFY(f.writeEnded());
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(SafetyRig::commands(f.sim).size(), 17);
        // The fourth line sends the reported "5" back as received, and the single question seen
        // was the reboot warning only.
        QCOMPARE(SafetyRig::commands(f.sim).at(3), QStringLiteral("C_PRT12,1,02,5"));

        f.sim.clearReceivedLines();
        // The same value typed into port 1 is refused. Reported values pass through, while values
        // the operator enters are checked.
        field<QLineEdit>(page, "txtTSLPRF_0")->setText("5");
        field<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        settle();
        QCOMPARE(f.prompter.last().title, QStringLiteral("Palvex message"));
        QCOMPARE(f.prompter.last().text, QStringLiteral("The prefix of Port #1 have to be 0, 1 or 2"));
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
    }

    // The date and time pickers follow the computer's clock until the operator
    // changes them; the button asks once with the exact time and how far that
    // moves the gateway's clock, then the pickers follow again.
    void setSystemTimeSendsTheTimeTheOperatorSaw() {
        SafetyRig f;
        // Fixes the computer clock at Monday 14/12/2026 10:00:00, so the dates and weekdays in the
        // expected messages are stable.
        f.time.setCurrentDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 0)));
        QVERIFY(f.openLink());
        IsdnPage page(f.console.isdn(), f.console.clock());
        auto* date = field<QDateEdit>(page, "dtpDate");
        auto* clock = field<QTimeEdit>(page, "dtpClock");
        QCOMPARE(clock->time(), QTime(10, 0));
        // The gateway's clock reads 09:53 at 10:00 on the computer.
        f.sim.sendLine("A_CLK14,12,26,2,09,53");
        QVERIFY(waitUntil([&] { return f.console.clock().texts()[5] == "53"; }));
        // Twenty minutes in 1000 ms steps. The pickers follow to 10:20, and the weekday box
        // follows the date.
        advance(f.time, 20 * 60 * 1000, 1000);
        QCOMPARE(date->date(), QDate(2026, 12, 14));
        QCOMPARE(clock->time(), QTime(10, 20));
        QCOMPARE(field<QComboBox>(page, "cmbDay")->currentText(), QStringLiteral("Monday "));
        grabPage(page, "system_clock_following");

        field<QPushButton>(page, "cmdSetTime")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Set System Time"));
        // Worked numbers: the picker shows 10:20, and the gateway is estimated at 10:20 − 7 min =
        // 10:13, so setting it moves it 7 min forward.
        QCOMPARE(
            f.prompter.last().text,
            QStringLiteral("Set the gateway's clock to Monday 14/12/2026 10:20?\nThe gateway's clock reads "
                           "about 14/12/2026 10:13 now: this moves it 7 min forward."));
        f.prompter.answer(Prompt::Button::No);
        advance(f.time, 500);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());

        // Changed by the operator, the pickers stay where they were put.
        clock->setTime(QTime(8, 5));
        advance(f.time, 3 * 60 * 1000, 1000);
        QCOMPARE(clock->time(), QTime(8, 5));
        QVERIFY(!page.followsComputerClock());
        f.prompter.script(Prompt::Button::Yes);
        field<QPushButton>(page, "cmdSetTime")->click();
        QVERIFY(f.writeEnded());
        // The gateway is estimated at 10:23 − 7 min = 10:16, and 10:16 − 08:05 gives "2 h 11 min
        // back". The command carries the picker's 08:05.
        QCOMPARE(
            f.prompter.prompts().back().text,
            QStringLiteral("Set the gateway's clock to Monday 14/12/2026 08:05?\nThe gateway's clock reads "
                           "about 14/12/2026 10:16 now: this moves it 2 h 11 min back."));
        QCOMPARE(SafetyRig::commands(f.sim), QStringList{"C_CLK14,12,26,2,08,05"});
        // After the write they follow the computer's clock again.
        QVERIFY(page.followsComputerClock());
        advance(f.time, 60 * 1000, 1000);
        // After the write the pickers follow again: one more minute brings the computer, and the
        // picker, to 10:24.
        QCOMPARE(clock->time(), QTime(10, 24));
    }

    // Answered after the minute turned, the question sends the computer's time at the answer.
    void setSystemTimeFollowingTheComputerSendsTheTimeOfTheAnswer() {
        SafetyRig f;
        // Starts six seconds before the minute turns, so the question shows 16:53.
        f.time.setCurrentDateTime(QDateTime(QDate(2026, 12, 14), QTime(16, 53, 54)));
        QVERIFY(f.openLink());
        IsdnPage page(f.console.isdn(), f.console.clock());
        QVERIFY(page.followsComputerClock());
        field<QPushButton>(page, "cmdSetTime")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().text.section('\n', 0, 0),
                 QStringLiteral("Set the gateway's clock to Monday 14/12/2026 16:53?"));
        // Thirteen seconds later (16:54:07) the answer comes. The command carries 16,54, the time
        // of the answer rather than the 16:53 shown.
        advance(f.time, 13 * 1000, 1000);
        f.prompter.answer(Prompt::Button::Yes);
        QVERIFY(f.writeEnded());
        QCOMPARE(SafetyRig::commands(f.sim), QStringList{"C_CLK14,12,26,2,16,54"});
    }

    // With no A_CLK answer from the gateway, the second sentence says the gateway's clock is
    // unread instead of giving an offset. The expected first sentence relies on the rig's clock
    // starting at Monday 14/12/2026 10:00.
    void setSystemTimeBeforeAnyClockAnswerSaysSo() {
        SafetyRig f;
        QVERIFY(f.openLink());
        IsdnPage page(f.console.isdn(), f.console.clock());
        field<QPushButton>(page, "cmdSetTime")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(
            f.prompter.last().text,
            QStringLiteral("Set the gateway's clock to Monday 14/12/2026 10:00?\nThe gateway's clock has "
                           "not been read on this connection."));
    }

    // DELA numbers and extensions are digits: anything else is refused before any
    // line goes out, never rewritten, with the field named and framed.
    void delaValuesTheGatewayWouldRefuseAreNamedAndFramed_data() {
        // "add" types into the add boxes. The other operations act on grid row 1, where the
        // refused entry is placed.
        QTest::addColumn<QString>("operation"); // add: the add boxes; else row 1 of the grid
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("control");
        // The grid column expected to hold the cursor. -1 marks rows whose refused control is an
        // add box, and for those the cursor check is skipped.
        QTest::addColumn<int>("column"); // in the grid
        const QString badNumber = "the IN/OUT number have to be 1 to 50 digits.";
        const QString badExtension = "the extention number have to be 1 to 50 digits.";
        QTest::newRow("add: letters in the number") << "add"
                                                    << "99AB88"
                                                    << "299" << badNumber << "txtDelaAdd_0" << -1;
        // A comma would split the command's fields, so it is refused like any other non-digit.
        QTest::newRow("add: a comma in the number") << "add"
                                                    << "80,1"
                                                    << "20" << badNumber << "txtDelaAdd_0" << -1;
        QTest::newRow("add: a command as extension") << "add"
                                                     << "1234567"
                                                     << "C_RST11" << badExtension << "txtDelaAdd_1" << -1;
        // QChar(0x2028) is the Unicode line separator. It is refused as a non-digit in the
        // extension.
        QTest::newRow("add: a line separator in the extension")
            << "add"
            << "1234567" << QStringLiteral("20") + QChar(0x2028) << badExtension << "txtDelaAdd_1" << -1;
        // 51 digits, one beyond the limit of 50 named in the message.
        QTest::newRow("add: 51 digits")
            << "add" << QString(51, '5') << "20" << badNumber << "txtDelaAdd_0" << -1;
        QTest::newRow("add: no number") << "add"
                                        << ""
                                        << "20"
                                        << "the IN/OUT number is empty."
                                        << "txtDelaAdd_0" << -1;
        QTest::newRow("update: letters in the extension")
            << "update"
            << "1234567"
            << "2x" << badExtension << "ucDELA_1" << int(DelaTable::Extension);
        QTest::newRow("delete: letters in the number")
            << "delete"
            << "1a2b"
            << "201" << badNumber << "ucDELA_1" << int(DelaTable::Number);
        // The whole-table write names the row, one-based: grid row 1 is reported as "(row 2)".
        QTest::newRow("write: letters in the number of row 2") << "write"
                                                               << "1a2b"
                                                               << "201" << badNumber + " (row 2)"
                                                               << "ucDELA_1" << int(DelaTable::Number);
        QTest::newRow("write: an imported entry without extension")
            << "write"
            << "1234567"
            << ""
            << "the extention number is empty. (row 2)"
            << "ucDELA_1" << int(DelaTable::Extension);
    }
    void delaValuesTheGatewayWouldRefuseAreNamedAndFramed() {
        QFETCH(QString, operation);
        QFETCH(QString, number);
        QFETCH(QString, extension);
        QFETCH(QString, text);
        QFETCH(QString, control);
        QFETCH(int, column);
        SafetyRig f;
        QVERIFY(f.openLink());
        DelaPage page(f.console.dela());
        DelaTable& table = f.console.dela().unlimited();
        // The refused entry in row 2, behind one the gateway takes, as an import leaves them.
        table.setEntry(0, {"7654321", "202", {}});
        table.setEntry(1, {number, extension, {}});
        if (operation == "add") {
            // The number is typed, but the extension is set directly, because the row values can
            // hold characters such as the line separator.
            QTest::keyClicks(field<QLineEdit>(page, "txtDelaAdd_0"), number);
            field<QLineEdit>(page, "txtDelaAdd_1")->setText(extension);
            field<QPushButton>(page, "cmdDelaAdd")->click();
        } else if (operation == "update") {
            f.console.dela().updateRow(1);
        } else if (operation == "delete") {
            f.console.dela().deleteRow(1);
        } else {
            f.console.dela().setEnablePosition(0);
            f.console.dela().setFunctionNumber("12");
            field<QPushButton>(page, "cmdWriteDela")->click();
        }
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        // DELA refusals use the title "info", unlike the "Palvex message" title of the allocation
        // and System pages.
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(f.prompter.last().text, text);
        auto* framed = field<QWidget>(page, control);
        QVERIFY(framed->property("refused").toBool());
        // For grid rows the cursor must land on the refused cell: row 1, in the column named by
        // the row data.
        if (column >= 0) {
            const QModelIndex current = field<EditableGrid>(page, control)->currentIndex();
            QCOMPARE(current.row(), 1);
            QCOMPARE(current.column(), column);
        }
        f.prompter.answer(Prompt::Button::Ok);
        advance(f.time, 500);
        // Nothing was sent for any of the four operations, so each check runs before the first
        // line.
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
    }

    // An entry the gateway reported goes back as received when "Write " sends the
    // table again; what the operator changes in it is checked.
    void aDelaEntryTheGatewayReportedGoesBackAsReceived() {
        SafetyRig f;
        // The gateway reports a number with letters. Typed, such a number would be refused, but it
        // must be written back as received.
        f.sim.state().config.dela = {{"255", "12AB", "301"}, {"255", "7654321", "202"}};
        QVERIFY(f.openLink());
        f.console.dela().getData();
        QVERIFY(f.readDone());
        DelaSettings& dela = f.console.dela();
        QCOMPARE(dela.unlimited().entry(0), (DelaTable::Entry{"12AB", "301", {}}));
        dela.setFunctionNumber("12");
        // Returns the batch's commands, or only its message when the batch was refused, so one
        // comparison covers both outcomes.
        const auto lines = [&dela] {
            const DelaSettings::Batch batch = dela.composeWrite();
            QStringList commands;
            for (const auto& [command, caption] : batch.lines)
                commands << command;
            return batch.message.isEmpty() ? commands : QStringList{batch.message};
        };
        // The reported "12AB" goes into the batch unchanged, after the C_DST line built from the
        // function number "12".
        QCOMPARE(lines(), (QStringList{"C_DST1,12", "C_DSC255,12AB,301", "C_DSC255,7654321,202"}));
        DelaTable& table = dela.unlimited();
        // Editing the extension of that entry subjects it to the check. "3x" refuses the whole
        // batch and names row 1.
        QVERIFY(table.setData(table.index(0, DelaTable::Extension), "3x"));
        QCOMPARE(lines(), QStringList{"the extention number have to be 1 to 50 digits. (row 1)"});
        QVERIFY(table.setData(table.index(0, DelaTable::Extension), "302"));
        // With a valid extension the batch is built again. The reported number is still passed
        // through, now with the new extension.
        QCOMPARE(lines(), (QStringList{"C_DST1,12", "C_DSC255,12AB,302", "C_DSC255,7654321,202"}));
    }

    // An import fills the table with the lines the gateway takes and names every
    // line it leaves out; a blank line ends it, and what it left unread is counted.
    void delaImportNamesEveryLineItLeavesOut() {
        SafetyRig f;
        QVERIFY(f.openLink());
        DelaPage page(f.console.dela());
        QFile file(f.dir.filePath("dela.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1234567,201,\n\r99AB88,299,\n\r1110000,C_RST11,\n\r1110001,211,\n\r\n\r7654321,202,\n\r");
        file.close();
        // Replaces the file dialog, so the import reads the file written above without any UI.
        page.setFileChooser([&](bool) { return file.fileName(); });
        field<QPushButton>(page, "cmdDelaImport_0")->click();
        settle();
        QStringList rows;
        for (const DelaTable::Entry& e : f.console.dela().unlimited().entries())
            rows << e.number + "/" + e.extension;
        QCOMPARE(rows, (QStringList{"1234567/201", "1110001/211"}));
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        // One message lists each refused line with its reason, names the line that ended the
        // import, and counts the 1 line left unread after it.
        QCOMPARE(
            f.prompter.last().text,
            QStringLiteral("Not every line of the file was imported:\n"
                           "line 2: the IN/OUT number have to be 1 to 50 digits.\n"
                           "line 3: the extention number have to be 1 to 50 digits.\n"
                           "line 5 has no IN/OUT number, which ends the import: 1 line from there on was "
                           "left unread."));
        // An import only fills the table, so nothing is sent to the gateway.
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
    }

    void cellsTakeWhatIsTypedAndTheWriteSaysWhatIsWrong() {
        SafetyRig f;
        QVERIFY(f.openLink());
        AllocationPage page(f.console.allocation(), f.prompter);
        f.console.allocation().refresh();
        QVERIFY(f.readDone());
        NumberModification& numbers = f.console.allocation().numberModification();
        QVERIFY(numbers.setData(numbers.index(4, NumberModification::Added), "12345"));
        QCOMPARE(numbers.cell(5, NumberModification::Added), QStringLiteral("12345"));
        f.sim.clearReceivedLines();
        field<QPushButton>(page, "cmdTSLWrite_PRT")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(
            f.prompter.last().text,
            QStringLiteral("The added digits of number modification line 5 have to be at most 4 characters"));
        auto* grid = field<EditableGrid>(page, "ucTslNumModif");
        // The write puts the cursor on the refused cell and marks the grid, as the refused boxes
        // are marked on the other pages.
        QCOMPARE(grid->currentIndex().row(), 4);
        QCOMPARE(grid->currentIndex().column(), int(NumberModification::Added));
        QVERIFY(grid->property("refused").toBool());
        f.prompter.answer(Prompt::Button::Ok);
        advance(f.time, 500);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
    }

    // The DELA table shows what the gateway holds: a refused line leaves the
    // rows as they were.
    void aRefusedDelaLineLeavesTheTableAsTheGatewayHoldsIt_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("line");
        // Each row pairs an operation with the exact line the simulator will answer with ERROR.
        QTest::newRow("add") << "add"
                             << "C_DSC255,5551234,300";
        QTest::newRow("delete") << "delete"
                                << "C_DCC7654321";
        QTest::newRow("update") << "update"
                                << "C_DSC255,7654321,999";
        QTest::newRow("clear unlimited") << "clear"
                                         << "C_DUC";
    }
    void aRefusedDelaLineLeavesTheTableAsTheGatewayHoldsIt() {
        QFETCH(QString, operation);
        QFETCH(QString, line);
        SafetyRig f;
        QVERIFY(f.openLink());
        DelaPage page(f.console.dela());
        f.console.dela().getData();
        QVERIFY(f.readDone());
        DelaTable& table = f.console.dela().unlimited();
        // The simulator starts with two unlimited entries (7654321/202 and 5550002/204, as the
        // expected rows show). They are kept to compare after the refusal.
        const std::vector<DelaTable::Entry> before = table.entries();
        QCOMPARE(int(before.size()), 2);
        f.sim.scriptReply(line, {"ERROR"});
        const auto run = [&] {
            if (operation == "add") {
                f.console.dela().add("5551234", "300");
            } else if (operation == "delete") {
                f.console.dela().deleteRow(0);
            } else if (operation == "update") {
                QVERIFY(table.setData(table.index(0, DelaTable::Extension), "999"));
                f.console.dela().updateRow(0);
            } else {
                // Clearing asks first, so Yes is scripted for that question before the ERROR reply
                // leads to the next one.
                f.prompter.script(Prompt::Button::Yes);
                f.console.dela().clearTable(1);
            }
        };
        run();
        // Refused: Cancel on the one-line write's question.
        QVERIFY(advanceUntil(
            f.time, [&] { return f.prompter.openCount() > 0 && f.prompter.last().title != "Warning"; },
            10000));
        QCOMPARE(f.prompter.last().text.left(20), QStringLiteral("Error: can't write :"));
        // Cancel gives up the one-line write. The table must then equal its state before the
        // operation, and the gateway must still hold 2 entries.
        f.prompter.answer(Prompt::Button::Cancel);
        QVERIFY(f.writeEnded());
        settle();
        QVERIFY(table.entries() == before);
        QCOMPARE(f.sim.state().config.delaCount(true), 2);

        // Confirmed, the same operation changes the table as the gateway changed.
        f.sim.clearScript();
        f.prompter.clear();
        run();
        QVERIFY(f.writeEnded());
        settle();
        QStringList rows;
        for (const DelaTable::Entry& e : table.entries())
            rows << e.number + "/" + e.extension;
        // The expected table after each accepted operation: the add appends 5551234/300, the
        // delete drops row 0, the update changes 202 to 999, and the clear empties the table.
        const QStringList wanted = operation == "add"
                                       ? QStringList{"7654321/202", "5550002/204", "5551234/300"}
                                   : operation == "delete" ? QStringList{"5550002/204"}
                                   : operation == "update" ? QStringList{"7654321/999", "5550002/204"}
                                                           : QStringList{};
        QCOMPARE(rows, wanted);
        // The gateway holds as many unlimited entries as the table shows, so both sides changed
        // together.
        QCOMPARE(f.sim.state().config.delaCount(true), int(wanted.size()));
    }

    // An import says what it replaces and asks; "Write " says what happens to
    // the entries the gateway already holds.
    void delaImportAndWriteSayWhatTheyDo() {
        SafetyRig f;
        QVERIFY(f.openLink());
        DelaPage page(f.console.dela());
        f.console.dela().getData();
        QVERIFY(f.readDone());
        QFile file(f.dir.filePath("dela.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three entries. 7654321 matches an entry the gateway holds, while 5550002, which the
        // gateway also holds, is not in the file.
        file.write("7654321,202,\r\n1110000,210,\r\n1110001,211,\r\n");
        file.close();
        page.setFileChooser([&](bool) { return file.fileName(); });
        field<QPushButton>(page, "cmdDelaImport_0")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        QCOMPARE(f.prompter.last().text,
                 QStringLiteral("The import replaces the 2 unlimited entries shown with the 3 entries of the "
                                "file.\nNothing is sent to the gateway until \"Write \". Import anyway?"));
        QCOMPARE(f.prompter.last().defaultButton, Prompt::Button::No);
        f.prompter.answer(Prompt::Button::No);
        settle();
        QCOMPARE(f.console.dela().unlimited().filledCount(), 2);
        f.prompter.script(Prompt::Button::Yes);
        field<QPushButton>(page, "cmdDelaImport_0")->click();
        settle();
        QCOMPARE(f.console.dela().unlimited().filledCount(), 3);
        QCOMPARE(SafetyRig::commands(f.sim), QStringList());
        grabPage(page, "dela_imported");

        f.prompter.clear();
        field<QPushButton>(page, "cmdWriteDela")->click();
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(f.prompter.last().title, QStringLiteral("Warning"));
        // Of the gateway's 2 entries, 7654321 is among those shown, so only 5550002 is counted as
        // "the 1 unlimited entry" that stays.
        QCOMPARE(
            f.prompter.last().text,
            QStringLiteral("Writing this page adds the 3 unlimited entries shown to the gateway's DELA calls "
                           "(an entry it holds with the same number takes the extension shown); the 1 "
                           "unlimited entry the gateway holds that is not shown stays there (\"Clear "
                           "unlimited DELA\" erases it).\nWrite anyway?"));
        f.prompter.answer(Prompt::Button::Yes);
        QVERIFY(f.writeEnded());
        settle();
        // The gateway kept its other entry: so does the table.
        QCOMPARE(f.sim.state().config.delaCount(true), 4);
        QCOMPARE(f.console.dela().unlimited().filledCount(), 4);
    }
};

// Expands to the test executable's main for this class. The .moc include provides the meta-object
// code the Q_OBJECT test class needs.
HALYARD_TEST_MAIN(TestConfigPagesSafety)
#include "tst_config_pages_safety.moc"
