#include "app/console.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "console_rig.h"
#include "test_main.h"
#include "test_support.h"

#include "cdr/cdr_record.h"
#include "progress/status_progress.h"

#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using testsupport::advanceUntil;
using testsupport::settle;

// The main window's size is the operator's: showing a larger panel, reconnecting or
// switching pages never makes it grow, and it never grows past the screen.
class TestWindowFit : public QObject {
    Q_OBJECT

    struct Fixture : testsupport::ConsoleRig {
        std::unique_ptr<MainWindow> window;
        ConnectionChoice choice;

        Fixture() {
            choice.g_Mode = "NET";
            choice.g_ip = "127.0.0.1";
            choice.g_port = QString::number(sim.port());
            choice.hostText = "127.0.0.1";
            window = std::make_unique<MainWindow>(console);
            window->show();
            settle();
        }
        bool connectAndRead() {
            console.connection().connectTo(choice);
            return advanceUntil(
                       time, [this] { return console.connection().g_GotPorts; }, 15000) &&
                   advanceUntil(
                       time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        bool showSimOfPort2() {
            console.groupsTree().select("SIM122");
            console.groupsTree().click();
            return advanceUntil(
                time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        QSize room() const {
            return window->screen()->availableGeometry().size() -
                   (window->frameGeometry().size() - window->geometry().size());
        }
    };

private slots:
    void theWindowKeepsItsSizeAcrossAReconnect() {
        Fixture f;
        const QSize before = f.window->size();
        QVERIFY(before.width() <= 1024 && before.height() <= 768);
        QVERIFY(f.connectAndRead());
        QVERIFY(f.showSimOfPort2());
        settle();
        QCOMPARE(f.window->size(), before);
        f.console.connection().ConnectToggle("disconnect", true);
        settle();
        QVERIFY(f.connectAndRead());
        QVERIFY(f.showSimOfPort2());
        settle();
        QCOMPARE(f.window->size(), before);
    }

    // Every page, with the largest panel of the main page, fits a 1024 x 768 screen:
    // what does not fit scrolls inside the page.
    void everyPageFitsTheSmallestScreen() {
        Fixture f;
        QVERIFY(f.connectAndRead());
        QVERIFY(f.showSimOfPort2());
        for (int page = 0; page < MainWindow::kPageCount; ++page) {
            f.window->showPage(page);
            settle();
            const QSize least = f.window->minimumSizeHint().expandedTo(f.window->minimumSize());
            QVERIFY2(least.width() <= 1024 && least.height() <= 768 - 30,
                     qPrintable(
                         QString("page %1 needs %2 x %3").arg(page).arg(least.width()).arg(least.height())));
            QVERIFY(f.window->width() <= f.room().width());
            QVERIFY(f.window->height() <= f.room().height());
        }
    }

    // "Write data complete successful.." does not stand for ever on every page: it goes
    // when another page is shown, or after a minute; until then it stays.
    void anOperationsClosingWordsGoWhenAnotherPageIsShownOrAfterAMinute_data() {
        QTest::addColumn<bool>("byPage");
        QTest::newRow("another page") << true;
        QTest::newRow("a minute later") << false;
    }
    void anOperationsClosingWordsGoWhenAnotherPageIsShownOrAfterAMinute() {
        QFETCH(bool, byPage);
        Fixture f;
        QVERIFY(f.connectAndRead());
        const auto panel = [&f] { return f.window->findChild<QLabel*>("ucProgress_connect")->text(); };
        f.console.writes().start({{"C_MOD11,1", "Port 1"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return panel() == "Write data complete successful.."; }, 10000));
        testsupport::advance(f.time, 59000);
        QCOMPARE(panel(), QStringLiteral("Write data complete successful.."));
        if (byPage)
            f.window->onToolbarClick("dbg");
        else
            testsupport::advance(f.time, 1500);
        QCOMPARE(panel(), QStringLiteral("Connected        "));
        QCOMPARE(f.console.progress().panelText("connect"), QStringLiteral("Connected        "));
    }

    void slidersShowTheirLevelAndIncludeBoxesNameTheirField_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("TX lowest") << "SldTXvol" << 0 << "-3 dB";
        QTest::newRow("TX middle") << "SldTXvol" << 3 << "0 dB";
        QTest::newRow("RX highest") << "SldRXvol" << 6 << "+6 dB";
        QTest::newRow("Siemens TX") << "SldTX_SE" << 4 << "+3 dB";
    }
    void slidersShowTheirLevelAndIncludeBoxesNameTheirField() {
        QFETCH(QString, slider);
        QFETCH(int, value);
        QFETCH(QString, shown);
        Fixture f;
        auto* control = f.window->findChild<QSlider*>(slider);
        QVERIFY(control);
        control->setValue(value);
        QCOMPARE(f.window->findChild<QLabel*>("lbl" + slider + "Value")->text(), shown);
        QCOMPARE(f.window->findChild<QCheckBox*>("chkIncGrpMod_0")->toolTip(),
                 QStringLiteral(
                     "Include to write group: Min. Digits (Between 2-7) is written to every port or SIM "
                     "of the group only when ticked"));
    }

    // The calls list's columns take their texts' width (the SIM ID, the times), and a
    // cell shows its whole text in its tip.
    void callsListColumnsFitTheirTexts() {
        Fixture f;
        f.sim.setEsn("HG0012345678");
        f.sim.cdr().addSampleCalls(3);
        QVERIFY(f.connectAndRead());
        f.window->onToolbarClick("call");
        f.console.cdrDownload().Start();
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.cdrDownload().isActive(); }, 60000));
        settle();
        auto* list = f.window->findChild<QTableView*>("lsvCallReport");
        QCOMPARE(list->model()->rowCount(), 3);
        for (int column :
             {int(CdrRecord::SimID), int(CdrRecord::OriginateTime), int(CdrRecord::Dialed_CLI)}) {
            const QModelIndex cell = list->model()->index(0, column);
            const QString text = cell.data().toString();
            QVERIFY(!text.isEmpty());
            QCOMPARE(cell.data(Qt::ToolTipRole).toString(), text);
            QVERIFY2(list->columnWidth(column) >= list->fontMetrics().horizontalAdvance(text),
                     qPrintable(QString("column %1 is %2 wide for \"%3\"")
                                    .arg(column)
                                    .arg(list->columnWidth(column))
                                    .arg(text)));
        }
    }
};

HALYARD_TEST_MAIN(TestWindowFit)
#include "tst_window_fit.moc"
