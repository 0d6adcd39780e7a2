/*
 * Tests the main window, its toolbar and the splash window. The Fixture builds a console on a
 * temporary folder with simulated time and a scripted prompter, then shows a MainWindow over it.
 * Toolbar clicks go through the console's navigator, which shows exactly one of the framMenu
 * pages, and the tests check which page is visible, how the page contents refill, the loading
 * state, exit confirmation and the about text. Prompts are answered from the prompter's script and
 * read back from its record.
 */
#include "app/console.h"
#include "app/ui/header_strip.h"
#include "app/ui/main_window.h"
#include "app/ui/splash_window.h"
#include "app/ui/tool_bar.h"
#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/groups_tree.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"
#include "widgets/progress_bar_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testsupport::settle;

class TestMainWindow : public QObject {
    Q_OBJECT

    struct Fixture {
        QTemporaryDir dir;
        SimulatedTimeSource time;
        ScriptedPrompter prompter;
        // Members are built in declaration order, so dir, time and prompter exist before the
        // console that uses them.
        Console console{AppPaths(dir.path()), time, prompter};
        std::unique_ptr<MainWindow> window;
        Fixture() {
            // Made in the body, after console is complete, because the window is built from it.
            window = std::make_unique<MainWindow>(console);
            window->show();
        }
        QStringList visiblePages() const {
            // Lists the objectName of every page that is visible, so a test can prove that exactly
            // one page shows.
            QStringList names;
            for (int i = 0; i < MainWindow::kPageCount; ++i)
                if (window->page(i)->isVisible())
                    names << window->page(i)->objectName();
            return names;
        }
        void click(const QString& key) { window->toolBar()->button(key)->click(); }
    };

private slots:
    void splashShowsProductAndVersion() {
        SplashWindow splash;
        QCOMPARE(splash.objectName(), QStringLiteral("frmSplash"));
        QCOMPARE(splash.findChild<QLabel*>("lblProduct")->text(),
                 QStringLiteral("Halyard management software 2.6.3"));
        QCOMPARE(splash.findChild<QLabel*>("lblVersion")->text(), QStringLiteral("version 2.6.3 build 16"));
        QCOMPARE(splash.findChild<QLabel*>("lblLoading")->text(), QStringLiteral("Loading..."));
    }

    void startsOnMainPageDisconnected() {
        Fixture f;
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Halyard System  ver. 2.6.3"));
        QCOMPARE(f.visiblePages(), QStringList{"framMenu_0"});
        // The navigator remembers the key of the last page button pressed, and the window starts
        // with "main".
        QCOMPARE(f.window->console().navigator().getKetPressed(), QStringLiteral("main"));
        QCOMPARE(f.window->findChild<QLabel*>("ucProgress_connect")->text(), QStringLiteral("Disconnected"));
        QVERIFY(!f.window->loadingBar()->isVisible());
        // The console starts with two port keys, "11" and "12".
        QCOMPARE(f.window->console().portKeys(), (QStringList{"11", "12"}));
        // Starting the console creates the data folder under its path.
        QVERIFY(QDir(f.dir.path() + "/data").exists());
    }

    void toolbarButtonsCarryCaptionsAndTips_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");
        QTest::newRow("connect") << "connect"
                                 << "Connect"
                                 << "connect to gateway (Ctrl+K)";
        QTest::newRow("main") << "main"
                              << "Main"
                              << "main Halyard setting (F2)";
        QTest::newRow("isdn") << "isdn"
                              << "System"
                              << "setting ISDN (F3)";
        QTest::newRow("call") << "call"
                              << "Call Report"
                              << "incaming & outgoing calls report (F4)";
        QTest::newRow("tsl") << "tsl"
                             << "B-Ch / Port"
                             << "change the b-channel setting (F5)";
        QTest::newRow("dela") << "dela"
                              << "DELA"
                              << "DELA (F6)";
        QTest::newRow("dbg") << "dbg"
                             << "Debug"
                             << "Debug /Log (F7)";
        QTest::newRow("sim") << "sim"
                             << "Monitor"
                             << "Show the gatway status (F8)";
        QTest::newRow("exit") << "exit"
                              << "Exit"
                              << "Exit the program (Ctrl+Q)";
    }
    void toolbarButtonsCarryCaptionsAndTips() {
        QFETCH(QString, key);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        ToolBar bar;
        QToolButton* button = bar.button(key);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(), tip);
        // BtnClick carries the button's key, not its caption.
        QSignalSpy clicks(&bar, &ToolBar::BtnClick);
        button->click();
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toString(), key);
    }

    void setButtonCaptionAndEnableFindTheButtonByKey() {
        ToolBar bar;
        // The key is matched whatever its case, so "CONNECT" finds the connect button.
        bar.setButtonCaption("CONNECT", "Disconnect");
        bar.setButtonEnable("connect", false);
        QCOMPARE(bar.button("connect")->text(), QStringLiteral("Disconnect"));
        QVERIFY(!bar.button("connect")->isEnabled());
        QVERIFY(bar.button("main")->isEnabled());
    }

    void toolbarShowsExactlyOnePage_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::newRow("main") << "main"
                              << "framMenu_0";
        QTest::newRow("system") << "isdn"
                                << "framMenu_1";
        QTest::newRow("call report") << "call"
                                     << "framMenu_2";
        QTest::newRow("allocation") << "tsl"
                                    << "framMenu_3";
        QTest::newRow("debug") << "dbg"
                               << "framMenu_4";
        QTest::newRow("dela") << "dela"
                              << "framMenu_5";
    }
    void toolbarShowsExactlyOnePage() {
        QFETCH(QString, key);
        QFETCH(QString, page);
        Fixture f;
        // Starting from the DELA page makes every row a real page change, including the one back
        // to main.
        f.click("dela");
        f.click(key);
        QCOMPARE(f.visiblePages(), QStringList{page});
    }

    void mainButtonRefillsTheSelectedNodesView_data() {
        QTest::addColumn<QString>("via");
        QTest::newRow("from another page") << "call";
        QTest::newRow("main pressed again") << "main";
    }
    void mainButtonRefillsTheSelectedNodesView() {
        QFETCH(QString, via);
        Fixture f;
        f.console.model().setModuleType(1, 1, "GSM");
        // Feeds a module reply through the dispatcher so that the tree gets a MOD11 node with data
        // for the view.
        f.console.objSpool().dispatcher().AnalyzeCmd("A_MOD11,2,,0,120,3,2,3,16,40,1,125,2", false);
        f.console.groupsTree().BuildGroupsTree(false);
        QCOMPARE(f.console.groupsTree().selectedKey(), QStringLiteral("MOD11"));
        auto* minDigits = f.window->findChild<QLineEdit*>("TxtMinDigits");
        QVERIFY(minDigits);
        QCOMPARE(minDigits->text(), QStringLiteral("3"));
        // The change stays in the box only and is never sent or saved, so refilling from the model
        // must bring back 3 with no prompt.
        minDigits->setText("7"); // edited, never written
        f.click(via);
        f.click("main");
        QCOMPARE(f.visiblePages(), QStringList{"framMenu_0"});
        QCOMPARE(minDigits->text(), QStringLiteral("3"));
        QVERIFY(f.prompter.prompts().empty());
    }

    void debugPageLoadsTheFilterHistory() {
        Fixture f;
        SettingsFile history(f.dir.path() + "/Data.xml");
        // Seeds two history entries, ip0 and ip1, before the debug page is first opened.
        history.set("DBGFilter", "ip0", "A_STS");
        history.set("DBGFilter", "ip1", "I_ALR");
        f.click("dbg");
        auto* filter = f.window->findChild<QComboBox*>("txtDBGFilter");
        QCOMPARE(f.visiblePages(), QStringList{"framMenu_4"});
        QCOMPARE(filter->count(), 2);
        QCOMPARE(filter->itemText(1), QStringLiteral("I_ALR"));
        QCOMPARE(filter->currentText(), QStringLiteral("A_STS")); // a blank box takes the newest
        // Opening the page stores index as the number of history entries, here 2.
        QCOMPARE(SettingsFile(f.dir.path() + "/Data.xml").get("DBGFilter", "index"), QStringLiteral("2"));
    }

    void systemPageDoesNotChangeTheRememberedKey() {
        Fixture f;
        f.click("call");
        // The system page is shown without recording its key, so the navigator still holds "call".
        f.click("isdn");
        QCOMPARE(f.visiblePages(), QStringList{"framMenu_1"});
        QCOMPARE(f.window->console().navigator().getKetPressed(), QStringLiteral("call"));
    }

    void pageIndexWithoutPageHidesAll() {
        Fixture f;
        // No page has index 6, so all pages are hidden and currentPage reports -1; a later valid
        // index shows that page again.
        f.window->showPage(6);
        QVERIFY(f.visiblePages().isEmpty());
        QCOMPARE(f.window->currentPage(), -1);
        f.window->showPage(3);
        QCOMPARE(f.visiblePages(), QStringList{"framMenu_3"});
    }

    void loadingBarDisablesTheWindow() {
        Fixture f;
        // false shows the loading bar and disables the central widget and toolbar, and true
        // reverses both.
        f.window->FormEnableProgress(false);
        QVERIFY(f.window->loadingBar()->isVisible());
        QVERIFY(!f.window->centralWidget()->isEnabled());
        QVERIFY(!f.window->toolBar()->isEnabled());
        f.window->FormEnableProgress(true);
        QVERIFY(!f.window->loadingBar()->isVisible());
        QVERIFY(f.window->centralWidget()->isEnabled());
        QVERIFY(f.window->toolBar()->isEnabled());
    }

    void exitAsksAndNoKeepsTheWindow() {
        Fixture f;
        QSignalSpy exits(f.window.get(), &MainWindow::exitConfirmed);
        // Only No is scripted, so the window must ask exactly once and then stay open.
        f.prompter.script(Prompt::Button::No);
        f.click("exit");
        settle();
        QCOMPARE(f.prompter.prompts().size(), std::size_t(1));
        const Prompt& asked = f.prompter.last();
        QCOMPARE(asked.title, QStringLiteral("Exit"));
        QCOMPARE(asked.text, QStringLiteral("Do you really want to exit the software?"));
        QCOMPARE(asked.icon, Prompt::Icon::Warning);
        QCOMPARE(asked.buttons, (QList<Prompt::Button>{Prompt::Button::Yes, Prompt::Button::No}));
        QVERIFY(f.window->isVisible());
        QCOMPARE(exits.size(), 0);
    }

    void exitYesClosesAndEndsTheProgram() {
        Fixture f;
        QSignalSpy exits(f.window.get(), &MainWindow::exitConfirmed);
        f.prompter.script(Prompt::Button::Yes);
        // Closing the window raises the same Exit prompt; Yes hides the window and emits
        // exitConfirmed once.
        f.window->close(); // the window's close box asks the same question
        settle();
        QCOMPARE(f.prompter.last().title, QStringLiteral("Exit"));
        QVERIFY(!f.window->isVisible());
        QCOMPARE(exits.size(), 1);
    }

    void aboutShowsSystemVersionOnceKnown() {
        Fixture f;
        // Before any system version reply the about text ends with the version left blank.
        f.window->showAbout();
        QCOMPARE(f.prompter.last().title, QStringLiteral("About"));
        QVERIFY(f.prompter.last().text.endsWith(QStringLiteral("Hardware Version: V3.x  ")));
        // The A_SYSV reply makes the next about text end with V3.12.
        f.window->console().objSpool().AnalyzeCmd(QStringLiteral("A_SYSV3.12,1,0"), true);
        f.window->showAbout();
        QVERIFY(f.prompter.last().text.endsWith(QStringLiteral("Hardware Version: V3.x  V3.12")));
    }
};

HALYARD_TEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
