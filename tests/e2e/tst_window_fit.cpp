/*
 * Checks that the console's windows fit the screens operators use. Helpers in the anonymous
 * namespace find a named screen and enlarge the application font for a scope. Others report what
 * hides a widget, which chart texts end in "...", and which headings are narrower than their hint.
 * The fixture builds the main window on a chosen screen, and open reaches any window or page the
 * way an operator would: connecting, reading, picking a tree item or toolbar page, or downloading
 * calls. The tests compare frame geometry with the screen's free area, check that buttons and
 * fields show whole and nothing scrolls sideways, and measure widths against font metrics.
 */
#include "app/console.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "console_rig.h"
#include "pictures.h"
#include "test_main.h"
#include "test_support.h"

#include "cdr/cdr_record.h"
#include "cdr/ui/call_statistics_view.h"
#include "diag/ui/journal_window.h"
#include "monitor/ui/sim_status_window.h"
#include "progress/status_progress.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using testsupport::advanceUntil;
using testsupport::settle;

namespace {

// The screens operators have, a 1280 x 800 laptop and a 1024 x 768 panel or projector, come
// side by side from the offscreen platform's configuration (two_screens.json, set by CTest).
QScreen* screenNamed(const QString& name) {
    // Screens are matched by name, which the data rows give as "1280x800" or "1024x768"; the
    // result is null when no screen has that name.
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

// The desktop's font made larger (1.25 for "125 %") while it lives.
struct FontScale {
    // Initialised before the constructor body runs, so it holds the unscaled font: 10 pt becomes
    // 12.5 pt at 1.25, and the destructor puts the 10 pt font back.
    QFont before = QApplication::font();
    explicit FontScale(double scale) {
        QFont larger = before;
        larger.setPointSizeF(before.pointSizeF() * scale);
        QApplication::setFont(larger);
    }
    // Restoring on destruction keeps one row's scale from carrying into the next row, since the
    // object lives for one test call.
    ~FontScale() { QApplication::setFont(before); }
};

QString nameOf(const QWidget* widget) {
    // Falls back to the class name, so messages still name an unnamed container.
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Empty when the widget shows whole: visible and inside every widget around it up to its
// window (no scroll viewport, frame or window edge cuts it); otherwise what hides it.
QString whatHides(const QWidget* widget) {
    if (!widget->isVisible())
        return QStringLiteral("hidden");
    for (const QWidget* outer = widget->parentWidget(); outer; outer = outer->parentWidget()) {
        // The widget's rectangle in each ancestor's coordinates. A 100 px wide button at x 950 in
        // a 1000 px viewport spans 950 to 1049, outside 0 to 999, and gives "cut by" that
        // viewport.
        const QRect inOuter(widget->mapTo(outer, QPoint(0, 0)), widget->size());
        if (!outer->rect().contains(inOuter))
            return QStringLiteral("cut by %1").arg(nameOf(outer));
        // The window itself is still checked before the loop stops; its place on the screen is
        // left to the frame check in the test.
        if (outer->isWindow())
            break;
    }
    return {};
}

// Texts a chart shortened to "..." for want of room (axis labels, titles).
QStringList shortenedInChart(const QChartView* view) {
    QStringList shortened;
    for (const QGraphicsItem* item : view->scene()->items()) {
        // Only QGraphicsTextItem items count; other scene items fail the cast and are passed over.
        const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        if (text && text->isVisible() && text->toPlainText().endsWith(QLatin1String("...")))
            shortened << text->toPlainText();
    }
    return shortened;
}

// Column headings narrower than their text.
QStringList cutHeadings(const QWidget* window) {
    QStringList cut;
    for (const QHeaderView* header : window->findChildren<QHeaderView*>()) {
        // Only visible horizontal headers with a model are read, since headerData comes from the
        // model.
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i) && header->sectionSize(i) < header->sectionSizeHint(i))
                cut << QStringLiteral("%1 (%2 of %3)")
                           .arg(header->model()->headerData(i, Qt::Horizontal).toString())
                           .arg(header->sectionSize(i))
                           .arg(header->sectionSizeHint(i));
    }
    return cut;
}

// Each case's picture, named by its row, when HALYARD_SHOTS names a folder.
void saveShot(QWidget* window) {
    // For the tag "Main, a SIM, 1280x800, 125 %", removing % and trimming gives "Main, a SIM,
    // 1280x800, 125", and each run of other characters becomes one dash:
    // "Main-a-SIM-1280x800-125".
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .remove(QLatin1Char('%'))
                             .trimmed()
                             .replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    testsupport::keepPicture(window, name);
}

} // namespace

// The main window's size is the operator's: showing a larger panel, reconnecting or
// switching pages never makes it grow, and it never grows past the screen.
class TestWindowFit : public QObject {
    Q_OBJECT

    struct Fixture : testsupport::ConsoleRig {
        std::unique_ptr<MainWindow> window;
        ConnectionChoice choice;

        // The window opens on the screen given, as a window manager would place it there.
        explicit Fixture(const QScreen* on = nullptr) {
            choice.g_Mode = "NET";
            choice.g_ip = "127.0.0.1";
            choice.g_port = QString::number(sim.port());
            choice.hostText = "127.0.0.1";
            window = std::make_unique<MainWindow>(console);
            // Moved before show, so the window first appears on that screen; with no screen given
            // it opens where the platform puts it.
            if (on)
                window->move(on->availableGeometry().topLeft());
            window->show();
            settle();
        }
        bool connectAndRead() {
            // Ports must be read within 15000 ms and the loading bar stopped within 5000 ms; false
            // if either wait times out.
            console.connection().connectTo(choice);
            return advanceUntil(
                       time, [this] { return console.connection().g_GotPorts; }, 15000) &&
                   advanceUntil(
                       time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        bool showSimOfPort2() {
            // Selecting and clicking the tree item opens its panel, which loads under the loading
            // bar.
            console.groupsTree().select("SIM122");
            console.groupsTree().click();
            return advanceUntil(
                time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        bool showPage(const QString& key) {
            window->onToolbarClick(key);
            // Waits up to 10000 ms, longer than the tree click, for the page's loading to end.
            return advanceUntil(
                time, [this] { return !console.loadingBar().isStarted(); }, 10000);
        }
        bool downloadCalls() {
            window->onToolbarClick("call");
            // Start runs on the calls page; the wait ends when the download is no longer active,
            // up to 60000 ms.
            console.cdrDownload().Start();
            return advanceUntil(
                time, [this] { return !console.cdrDownload().isActive(); }, 60000);
        }
        // The last month's calls on the statistics tab.
        bool showStatistics() {
            // Index 1 of tabCallReport is the statistics tab; the period runs 30 days back from
            // the simulator clock's date, not the host's.
            window->findChild<QTabWidget*>("tabCallReport")->setCurrentIndex(1);
            auto* view = window->findChild<CallStatisticsView*>();
            const QDate today = sim.clock().date();
            view->setPeriod(today.addDays(-30), today);
            QSignalSpy shown(view, &CallStatisticsView::shown);
            // The spy exists before showStatistics is called; if that call returns false, the wait
            // is skipped and the method fails at once.
            return view->showStatistics() && shown.wait(10000);
        }
        // Opens a window of the console the way the operator does, on the screen given.
        QWidget* open(const QString& subject, const QScreen* on) {
            // Returns the first visible top-level widget with that object name, or null; the cast
            // gives both returns one type.
            const auto topLevel = [](const char* name) {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String(name) && w->isVisible())
                        return w;
                return static_cast<QWidget*>(nullptr);
            };
            const auto click = [this](const char* name) {
                window->findChild<QAbstractButton*>(name)->click();
            };
            if (subject == "Select Connection") {
                // Only this subject opens without a link: the dialog is asked for directly and
                // then found among the top-level widgets.
                console.connection().ConnectToggle(QString(), true);
                settle();
                return topLevel("frmConnectionSelect");
            }
            // Every other subject first gets 40 sample calls and a connected, read console; a
            // failed connection returns null, which the test's QVERIFY catches.
            sim.cdr().addSampleCalls(40);
            if (!connectAndRead())
                return nullptr;
            if (subject == "Main, a SIM")
                return showSimOfPort2() ? window.get() : nullptr;
            if (subject == "Main, a port") {
                console.groupsTree().select("MOD12");
                console.groupsTree().click();
                return showPage("main") ? window.get() : nullptr;
            }
            // Subjects that are plain toolbar pages map to their toolbar keys.
            const QMap<QString, QString> pages{{"System", "isdn"},
                                               {"Call Report", "call"},
                                               {"B-Ch / Port", "tsl"},
                                               {"Debug", "dbg"},
                                               {"DELA", "dela"}};
            if (pages.contains(subject))
                return showPage(pages[subject]) ? window.get() : nullptr;
            if (subject == "Statistics")
                return downloadCalls() && showStatistics() ? window.get() : nullptr;
            if (subject == "Journal") {
                click("ucToolBar_journal");
                // The journal is its own window, so it is moved onto the screen under test after
                // it opens; on must be non-null here and in the monitor branch.
                window->journalWindow()->move(on->availableGeometry().topLeft());
                return window->journalWindow();
            }
            if (subject == "File Load") {
                showPage("dbg");
                click("cmdDBGFileLoad");
                return topLevel("frmFileload");
            }
            // Reached for Monitor, Color Legend, Alarm rules and any other unmatched subject; the
            // monitor is placed on the screen before the sim page shows it.
            SimStatusWindow* monitor = window->monitorWindow();
            monitor->move(on->availableGeometry().topLeft());
            if (!showPage("sim"))
                return nullptr;
            if (subject == "Monitor")
                return monitor;
            // Any subject other than Color Legend opens the alarm rules.
            monitor->findChild<QPushButton*>(subject == "Color Legend" ? "cmdLegend" : "cmdAlarmRules")
                ->click();
            settle();
            return topLevel(subject == "Color Legend" ? "frmColors" : "frmAlarmRules");
        }
        QSize room() const {
            // The screen's free size less what the frame adds around the client area: a 1024 x 738
            // free area and a frame adding 0 x 30 leave 1024 x 708.
            return window->screen()->availableGeometry().size() -
                   (window->frameGeometry().size() - window->geometry().size());
        }
    };

private slots:
    // Every window and page fits a 1280 x 800 and a 1024 x 768 screen, with the desktop's
    // font and with it a quarter larger: the window stays in the screen's free area, its
    // main buttons show whole without scrolling, nothing scrolls sideways, and no column
    // heading, chart label or named field is cut.
    void everyWindowFitsTheScreenWithItsMainButtonsInSight_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<double>("fontScale");
        QTest::addColumn<QStringList>("buttons");
        // Each subject lists the buttons that must show whole. The loops below make 14 subjects,
        // times 2 screens, times 2 scales, for 56 rows tagged like "DELA, 1024x768, 125 %".
        const std::pair<const char*, QStringList> subjects[] = {
            {"Main, a SIM", {"cmdExpand_0", "cmdCollapse_0", "cmdSimRefresh", "cmdWriteSIM"}},
            {"Main, a port", {"cmdExpand_0", "cmdCollapse_0", "cmdModRefresh", "cmdWritePort"}},
            {"System", {"cmdIsdnRefresh", "CmdWriteISDN", "cmdSetTime"}},
            {"Call Report",
             {"cmdCallsRefresh", "cmdCallsClear", "cmdCDRDownload", "cmdCDRDownStop", "cmdCDRExport_1",
              "cmdCDRExport_2", "cmdCDRExport_3", "cmdCDRSelectPath", "cmdCDRSaveSetting"}},
            {"Statistics", {"cmdStatsShow", "cmdStatsExport"}},
            {"B-Ch / Port", {"cmdTSLRefresh", "cmdTSLWrite_PRT"}},
            {"Debug", {"cmdDBGSend", "cmdDBGClear", "cmdDBGSave", "cmdDBGListenStart", "cmdDBGFileLoad"}},
            {"DELA", {"cmdDELA_GetData", "cmdWriteDela"}},
            {"Monitor", {"cmdHide", "cmdRefresh", "cmdDTMF", "cmdLegend", "cmdAlarmRules"}},
            {"Journal", {"cmdJournalRefresh"}},
            {"Select Connection", {"cmdOK", "cmdCancel"}},
            {"Color Legend", {"cmdDefault", "cmdSave", "cmdCancel"}},
            {"Alarm rules", {"cmdAlarmRulesSave"}},
            {"File Load", {"cmdBrowse", "cmdWrite", "cmdClose"}},
        };
        for (const auto& [subject, buttons] : subjects)
            for (const char* screen : {"1280x800", "1024x768"})
                for (const double scale : {1.0, 1.25})
                    QTest::addRow("%s, %s, %d %%", subject, screen, int(scale * 100))
                        << QString::fromLatin1(subject) << QString::fromLatin1(screen) << scale << buttons;
    }
    void everyWindowFitsTheScreenWithItsMainButtonsInSight() {
        QFETCH(QString, subject);
        QFETCH(QString, screen);
        QFETCH(double, fontScale);
        QFETCH(QStringList, buttons);
        const QScreen* on = screenNamed(screen);
        QVERIFY2(on, "no such screen: run under CTest, which sets QT_QPA_PLATFORM=offscreen:configfile=...");
        // The font is scaled before the fixture builds the window, so the layout is made with the
        // larger font.
        FontScale font(fontScale);
        Fixture f(on);
        // Returns the window under test, which may be the main window, a dialog or a separate
        // top-level window.
        QWidget* window = f.open(subject, on);
        QVERIFY(window);
        settle();
        saveShot(window);

        // The data's screen names are the platform's screen names, so the window must still be on
        // the screen it was opened on.
        QCOMPARE(window->screen()->name(), screen);
        const QRect free = on->availableGeometry();
        // The frame, title bar included, must lie inside the available geometry, which leaves out
        // space the platform reserves.
        QVERIFY2(free.contains(window->frameGeometry()),
                 qPrintable(QString("the window's frame is %1 x %2 at %3, %4")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())));
        for (const QString& name : buttons) {
            const auto* button = window->findChild<QAbstractButton*>(name);
            QVERIFY2(button, qPrintable(name));
            // The second whatHides call only builds the failure message.
            QVERIFY2(whatHides(button).isEmpty(), qPrintable(name + ": " + whatHides(button)));
        }
        // A visible sideways scroll bar in any visible scroll area fails the row; vertical
        // scrolling is allowed.
        for (const QScrollArea* area : window->findChildren<QScrollArea*>())
            if (area->isVisible())
                QVERIFY2(!area->horizontalScrollBar()->isVisible(),
                         qPrintable(nameOf(area) + " scrolls sideways"));
        const QStringList headings = cutHeadings(window);
        QVERIFY2(headings.isEmpty(), qPrintable("headings cut: " + headings.join(", ")));
        for (const QChartView* chart : window->findChildren<QChartView*>()) {
            // Hidden charts give an empty list and pass.
            const QStringList labels = chart->isVisible() ? shortenedInChart(chart) : QStringList();
            QVERIFY2(labels.isEmpty(), qPrintable(nameOf(chart) + " shortens " + labels.join(", ")));
        }
        // The fields named by operators who found them cut.
        if (subject == "Call Report") {
            const auto* store = window->findChild<QLineEdit*>("txtCDRStore");
            // The Store field must be at least as wide as its placeholder text plus 8 px.
            QVERIFY2(store->width() >= store->fontMetrics().horizontalAdvance(store->placeholderText()) + 8,
                     qPrintable(QString("\"Store :\" is %1 wide").arg(store->width())));
        }
        if (subject == "Statistics") {
            const auto* summary = window->findChild<QLabel*>("lblStatsState");
            // The summary must mention calls, show whole, and be at least as wide as its own text.
            QVERIFY(summary->text().contains("calls"));
            QVERIFY2(whatHides(summary).isEmpty(), qPrintable(whatHides(summary)));
            QVERIFY(summary->width() >= summary->fontMetrics().horizontalAdvance(summary->text()));
        }
    }

    // The console dragged from the laptop's screen to a smaller one becomes small enough for it,
    // and so does the monitor.
    void aWindowTakenToASmallerScreenShrinksToIt_data() {
        QTest::addColumn<bool>("monitor");
        QTest::newRow("main window") << false;
        QTest::newRow("monitor") << true;
    }
    void aWindowTakenToASmallerScreenShrinksToIt() {
        QFETCH(bool, monitor);
        const QScreen* wide = screenNamed("1280x800");
        const QScreen* small = screenNamed("1024x768");
        // Both screens must exist in the platform configuration; without them the test stops here.
        QVERIFY2(wide && small, "no such screens: run under CTest");
        Fixture f(wide);
        QWidget* window = f.window.get();
        if (monitor) {
            window = f.window->monitorWindow();
            window->move(wide->availableGeometry().topLeft());
            // The monitor is moved to the wide screen before the sim toolbar page shows it.
            f.window->onToolbarClick("sim");
        }
        // 1250 x 760 fits the 1280 x 800 screen, and the width check shows it was not cut there,
        // so any later shrinking comes from the move.
        window->resize(1250, 760);
        settle();
        QCOMPARE(window->width(), 1250);
        // Moved 40, 30 into the smaller screen. The window must then be on that screen with its
        // frame inside the free area, which needs a width under 1024.
        window->move(small->availableGeometry().topLeft() + QPoint(40, 30));
        settle();
        QCOMPARE(window->screen()->name(), small->name());
        QVERIFY2(small->availableGeometry().contains(window->frameGeometry()),
                 qPrintable(QString("the window's frame is %1 x %2 at %3, %4")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())));
    }

    void theWindowKeepsItsSizeAcrossAReconnect() {
        Fixture f;
        const QSize before = f.window->size();
        // The starting size must already fit the smaller screen.
        QVERIFY(before.width() <= 1024 && before.height() <= 768);
        QVERIFY(f.connectAndRead());
        QVERIFY(f.showSimOfPort2());
        settle();
        QCOMPARE(f.window->size(), before);
        // After a disconnect, a reconnect and the same SIM panel, the size must still match the
        // first reading.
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
            // The larger of the size hint and any set minimum, per page. It must fit 1024 wide and
            // 768 - 30 = 738 high, and the window's present size must fit room().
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
        // A single write to C_MOD11,1 labelled Port 1; the panel shows the closing words once the
        // write succeeds.
        f.console.writes().start({{"C_MOD11,1", "Port 1"}});
        QVERIFY(advanceUntil(
            f.time, [&] { return panel() == "Write data complete successful.."; }, 10000));
        // The words must still show 59000 ms after they appear. In the timed row, 1500 ms more
        // passes the minute; the other row switches to the dbg page instead.
        testsupport::advance(f.time, 59000);
        QCOMPARE(panel(), QStringLiteral("Write data complete successful.."));
        if (byPage)
            f.window->onToolbarClick("dbg");
        else
            testsupport::advance(f.time, 1500);
        // The trailing spaces are part of the panel's text, and the label must agree with
        // progress().panelText.
        QCOMPARE(panel(), QStringLiteral("Connected        "));
        QCOMPARE(f.console.progress().panelText("connect"), QStringLiteral("Connected        "));
    }

    void slidersShowTheirLevelAndIncludeBoxesNameTheirField_data() {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        // Each row sets a slider and expects its label, named lbl + slider + Value (e.g.
        // lblSldTXvolValue), to read the given level.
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
        // Checked in every row whatever the slider: the tooltip of the first include box.
        QCOMPARE(f.window->findChild<QCheckBox*>("chkIncGrpMod_0")->toolTip(),
                 QStringLiteral(
                     "Include to write group: Min. Digits (Between 2-7) is written to every port or SIM "
                     "of the group only when ticked"));
    }

    // The calls list's columns take their texts' width (the SIM ID, the times), and a
    // cell shows its whole text in its tip.
    void callsListColumnsFitTheirTexts() {
        Fixture f;
        // A set setEsn value and three sample calls give the list three downloaded rows with known
        // contents.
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
        // For the first row's SIM ID, originate time and Dialed_CLI columns, the text must be
        // non-empty, the tooltip must equal it, and the column must be at least as wide as the
        // text in the list's font.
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
