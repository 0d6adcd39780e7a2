#include "app/ui/connection_dialog.h"
#include "app/ui/main_pages.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "cdr/ui/calls_page_view.h"
#include "console_rig.h"
#include "pg_cluster.h"
#include "seams/scripted_prompter.h"
#include "test_main.h"

#include <QBoxLayout>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using testsupport::advanceUntil;
using testsupport::settle;

namespace {

// A layout item that says when it is deleted.
class CallsPageWatchedItem : public QWidgetItem {
public:
    CallsPageWatchedItem(QWidget* widget, bool& deleted) : QWidgetItem(widget), m_deleted(deleted) {}
    ~CallsPageWatchedItem() override { m_deleted = true; }

private:
    bool& m_deleted;
};

} // namespace

// The "Call Report" page of the whole console against the simulator: download,
// list, sort and export through the page's own controls.
class TestCallsPage : public QObject {
    Q_OBJECT

    struct Fixture : testsupport::ConsoleRig {
        std::unique_ptr<MainWindow> window;
        QString chosenFile;

        Fixture() {
            seedConnectionSettings(true);
            sim.setEsn("HG0012345678");
            sim.cdr().addSampleCalls(12);
            window = std::make_unique<MainWindow>(console);
            window->show();
            window->findChild<CallsPageView*>()->setSaveChooser(
                [this](const QString&, auto done) { done(chosenFile); });
        }
        // Connects through the connection dialog, as the operator does, and waits for the read sequence.
        bool connectAndRead() {
            window->toolBar()->button("connect")->click();
            settle();
            auto* dialog = window->findChild<ConnectionDialog*>("frmConnectionSelect");
            if (!dialog)
                return false;
            dialog->findChild<QLineEdit*>("txtPort")->setText(QString::number(sim.port()));
            dialog->findChild<QPushButton*>("cmdOK")->click();
            return advanceUntil(
                       time, [this] { return console.connection().g_GotPorts; }, 15000) &&
                   advanceUntil(
                       time, [this] { return !console.loadingBar().isStarted(); }, 5000);
        }
        template <typename T> T* find(const QString& name) const { return window->findChild<T*>(name); }
        QTableView* list() const { return find<QTableView>("lsvCallReport"); }
        QString total() const { return find<QLabel>("lblCDRTotal")->text(); }
    };

private slots:
    void downloadFillsTheListAndTheTotal() {
        Fixture f;
        QVERIFY(f.connectAndRead());
        f.window->toolBar()->button("call")->click();
        settle();
        QCOMPARE(f.total(), QStringLiteral("0"));
        QCOMPARE(f.find<QLabel>("lblCDRTotalCaption")->text(), QStringLiteral("Total records:"));
        f.find<QPushButton>("cmdCDRDownload")->click();
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.cdrDownload().isActive(); }, 120000));
        QCOMPARE(f.list()->model()->rowCount(), 12);
        QCOMPARE(f.total(), QStringLiteral("12"));
        QCOMPARE(f.sim.cdr().held(), 0);
        QCOMPARE(f.find<QProgressBar>("ucCDRProg")->text(), QStringLiteral("Auto downloading is disable"));
        QCOMPARE(f.list()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Port"));

        // A header click sorts, a second click on it reverses.
        QHeaderView* header = f.list()->horizontalHeader();
        emit header->sectionClicked(CdrRecord::Dialed_CLI);
        const QString first = f.list()->model()->index(0, CdrRecord::Dialed_CLI).data().toString();
        const QString last = f.list()->model()->index(11, CdrRecord::Dialed_CLI).data().toString();
        QVERIFY(first < last);
        emit header->sectionClicked(CdrRecord::Dialed_CLI);
        QCOMPARE(f.list()->model()->index(0, CdrRecord::Dialed_CLI).data().toString(), last);

        // The export writes the list in its shown order.
        f.chosenFile = f.dir.filePath("calls.csv");
        f.find<QPushButton>("cmdCDRExport_1")->click();
        settle();
        QFile csv(f.chosenFile);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.size(), 14); // header, twelve rows, nothing after the last CR LF
        QVERIFY(lines[1].contains(last.toUtf8()));

        f.window->resize(1100, 760);
        settle();
        // A picture of the filled page for a look by eye, when asked for.
        if (const QString shots = qEnvironmentVariable("HALYARD_TEST_SHOTS"); !shots.isEmpty())
            f.window->grab().save(shots + QStringLiteral("/calls_page.png"));

        // Disconnect, reconnect: the page loads the database again.
        f.console.connection().ConnectToggle("disconnect", false);
        QVERIFY(!f.console.callsReport().isLoaded());
        QVERIFY(f.connectAndRead());
        QVERIFY(advanceUntil(
            f.time, [&] { return f.total() == "12"; }, 15000));
    }

    // A server store is the fleet's archive: the console neither clears it nor empties it by an
    // automatic export; on the data folder's files both work as before.
    void theFleetsServerStoreIsNeverEmptiedByTheConsole() {
        std::unique_ptr<testsupport::PgCluster> pg;
        HALYARD_START_PG_CLUSTER_OR_SKIP(pg);
        Fixture f;
        f.console.cdrSettings().Mode = "0";
        f.console.cdrSettings().Max = "5"; // would export and empty the store after five records
        QVERIFY(f.console.callsReport().useStore(pg->url()));
        QVERIFY(f.connectAndRead());
        f.window->toolBar()->button("call")->click();
        settle();
        auto* clear = f.find<QPushButton>("cmdCallsClear");
        QVERIFY(!clear->isEnabled());
        QCOMPARE(clear->toolTip(),
                 QStringLiteral("The calls on a server store are the fleet's archive, kept by "
                                "its collector: the console does not delete them."));
        f.find<QPushButton>("cmdCDRDownload")->click();
        QVERIFY(advanceUntil(
            f.time, [&] { return !f.console.cdrDownload().isActive(); }, 120000));
        QCOMPARE(pg->query("SELECT count(*) FROM cdr"), QStringList{"12"});
        QCOMPARE(QDir(f.console.cdrSettings().Path).entryList({"CDR_*"}, QDir::Files), QStringList());

        // Asked anyway (no button can), it says why and deletes nothing.
        f.prompter.script(Prompt::Button::Ok);
        f.console.callsReport().Clear();
        settle();
        QCOMPARE(f.prompter.last().title, QStringLiteral("info"));
        QCOMPARE(f.prompter.last().text, clear->toolTip());
        QCOMPARE(pg->query("SELECT count(*) FROM cdr"), QStringList{"12"});

        // A question still open when the store moves to the server deletes nothing either.
        QVERIFY(f.console.callsReport().useStore(QString()));
        QVERIFY(clear->isEnabled());
        QVERIFY(clear->toolTip().isEmpty());
        clear->click();
        settle();
        QCOMPARE(f.prompter.last().title, QStringLiteral("warning"));
        QVERIFY(f.console.callsReport().useStore(pg->url()));
        f.prompter.answer(Prompt::Button::Yes);
        settle();
        QCOMPARE(pg->query("SELECT count(*) FROM cdr"), QStringList{"12"});
    }

    // The page swaps its download bar in for the placeholder; the placeholder's
    // layout item, which the layout hands back, must not be left behind.
    void theDownloadBarTakesThePlaceholdersPlaceAndItsItemIsFreed() {
        testsupport::ConsoleRig rig;
        QWidget window;
        QFrame* page = mainpages::buildPage(2, &window);
        QWidget* placeholder = page->findChild<QWidget*>("ucCDRProg");
        QVERIFY(placeholder);
        auto* layout = qobject_cast<QBoxLayout*>(placeholder->parentWidget()->layout());
        QVERIFY(layout);
        const int at = layout->indexOf(placeholder);
        QVERIFY(at >= 0);
        delete layout->takeAt(at);
        bool itemDeleted = false;
        layout->insertItem(at, new CallsPageWatchedItem(placeholder, itemDeleted));

        CallsPageView view(page, {rig.console.callsReport(), rig.console.cdrDownload(),
                                  rig.console.callsList(), rig.console.cdrBar(), rig.console.cdrSettings()});
        QVERIFY(itemDeleted);
        auto* bar = page->findChild<QProgressBar*>("ucCDRProg");
        QVERIFY(bar);
        QCOMPARE(layout->indexOf(bar), at);
        QCOMPARE(page->findChildren<QProgressBar*>().size(), 1);
    }
};

HALYARD_TEST_MAIN(TestCallsPage)
#include "tst_calls_page.moc"
