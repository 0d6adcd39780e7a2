// Every program that writes a gateway's call records into one store (the console, the collector, a
// second console) takes the gateway's lock first. While one downloads, the other stores nothing and
// says why; a writer that drops out lets go of the lock, and every record the gateway held ends up
// stored exactly once. The gateway is reached over loopback TCP and over its pty at once.
#include "app/console.h"
#include "collect_rig.h"
#include "seams/scripted_prompter.h"
#include "settings/settings_file.h"
#include "test_main.h"

#include <QTest>

namespace {

enum class WriterKind { Console, Collector };
enum class StoreKind { Files, Server };
// What becomes of the first writer once the second has been turned away.
enum class FirstWriter { Finishes, LinkDrops, Killed };

bool logHas(const QStringList& log, const QString& part) {
    return std::any_of(log.begin(), log.end(), [&part](const QString& line) { return line.contains(part); });
}

// A whole console on the rig's clock and program folder, connected to the gateway.
struct ConsoleWriter {
    ScriptedPrompter prompter;
    std::unique_ptr<Console> console;

    ConsoleWriter(CollectRig& rig, const QString& store) {
        SettingsFile(rig.dir.filePath(QStringLiteral("Setting.xml"))).set("CDRConfig", "Store", store);
        console = std::make_unique<Console>(rig.paths, rig.time, prompter);
        console->fillPortKeys();
        console->loadCdrSettings();
    }
    bool connect(CollectRig& rig, GatewaySim& sim, bool overPty) {
        ConnectionChoice choice;
        choice.hostText = QStringLiteral("127.0.0.1");
        if (overPty) {
            choice.g_Mode = QStringLiteral("COM");
            choice.g_com = sim.ptyPath().isEmpty() ? sim.openPty() : sim.ptyPath();
        } else {
            choice.g_Mode = QStringLiteral("NET");
            choice.g_ip = QStringLiteral("127.0.0.1");
            choice.g_port = QString::number(sim.port());
        }
        console->connection().connectTo(choice);
        return rig.advanceUntil([this] { return console->connection().g_GotPorts; }, 15000);
    }
    CdrDownload& download() { return console->cdrDownload(); }
    QStringList promptTexts() const {
        QStringList texts;
        for (const Prompt& p : prompter.prompts())
            texts << p.title + QStringLiteral(": ") + p.text;
        return texts;
    }
};

} // namespace

Q_DECLARE_METATYPE(WriterKind)
Q_DECLARE_METATYPE(StoreKind)
Q_DECLARE_METATYPE(FirstWriter)

class TestStoreWriters : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::PgCluster> m_pg;
    int m_case = 0;

    // Each writer has a session of its own on the server, as programs on two machines have.
    QString storeText(StoreKind store, int writer) const {
        if (store == StoreKind::Files)
            return QString();
        return QStringLiteral("postgresql://halyard@%1:%2/postgres")
            .arg(writer == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost"))
            .arg(m_pg->port());
    }
    StoreTarget target(StoreKind store, int writer) const {
        QString error;
        const auto parsed = StoreTarget::parse(storeText(store, writer), &error);
        return parsed ? *parsed : StoreTarget{};
    }

private slots:
    void initTestCase() { HALYARD_START_PG_CLUSTER_OR_SKIP(m_pg); }
    void cleanupTestCase() { m_pg.reset(); }

    void whileOneWriterDownloadsTheOtherStoresNothing_data() {
        QTest::addColumn<StoreKind>("store");
        QTest::addColumn<WriterKind>("first");
        QTest::addColumn<WriterKind>("second");
        QTest::addColumn<FirstWriter>("fate");
        for (StoreKind store : {StoreKind::Files, StoreKind::Server}) {
            const char* where = store == StoreKind::Files ? "files" : "server";
            QTest::addRow("%s: collector, then a console", where)
                << store << WriterKind::Collector << WriterKind::Console << FirstWriter::Finishes;
            QTest::addRow("%s: console, then a collector", where)
                << store << WriterKind::Console << WriterKind::Collector << FirstWriter::Finishes;
            QTest::addRow("%s: two consoles", where)
                << store << WriterKind::Console << WriterKind::Console << FirstWriter::Finishes;
            QTest::addRow("%s: the console's link drops, a collector goes on", where)
                << store << WriterKind::Console << WriterKind::Collector << FirstWriter::LinkDrops;
            QTest::addRow("%s: the collector is killed, a console goes on", where)
                << store << WriterKind::Collector << WriterKind::Console << FirstWriter::Killed;
        }
    }
    void whileOneWriterDownloadsTheOtherStoresNothing() {
        QFETCH(StoreKind, store);
        QFETCH(WriterKind, first);
        QFETCH(WriterKind, second);
        QFETCH(FirstWriter, fate);
        CollectRig rig;
        // Each case has a gateway of its own on the one server.
        GatewaySim& sim = rig.addGateway(QStringLiteral("PAIR%1").arg(++m_case), 40);
        // An acknowledgement is out most of the time: a second writer would meet it half-way.
        sim.cdr().faults().delayOkMs = 300;
        QStringList expected = rig.heldAtStart.at(sim.state().esn);

        // The first writer over TCP, the second over the gateway's pty.
        std::unique_ptr<ConsoleWriter> consoles[2];
        std::unique_ptr<Collector> collectors[2];
        const WriterKind writers[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            if (writers[i] == WriterKind::Console) {
                consoles[i] = std::make_unique<ConsoleWriter>(rig, storeText(store, i));
                QVERIFY(consoles[i]->connect(rig, sim, i == 1));
            } else {
                // A collector that comes second tries again until it gets its turn.
                collectors[i] = rig.collector(target(store, i), rig.fleet(30, i == 1),
                                              QStringLiteral("collector %1: ").arg(i));
            }
        }
        const auto startWriter = [&](int i) {
            if (consoles[i])
                consoles[i]->download().Start();
            else
                collectors[i]->start(i == 0);
        };
        const auto downloading = [&](int i) {
            return consoles[i] ? consoles[i]->download().isActive()
                               : collectors[i] && collectors[i]->links().front()->state() ==
                                                      CollectorLink::State::Downloading;
        };

        startWriter(0);
        QVERIFY2(rig.advanceUntil([&] { return sim.cdr().acknowledged() >= 5 && downloading(0); }, 60000),
                 qPrintable(rig.log.join(u'\n')));
        const int heldMidway = sim.cdr().held();

        startWriter(1);
        if (second == WriterKind::Console) {
            QVERIFY(!consoles[1]->download().isActive());
            QCOMPARE(consoles[1]->promptTexts(),
                     QStringList{QStringLiteral("info: Another program is downloading this gateway's call "
                                                "records.\r\nThe download did not start; try again when "
                                                "that program has finished.")});
        } else {
            const QString refused = QStringLiteral("collector 1: ") + sim.state().esn +
                                    QStringLiteral(": another program is downloading this gateway");
            QVERIFY2(rig.advanceUntil([&] { return logHas(rig.log, refused); }, 10000),
                     qPrintable(rig.log.join(u'\n')));
        }
        QVERIFY(!downloading(1));
        QVERIFY(sim.cdr().held() <= heldMidway);

        switch (fate) {
        case FirstWriter::Finishes:
            QVERIFY2(rig.advanceUntil([&] { return !downloading(0) && sim.cdr().held() == 0; }, 10 * 60000),
                     qPrintable(rig.log.join(u'\n')));
            break;
        case FirstWriter::LinkDrops:
            sim.closeClient();
            QVERIFY(rig.advanceUntil([&] { return !downloading(0); }, 10000));
            break;
        case FirstWriter::Killed:
            // No stop, no goodbye: the link goes with an acknowledgement out.
            collectors[0].reset();
            break;
        }

        // Calls made meanwhile are for the second writer, which now has its turn.
        sim.cdr().addSampleCalls(10);
        const QStringList nowHeld = sim.cdr().heldRecords();
        for (const QString& line : nowHeld.mid(nowHeld.size() - 10))
            expected << CollectRig::rowText(*cdrconv::recordFromFields(Message(line).fields(), false));
        expected.sort();
        if (second == WriterKind::Console)
            consoles[1]->download().Start();
        CdrStore checker{QString()};
        if (store == StoreKind::Server) {
            QVERIFY(checker.setServer(storeText(store, 0)));
            checker.setEsn(sim.state().esn);
        } else {
            checker.setPath(rig.paths.inProgramDir(QStringLiteral("data/CDR") + sim.state().esn +
                                                   QStringLiteral(".mdb")));
        }
        QVERIFY2(rig.advanceUntil(
                     [&] {
                         bool readable = false;
                         return sim.cdr().held() == 0 && !downloading(1) &&
                                checker.allPending(&readable).empty() && readable;
                     },
                     10 * 60000),
                 qPrintable(rig.log.join(u'\n')));
        for (auto& collector : collectors)
            if (collector)
                collector->stop();
        QVERIFY(rig.advanceUntil([&] {
            return std::all_of(std::begin(collectors), std::end(collectors),
                               [](const auto& c) { return !c || c->isFinished(); });
        }));

        QStringList stored;
        QVERIFY(checker.forEachRecord([&](const CdrRecord& r) { stored << CollectRig::rowText(r); }));
        stored.sort();
        QCOMPARE(stored, expected);
        // Nobody was told of a store that failed.
        for (auto& console : consoles)
            if (console)
                QVERIFY2(!console->promptTexts().join(u'\n').contains(QStringLiteral("can't store")),
                         qPrintable(console->promptTexts().join(u'\n')));
        QVERIFY2(!logHas(rig.log, QStringLiteral("can't store")), qPrintable(rig.log.join(u'\n')));
    }
};

HALYARD_TEST_GUILESS_MAIN(TestStoreWriters)
#include "tst_store_writers.moc"
