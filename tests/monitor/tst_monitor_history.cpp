#include "model/esn_names.h"
#include "monitor/monitor_history.h"
#include "monitor/ui/alarm_history_dialog.h"
#include "monitor/ui/alarm_panel.h"
#include "monitor/ui/port_cell.h"
#include "monitor/ui/sim_status_window.h"
#include "monitor/ui/timeline_panel.h"
#include "monitor_rig.h"
#include "pictures.h"
#include "seams/color_chooser.h"
#include "test_main.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

using monitorrig::Fixture;

namespace {

const qint64 kHistoryBase = QDateTime(QDate(2026, 3, 6), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

// The whole console on the simulator, its history in the data folder, the wall clock simulated.
struct HistoryConsole {
    Fixture f{false};
    qint64 offset;
    explicit HistoryConsole(qint64 clockOffset = 0) : offset(clockOffset) {
        AlarmRules rules;
        rules.unregisteredMinutes = 2;
        rules.tone = true;
        rules.save(f.console.paths().settingsFile());
        f.monitor().setWallClock([this] { return kHistoryBase + offset + f.time.now(); });
        f.monitor().alarms().setRules(AlarmRules::load(f.console.paths().settingsFile()));
    }
    QString historyPath() {
        return f.console.paths().inProgramDir(Console::monitorHistoryName(f.console.model().esn()));
    }
    // Connects and lets the read sequence tell the ESN.
    bool connect() {
        ConnectionChoice choice;
        choice.g_Mode = "NET";
        choice.g_ip = "127.0.0.1";
        choice.g_port = QString::number(f.sim.port());
        choice.hostText = choice.g_ip;
        f.console.connection().connectTo(choice);
        return f.connected() && f.until([this] { return !f.console.model().esn().isEmpty(); }, 20000);
    }
    bool disconnect() {
        // As the toolbar's "Disconnect" does.
        f.console.connection().ConnectToggle("disconnect", false);
        return f.until([this] { return !f.sim.hasClient(); }, 5000);
    }
    // Downloads the gateway's call records as "Get CDR" does, once the read sequence is over.
    bool download() {
        if (!f.until([this] { return !f.console.loadingBar().isStarted(); }, 5000))
            return false;
        f.console.cdrDownload().Start();
        return f.until([this] { return !f.console.cdrDownload().isActive(); }, 120000);
    }
    qint64 wallNow() const { return kHistoryBase + offset + f.time.now(); }
};

// A call of SIM 1 of port 1 made at `made` (the gateway's clock), answered or not.
gwsim::SimCall callOf(const QDateTime& made, bool answered) {
    gwsim::SimCall call;
    call.port = 1;
    call.sim = 0;
    call.originated = made;
    if (answered)
        call.answered = made.addSecs(5);
    call.disconnected = made.addSecs(answered ? 65 : 20);
    return call;
}

// The shapes in which an earlier run's history file can turn up unusable.
void spoilHistory(const QString& path, const QString& shape) {
    if (shape == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path + "/inside"));
        return;
    }
    if (shape == QLatin1String("not a database")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Port 1 was fine yesterday.\n").repeated(400));
        return;
    }
    {
        MonitorHistory earlier;
        QVERIFY(earlier.open(path));
        std::vector<MonitorHistory::Row> rows;
        for (int i = 0; i < 20000; ++i) {
            TimelineSample s;
            s.t = kHistoryBase - 3600 * 1000 + i * 100;
            s.signalDb = -60 - i % 30;
            rows.push_back({1 + i % 2, s});
        }
        QVERIFY(earlier.append(rows));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    QVERIFY(size > 64 * 1024);
    if (shape == QLatin1String("cut short")) {
        QVERIFY(file.resize(size / 2));
    } else {
        // Every page after the first (which holds the schema) overwritten.
        QVERIFY(file.seek(4096));
        file.write(QByteArray(int(size - 4096), 'Z'));
    }
}

} // namespace

// The port timeline and the alarms in the whole console: kept in the gateway's history file, shown in the
// monitor window, ended when the link closes, and back again on the next connection.
class TestMonitorHistory : public QObject {
    Q_OBJECT

private slots:
    void aPortThatLosesItsNetworkIsMarkedListedAndRecordedUntilTheLinkCloses() {
        HistoryConsole c;
        c.f.sim.listen();
        QVERIFY(c.connect());
        QVERIFY(QFile::exists(c.historyPath()));
        ScriptedColorChooser chooser;
        SimStatusWindow window(c.f.monitor(), c.f.time, chooser, c.f.prompter);
        window.show();
        auto* alarmList = window.findChild<QTreeWidget*>("lstAlarms");
        auto* mark = window.findChild<QLabel*>("lblAlarm_2");
        QVERIFY(alarmList && mark);

        c.f.sim.sendIndication("120,23");
        c.f.settle(1000);
        c.f.sim.sendIndication("120,25,99");
        c.f.sim.sendIndication("120,24");
        c.f.settle(100);
        const qint64 lostAt = kHistoryBase + c.f.time.now();
        QVERIFY(c.f.until([&] { return !c.f.monitor().alarms().openAlarms().empty(); }, 3 * 60 * 1000));
        const AlarmMonitor::Alarm alarm = c.f.monitor().alarms().openAlarms().front();
        QCOMPARE(alarm.port, 2);
        QVERIFY(alarm.started >= lostAt - 100 && alarm.started <= lostAt + 2 * 60 * 1000);
        QCOMPARE(alarm.text, QStringLiteral("Port 2 not registered for more than 2 minutes"));
        QVERIFY(!mark->isHidden());
        QVERIFY(window.findChild<QLabel*>("lblAlarm_1")->isHidden());
        QCOMPARE(alarmList->topLevelItemCount(), 1);
        QCOMPARE(alarmList->topLevelItem(0)->text(1), QStringLiteral("2"));
        QCOMPARE(alarmList->topLevelItem(0)->text(0),
                 QDateTime::fromMSecsSinceEpoch(alarm.started).toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(int(c.f.tones.played().size()), 1);

        // The link drops: the alarm ends, its record is closed, the samples are in the file.
        const QString path = c.historyPath();
        c.f.settle(5000);
        QVERIFY(c.disconnect());
        QVERIFY(c.f.monitor().alarms().openAlarms().empty());
        QVERIFY(mark->isHidden());
        QCOMPARE(alarmList->topLevelItemCount(), 0);
        MonitorHistory file;
        QVERIFY(file.open(path));
        const auto rows = file.alarms();
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front().started, alarm.started);
        QVERIFY(rows.front().ended > alarm.started);
        const auto stored = file.samples(2, 0, kHistoryBase + c.f.time.now());
        QVERIFY(stored.size() >= 2);
        QCOMPARE(stored[stored.size() - 2].registration, Registration::Unregistered);
        // Once the link is down nothing is known of the port.
        QCOMPARE(stored.back().registration, Registration::Unknown);
        QVERIFY(!stored.back().hasSignal());
    }

    // The gateway's files are forgotten while an alarm is open (an identity without ESN, a new connection):
    // the alarm ends and its end goes into that gateway's file before the file closes.
    void forgettingTheGatewaysFilesEndsItsAlarmsInItsOwnFile() {
        HistoryConsole c;
        const QString path = c.f.console.paths().inDataDir("MonitorHG7.db");
        c.f.monitor().attachHistory(path);
        c.f.console.objSpool().AnalyzeCmd("I_ALR110,24", false);
        c.f.settle(2 * 60 * 1000 + 10);
        QCOMPARE(int(c.f.monitor().alarms().openAlarms().size()), 1);
        c.f.monitor().attachHistory(QString());
        QVERIFY(c.f.monitor().alarms().openAlarms().empty());
        MonitorHistory file;
        QVERIFY(file.open(path));
        const auto rows = file.alarms();
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front().ended, kHistoryBase + c.f.time.now());
        const auto samples = file.samples(1, 0, kHistoryBase + c.f.time.now());
        QVERIFY(!samples.empty());
        QCOMPARE(samples.back().registration, Registration::Unknown);
    }

    // The operator hears of it once, the file is kept aside untouched, and the timeline and the alarms go
    // on in a new file.
    void anUnusableHistoryFileIsKeptAsideAndANewOneStarted_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("not a database") << "not a database";
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("damaged pages") << "damaged pages";
        QTest::newRow("folder") << "folder";
    }
    void anUnusableHistoryFileIsKeptAsideAndANewOneStarted() {
        QFETCH(QString, shape);
        HistoryConsole c;
        const QString path = c.f.console.paths().inDataDir("MonitorHG7.db");
        QVERIFY(c.f.console.paths().ensureDataDir());
        spoilHistory(path, shape);
        const QFileInfo spoilt(path);
        const qint64 spoiltSize = spoilt.isDir() ? -1 : spoilt.size();

        c.f.monitor().attachHistory(path);
        c.f.console.objSpool().AnalyzeCmd("I_ALR110,24", false);
        testsupport::advance(c.f.time, 2 * 60 * 1000 + 10, 1000);
        QCOMPARE(int(c.f.monitor().alarms().openAlarms().size()), 1);
        c.f.console.objSpool().AnalyzeCmd("I_ALR110,23", false);
        c.f.settle(PortTimeline::kFlushMs * 3);
        // Connecting to the gateway again finds the new file sound: nothing more to tell.
        c.f.monitor().attachHistory(QString());
        c.f.monitor().attachHistory(path);
        c.f.settle(PortTimeline::kFlushMs * 2);

        QCOMPARE(int(c.f.prompter.prompts().size()), 1);
        const Prompt& told = c.f.prompter.prompts().front();
        QCOMPARE(told.title, QStringLiteral("Warning"));
        QCOMPARE(told.icon, Prompt::Icon::Warning);
        QCOMPARE(told.text,
                 QStringLiteral("The monitor history file \"%1\" could not be read. It was kept as "
                                "\"%1.bad\" and a new file was started.")
                     .arg(QDir::toNativeSeparators(path)));
        const QFileInfo kept(path + ".bad");
        QCOMPARE(kept.isDir(), shape == QLatin1String("folder"));
        if (!kept.isDir())
            QCOMPARE(kept.size(), spoiltSize);

        c.f.monitor().attachHistory(QString());
        MonitorHistory file;
        QVERIFY(file.open(path));
        const auto alarms = file.alarms();
        QCOMPARE(int(alarms.size()), 1);
        QVERIFY(alarms.front().ended > alarms.front().started);
        const auto samples = file.samples(1, 0, kHistoryBase + c.f.time.now());
        QCOMPARE(int(samples.size()), 3); // unregistered, registered, unknown once the files were forgotten
        QCOMPARE(samples[0].registration, Registration::Unregistered);
        QCOMPARE(samples[1].registration, Registration::Registered);
    }

    // The gateway holds a backlog whose records are not in the order the calls were made: the newest calls
    // went unanswered, and in the order of the records the answer rate would fall and recover twice.
    void aDownloadedBacklogRaisesTheAnswerRateAlarmOnceOverTheLatestCalls() {
        HistoryConsole c;
        AlarmRules rules;
        rules.asrPercent = 50;
        rules.asrCalls = 4;
        c.f.monitor().alarms().setRules(rules);
        const QDateTime first(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
        // Calls 0-7 answered, 8-15 not; stored on the gateway as 8-11, 0-3, 12-15, 4-7.
        for (int block : {2, 0, 3, 1})
            for (int i = block * 4; i < block * 4 + 4; ++i)
                c.f.sim.cdr().addCall(callOf(first.addSecs(i * 600), i < 8));
        c.f.sim.listen();
        QVERIFY(c.connect());
        const QString path = c.historyPath();
        QSignalSpy changed(&c.f.monitor().alarms(), &AlarmMonitor::alarmsChanged);
        QVERIFY(c.download());
        QCOMPARE(c.f.sim.cdr().held(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(int(c.f.monitor().alarms().openAlarms().size()), 1);
        QCOMPARE(c.f.monitor().alarms().openAlarms().front().text,
                 QStringLiteral("SIM 1 of port 1: 0 of its last 4 calls answered (below 50 %)"));
        MonitorHistory file;
        QVERIFY(file.open(path));
        const auto rows = file.alarms();
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(rows.front().kind, QStringLiteral("answer rate"));
        QCOMPARE(rows.front().ended, qint64(0));
    }

    // The console is away for 13 minutes: the chart's bands and line have a gap exactly over that time.
    void aPeriodWithoutConnectionIsAGapInTheChart() {
        HistoryConsole c;
        std::vector<qint64> sessions; // when a session came up or ended, on the console's clock
        QObject::connect(&c.f.console.connection(), &ConnectionControl::sessionChanged,
                         [&](bool) { sessions.push_back(c.wallNow()); });
        c.f.sim.listen();
        QVERIFY(c.connect());
        c.f.sim.sendIndication("110,23");
        c.f.sim.sendIndication("110,25,45");
        c.f.sim.sendIndication("111,4,00012:34");
        testsupport::advance(c.f.time, 5 * 60 * 1000, 1000);
        QVERIFY(c.disconnect());
        testsupport::advance(c.f.time, 13 * 60 * 1000, 1000);
        QVERIFY(c.connect());
        c.f.sim.sendIndication("110,25,40");
        testsupport::advance(c.f.time, 2 * 60 * 1000, 1000);
        QCOMPARE(int(sessions.size()), 3);
        const qint64 lost = sessions[1], back = sessions[2];

        ScriptedColorChooser chooser;
        SimStatusWindow window(c.f.monitor(), c.f.time, chooser, c.f.prompter);
        window.resize(1100, 900);
        window.show();
        window.timeline()->redraw();
        for (int port : {1, 2}) {
            const TimelineView& view = window.timeline()->strip(port)->view();
            QCOMPARE(view.gaps, (std::vector<Period>{{lost, back}}));
            for (const TimelineView::Span& span : view.spans)
                QVERIFY(span.period.to <= lost || span.period.from >= back);
        }
        const std::vector<QList<QPointF>> runs = window.timeline()->signalRuns(1);
        QVERIFY(runs.size() >= 2);
        for (const QList<QPointF>& run : runs)
            QVERIFY(run.last().x() <= double(lost) || run.first().x() >= double(back));
        QCOMPARE(runs.front().last().x(), double(lost));
        // Its times are the gap's tool tip.
        StateStrip* strip = window.timeline()->strip(1);
        const QString tip = QStringLiteral("No connection from %1 to %2")
                                .arg(QDateTime::fromMSecsSinceEpoch(lost).toString("yyyy-MM-dd HH:mm:ss"),
                                     QDateTime::fromMSecsSinceEpoch(back).toString("yyyy-MM-dd HH:mm:ss"));
        bool found = false;
        for (int x = 0; x < strip->width() && !found; ++x)
            found = strip->toolTipAt(QPoint(x, strip->height() / 2)) == tip;
        QVERIFY2(found, qPrintable(tip));
        testsupport::keepPicture(&window, "timeline_gap");
    }

    // The open alarms show their whole text; the history window lists every alarm recorded, filters them
    // and exports what it shows.
    void theAlarmWindowShowsWholeTextsAndAFilterableExportableHistory() {
        HistoryConsole c;
        AlarmRules rules;
        rules.unregisteredMinutes = 2;
        rules.asrPercent = 50;
        rules.asrCalls = 2;
        c.f.monitor().alarms().setRules(rules);
        const QString path = c.f.console.paths().inDataDir("MonitorHG7.db");
        c.f.monitor().attachHistory(path);
        const auto feed = [&c](const QString& line) { c.f.console.objSpool().AnalyzeCmd(line, false); };
        feed("I_ALR110,24");
        testsupport::advance(c.f.time, 2 * 60 * 1000 + 30 * 1000, 1000);
        feed("I_ALR110,23"); // port 1's alarm ends after 30 seconds
        feed("I_ALR120,24");
        testsupport::advance(c.f.time, 2 * 60 * 1000 + 500, 1000); // port 2's alarm stays open
        c.f.monitor().alarms().callRecorded(2, 3, kHistoryBase - 60000, false);
        c.f.monitor().alarms().callRecorded(2, 3, kHistoryBase - 30000, false);
        QCOMPARE(int(c.f.monitor().alarms().openAlarms().size()), 2);

        ScriptedColorChooser chooser;
        SimStatusWindow window(c.f.monitor(), c.f.time, chooser, c.f.prompter);
        window.resize(900, 800);
        window.show();
        c.f.settle(50);
        testsupport::keepPicture(&window, "monitor_alarms");
        QTreeWidget* open = window.findChild<QTreeWidget*>("lstAlarms");
        QCOMPARE(open->topLevelItemCount(), 2);
        const QFontMetrics metrics = open->fontMetrics();
        for (int row = 0; row < 2; ++row) {
            QTreeWidgetItem* item = open->topLevelItem(row);
            QCOMPARE(item->toolTip(2), item->text(2));
            QVERIFY(open->columnWidth(0) >= metrics.horizontalAdvance(item->text(0)));
        }
        // The answer-rate text is wider than its column: its row grows and the text wraps instead.
        QTreeWidgetItem* longText = open->topLevelItem(1);
        QVERIFY(longText->text(2).startsWith("SIM 4 of port 2"));
        QVERIFY(metrics.horizontalAdvance(longText->text(2)) > open->columnWidth(2));
        // Every row is as tall as its wrapped text: two lines or more exactly when the text is wider than its
        // column (how many that is depends on the screen the window was fitted to).
        for (int row = 0; row < 2; ++row) {
            QTreeWidgetItem* item = open->topLevelItem(row);
            const bool wider = metrics.horizontalAdvance(item->text(2)) > open->columnWidth(2);
            QCOMPARE(open->visualItemRect(item).height() >= 2 * metrics.height(), wider);
        }

        // The answer-rate rule says what it is judged on.
        window.findChild<QPushButton*>("cmdAlarmRules")->click();
        auto* rulesDialog = window.findChild<QDialog*>("frmAlarmRules");
        QVERIFY(rulesDialog);
        QCOMPARE(
            rulesDialog->findChild<QLabel*>("lblAlarmAsrNote")->text(),
            QStringLiteral("Judged on the downloaded call records only: a call counts once its record is "
                           "downloaded, in the order the calls were made."));
        testsupport::keepPicture(rulesDialog, "alarm_rules");
        rulesDialog->reject();

        window.findChild<QPushButton*>("cmdAlarmHistory")->click();
        auto* history = window.findChild<AlarmHistoryDialog*>("frmAlarmHistory");
        QVERIFY(history);
        history->resize(1000, 400);
        QTreeWidget* list = history->findChild<QTreeWidget*>("lstAlarmHistory");
        QCOMPARE(list->topLevelItemCount(), 3);
        // Newest first; an open alarm has no end and its duration runs on.
        const auto when = [](qint64 ms) {
            return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm:ss");
        };
        QTreeWidgetItem* asr = list->topLevelItem(0);
        QCOMPARE(asr->text(3), QStringLiteral("answer rate"));
        QCOMPARE(asr->text(4), QStringLiteral("2"));
        QCOMPARE(asr->text(5), QStringLiteral("4"));
        QCOMPARE(asr->text(1), QString());
        QCOMPARE(asr->text(6),
                 QStringLiteral("SIM 4 of port 2: 0 of its last 2 calls answered (below 50 %)"));
        QTreeWidgetItem* ended = list->topLevelItem(2);
        QCOMPARE(ended->text(3), QStringLiteral("unregistered"));
        QCOMPARE(ended->text(0), when(kHistoryBase + 2 * 60 * 1000));
        QCOMPARE(ended->text(1), when(kHistoryBase + 2 * 60 * 1000 + 30 * 1000));
        QCOMPARE(ended->text(2), QStringLiteral("0:00:30"));
        QCOMPARE(ended->text(5), QString());
        testsupport::keepPicture(history, "alarm_history");

        // Filters: ended alarms only; port 2; SIM 4; a text.
        history->findChild<QComboBox*>("cmbAlarmState")->setCurrentIndex(2);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("1"));
        history->findChild<QComboBox*>("cmbAlarmState")->setCurrentIndex(0);
        history->findChild<QComboBox*>("cmbAlarmPort")->setCurrentIndex(2);
        QCOMPARE(list->topLevelItemCount(), 2);
        history->findChild<QComboBox*>("cmbAlarmSim")->setCurrentIndex(4);
        QCOMPARE(list->topLevelItemCount(), 1);
        history->findChild<QComboBox*>("cmbAlarmSim")->setCurrentIndex(0);
        history->findChild<QLineEdit*>("txtAlarmFilter")->setText("NOT REGISTERED");
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("unregistered"));

        // The export writes what the window shows.
        const QString csv = c.f.dir.filePath("alarms.csv");
        history->setSaveChooser([&csv](const QString& filter, std::function<void(const QString&)> done) {
            QCOMPARE(filter, QStringLiteral("Comma Separated Values file (*.csv)"));
            done(csv);
        });
        history->findChild<QPushButton*>("cmdAlarmExport")->click();
        QFile written(csv);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QTreeWidgetItem* shown = list->topLevelItem(0);
        QCOMPARE(
            QString::fromUtf8(written.readAll()),
            QStringLiteral("Start,End,Duration,Rule,Port,SIM,Alarm,\r\n%1,,%2,unregistered,2,,Port 2 not "
                           "registered for more than 2 minutes,\r\n")
                .arg(shown->text(0), shown->text(2)));
        QVERIFY(c.f.prompter.prompts().empty());

        // A file that cannot be written is told, by name.
        const QString folder = c.f.dir.filePath("a folder");
        QVERIFY(QDir().mkpath(folder));
        history->exportCsv(folder);
        QCOMPARE(int(c.f.prompter.prompts().size()), 1);
        QCOMPARE(c.f.prompter.prompts().front().title, QStringLiteral("Alarm history"));
        QVERIFY(c.f.prompter.prompts().front().text.startsWith(
            QStringLiteral("The file %1 could not be written: ").arg(folder)));
        c.f.monitor().attachHistory(QString());
    }

    void reconnectingBringsThePortTimelineBackIntoTheChart() {
        HistoryConsole c;
        c.f.sim.listen();
        QVERIFY(c.connect());
        const QString esn = c.f.console.model().esn();
        const QString path = c.historyPath();
        c.f.sim.sendIndication("110,25,45");
        c.f.settle(1500);
        c.f.sim.sendIndication("110,25,30");
        c.f.settle(1500);
        QVERIFY(c.disconnect());
        const std::deque<TimelineSample> before = c.f.monitor().timeline().samples(1);
        QVERIFY(before.size() >= 3);

        // A new run of the console (nothing in memory) connects to the same gateway: its history file as the
        // first run left it when it ended.
        c.f.monitor().attachHistory(QString());
        HistoryConsole again(10 * 60 * 1000);
        again.f.sim.listen();
        QVERIFY(again.f.monitor().timeline().samples(1).empty());
        QVERIFY(again.f.console.paths().ensureDataDir());
        QVERIFY(QFile::copy(path, again.f.console.paths().inProgramDir(Console::monitorHistoryName(esn))));
        QVERIFY(again.connect());
        const std::deque<TimelineSample>& after = again.f.monitor().timeline().samples(1);
        QVERIFY(after.size() >= before.size());
        QVERIFY(std::equal(before.begin(), before.end(), after.begin()));
    }
};

HALYARD_TEST_MAIN(TestMonitorHistory)
#include "tst_monitor_history.moc"
