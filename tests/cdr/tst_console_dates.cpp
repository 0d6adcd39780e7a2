/*
 * A data-driven Qt test that writes the date-order setting into a fresh console rig's Setting.xml,
 * stores one call record, and then reads back the dates shown by four views of one MainWindow: the
 * call statistics, the write journal table, the monitor window's alarm list and a timeline axis.
 * Each data row gives the setting value and the exact text every view must show for the same
 * moment, 8 December 2026 at 14:09:50.123. The steps run in order through one window. The
 * statistics tab is made current and checked visible before statistics are asked for, and the
 * monitor window is shown before the timeline is redrawn.
 */
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "cdr/ui/call_statistics_view.h"
#include "cdr_rig.h"
#include "console_rig.h"
#include "diag/diagnostics.h"
#include "diag/journal_table_model.h"
#include "monitor/alarm_monitor.h"
#include "monitor/gateway_monitor.h"
#include "monitor/ui/sim_status_window.h"
#include "monitor/ui/timeline_panel.h"
#include "test_main.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

// The console's own views (statistics, alarms, timelines, the write journal) write dates in the order
// of the one date-order setting, with four-digit years, whatever order each had before.
class TestConsoleDates : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a DateFormat value, "0" or "1", with the text each view must show. recordTime
    // carries a two-digit year in the same order as the setting, so "26-12-08" in row 0 and
    // "08-12-26" in row 1 must both be read as the 8th of December 2026.
    void theConsolesOwnViewsFollowTheDateOrder_data() {
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("recordTime"); // a call record's originate time, as the gateway writes it
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("statsHour");
        QTest::addColumn<QString>("statsDay");
        QTest::addColumn<QString>("statsPeriod");
        QTest::addColumn<QString>("journalTime");
        QTest::addColumn<QString>("alarmStart");
        QTest::addColumn<QString>("timelineAxis");
        QTest::newRow("0: year first") << "0"
                                       << "26-12-08 14:09:50"
                                       << "2026-12-08"
                                       << "2026-12-08 14:00"
                                       << "2026-12-08"
                                       << "2026-12-08 to 2026-12-08"
                                       << "2026-12-08 14:09:50.123"
                                       << "2026-12-08 14:09:50"
                                       << "yyyy-MM-dd<br>HH:mm";
        QTest::newRow("1: day first") << "1"
                                      << "08-12-26 14:09:50"
                                      << "08-12-2026"
                                      << "08-12-2026 14:00"
                                      << "08-12-2026"
                                      << "08-12-2026 to 08-12-2026"
                                      << "08-12-2026 14:09:50.123"
                                      << "08-12-2026 14:09:50"
                                      << "dd-MM-yyyy<br>HH:mm";
    }
    void theConsolesOwnViewsFollowTheDateOrder() {
        QFETCH(QString, dateFormat);
        QFETCH(QString, recordTime);
        QFETCH(QString, picker);
        QFETCH(QString, statsHour);
        QFETCH(QString, statsDay);
        QFETCH(QString, statsPeriod);
        QFETCH(QString, journalTime);
        QFETCH(QString, alarmStart);
        QFETCH(QString, timelineAxis);

        testsupport::ConsoleRig f;
        // The setting goes into the rig's Setting.xml before MainWindow is constructed, so the
        // order is already in the file when the window and its views are built.
        SettingsFile(f.dir.path() + "/Setting.xml").set("CDRConfig", "DateFormat", dateFormat);
        MainWindow window(f.console);
        QDir().mkpath(f.dir.filePath("data"));
        // The store is made from the CDR.mdb template, then pointed at CDRHG1.mdb beside it. The
        // append must succeed, because the statistics below count exactly this one record.
        CdrStore::makeTemplate(f.dir.filePath("data/CDR.mdb"));
        f.console.cdrStore().setPath(f.dir.filePath("data/CDRHG1.mdb"));
        QVERIFY(f.console.cdrStore().append(statsCall("1", "1", recordTime, "1.05")));
        // The same instant as recordTime plus 123 ms. It serves as the statistics period, the
        // journal's clock and the alarm monitor's clock, so every view formats one date.
        const QDateTime moment(QDate(2026, 12, 8), QTime(14, 9, 50, 123));

        // Statistics: the day pickers, and the hours, days and period of the table (what is exported).
        auto* stats = window.findChild<CallStatisticsView*>();
        QVERIFY(stats);
        window.show();
        // The call button opens the call report, and the statistics view is made its current tab
        // so that isVisible holds before statistics are shown.
        window.toolBar()->button("call")->click();
        window.findChild<QTabWidget*>("tabCallReport")->setCurrentWidget(stats);
        QVERIFY(stats->isVisible());
        stats->setPeriod(moment.date(), moment.date());
        QCOMPARE(stats->findChild<QDateEdit*>("dtpStatsFrom")->text(), picker);
        // The spy is created before showStatistics so an early shown signal is still caught. The
        // wait allows up to 5 seconds.
        QSignalSpy shown(stats, &CallStatisticsView::shown);
        QVERIFY(stats->showStatistics());
        QVERIFY(shown.wait(5000));
        QCOMPARE(stats->figures().total.calls, 1); // the record's own date order was read too
        const std::vector<QStringList>& rows = stats->table().rows();
        // Row 0 of the table precedes the 24 hour rows. So 1 + 14 is the 14:00 hour holding the
        // record, 1 + 24 is the day row that follows hour 23, and the row after it holds the
        // period built from the two picker dates.
        QCOMPARE(rows.at(1 + 14).mid(0, 5), (QStringList{"hour", statsHour, "all", "all", "1"}));
        QCOMPARE(rows.at(1 + 24).mid(0, 5), (QStringList{"day", statsDay, "all", "all", "1"}));
        QCOMPARE(rows.at(1 + 24 + 1).mid(0, 2), (QStringList{"port", statsPeriod}));

        // The write journal's time column.
        f.console.diagnostics().journal().setClock([&] { return moment.toMSecsSinceEpoch(); });
        // With the clock fixed at moment, the sent line is stamped with it. reload brings the new
        // entry into row 0 of the table, whose time column keeps the milliseconds.
        QVERIFY(f.console.diagnostics().journal().lineSending("C_MOD11,1", "Port 1") > 0);
        JournalTableModel& journal = f.console.diagnostics().journalTable();
        journal.reload();
        QCOMPARE(journal.index(0, JournalTableModel::TimeColumn).data().toString(), journalTime);

        // An open alarm's start in the monitor window.
        AlarmMonitor& alarms = f.console.monitor().alarms();
        alarms.setClock([&] { return moment.toMSecsSinceEpoch(); });
        // With these rules, the one call recorded at moment with false as its last argument opens
        // exactly one alarm. Its start is the first column of the first row in lstAlarms.
        AlarmRules rules;
        rules.asrPercent = 50;
        rules.asrCalls = 1;
        alarms.setRules(rules);
        alarms.callRecorded(1, 1, moment.toMSecsSinceEpoch(), false);
        QCOMPARE(int(alarms.openAlarms().size()), 1);
        auto* list = window.monitorWindow()->findChild<QTreeWidget*>("lstAlarms");
        QVERIFY(list);
        QCOMPARE(list->topLevelItem(0)->text(0), alarmStart);

        // The timelines' axis over a day names the day of each tick.
        window.monitorWindow()->show();
        TimelinePanel* timeline = window.monitorWindow()->timeline();
        timeline->setRange(TimelinePanel::LastDay);
        timeline->redraw();
        const QList<QAbstractAxis*> axes = timeline->chart(1)->chart()->axes(Qt::Horizontal);
        QCOMPARE(axes.size(), 1);
        QCOMPARE(qobject_cast<QDateTimeAxis*>(axes.front())->format(), timelineAxis);
        window.monitorWindow()->hide();
    }
};

HALYARD_TEST_MAIN(TestConsoleDates)
#include "tst_console_dates.moc"
