/*
 * Tests the lock that gives one console at a time write access to a data folder. A free folder or
 * a lock left by a dead process makes the claim a Writer. A lock held by a live QLockFile in this
 * process makes the claim ask through the prompter, and Yes opens read-only while No quits. The
 * last test runs a whole console in read-only mode and checks, by comparing every file's bytes
 * before and after, that it neither connects nor writes. Read-only is process-wide SettingsFile
 * state, so a guard resets it at the end of that test.
 */
#include "app/console.h"
#include "app/data_folder_claim.h"
#include "app/ui/main_window.h"
#include "app/ui/tool_bar.h"
#include "console_rig.h"
#include "settings/settings_file.h"
#include "test_main.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <optional>

using testsupport::settle;

namespace {

// Every file below folder with its bytes, to show that nothing was written.
QMap<QString, QByteArray> filesIn(const QString& folder) {
    // Paths map to contents. An unreadable file still appears, with a marker, so a file that
    // appears or disappears changes the map.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// The pid of a process that has ended.
qint64 deadPid() {
    QProcess process;
    // Starts a short process and waits for it to end, so that its pid names no running process. If
    // the start fails it returns -1, which the caller rejects.
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted())
        return -1;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// %1 is filled with the folder's absolute path in native separators, as compared at the prompt
// check below.
const QString kSecondConsoleText = QStringLiteral(
    "Another Halyard console is already working with the data folder\n%1\n\n"
    "Two consoles would overwrite each other's settings and journal. Open this one read-only? It shows "
    "what is stored but changes no file there and does not connect to a gateway.\n\n"
    "Yes: open read-only.  No: quit.");

// A read-only console is a state of the whole process's settings files: leave none behind.
struct ReadOnlyGuard {
    // Runs in the destructor, so the flag is cleared even when a failed QCOMPARE returns early
    // from the test.
    ~ReadOnlyGuard() { SettingsFile::setReadOnly(false); }
};

} // namespace

// One console writes a data folder; a second one started on it asks to open read-only or quit.
class TestDataFolderClaim : public QObject {
    Q_OBJECT

    enum class Holder { None, LiveConsole, DeadConsole };

private slots:
    void aSecondConsoleAsksAndADeadOnesLockIsTakenOver_data() {
        QTest::addColumn<int>("holder");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outcome");
        using O = DataFolderClaim::Outcome;
        // An answer of -1 scripts nothing, because those cases must raise no prompt at all.
        QTest::newRow("free folder") << int(Holder::None) << -1 << int(O::Writer);
        QTest::newRow("held, open read-only")
            << int(Holder::LiveConsole) << int(Prompt::Button::Yes) << int(O::ReadOnly);
        QTest::newRow("held, quit") << int(Holder::LiveConsole) << int(Prompt::Button::No) << int(O::Quit);
        QTest::newRow("left by a console that died") << int(Holder::DeadConsole) << -1 << int(O::Writer);
    }
    void aSecondConsoleAsksAndADeadOnesLockIsTakenOver() {
        QFETCH(int, holder);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        const QString lockPath = dir.filePath("halyard.lock");
        QLockFile other(lockPath);
        if (Holder(holder) == Holder::LiveConsole) {
            // A second QLockFile in this process holds the lock the way a live console would.
            QVERIFY(other.tryLock(0));
        } else if (Holder(holder) == Holder::DeadConsole) {
            const qint64 pid = deadPid();
            QVERIFY(pid > 0);
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Writes QLockFile's own layout of pid, application name and host name, so the lock
            // looks like it was left by an ended process on this machine and is taken over as
            // stale.
            file.write(QString("%1\nhalyard\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
        }
        ScriptedPrompter prompter;
        if (answer >= 0)
            prompter.script(Prompt::Button(answer));

        DataFolderClaim claim(dir.path());
        std::optional<DataFolderClaim::Outcome> decided;
        claim.claim(prompter, [&](DataFolderClaim::Outcome o) { decided = o; });
        // settle lets the claim's asynchronous prompt and outcome callback finish before the
        // result is read.
        settle();

        QVERIFY(decided);
        QCOMPARE(int(*decided), outcome);
        if (Holder(holder) == Holder::LiveConsole) {
            QCOMPARE(prompter.prompts().size(), std::size_t(1));
            QCOMPARE(prompter.prompts()[0].title, QStringLiteral("Halyard"));
            QCOMPARE(prompter.prompts()[0].text,
                     kSecondConsoleText.arg(QDir::toNativeSeparators(QDir(dir.path()).absolutePath())));
            // Answering Yes or No leaves the lock with its first holder; the claim never takes it.
            QVERIFY(!claim.isHeld());
            QVERIFY(other.isLocked()); // the first console keeps its folder
        } else {
            QVERIFY(prompter.prompts().empty());
            QVERIFY(claim.isHeld());
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A taken-over lock is rewritten with this process's pid on its first line.
            QCOMPARE(file.readLine().trimmed().toLongLong(), QCoreApplication::applicationPid());
        }
    }

    // The lock lives as long as the claim: the next console on the folder is the writer.
    void theLockEndsWithTheConsole() {
        QTemporaryDir dir;
        ScriptedPrompter prompter;
        std::optional<DataFolderClaim::Outcome> first;
        {
            DataFolderClaim claim(dir.path());
            // With the folder free, the outcome arrives before claim returns, so no settle is
            // needed.
            claim.claim(prompter, [&](DataFolderClaim::Outcome o) { first = o; });
            QCOMPARE(first, DataFolderClaim::Outcome::Writer);
        }
        // Destroying the claim at the end of the block removes the lock file itself, not just its
        // lock.
        QVERIFY(!QFile::exists(dir.filePath("halyard.lock")));
        DataFolderClaim next(dir.path());
        std::optional<DataFolderClaim::Outcome> second;
        next.claim(prompter, [&](DataFolderClaim::Outcome o) { second = o; });
        QCOMPARE(second, DataFolderClaim::Outcome::Writer);
        QVERIFY(prompter.prompts().empty());
    }

    // A read-only console says so, writes no file of its folder and never opens a link: every line
    // that reaches a gateway is noted in the write journal first, which this console may not write.
    void aReadOnlyConsoleWritesNothingAndDoesNotConnect() {
        ReadOnlyGuard guard;
        testsupport::ConsoleRig rig;
        rig.seedConnectionSettings(true);
        // DownLimit is seeded before the snapshot, so the later change to 9 shows whether the file
        // was rewritten.
        SettingsFile(rig.dir.filePath("Setting.xml")).set("CDRConfig", "DownLimit", "5");
        const QMap<QString, QByteArray> before = filesIn(rig.dir.path());
        // Set before the window is built, so the window starts in its read-only look.
        rig.console.setReadOnly(true);
        MainWindow window(rig.console);
        window.show();
        settle();
        QVERIFY2(window.windowTitle().endsWith("  (read-only)"), qPrintable(window.windowTitle()));
        QVERIFY(window.findChild<QLabel*>("lblOffline")
                    ->text()
                    .startsWith("Read-only: another console works with this data folder; this one changes no "
                                "file there - not connected."));
        QVERIFY(!window.findChild<QPushButton*>("cmdDBGReplay")->isEnabled());

        ConnectionChoice choice;
        choice.g_Mode = "NET";
        choice.g_ip = choice.hostText = "127.0.0.1";
        choice.g_port = QString::number(rig.sim.port());
        // Two connect attempts are made, one directly and one through the toolbar, and each must
        // yield one info prompt, which makes the count of two below.
        rig.console.connection().connectTo(choice);
        window.toolBar()->button("connect")->click(); // no dialog either
        settle();
        // Simulated time moves on 3000 ms, so any connect the console had scheduled would have
        // reached the simulator by now.
        testsupport::advance(rig.time, 3000);
        QVERIFY(!rig.sim.hasClient());
        QVERIFY(!rig.console.connection().g_Connected);
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(2));
        for (const Prompt& prompt : rig.prompter.prompts()) {
            QCOMPARE(prompt.title, QStringLiteral("info"));
            QCOMPARE(
                prompt.text,
                QStringLiteral("This console is read-only: another console works with its data folder and "
                               "keeps its write journal. Connect from that console."));
        }
        // A setting changed in the session holds for the session only.
        {
            SettingsFile settings(rig.dir.filePath("Setting.xml"));
            QVERIFY(settings.set("CDRConfig", "DownLimit", "9"));
            // commit reports success and a later SettingsFile reads 9, yet the file's bytes stay
            // as they were.
            QVERIFY(settings.commit());
        }
        QCOMPARE(SettingsFile(rig.dir.filePath("Setting.xml")).get("CDRConfig", "DownLimit"),
                 QStringLiteral("9"));
        QCOMPARE(filesIn(rig.dir.path()), before);
    }
};

HALYARD_TEST_MAIN(TestDataFolderClaim)
#include "tst_data_folder_claim.moc"
