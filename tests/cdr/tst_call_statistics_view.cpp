/*
 * Drives CallStatisticsView, the calls page tab that counts a CdrStore's calls for a period and
 * shows them in a table, with port and SIM choices, show and export buttons and a state label.
 * showStatistics() starts a count and returns at once; isRunning() stays true until the shown
 * signal, and only then do figures() and table() hold the result. ViewRig fills a file store with
 * three calls over 1 and 2 March and sets that period. Changing the store's path drops what was
 * counted, and the ScriptedPrompter records every error box. The server case runs only when a pg
 * cluster can be started.
 */
#include "cdr/cdr_store.h"
#include "cdr/ui/call_statistics_view.h"
#include "cdr_rig.h"
#include "pg_cluster.h"
#include "seams/scripted_prompter.h"
#include "settings/cdr_settings.h"
#include "test_main.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Unlike statsCall, every call here gets answer and end times, even with duration "0". The
// answered count still follows the duration, as the 0 answered for port 1 SIM 2 shows.
CdrRecord viewCall(const QString& port, const QString& sim, const QString& originate,
                   const QString& duration) {
    return recordOf({port, sim, "OUT", "Voice", "8997", "0501", "", originate + " Mo", originate + " Mo",
                     originate + " Mo", duration, "16", "0", "-73db", "62", "42501"});
}

struct ViewRig {
    QTemporaryDir dir;
    CdrStore store{dir.filePath("data/CDR.mdb")};
    CdrSettings settings;
    ScriptedPrompter prompter;
    // Built last, from the store, settings and prompter declared above it.
    CallStatisticsView view{{store, settings, prompter}};
    ViewRig() {
        QDir().mkpath(dir.filePath("data"));
        CdrStore::makeTemplate(dir.filePath("data/CDR.mdb"));
        store.setPath(dir.filePath("data/CDRHG1.mdb"));
        // Two calls on 1 March, one of them answered in 65 s, and one answered 120 s call of port
        // 2 on 2 March.
        store.append(viewCall("1", "1", "26-03-01 09:15:00", "1.05"));
        store.append(viewCall("1", "2", "26-03-01 10:15:00", "0"));
        store.append(viewCall("2", "1", "26-03-02 11:15:00", "2.00"));
        view.setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 2));
    }
    bool shown() {
        // A QSignalSpy records only signals emitted after it exists, so call this after
        // showStatistics() but before the event loop has delivered the result.
        QSignalSpy spy(&view, &CallStatisticsView::shown);
        return spy.wait(5000);
    }
};

} // namespace

// The statistics tab of the calls page: counting away from the window, one count at a time, the subject
// choice, the CSV export and its failure.
class TestCallStatisticsView : public QObject {
    Q_OBJECT

private slots:
    void showCountsThePeriodAndASecondShowWaitsForTheFirst() {
        ViewRig rig;
        // The first show starts a count and returns true. A second one while isRunning() is
        // refused with false, and the show button stays disabled until shown.
        QVERIFY(rig.view.showStatistics());
        QVERIFY(rig.view.isRunning());
        QVERIFY(!rig.view.showStatistics()); // still counting: refused, one outcome
        QVERIFY(!rig.view.findChild<QPushButton*>("cmdStatsShow")->isEnabled());
        QVERIFY(rig.shown());
        QVERIFY(!rig.view.isRunning());
        QVERIFY(rig.view.findChild<QPushButton*>("cmdStatsShow")->isEnabled());
        QCOMPARE(rig.view.figures().total.calls, 3);
        // 48 hour rows, 2 day rows, 2 port rows and 3 SIM rows: port 1 SIM 1, port 1 SIM 2 and
        // port 2 SIM 1.
        QCOMPARE(rig.view.table().rowCount(), 48 + 2 + 2 + 3);

        // Choosing port 1 narrows the hours and days at once, without counting again.
        auto* port = rig.view.findChild<QComboBox*>("cmbStatsPort");
        // One entry per port plus one more; choosing port 1 leaves its two calls.
        QCOMPARE(port->count(), 3);
        port->setCurrentIndex(port->findData(QStringLiteral("1")));
        QCOMPARE(rig.view.figures().total.calls, 2);
        auto* sim = rig.view.findChild<QComboBox*>("cmbStatsSim");
        QCOMPARE(sim->count(), 3);
        sim->setCurrentIndex(sim->findData(QStringLiteral("2")));
        // Port 1 SIM 2 is the unanswered 10:15 call: one call, none answered, no seconds.
        QCOMPARE(rig.view.figures().total, (callstats::Counts{1, 0, 0}));
    }

    // The window closes while the database counts: the count ends first, and its answer goes nowhere.
    void closingTheViewWhileItCountsLeavesNoCountBehind() {
        // The rig lives on the heap so reset() can destroy it while the count runs. Processing the
        // pending events afterwards must not crash.
        auto rig = std::make_unique<ViewRig>();
        QVERIFY(rig->view.showStatistics());
        rig.reset();
        QCoreApplication::processEvents();
    }

    void aPeriodThatEndsBeforeItStartsIsRefused() {
        ViewRig rig;
        // An end before the start is refused before any count begins, with a Statistics box.
        rig.view.setPeriod(QDate(2026, 3, 2), QDate(2026, 3, 1));
        QVERIFY(!rig.view.showStatistics());
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Statistics"));
        QCOMPARE(rig.prompter.last().text, QStringLiteral("The period ends before it starts."));
        QVERIFY(!rig.view.isRunning());
    }

    void theTableIsExportedAndAFileThatCannotBeWrittenIsNamed() {
        ViewRig rig;
        QVERIFY(rig.view.showStatistics());
        QVERIFY(rig.shown());
        const QString path = rig.dir.filePath("stats.csv");
        // Writes the table now shown; success raises no prompt.
        rig.view.exportCsv(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        // Header, 48 hours, 2 days, 2 ports, 3 SIMs, plus the empty piece after the last line end.
        QCOMPARE(lines.size(), 1 + 48 + 2 + 2 + 3 + 1);
        QCOMPARE(lines[49], QByteArray("day,2026-03-01,all,all,2,1,50.0,65,\r"));
        QVERIFY(rig.prompter.prompts().empty());

        const QString refused = rig.dir.filePath("missing/stats.csv");
        // A path under a missing folder is named in the box, and no file is left behind.
        rig.view.exportCsv(refused);
        QCOMPARE(rig.prompter.last().title, QStringLiteral("Statistics"));
        QVERIFY(rig.prompter.last().text.startsWith(QStringLiteral("The file ") + refused +
                                                    QStringLiteral(" could not be written: ")));
        QVERIFY(!QFile::exists(refused));
    }

    void theViewBecomesTheSecondTabOfTheCallsPage() {
        QTemporaryDir dir;
        CdrStore store(dir.filePath("CDR.mdb"));
        CdrSettings settings;
        ScriptedPrompter prompter;
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* calls = new QFrame(&page);
        calls->setObjectName("framCalls");
        layout->addWidget(calls, 3);
        layout->addWidget(new QFrame(&page), 1);
        // install puts a new tab widget where the frame was in its parent's layout. The frame
        // becomes tab 0, "Calls", and the view tab 1; the tab widget keeps the frame's index 0 and
        // stretch 3.
        CallStatisticsView* view = CallStatisticsView::install(calls, {store, settings, prompter});
        QVERIFY(view);
        auto* tabs = page.findChild<QTabWidget*>("tabCallReport");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Calls"));
        QCOMPARE(tabs->widget(0), calls);
        QCOMPARE(tabs->tabText(1), QStringLiteral("Statistics"));
        QCOMPARE(layout->indexOf(tabs), 0);
        QCOMPARE(layout->stretch(0), 3);
    }

    // Another gateway connected (its own file, or its rows on the server): the figures of the last one
    // go, also when its count was still running, so they are neither shown nor exported for the new one.
    void anotherGatewayForgetsTheFiguresCounted_data() {
        QTest::addColumn<bool>("whileCounting");
        QTest::newRow("figures shown") << false;
        QTest::newRow("count running") << true;
    }
    void anotherGatewayForgetsTheFiguresCounted() {
        QFETCH(bool, whileCounting);
        ViewRig rig;
        QVERIFY(rig.view.showStatistics());
        QSignalSpy spy(&rig.view, &CallStatisticsView::shown);
        // With whileCounting the path change comes before shown; otherwise it comes after the
        // figures are in.
        if (!whileCounting) {
            QVERIFY(spy.wait(5000));
            QCOMPARE(rig.view.figures().total.calls, 3);
        }
        // Pointing the store at another gateway's file drops the old figures, and a count still
        // running ends without emitting shown.
        rig.store.setPath(rig.dir.filePath("data/CDRHG2.mdb"));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.view.isRunning(), 5000);
        // shown fires once, and only when the count finished before the switch.
        QCOMPARE(spy.count(), whileCounting ? 0 : 1);
        QCOMPARE(rig.view.figures().total.calls, 0);
        QCOMPARE(rig.view.table().rowCount(), 0);
        // Export is disabled, show is enabled again, the state label is empty, and the port choice
        // keeps a single entry.
        QVERIFY(!rig.view.findChild<QPushButton*>("cmdStatsExport")->isEnabled());
        QVERIFY(rig.view.findChild<QPushButton*>("cmdStatsShow")->isEnabled());
        QCOMPARE(rig.view.findChild<QLabel*>("lblStatsState")->text(), QString());
        QCOMPARE(rig.view.findChild<QComboBox*>("cmbStatsPort")->count(), 1);
        const QString path = rig.dir.filePath("stats.csv");
        rig.view.exportCsv(path);
        // With nothing counted, exportCsv writes no file.
        QVERIFY(!QFile::exists(path));
    }

    // A store without any file yet: nothing is counted and no file is made.
    void aGatewayWithoutRecordsShowsNoCalls() {
        QTemporaryDir dir;
        CdrStore store(dir.filePath("CDR.mdb"));
        store.setPath(dir.filePath("data/CDRHG9.mdb"));
        CdrSettings settings;
        ScriptedPrompter prompter;
        CallStatisticsView view({store, settings, prompter});
        QSignalSpy spy(&view, &CallStatisticsView::shown);
        QVERIFY(view.showStatistics());
        // shown is still emitted for a file that does not exist, with zero calls.
        QVERIFY(spy.wait(5000));
        QCOMPARE(view.figures().total.calls, 0);
        QVERIFY(!QFile::exists(dir.filePath("data/CDRHG9.mdb")));
    }

    // On a server shared by every gateway the tab counts the connected gateway's calls, and a server it
    // cannot reach is named in the box, never shown as a period without calls.
    void aServerStoreCountsTheConnectedGatewaysCalls() {
        std::unique_ptr<testsupport::PgCluster> pg;
        HALYARD_START_PG_CLUSTER_OR_SKIP(pg);
        QTemporaryDir dir;
        // Two stores on the same server, told apart below by ESN; the view counts only the gateway
        // of store.
        CdrStore store(dir.filePath("CDR.mdb")), other(dir.filePath("CDR.mdb"));
        QVERIFY(store.setServer(pg->url()));
        QVERIFY(other.setServer(pg->url()));
        CdrSettings settings;
        ScriptedPrompter prompter;
        CallStatisticsView view({store, settings, prompter});
        view.setPeriod(QDate(2026, 3, 1), QDate(2026, 3, 2));
        // Before setEsn the store names no gateway, so show is refused and the label says why.
        QVERIFY(!view.showStatistics()); // no gateway connected yet
        QCOMPARE(view.findChild<QLabel*>("lblStatsState")->text(),
                 QStringLiteral("No call records of a gateway yet."));

        store.setEsn(QStringLiteral("VIEW-1"));
        other.setEsn(QStringLiteral("VIEW-2"));
        QVERIFY(store.append(viewCall("1", "1", "26-03-01 09:15:00", "1.05")));
        QVERIFY(store.append(viewCall("2", "1", "26-03-02 11:15:00", "0")));
        QVERIFY(other.append(viewCall("1", "1", "26-03-01 09:20:00", "2.00")));
        QSignalSpy spy(&view, &CallStatisticsView::shown);
        QVERIFY(view.showStatistics());
        QVERIFY(spy.wait(10000));
        // Only VIEW-1's two calls count: 2 calls, 1 answered, 65 s. VIEW-2's call on the same
        // server is left out.
        QCOMPARE(view.figures().total, (callstats::Counts{2, 1, 65}));
        QVERIFY(prompter.prompts().empty());
        // A picture of the counted tab for a look by eye, when asked for.
        if (const QString shots = qEnvironmentVariable("HALYARD_TEST_SHOTS"); !shots.isEmpty()) {
            view.resize(1000, 700);
            view.grab().save(shots + QStringLiteral("/statistics_server.png"));
        }

        // With the server stopped, the next count still starts, ends, reports the error in a
        // Statistics box and enables the show button again.
        QVERIFY2(pg->stop(), qPrintable(pg->error()));
        QVERIFY(view.showStatistics());
        QTRY_VERIFY_WITH_TIMEOUT(!view.isRunning(), 10000);
        QCOMPARE(prompter.last().title, QStringLiteral("Statistics"));
        QVERIFY2(prompter.last().text.startsWith(QStringLiteral("The call records could not be counted: ")),
                 qPrintable(prompter.last().text));
        QVERIFY(view.findChild<QPushButton*>("cmdStatsShow")->isEnabled());
    }
};

HALYARD_TEST_MAIN(TestCallStatisticsView)
#include "tst_call_statistics_view.moc"
