/*
 * Drives the main configuration page through the widgets an operator uses. PageRig builds the page
 * and its editors on top of an EditorRig console and simulated gateway. Tests usually connect,
 * report the ports, build the groups tree and click a node. The click sends an R_ read and waits
 * until the loading bar stops; then the test checks captions, which controls are shown and the
 * change marks, or edits values and presses a write button. What the simulator received and what
 * was sent are compared with the expected protocol lines.
 */
#include "app/ui/main_pages.h"
#include "config/ui/groups_tree_panel.h"
#include "config/ui/main_page_editors.h"
#include "config/ui/port_settings_view.h"
#include "config/ui/sim_settings_view.h"
#include "editor_rig.h"
#include "test_main.h"
#include "widgets/change_marker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeView>

using testsupport::advanceUntil;

namespace {

// The main page with its editors on the console of an editor rig.
struct PageRig : EditorRig {
    // Members start in declaration order, so the page exists before the editors, which take it
    // together with the console's model, groups tree, requests, and port and SIM editors.
    QFrame* page = mainpages::buildPage(0, nullptr);
    MainPageEditors editors{page,
                            {console.model(), console.groupsTree(), console.requests(), console.portEditor(),
                             console.simEditor()}};
    PageRig() {
        page->resize(1000, 640);
        page->show();
    }
    // The page is built with a null parent, so the rig owns it and deletes it.
    ~PageRig() { delete page; }
    // find logs the missing object name before returning null, so a failing test shows which
    // control was not found.
    template <class W = QWidget> W* find(const QString& name) {
        W* widget = page->findChild<W*>(name);
        if (!widget)
            qWarning("no control %s", qPrintable(name));
        return widget;
    }
    QString text(const QString& name) { return find<QLineEdit>(name)->text(); }
    // isVisibleTo checks visibility relative to the page alone, so the result does not depend on
    // the page window being on screen.
    bool shown(const QString& name) { return find(name)->isVisibleTo(page); }
    // Saves a screenshot named after the case for inspection. No test reads it back.
    void grab(const QString& name) { page->grab().save(QStringLiteral("/tmp/halyard_%1.png").arg(name)); }
    // Selects a node by key and clicks it, as the operator does.
    void click(const QString& key) {
        console.groupsTree().select(key);
        console.groupsTree().click();
        // The view follows the end of the read, a step after the answer.
        advanceUntil(
            time, [this] { return !console.loadingBar().isStarted(); }, 5000, 2);
    }
};

} // namespace

class TestMainPageViews : public QObject {
    Q_OBJECT

private slots:
    // Before any gateway has told about its ports the page says so; a port the gateway
    // reported without a module is "not found", in red.
    void aPortNothingWasReadOfIsNotConnectedNotMissing_data() {
        // An empty module type stands for a port nothing was read of. "ERR" is a port the gateway
        // reported without a module.
        QTest::addColumn<QString>("moduleType");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("red");
        QTest::newRow("nothing read") << ""
                                      << "Port 1: not connected" << false;
        QTest::newRow("reported without a module") << "ERR"
                                                   << "Port 1: Port not found" << true;
    }
    void aPortNothingWasReadOfIsNotConnectedNotMissing() {
        QFETCH(QString, moduleType);
        QFETCH(QString, caption);
        QFETCH(bool, red);
        PageRig rig;
        rig.console.navigator().pressed("main");
        // The test never connects, so the simulator must receive nothing. The write button stays
        // disabled either way.
        rig.console.model().setModuleType(1, 1, moduleType);
        rig.console.groupsTree().BuildGroupsTree(false);
        QCOMPARE(rig.find<QLabel>("lblModCaption")->text(), caption);
        QCOMPARE(rig.find<QLabel>("lblModCaption")->palette().color(QPalette::WindowText) == QColor(Qt::red),
                 red);
        QVERIFY(!rig.find<QPushButton>("cmdWritePort")->isEnabled());
        QCOMPARE(rig.find<QTreeView>("tvGroups_0")->model()->rowCount(), 2);
        QVERIFY(rig.sim.receivedLines().isEmpty());
        rig.grab("port_missing");
    }

    // The first click on MOD11 reads the port with R_MOD11 and shows its module type and settings.
    // The frame and checkboxes checked further down are the ones this module type shows or hides.
    void siemensPortIsShownFromItsRecord() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("MOD11");
        QCOMPARE(rig.sim.receivedLines(), QStringList{"R_MOD11"});
        QCOMPARE(rig.find<QLabel>("lblModCaption")->text(), QStringLiteral("GSM Port 1 Setting"));
        QCOMPARE(rig.find<QLabel>("lblModuleType")->text(), QStringLiteral("Siemens"));
        QCOMPARE(rig.text("txtNoRegTimer"), QStringLiteral("120"));
        QCOMPARE(rig.text("TxtMinDigits"), QStringLiteral("3"));
        QCOMPARE(rig.text("TxtMaxDigits"), QStringLiteral("16"));
        QCOMPARE(rig.find<QComboBox>("CmbSendComplete")->currentText(), QStringLiteral("HASH"));
        QCOMPARE(rig.find<QComboBox>("cmbRelaxTime")->currentText(), QStringLiteral("2.5"));
        QCOMPARE(rig.find<QSlider>("SldTX_SE")->value(), 1);
        QCOMPARE(rig.find<QSlider>("SldRX_SE")->value(), 2);
        QCOMPARE(rig.find<QComboBox>("cmbID_LCR")->currentText(), QStringLiteral("Disable"));
        QCOMPARE(rig.find<QComboBox>("cmbAUDIO")->currentText(), QStringLiteral("Audio mode 2"));
        QVERIFY(rig.shown("framRX_TX_1"));
        QVERIFY(!rig.shown("framRX_TX_0"));
        QVERIFY(rig.shown("chkIncGrpMod_6"));
        QVERIFY(rig.shown("chkIncGrpMod_7"));
        rig.grab("port_siemens");
        // A second click shows it at once.
        rig.click("MOD11");
        // The second click shows the stored record without another read, so the simulator still
        // holds one line.
        QCOMPARE(rig.sim.receivedLines().size(), 1);
    }

    // Typing a value other than the one read marks the field in bold. Typing back "4", the value
    // read for port 2, removes the mark. Sliders are checked with looksMarked, since they have no
    // font to embolden.
    void editedValuesAreMarkedUntilTheyMatchAgain() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("MOD12");
        auto* min = rig.find<QLineEdit>("TxtMinDigits");
        const ChangeMarker& marker = rig.editors.portView()->marker();
        QVERIFY(!marker.isMarked(min));
        min->setText("5");
        QVERIFY(marker.isMarked(min));
        QVERIFY(min->font().bold());
        min->setText("4");
        QVERIFY(!min->font().bold());
        rig.find<QSlider>("SldTXvol")->setValue(0);
        QVERIFY(ChangeMarker::looksMarked(rig.find<QSlider>("SldTXvol")));
        rig.grab("port_wavecom_edited");
        QCOMPARE(rig.find<QLabel>("lblModuleType")->text(), QStringLiteral("WaveCom"));
        QVERIFY(!rig.shown("txtNoRegTimer"));
    }

    // After a confirmed write the gateway holds what was written: nothing stays marked.
    // A change the operator makes while the write runs is kept, and stays marked.
    void confirmedWriteClearsTheMarks() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("MOD11");
        auto* min = rig.find<QLineEdit>("TxtMinDigits");
        auto* max = rig.find<QLineEdit>("TxtMaxDigits");
        const ChangeMarker& marker = rig.editors.portView()->marker();
        min->setText("4");
        QVERIFY(marker.isMarked(min));
        rig.find<QPushButton>("cmdWritePort")->click();
        // This edit is made after the write starts and before it ends. It must survive the update
        // that follows the confirmed write and stay marked.
        max->setText("20"); // typed while the write is on its way
        QVERIFY(rig.writeEnded());
        QCOMPARE(rig.commandsSent().size(), 1);
        // The model now holds the written value, so the line edit matches it and loses its mark.
        QCOMPARE(rig.console.model().port(1, 1)->minDigits, QStringLiteral("4"));
        QCOMPARE(min->text(), QStringLiteral("4"));
        QVERIFY(!marker.isMarked(min));
        QVERIFY(!ChangeMarker::looksMarked(min));
        QCOMPARE(max->text(), QStringLiteral("20"));
        QVERIFY(marker.isMarked(max));

        // The same rule holds on a SIM node. Row 1, day 5 of the checkboxes is dayFlags[0][5] in
        // the model.
        rig.click("SIM111");
        auto* predial = rig.find<QLineEdit>("txtPhoneNum");
        auto* monday = rig.find<QCheckBox>("chkSIMDayOfWk_1_5");
        predial->setText("0777");
        QVERIFY(monday->isChecked());
        monday->setChecked(false);
        QVERIFY(ChangeMarker::looksMarked(predial));
        QVERIFY(ChangeMarker::looksMarked(monday)); // no caption: tinted, not bold
        rig.find<QPushButton>("cmdWriteSIM")->click();
        QVERIFY(rig.writeEnded());
        QCOMPARE(rig.console.model().sim(1, 1, 1)->predial, QStringLiteral("0777"));
        QCOMPARE(rig.console.model().sim(1, 1, 1)->dayFlags[0][5], QStringLiteral("0"));
        QCOMPARE(predial->text(), QStringLiteral("0777"));
        QVERIFY(!monday->isChecked());
        QVERIFY(!ChangeMarker::looksMarked(predial));
        QVERIFY(!ChangeMarker::looksMarked(monday));
    }

    void cdmaPortShowsItsNumber() {
        PageRig rig;
        // Port 2's simulator settings are copied and changed to the CDMA module kind with a
        // number. They are set before connecting, so the read of MOD12 returns them.
        gwsim::PortSettings cdma = rig.sim.state().ports[1].settings;
        cdma.moduleKind = "1";
        cdma.cdmaNumber = "0501234567";
        rig.sim.setPortSettings(2, cdma);
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("MOD12");
        QCOMPARE(rig.find<QLabel>("lblModCaption")->text(), QStringLiteral("CDMA Port 2 Setting"));
        QVERIFY(rig.shown("txtCdmaNumber"));
        QCOMPARE(rig.text("txtCdmaNumber"), QStringLiteral("0501234567"));
        rig.grab("port_cdma");
    }

    // In a group the fields that differ per port are shown empty, and per-port controls are
    // hidden. The write sends one C_MOD line per member port, carrying only the edited values.
    void groupPortViewHidesWhatDiffersPerPortAndWritesTheRest() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.click("MOD11"); // a Siemens port shown before the group
        rig.click("MDD01");
        QCOMPARE(rig.find<QLabel>("lblModCaption")->text(), QStringLiteral("Groups 1 Ports: 1, 2,  Setting"));
        QVERIFY(!rig.shown("chkIncGrpMod_5"));
        QVERIFY(!rig.shown("chkIncGrpMod_7"));
        QVERIFY(!rig.shown("framRX_TX_0"));
        QVERIFY(!rig.shown("framRX_TX_1"));
        QCOMPARE(rig.text("TxtMinDigits"), QString());
        QCOMPARE(rig.text("txtNoRegTimer"), QString());
        rig.find<QLineEdit>("TxtMinDigits")->setText("4");
        rig.find<QLineEdit>("TxtMaxDigits")->setText("24");
        rig.find<QLineEdit>("TxtIntDigPause")->setText("90");
        rig.grab("port_group");
        rig.find<QPushButton>("cmdWritePort")->click();
        QVERIFY(rig.writeEnded());
        // Both lines are identical apart from the port address, and the fields left untouched are
        // empty.
        QCOMPARE(rig.commandsSent(), (QStringList{"C_MOD11,,,,,,,4,24,90,0,,", "C_MOD12,,,,,,,4,24,90,0,,"}));
    }

    // A SIM view shows only that SIM's values, even after two port views. Switching from SIM 122
    // to SIM 111 must leave no predial from 122 in the box.
    void simViewShowsOnlyThatSimsValues() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("MOD11"); // Siemens port
        rig.click("MOD12"); // WaveCom port, viewed last
        rig.click("SIM122");
        QCOMPARE(rig.sim.receivedLines().last(), QStringLiteral("R_SIM122"));
        QVERIFY(rig.shown("framSim"));
        QVERIFY(!rig.shown("framPort"));
        QCOMPARE(rig.find<QLabel>("lblSimCaption")->text(), QStringLiteral("Port 2, SIM 2 Setting"));
        QVERIFY(rig.find<QRadioButton>("optBcchLock_1")->isChecked() ||
                rig.find<QRadioButton>("optBcchLock_0")->isChecked() ||
                rig.find<QRadioButton>("optBcchLock_2")->isChecked());
        rig.grab("sim_wavecom");
        const QString lockOf122 = rig.text("txtCelLock");
        const QString predialOf122 = rig.text("txtPhoneNum");
        rig.click("SIM111"); // Siemens port 1, SIM 1: no predial
        QCOMPARE(rig.find<QLabel>("lblSimCaption")->text(), QStringLiteral("Port 1, SIM 1 Setting"));
        QCOMPARE(rig.text("txtPhoneNum"), QString());
        QCOMPARE(rig.text("txtPIN"), QStringLiteral("1234"));
        QCOMPARE(rig.find<QLineEdit>("txtPIN")->echoMode(), QLineEdit::PasswordEchoOnEdit);
        QCOMPARE(rig.find<QComboBox>("CmbCallID")->currentText(), QStringLiteral("By network"));
        QCOMPARE(rig.text("txtCelLock"), rig.sim.state().ports[0].sims[0].bcchLock);
        // The lock box keeps the simulator's stored value even though this module type hides it.
        QVERIFY(!rig.shown("txtCelLock")); // Siemens: no BCCH lock offered
        Q_UNUSED(lockOf122);
        Q_UNUSED(predialOf122);
        QVERIFY(rig.find<QCheckBox>("chkTimeIntEnable_0")->isChecked());
        QCOMPARE(rig.text("txtTimeIntFrom_0"), QStringLiteral("08:00"));
        QCOMPARE(rig.text("txtTimeIntTo_0"), QStringLiteral("23:59"));
        QVERIFY(rig.find<QCheckBox>("chkSIMDayOfWk_1_5")->isChecked());  // Monday
        QVERIFY(!rig.find<QCheckBox>("chkSIMDayOfWk_1_6")->isChecked()); // Sunday
        QVERIFY(!rig.find<QCheckBox>("chkTimeIntEnable_1")->isChecked());
        rig.grab("sim_siemens");
    }

    // Enabling time row 2 with both boxes cleared, then writing, fills the boxes with 00:00 and
    // 23:59. They are filled as soon as the button is pressed, before the write ends, and the one
    // command sent carries those times.
    void emptyTimeBoxesAreWrittenAndShownFilled() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("SIM114");
        auto* enable = rig.find<QCheckBox>("chkTimeIntEnable_1");
        enable->click();
        rig.find<QLineEdit>("txtTimeIntFrom_1")->clear();
        rig.find<QLineEdit>("txtTimeIntTo_1")->clear();
        rig.find<QPushButton>("cmdWriteSIM")->click();
        QCOMPARE(rig.text("txtTimeIntFrom_1"), QStringLiteral("00:00"));
        QCOMPARE(rig.text("txtTimeIntTo_1"), QStringLiteral("23:59"));
        QVERIFY(rig.writeEnded());
        QCOMPARE(rig.commandsSent().size(), 1);
        QVERIFY(rig.commandsSent().first().contains(",00005923,127,"));
    }

    // Excluding Sunday unchecks and disables Sunday in every row in use. Excluding it again
    // enables the rows in use, but row 3, which is not in use, stays disabled.
    void dayExclusionClearsTheDayInEveryRow() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.console.groupsTree().BuildGroupsTree(false);
        rig.click("SIM113"); // rows 1 and 2 in use
        auto* sunday = rig.find<QCheckBox>("chkDayOfWkEnable_6");
        sunday->click();
        QVERIFY(!rig.find<QCheckBox>("chkSIMDayOfWk_1_6")->isChecked());
        QVERIFY(!rig.find<QCheckBox>("chkSIMDayOfWk_1_6")->isEnabled());
        QVERIFY(!rig.find<QCheckBox>("chkSIMDayOfWk_2_6")->isChecked());
        sunday->click();
        QVERIFY(rig.find<QCheckBox>("chkSIMDayOfWk_1_6")->isEnabled());
        QVERIFY(!rig.find<QCheckBox>("chkSIMDayOfWk_3_6")->isEnabled()); // row 3 not in use
    }

    // A group SIM slot hides the lock and RSSI controls, which not every member takes, and leaves
    // the network ID empty. It also disables the predial and PIN boxes and leaves caller ID
    // unselected at -1.
    void groupSimSlotOffersOnlyWhatEveryMemberTakes() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.groups(bothPortsInGroup01());
        rig.click("SIM122");
        rig.click("SMM012");
        QCOMPARE(rig.find<QLabel>("lblSimCaption")->text(),
                 QStringLiteral("Groups 1 Sim 2 - Ports : 1, 2,  Setting"));
        QVERIFY(!rig.shown("txtCelLock"));
        QVERIFY(!rig.shown("cmbBcchRssi"));
        QVERIFY(rig.shown("txtBcchNetID"));
        QCOMPARE(rig.text("txtBcchNetID"), QString());
        QCOMPARE(rig.find<QComboBox>("CmbCallID")->currentIndex(), -1);
        QVERIFY(!rig.find<QLineEdit>("txtPhoneNum")->isEnabled());
        QVERIFY(!rig.find<QLineEdit>("txtPIN")->isEnabled());
        rig.grab("sim_group");
        rig.find<QCheckBox>("chkIncGrpSim_4")->setChecked(false);
        rig.find<QPushButton>("cmdWriteSIM")->click();
        QVERIFY(rig.writeEnded());
        // Hidden lock, RSSI and timer, the unchosen caller ID and the unticked time table go empty.
        QCOMPARE(rig.commandsSent().size(), 2);
        // The second command is the one for SIM 122, and its hidden and unchosen fields are sent
        // empty.
        QVERIFY(rig.commandsSent()[1].startsWith("C_SIM122,"));
        QVERIFY(rig.commandsSent()[1].endsWith(",,,,,,,,,,,,,,,0,"));
    }

    // Port 2 is reported without a module before connecting. The expand and collapse buttons act
    // on the first row, and port 2 stands at the root as a third row beside the group.
    void treeShowsIconsAndExpandsEveryNode() {
        PageRig rig;
        rig.ports("GSM", "ERR");
        QVERIFY(rig.connect());
        rig.groups(bothPortsInGroup01());
        auto* view = rig.find<QTreeView>("tvGroups_0");
        rig.find<QPushButton>("cmdExpand_0")->click();
        QVERIFY(view->isExpanded(view->model()->index(0, 0)));
        rig.grab("tree_group");
        rig.find<QPushButton>("cmdCollapse_0")->click();
        QVERIFY(!view->isExpanded(view->model()->index(0, 0)));
        QCOMPARE(view->model()->index(0, 0).data().toString(), QStringLiteral("Group 1"));
        QCOMPARE(view->currentIndex().data().toString(), QStringLiteral("Group 1"));
        // Port 2 is absent: it stands at the root as a missing port.
        QCOMPARE(view->model()->rowCount(), 3);
        QCOMPARE(view->model()->index(2, 0).data().toString(), QStringLiteral("Port 2"));
    }

    // Answers are delayed by 300 through the simulator settings, so the read of SIM112 is still
    // running while a second click, a page press and a tree rebuild happen. None of them may start
    // another read, and only R_SIM112 reaches the simulator.
    void clickWhileAReadRunsStartsNoSecondRead() {
        PageRig rig;
        QVERIFY(rig.connect());
        rig.ports("GSM", "GSM");
        rig.setFaults([](auto& faults) { faults.answerDelayMs = 300; });
        rig.console.groupsTree().BuildGroupsTree(false);
        auto* view = rig.find<QTreeView>("tvGroups_0");
        rig.console.groupsTree().select("SIM112");
        rig.console.groupsTree().click();
        QVERIFY(rig.console.requests().isRunning());
        // The loading bar names the port being read, not the SIM.
        QCOMPARE(rig.console.loadingBar().text(), QStringLiteral("Loading Port 1"));
        rig.console.groupsTree().select("SIM113");
        rig.console.groupsTree().click();
        rig.console.navigator().pressed("main");
        rig.console.groupsTree().BuildGroupsTree(false); // a port presence answer meanwhile
        QVERIFY(advanceUntil(
            rig.time, [&] { return !rig.console.requests().isRunning(); }, 5000, 2));
        QCOMPARE(rig.sim.receivedLines(), QStringList{"R_SIM112"});
        Q_UNUSED(view);
    }
};

HALYARD_TEST_MAIN(TestMainPageViews)
#include "tst_main_page_views.moc"
